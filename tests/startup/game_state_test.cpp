// A second game in one process starts from a clean state, whatever the first left.
#include <gtest/gtest.h>

#include <memory>

#include "audio/audio.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "progress/logger.h"
#include "puzzle/cog.h"
#include "puzzle/level.h"
#include "startup/dump.h"
#include "support/in_process_game.h"

namespace vessamire::testing {
namespace {

std::string packOfLevels(int n) {
    Pack p;
    for (int i = 0; i < n; ++i) addLevel(p, writeLevelData({}, {}), 0, 0);
    return writePack(p);
}

class GameStateTest : public InProcessGame {};

TEST_F(GameStateTest, ASecondGameStartsCleanAndTheFirstLetsGoOfItsState) {
    // The first game: a local run on a touch device, mid-turn, mid-stroke.
    makeHost = [](const HostOptions& given) {
        HostOptions o = given;
        o.manufacturer = "Android";
        o.loadAddress = "file:///sdcard/vessamire";
        return std::make_unique<HeadlessHost>(o);
    };
    GameSetup first;
    first.pack = packOfLevels(3);
    launch(first);
    ASSERT_TRUE(Main::touchscreen);
    ASSERT_TRUE(Logger::isLocal);
    ASSERT_EQ(Main::clicks_string, "Taps");
    auto cog = std::make_shared<Cog>(8, 8);
    Cog::rotating = cog;
    std::weak_ptr<Cog> held = cog;
    cog.reset();
    LevelEditor::hackBool = true;
    LevelEditor::lastHeart = Point{4, 4};
    Audio::v = 2;
    dump::add("leftover", [] { return nlohmann::json(1); });

    stop();
    EXPECT_TRUE(held.expired()) << "the turn lock outlived its game";
    EXPECT_EQ(Main::so, nullptr);

    // Something written after the game went (a stray callback) is gone too.
    LevelEditor::hackBool = true;
    Main::buttonTweak = false;

    makeHost = nullptr;
    GameSetup second;
    second.pack = packOfLevels(1);
    launch(second);
    EXPECT_FALSE(Main::touchscreen);
    EXPECT_FALSE(Main::isAndroid);
    EXPECT_EQ(Main::platform, "");
    EXPECT_TRUE(Main::buttonTweak);
    EXPECT_EQ(Main::clicks_string, "Clicks");
    EXPECT_EQ(Main::clicks_string_lower, "clicks");
    EXPECT_FALSE(Logger::isLocal);
    EXPECT_FALSE(LevelEditor::hackBool);
    EXPECT_FALSE(LevelEditor::lastHeart);
    EXPECT_EQ(Audio::v, 0);
    ASSERT_EQ(Level::levelPacks.size(), 1u);
    EXPECT_EQ(Level::levelPacks["normal"].levels.size(), 1u);
    ASSERT_NE(Main::so, nullptr);
    EXPECT_EQ(Main::so, &host->store("vessamire"));
    const auto state = dump::state(*game);
    EXPECT_FALSE(state.contains("leftover"));
    EXPECT_TRUE(state.contains("sound"));  // what this game registered is there
    EXPECT_TRUE(state.contains("buttons"));
}

}  // namespace
}  // namespace vessamire::testing
