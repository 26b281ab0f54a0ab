// The input rules end to end: the real game binary, headless, driven by scripts.
#include <gtest/gtest.h>

#include <string>

#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "support/dump_query.h"
#include "support/game_files.h"

namespace vessamire::testing {
namespace {

// One cog at (44, 44) with one tipped heart beside it. The level's camera puts
// the board's centre in the middle of the 120 by 100 screen, so the cog's centre
// is at screen (56, 46).
class Scenario : public ::testing::Test, protected GameFiles {
protected:
    void SetUp() override {
        Pack p;
        LevelCog cog{44, 44};
        LevelHeart heart{48, 48, 1};
        addLevel(p, writeLevelData({&cog, 1}, {&heart, 1}), 0, 1);
        putPack(writePack(p));
        keepData = false;
    }
    RunResult run(const std::string& script, std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--window", "480x400"});
        return GameFiles::run(script, extra);
    }
    RunResult touchLevel(const std::string& script) {
        return run(script, {"--level", "0", "--manufacturer", "Android"});
    }
    static const nlohmann::json& cog(const nlohmann::json& d) { return d.at("cogs").at(0); }
};

TEST_F(Scenario, TouchTapDismissingTheStoryDoesNotTurnTheCog) {
    auto r = touchLevel(
        "frames 1\n"
        "touch down 56 46\nframes 3\ndump\n"
        "touch up\nframes 1\ndump\n"
        "frames 30\ndump\n");
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_TRUE(r.dumps[0]["main"]["touchscreen"]);
    EXPECT_FALSE(r.dumps[0]["level"]["storyUp"]);
    for (const auto& d : r.dumps) {
        EXPECT_FALSE(cog(d)["over"]) << "the spent press lights nothing";
        EXPECT_EQ(d["level"]["clicks"], 0);
        EXPECT_EQ(d["level"]["queue"], 0);
    }
}

TEST_F(Scenario, TouchPressOnSlideOffLiftIsNoTap) {
    auto r = touchLevel(
        "frames 1\ntouch down 60 95\ntouch up\nframes 2\n"  // away with the story
        "touch down 56 46\nframes 1\ndump\n"
        "touch move 60 95\nframes 1\ndump\n"
        "touch up\nframes 30\ndump\n");
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_TRUE(cog(r.dumps[0])["over"]);
    EXPECT_FALSE(cog(r.dumps[1])["over"]);
    EXPECT_EQ(r.dumps[2]["level"]["clicks"], 0);
}

TEST_F(Scenario, TouchPressElsewhereSlideOnLiftIsATap) {
    auto r = touchLevel(
        "frames 1\ntouch down 60 95\ntouch up\nframes 2\n"
        "touch down 60 95\nframes 1\ndump\n"
        "touch move 56 46\nframes 1\ndump\n"
        "touch up\nframes 1\ndump\n"
        "frames 1\ndump\n"
        "frames 30\ndump\n");
    ASSERT_EQ(r.dumps.size(), 5u);
    EXPECT_FALSE(cog(r.dumps[0])["over"]);
    EXPECT_TRUE(cog(r.dumps[1])["over"]) << "hovered while the finger is on it";
    EXPECT_EQ(r.dumps[1]["level"]["queue"], 0) << "no tap before the lift";
    EXPECT_EQ(r.dumps[2]["level"]["queue"], 1) << "the lift taps";
    EXPECT_TRUE(cog(r.dumps[2])["over"]) << "still lit in the lift frame";
    EXPECT_FALSE(cog(r.dumps[3])["over"]) << "nothing lit without a finger";
    EXPECT_EQ(r.dumps[4]["level"]["clicks"], 1);
}

TEST_F(Scenario, TouchHoverNeedsAFinger) {
    auto r = touchLevel("frames 1\ntouch down 60 95\ntouch up\nframes 2\nmove 56 46\nframes 5\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_FALSE(cog(r.dumps[0])["over"]);
    EXPECT_EQ(r.dumps[0]["cursor"], "auto");
}

TEST_F(Scenario, DeviceKeysInALevelOpenTheMenu) {
    for (const char* k : {"BACK", "MENU"}) {
        auto r = run(std::string("frames 2\nkey ") + k + "\nframes 1\ndump\n", {"--level", "0"});
        ASSERT_EQ(r.dumps.size(), 1u) << k;
        EXPECT_EQ(r.dumps[0]["scene"], "Menu") << k;
    }
    auto r = run("frames 2\nkey SEARCH\nframes 2\ndump\n", {"--level", "0"});
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0]["scene"], "Level");
}

// Where the menu's back icon is, from a first run: the menu decides its layout.
class MenuScenario : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        auto r = run("frames 1\nkey BACK\nframes 1\ndump\n");
        ASSERT_EQ(r.dumps.size(), 1u);
        ASSERT_EQ(r.dumps[0]["scene"], "Menu");
        const auto& b = backOf(r.dumps[0]);
        ASSERT_FALSE(b.is_null());
        // A point inside it, as screen pixels (the icon is fixed to the screen).
        at = std::to_string(b["x"].get<double>() + 2) + " " + std::to_string(b["y"].get<double>() + 2);
    }
    static const nlohmann::json& backOf(const nlohmann::json& d) {
        static const nlohmann::json none;
        const nlohmann::json* b = buttonWithIcon(d, "MENU");
        return b ? *b : none;
    }
    std::string at;
};

TEST_F(MenuScenario, DumpShowsTheBackButtonAndItsTooltip) {
    // The pointer starts away from the icon, so the hover count starts with the move.
    auto r = run("frames 1\nmove 100 90\nkey BACK\nframes 1\nmove " + at +
                 "\nframes 20\ndump\nframes 1\ndump\nkey BACK\nframes 1\ndump\n");
    ASSERT_EQ(r.dumps.size(), 3u);
    const auto& before = r.dumps[0];
    EXPECT_EQ(before["scene"], "Menu");
    const auto& back = backOf(before);
    EXPECT_EQ(back["disabled"], true) << "the main page";
    EXPECT_EQ(back["noCamera"], true);
    EXPECT_EQ(back["tooltip"], "Back");
    EXPECT_EQ(back["tint"], "#787878");
    EXPECT_EQ(back["layer"], -17);
    EXPECT_EQ(back["tooltipShown"], false) << "20 frames of hover are not yet enough";
    EXPECT_EQ(before["cursor"], "auto") << "a disabled button leaves the cursor";
    EXPECT_EQ(backOf(r.dumps[1])["tooltipShown"], true);
    // On the main page BACK is left to the host: the same menu stays.
    EXPECT_EQ(r.dumps[2]["scene"], "Menu");
    EXPECT_EQ(backOf(r.dumps[2])["tooltipShown"], true) << "no new menu was made";
}

TEST_F(MenuScenario, TouchPressSpentInTheIntroLightsNothingInTheMenu) {
    // The press that leaves the intro (after its fade-in, which ignores input)
    // stays down over the menu's back icon.
    auto r = run(
        "frames 40\ntouch down " + at + "\nuntil scene Menu 600\nframes 6\ndump\n"
        "touch up\nframes 1\n"
        "touch down " + at + "\nframes 3\ndump\n",
        {"--manufacturer", "Android"});
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["scene"], "Menu");
    EXPECT_EQ(backOf(r.dumps[0])["tooltipShown"], false);
    EXPECT_EQ(backOf(r.dumps[1])["tooltipShown"], true) << "a fresh press shows it on its third frame";
}

}  // namespace
}  // namespace vessamire::testing
