// The editor's live proof, through the game binary: each board the designer makes is proven
// off the frame and its count shown in the counter's place; a change cancels the proof before
// it, and so does leaving the editor.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "leveldata/level_source.h"
#include "scenario.h"

namespace vessamire::testing {
namespace {

using Json = nlohmann::json;

const std::vector<std::string> kLocal = {"--load-address", "file:///games/vessamire.swf"};
const std::string kWait = "wait proof 120000\n";

// A 20-click board that takes every core seconds to prove: still searching a few frames in.
std::string deepBoard() {
    std::ifstream f(std::string(VESSAMIRE_DEEP_LEVELS) + "/deep-24-3.level");
    std::stringstream text;
    text << f.rdbuf();
    const LevelSource s = parseLevelSource(text.str(), "deep-24-3.level");
    return writeLevelData(s.cogs, s.hearts);
}

class EditorProof : public Scenario {
protected:
    void SetUp() override {
        pack.levels.push_back(deepBoard());
        pack.flags.push_back(0);
        pack.best.push_back(20);
        Scenario::SetUp();
    }
    static constexpr int kDeep = 4;
};

TEST_F(EditorProof, EachBoardIsProvenAndShown) {
    // Level 0 (best 4), then its right cog erased: the heart it turned can never be upright.
    const std::string erase = "move " + at(72, 48) + "\nkeydown Backspace\nframes 1\nkeyup Backspace\nframes 1\n";
    // Past the level's story first.
    auto r = play(0, "move 100 60\nkey Space\nframes 2\nkey E\n" + kWait + "dump\n" + erase + kWait + "dump\n", kLocal);
    ASSERT_EQ(r.dumps.size(), 2u);
    const Json& proven = r.dumps[0];
    EXPECT_EQ(proven["proof"]["state"], "proven") << proven["proof"];
    EXPECT_EQ(proven["proof"]["clicks"], 4);
    EXPECT_EQ(proven["level"]["counter"], "Best possible: 4");
    // The pack's best is not the edited board's: the level's own count stays 0.
    EXPECT_EQ(proven["level"]["minClicks"], 0);

    const Json& none = r.dumps[1];
    EXPECT_EQ(none["cogs"].size(), 1u);
    EXPECT_EQ(none["proof"]["state"], "unsolvable") << none["proof"];
    EXPECT_EQ(none["proof"]["started"], 2);
    EXPECT_EQ(none["level"]["counter"], "Unsolvable");

    // The level's flags go with its board: mirrored in x, each click turns both hearts.
    pack.flags[0] = kMirrorX;
    rewrite();
    auto mirrored = play(0, "move 100 60\nkey Space\nframes 2\nkey E\n" + kWait + "dump\n", kLocal);
    EXPECT_EQ(mirrored.last()["proof"]["clicks"], 2) << mirrored.last()["proof"];

    // In touch mode the count is in taps.
    auto touch = play(kDeep, "frames 2\nkey E\nframes 2\ndump\n", {"--load-address", "file:///games/vessamire.swf",
                                                                   "--manufacturer", "Android"});
    EXPECT_EQ(touch.last()["level"]["counter"].get<std::string>().rfind("at least ", 0), 0u) << touch.last()["level"];
    EXPECT_NE(touch.last()["level"]["counter"].get<std::string>().find(" taps"), std::string::npos);
}

TEST_F(EditorProof, AChangeCancelsTheProofBeforeIt) {
    // The deep board's proof is under way when the file of level 1 (one click) replaces it.
    std::ofstream(dir.file("one.lvl"), std::ios::binary) << pack.levels[1];
    auto r = play(kDeep,
                  "frames 2\nkey E\nframes 3\ndump\nkey ctrl+O\nfile pick " + dir.file("one.lvl") + "\nframes 1\n" + kWait +
                      "dump\n",
                  kLocal);
    ASSERT_EQ(r.dumps.size(), 2u);
    const Json& searching = r.dumps[0];
    EXPECT_EQ(searching["proof"]["state"], "searching") << searching["proof"];
    EXPECT_EQ(searching["proof"]["started"], 1);
    EXPECT_GE(searching["proof"]["bound"].get<int>(), 0);
    EXPECT_EQ(searching["level"]["counter"].get<std::string>().rfind("at least ", 0), 0u) << searching["level"];
    EXPECT_NE(searching["level"]["counter"].get<std::string>().find(" clicks"), std::string::npos);

    // Only the new board's answer comes; the deep proof was stopped (the wait ends once no
    // proof runs at all).
    const Json& replaced = r.dumps[1];
    EXPECT_EQ(replaced["proof"]["state"], "proven") << replaced["proof"];
    EXPECT_EQ(replaced["proof"]["clicks"], 1);
    EXPECT_EQ(replaced["proof"]["started"], 2);
    EXPECT_EQ(replaced["level"]["counter"], "Best possible: 1");

    // Leaving the editor mid-proof cancels it, and the counter is the level's again.
    auto left = play(kDeep, "frames 2\nkey E\nframes 3\nkey E\nframes 1\ndump\n" + kWait + "frames 1\ndump\n", kLocal);
    ASSERT_EQ(left.dumps.size(), 2u);
    for (const Json& d : left.dumps) {
        EXPECT_EQ(d["proof"]["state"], "cancelled") << d["proof"];
        EXPECT_EQ(d["level"]["counter"], "Clicks: 0/0");
    }
}

}  // namespace
}  // namespace vessamire::testing
