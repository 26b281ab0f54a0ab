// The level scene's layout and its smaller rules, seen through the game binary:
// icon margins, hints, the toolbar colours, the heart beat, the region hint of
// level 32, the developer jumps and the last level of a pack.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario.h"

namespace vessamire::testing {
namespace {

using Json = nlohmann::json;

bool hasText(const Json& d, const std::string& text) { return textShowing(d, text) != nullptr; }

struct MarginCase {
    const char* window;
    bool touch;
    int w, pad;
};

TEST_F(Scenario, IconMarginFollowsTheScreenWidth) {
    const MarginCase cases[] = {
        {"120x100", false, 120, 1}, {"170x100", false, 170, 1}, {"171x100", false, 171, 4},
        {"180x100", false, 180, 4}, {"181x100", false, 181, 5}, {"148x100", true, 148, 2},
        {"149x100", true, 149, 3},  {"170x100", true, 170, 3},  {"175x100", true, 175, 4},
        {"200x100", true, 200, 5},
    };
    auto base = play(0, "frames 1\ndump\n");
    const int icon = (*button(base.last(), "MENU"))["w"].get<int>() - 2;  // 1 pixel each side at 120
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.touch ? " touch" : ""));
        std::vector<std::string> extra{"--window", c.window};
        if (c.touch) extra.insert(extra.end(), {"--manufacturer", "Android"});
        auto r = play(0, "frames 1\ndump\n", extra);
        const Json& d = r.last();
        ASSERT_EQ(d["screen"]["w"], c.w);
        EXPECT_EQ((*button(d, "MENU"))["w"], icon + 2 * c.pad);
        const Json& skip = *button(d, "SKIP");
        // The 9-pixel icon flush with the right edge: its blank border, not its ink, is the last column.
        EXPECT_EQ(skip["x"], static_cast<double>(c.w - 9 - c.pad));
        EXPECT_EQ(skip["y"], d["screen"]["h"].get<double>() - 10);
        EXPECT_EQ(skip["w"], (*button(d, "MENU"))["w"]);
    }
}

TEST_F(Scenario, HintsOfTheFirstLevels) {
    // Five levels so that ids 0 to 4 exist; the hints follow the index alone.
    pack.levels.resize(5, pack.levels[2]);
    pack.flags.assign(5, 0);
    pack.best.assign(5, 0);
    rewrite();
    struct Case {
        int id;
        bool touch;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {0, false, {"Click cogs to\nrotate hearts"}, {"Make all upright"}},
        {0, true, {"Tap cogs to\nrotate hearts"}, {}},
        {1, false, {"Make all upright"}, {"Click cogs to\nrotate hearts"}},
        {2, false, {}, {"Make all upright", "(or <pink>Ctrl+Z</pink>)"}},
        {4, false, {"(or <pink>Ctrl+Z</pink>)"}, {}},
        {4, true, {}, {"(or <pink>Ctrl+Z</pink>)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.touch ? " touch" : ""));
        std::vector<std::string> extra;
        if (c.touch) extra = {"--manufacturer", "Android"};
        auto r = play(c.id, "frames 1\ndump\n", extra);
        for (auto& t : c.present) EXPECT_TRUE(hasText(r.last(), t)) << t;
        for (auto& t : c.absent) EXPECT_FALSE(hasText(r.last(), t)) << t;
    }
    // The board is centred: on a 120 by 120 screen the second undo line at board y 82
    // stands at screen y 94, well above the counter.
    auto tall = play(4, "frames 1\ndump\n", {"--window", "720x720"});
    const Json* orKeys = textShowing(tall.last(), "(or <pink>Ctrl+Z</pink>)");
    ASSERT_NE(orKeys, nullptr);
    EXPECT_EQ((*orKeys)["y"], 94.0);
    // On 120 by 100 the two undo lines move up together until a row stays free above
    // the counter's letters (its text at H - 11, letters from 2 pixels in; ours 7 high).
    auto r = play(4, "frames 1\ndump\n");
    orKeys = textShowing(r.last(), "(or <pink>Ctrl+Z</pink>)");
    const Json* counter = textShowing(r.last(), "Clicks: 0/0");
    ASSERT_NE(orKeys, nullptr);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ((*counter)["y"], 89.0);
    EXPECT_EQ((*orKeys)["y"], 81.0);
    EXPECT_LT((*orKeys)["y"].get<double>() + 2 + 7, (*counter)["y"].get<double>() + 2);
}

TEST_F(Scenario, MenuAndMuteHoverDarkOverTheStoryAndPinkInPlay) {
    auto r = play(0, "move 5 4\nframes 2\ndump\nmove 100 60\nkey Space\nmove 5 4\nframes 2\ndump\n");
    EXPECT_TRUE(r.dumps[0]["level"]["storyUp"]);
    EXPECT_EQ((*button(r.dumps[0], "MENU"))["tint"], "#202020");
    EXPECT_EQ((*button(r.dumps[0], "MENU"))["layer"], -21);
    EXPECT_FALSE(r.dumps[1]["level"]["storyUp"]);
    EXPECT_EQ((*button(r.dumps[1], "MENU"))["tint"], "#FF3366");
    EXPECT_EQ((*button(r.dumps[1], "AUDIO"))["layer"], -20);
}

TEST_F(Scenario, MuteOverlayShowsWhileMuted) {
    auto r = play(1, "frames 2\nclick 16 4\nmove 100 60\nframes 2\ndump\nclick 16 4\nframes 1\ndump\n");
    EXPECT_TRUE(r.dumps[0]["sound"]["mute"]);
    EXPECT_TRUE((*button(r.dumps[0], "AUDIO_MUTE"))["visible"]);
    EXPECT_EQ((*button(r.dumps[0], "AUDIO_MUTE"))["tint"], "#FF3366");
    EXPECT_FALSE(r.dumps[1]["sound"]["mute"]);
    EXPECT_FALSE((*button(r.dumps[1], "AUDIO_MUTE"))["visible"]);
}

// Beat step s: upright hearts beat when (t - s/2) mod s, truncated, is in [0, 10);
// orientation i when (t mod 3s) + s is in [i s, i s + 10).
std::vector<bool> expectedBeat(int t, int s) {
    std::vector<bool> out(4);
    double r0 = std::trunc(std::fmod(t - s / 2.0, s));
    out[0] = r0 >= 0 && r0 < 10;
    double r = std::fmod(static_cast<double>(t), 3.0 * s) + s;
    for (int i = 1; i < 4; ++i) out[i] = i * s <= r && r < i * s + 10;
    return out;
}

TEST_F(Scenario, HeartBeatDuringPlayAndAfterTheWin) {
    auto play0 = play(0, "move 100 60\nkey Space\n" + repeat("frames 1\ndump", 160));
    ASSERT_EQ(play0.dumps.size(), 160u) << play0.stderrText;
    int beats = 0;
    for (auto& d : play0.dumps) {
        const int t = d["level"]["time"].get<int>() - 1;  // beating is worked out before time counts on
        EXPECT_EQ(d["level"]["beating"].get<std::vector<bool>>(), expectedBeat(t, 50)) << t;
        beats += d["level"]["beating"][0].get<bool>();
    }
    EXPECT_EQ(beats, 30);  // three beats of ten frames in 160 frames
    // Won on its first frame: time restarts at -1 with the faster beat; upright
    // hearts first beat at 12, the frame before the regular pattern.
    auto won = play(2, repeat("frames 1\ndump", 100));
    ASSERT_EQ(won.dumps.size(), 100u) << won.stderrText;
    for (auto& d : won.dumps) {
        const int t = d["level"]["time"].get<int>() - 1;
        EXPECT_EQ(d["level"]["beating"].get<std::vector<bool>>(), expectedBeat(t, 25)) << t;
        if (t == 12) {
            EXPECT_TRUE(d["level"]["beating"][0]);
        }
        if (t == 11) {
            EXPECT_FALSE(d["level"]["beating"][0]);
        }
    }
}

TEST_F(Scenario, RegionHintOfLevel32) {
    const std::string board = writeLevelData(std::vector<LevelCog>{{24, 48}, {48, 40}, {48, 72}},
                                             std::vector<LevelHeart>{{44, 36, 1}, {44, 76, 2}});
    pack.levels.assign(33, pack.levels[2]);
    pack.levels[32] = board;
    pack.flags.assign(33, 0);
    pack.best.assign(33, 0);
    pack.best[32] = 29;
    pack.story.clear();
    rewrite();
    std::string s = "move 100 90\nframes 1\n";
    s += "click " + at(24, 48) + "\nframes 20\nclick " + at(24, 48) + "\nframes 20\nclick " + at(48, 72) +
         "\nframes 20\n";
    s += "move " + at(24, 48) + "\nframes 1\ndump\nmove " + at(48, 40) + "\nframes 1\ndump\nmove " + at(48, 72) +
         "\nframes 1\ndump\nmove 100 90\nframes 1\ndump\n";
    // The keys' cursor tells the region of its cog, as the pointer does, until the pointer moves.
    s += "key Up\ndump\nkey S\ndump\nmove 100 91\nframes 1\ndump\n";
    auto r = play(32, s);
    ASSERT_EQ(r.dumps.size(), 7u);
    EXPECT_EQ(r.dumps[0]["level"]["counter"], "Clicks: 3/29 (2/10)");
    EXPECT_EQ(r.dumps[1]["level"]["counter"], "Clicks: 3/29 (0/11)");
    EXPECT_EQ(r.dumps[2]["level"]["counter"], "Clicks: 3/29 (1/8)");
    EXPECT_EQ(r.dumps[3]["level"]["counter"], "Clicks: 3/29");
    EXPECT_EQ(r.dumps[4]["level"]["counter"], "Clicks: 3/29 (0/11)");
    EXPECT_EQ(r.dumps[5]["level"]["counter"], "Clicks: 3/29 (1/8)");
    EXPECT_EQ(r.dumps[6]["level"]["counter"], "Clicks: 3/29");

    // Another best possible: no hint.
    pack.best[32] = 28;
    rewrite();
    auto other = play(32, "move " + at(24, 48) + "\nframes 2\ndump\n");
    EXPECT_EQ(other.last()["level"]["counter"], "Clicks: 0/28");
}

TEST_F(Scenario, LocalFileJumpsWithTheArrowKeys) {
    const std::vector<std::string> local{"--load-address", "file:///home/player/vessamire.swf"};
    auto right = play(1, "frames 2\nkey Right\nframes 1\ndump\n", local);
    EXPECT_EQ(right.last()["level"]["id"], 2);
    auto left = play(1, "frames 2\nkey Left\nframes 1\ndump\n", local);
    EXPECT_EQ(left.last()["level"]["id"], 0);
    auto first = play(0, "move 100 60\nkey Space\nframes 1\nkey Left\nframes 1\ndump\n", local);
    EXPECT_EQ(first.last()["level"]["id"], 0);
    EXPECT_FALSE(first.last()["level"]["storyUp"]);
    // While the story is up the scene takes no other keys.
    auto story = play(0, "move 100 60\nframes 2\nkeydown Right\nframes 1\ndump\n", local);
    EXPECT_EQ(story.last()["level"]["id"], 0);
    auto lastLevel = play(3, "frames 2\nkey Right\nframes 1\ndump\n", local);
    EXPECT_EQ(lastLevel.last()["level"]["id"], 3);
    // Not from a local file: the arrows do nothing.
    auto remote = play(1, "frames 2\nkey Right\nframes 1\ndump\n");
    EXPECT_EQ(remote.last()["level"]["id"], 1);
}

TEST_F(Scenario, SolvingTheLastLevelLeavesNothingToResume) {
    // Without the end game, the no-heart level is the pack's last.
    pack.levels.pop_back();
    pack.flags.pop_back();
    pack.best.pop_back();
    rewrite();
    auto r = play(2, "frames 1\ndump\nframes 200\ndump\n");
    EXPECT_EQ(r.dumps[0]["stores"]["vessamire"]["lastPlayed"], pack.hash(2));
    EXPECT_TRUE(r.dumps[1]["level"]["clickThrough"]);
    EXPECT_FALSE(r.dumps[1]["stores"]["vessamire"].contains("lastPlayed"));
    // Its panel's next level is the closing card, which leaves "gameover".
    auto next = play(2, "frames 201\nkey Space\nframes 1\ndump\n");
    EXPECT_EQ(next.last()["stores"]["vessamire"]["lastPlayed"], "gameover");
}

}  // namespace
}  // namespace vessamire::testing
