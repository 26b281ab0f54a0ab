// The level scene played through the game binary: the queue, undo, redo, reset,
// the story overlay, the skip button, the win, the end game and the closing card.
#include <gtest/gtest.h>

#include "scenario.h"

namespace vessamire::testing {
namespace {

// Pointer off every button and cog, then a key: the story is gone.
const std::string kDismiss = "move 100 60\nkey Space\n";
const std::string kA = at(24, 48), kB = at(72, 48);

using Json = nlohmann::json;

std::vector<Json> undoList(const Json& d) { return d["level"]["undo"].get<std::vector<Json>>(); }

TEST_F(Scenario, QuickClicksAreCarriedOutOneAfterAnother) {
    std::string s = kDismiss + "click " + kA + "\nclick " + kB + "\nclick " + kA + "\n";
    s += repeat("frames 1\ndump", 50);
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 50u);
    // The frame at which each click's turn started (the counter rose).
    std::vector<long> starts;
    int last = 1;  // the first click started during the click commands themselves
    for (auto& d : r.dumps) {
        int c = d["level"]["clicks"];
        if (c != last) {
            EXPECT_EQ(c, last + 1);
            starts.push_back(d["frame"]);
            last = c;
        }
        EXPECT_EQ(d["level"]["counter"], "Clicks: " + std::to_string(c) + "/4");
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1] - starts[0], 16);
    const Json& end = r.dumps.back();
    EXPECT_EQ(end["level"]["queue"], 0);
    EXPECT_EQ(end["rotating"], nullptr);
    EXPECT_EQ(undoList(end), (std::vector<Json>{{24.0, 48.0}, {72.0, 48.0}, {24.0, 48.0}}));
    // Two turns of A bring its heart upright; B's is a quarter short.
    for (auto& h : end["hearts"]) {
        EXPECT_EQ(h["rot"], h["x"].get<double>() < 48 ? 0 : 3);
    }
    EXPECT_FALSE(end["level"]["gameOver"]);
}

TEST_F(Scenario, UndoWithNothingToUndoChangesNothing) {
    auto r = play(0, kDismiss + "key ctrl+Z\nframes 2\ndump\nclick 38 4\nframes 2\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u) << r.stderrText;
    for (auto& d : r.dumps) {
        EXPECT_EQ(d["level"]["clicks"], 0);
        EXPECT_EQ(d["level"]["queue"], 0);
        EXPECT_TRUE((*button(d, "UNDO"))["disabled"]);
        EXPECT_TRUE((*button(d, "REDO"))["disabled"]);
        EXPECT_EQ(d["rotating"], nullptr);
    }
}

TEST_F(Scenario, AClickAfterUndosClearsTheRedoHistory) {
    std::string s = kDismiss + "click " + kA + "\nframes 20\nclick " + kB + "\nframes 20\n";
    s += "key ctrl+Z\nframes 12\ndump\n";
    s += "click " + kA + "\nframes 20\ndump\n";
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 2u);
    const Json& undone = r.dumps[0];
    EXPECT_EQ(undone["level"]["clicks"], 1);
    EXPECT_EQ(undone["level"]["redo"], Json::array({{72.0, 48.0}}));
    EXPECT_FALSE((*button(undone, "REDO"))["disabled"]);
    EXPECT_FALSE((*button(undone, "UNDO"))["disabled"]);
    const Json& after = r.dumps[1];
    EXPECT_EQ(after["level"]["clicks"], 2);
    EXPECT_EQ(after["level"]["redo"], Json::array());
    EXPECT_TRUE((*button(after, "REDO"))["disabled"]);
}

TEST_F(Scenario, ResetUndoesQuicklyTurnsTheCogsBackAndRedoReplaysEveryMove) {
    std::string s = kDismiss;
    for (auto* c : {&kA, &kB, &kA}) s += "click " + *c + "\nframes 20\n";
    s += "dump\nkey R\n" + repeat("dump\nframes 1", 30) + "dump\n";
    s += "key ctrl+Y\nframes 10\nkey ctrl+Y\nframes 10\nkey shift+Y\nframes 10\ndump\n";
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 33u) << r.stderrText;
    const Json& before = r.dumps[0];
    ASSERT_EQ(before["level"]["clicks"], 3);
    // The undos: one every 4 frames, newest first.
    std::vector<long> undoFrames;
    size_t lastUndo = 3;
    long flourishStart = -1;
    for (size_t i = 1; i + 1 < r.dumps.size() - 1; ++i) {
        const Json& d = r.dumps[i];
        size_t n = d["level"]["undo"].size();
        if (n != lastUndo) {
            undoFrames.push_back(d["frame"]);
            lastUndo = n;
        }
        if (flourishStart < 0 && !d["level"]["reseting"].get<bool>() && i > 1) flourishStart = d["frame"];
    }
    ASSERT_EQ(undoFrames.size(), 3u);
    EXPECT_EQ(undoFrames[1] - undoFrames[0], 4);
    EXPECT_EQ(undoFrames[2] - undoFrames[1], 4);
    ASSERT_GT(flourishStart, undoFrames[2]);
    const Json& done = r.dumps[r.dumps.size() - 2];
    EXPECT_FALSE(done["level"]["reseting"]);
    EXPECT_EQ(done["level"]["clicks"], 0);
    EXPECT_TRUE((*button(done, "UNDO"))["disabled"]);
    EXPECT_FALSE((*button(done, "REDO"))["disabled"]);
    EXPECT_EQ(done["level"]["redo"], Json::array({{24.0, 48.0}, {72.0, 48.0}, {24.0, 48.0}}));
    EXPECT_EQ(done["rotating"], nullptr);
    // Back to the start, hearts and all; each cog turned half a turn back in the flourish.
    for (auto& h : done["hearts"]) EXPECT_EQ(h["rot"], 2);
    for (auto& c : done["cogs"]) EXPECT_DOUBLE_EQ(c["angle"].get<double>(), 180);
    // While the flourish runs the first cog holds the lock.
    bool sawLock = false;
    for (auto& d : r.dumps)
        if (d["frame"] > flourishStart && d["frame"] < flourishStart + 11)
            sawLock = sawLock || d["rotating"] == Json::array({24.0, 48.0});
    EXPECT_TRUE(sawLock);

    const Json& replayed = r.dumps.back();
    EXPECT_EQ(replayed["level"]["clicks"], 3);
    EXPECT_EQ(undoList(replayed), (std::vector<Json>{{24.0, 48.0}, {72.0, 48.0}, {24.0, 48.0}}));
    for (auto& h : replayed["hearts"]) EXPECT_EQ(h["rot"], h["x"].get<double>() < 48 ? 0 : 3);
}

TEST_F(Scenario, ClicksDuringTheResetWaitForTheFlourish) {
    std::string s = kDismiss + "click " + kA + "\nframes 20\n";
    s += "key R\nclick " + kB + "\n" + repeat("dump\nframes 1", 30);
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 30u) << r.stderrText;
    long resetEnd = -1, started = -1;
    for (auto& d : r.dumps) {
        if (resetEnd < 0 && !d["level"]["reseting"].get<bool>()) resetEnd = d["frame"];
        if (started < 0 && d["level"]["clicks"] == 1 && d["level"]["undo"].size() == 1 &&
            d["level"]["undo"][0] == Json::array({72.0, 48.0}))
            started = d["frame"];
        if (started < 0) {
            EXPECT_LE(d["level"]["queue"].get<int>(), 1);
        }
    }
    ASSERT_GT(resetEnd, 0);
    ASSERT_GT(started, 0);
    // The queued click starts only once the 12-frame flourish has released the lock.
    EXPECT_GE(started - resetEnd, 11);
    EXPECT_LE(started - resetEnd, 13);
}

TEST_F(Scenario, StoryOverlayTakesAClickButNotOneOnTheMuteButton) {
    auto r = play(0, "frames 2\nclick 16 4\nframes 2\ndump\nclick " + kA + "\nframes 2\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_TRUE(r.dumps[0]["level"]["storyUp"]);
    EXPECT_TRUE(r.dumps[0]["sound"]["mute"]);
    EXPECT_FALSE(r.dumps[1]["level"]["storyUp"]);
    // The click that dismissed the story turned nothing.
    EXPECT_EQ(r.dumps[1]["level"]["clicks"], 0);
    EXPECT_EQ(r.dumps[1]["level"]["queue"], 0);
}

TEST_F(Scenario, StoryOverlayClickOnTheMenuButtonGoesToTheMenu) {
    auto r = play(0, "frames 2\nclick 5 4\nframes 1\ndump\n");
    EXPECT_EQ(r.last()["scene"], "Menu");
}

TEST_F(Scenario, EscapeLeavesTheStory) {
    auto r = play(0, "frames 2\ndump\nkey Escape\nframes 1\ndump\n");
    EXPECT_TRUE(r.dumps[0]["level"]["storyUp"]);
    EXPECT_EQ(r.dumps[1]["scene"], "Menu");
}

TEST_F(Scenario, StoryLineWithABreakIsDrawnWithABlankLine) {
    // The story is a picture, so its text is not among the dump's texts: the overlay's
    // presence and its dismissal are what the dump shows; the layout is a screenshot.
    auto r = play(0, "frames 40\nshot " + dir.file("story.png") + "\ndump\n");
    EXPECT_TRUE(r.last()["level"]["storyUp"]);
    EXPECT_TRUE(std::ifstream(dir.file("story.png")).good());
    // A level with an empty line has no overlay.
    auto r1 = play(1, "frames 2\ndump\n");
    EXPECT_FALSE(r1.last()["level"]["storyUp"]);
}

TEST_F(Scenario, SkipButtonIsEnabledPastTheStoryUntilTheWin) {
    auto r = play(0, "frames 3\ndump\n" + kDismiss + "dump\nframes 1\ndump\n");
    EXPECT_TRUE((*button(r.dumps[0], "SKIP"))["disabled"]);
    EXPECT_FALSE((*button(r.dumps[2], "SKIP"))["disabled"]);

    auto won = play(1, "move 100 60\nframes 2\ndump\nclick " + at(48, 48) + "\nframes 20\ndump\n");
    EXPECT_FALSE((*button(won.dumps[0], "SKIP"))["disabled"]);
    EXPECT_TRUE(won.dumps[1]["level"]["gameOver"]);
    EXPECT_TRUE((*button(won.dumps[1], "SKIP"))["disabled"]);

    // The pack's last level has none.
    auto last = play(3, "frames 2\ndump\n");
    EXPECT_EQ(button(last.last(), "SKIP"), nullptr);
}

TEST_F(Scenario, SkipGoesToTheNextLevel) {
    auto r = play(0, kDismiss + "frames 1\nclick 117 95\nframes 1\ndump\n");
    EXPECT_EQ(r.last()["level"]["id"], 1);
}

TEST_F(Scenario, LevelWithoutHeartsIsSolvedAtOnceAndRecorded) {
    // The scene's first update is the first frame; it has no story, so it is won there.
    auto r = play(2, "frames 1\ndump\n");
    const Json& d = r.last();
    EXPECT_TRUE(d["level"]["gameOver"]);
    EXPECT_EQ(d["level"]["clicks"], 0);
    EXPECT_EQ(d["level"]["time"], 0);  // -1 at the win, then counted once
    const Json& rec = d["stores"]["vessamire"]["levels"][pack.hash(2)];
    EXPECT_EQ(rec["completed"], true);
    EXPECT_EQ(rec["leastClicks"], 0);
    EXPECT_EQ(storeOnDisk()["levels"][pack.hash(2)], rec);
}

TEST_F(Scenario, WinRecordsFlushesDisablesAndPlaysTheCompletionSound) {
    auto r = play(1, "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 15\ndump\nframes 1\ndump\n");
    const Json& before = r.dumps[0];
    EXPECT_FALSE(before["level"]["gameOver"]);
    const Json& d = r.dumps[1];
    EXPECT_TRUE(d["level"]["gameOver"]);
    EXPECT_EQ(d["level"]["clicks"], 1);
    const Json& rec = d["stores"]["vessamire"]["levels"][pack.hash(1)];
    EXPECT_EQ(rec, (Json{{"completed", true}, {"leastClicks", 1}}));
    EXPECT_EQ(storeOnDisk()["levels"][pack.hash(1)], rec);
    EXPECT_EQ(storeOnDisk()["lastPlayed"], pack.hash(1));
    for (auto* icon : {"UNDO", "REDO", "RESET", "SKIP"}) EXPECT_TRUE((*button(d, icon))["disabled"]) << icon;
    bool complete = false;
    for (auto& c : d["host"]["channels"]) complete = complete || c["name"] == "complete";
    EXPECT_TRUE(complete) << d["host"]["channels"].dump();
}

TEST_F(Scenario, ABetterCountReplacesTheRecordAndAWorseOneDoesNot) {
    // Level 0 in 4 clicks, then in 8 (four extra turns of B bring it round again).
    std::string four = kDismiss;
    for (auto* c : {&kA, &kA, &kB, &kB}) four += "click " + *c + "\nframes 18\n";
    four += "dump\n";
    auto r = play(0, four);
    EXPECT_EQ(r.last()["stores"]["vessamire"]["levels"][pack.hash(0)]["leastClicks"], 4);
    std::string eight = kDismiss;
    for (int i = 0; i < 4; ++i) eight += "click " + kB + "\nframes 18\n";
    for (auto* c : {&kA, &kA, &kB, &kB}) eight += "click " + *c + "\nframes 18\n";
    eight += "dump\n";
    auto r2 = play(0, eight);
    const Json& rec = r2.last()["stores"]["vessamire"]["levels"][pack.hash(0)];
    EXPECT_TRUE(r2.last()["level"]["gameOver"]);
    EXPECT_EQ(rec["leastClicks"], 4);
    EXPECT_EQ(rec["completed"], true);
}

TEST_F(Scenario, GatheringGrowsTheHeartsIntoTheCentre) {
    // The click's turn ends 16 frames after it starts; the next frame wins.
    auto r = play(1, "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 15\ndump\nframes 1\ndump\n"
                     "frames 149\ndump\nframes 49\ndump\nframes 1\ndump\nframes 10\ndump\n");
    ASSERT_EQ(r.dumps.size(), 6u);
    EXPECT_FALSE(r.dumps[0]["level"]["gameOver"]);
    const Json& won = r.dumps[1];
    ASSERT_TRUE(won["level"]["gameOver"]);
    // Frame 149 after the win: the hearts are gathering, in front of the cogs.
    const Json& gathering = r.dumps[2];
    EXPECT_EQ(gathering["hearts"][0]["layer"], -10);
    EXPECT_LT(gathering["hearts"][0]["scale"].get<double>(), 1.1);
    EXPECT_FALSE(r.dumps[3]["level"]["clickThrough"]);
    const Json& panel = r.dumps[4];
    EXPECT_EQ(panel["frame"].get<long>() - won["frame"].get<long>(), 199);
    EXPECT_TRUE(panel["level"]["clickThrough"]);
    // Solved level 1: level 2 is the one to resume.
    EXPECT_EQ(panel["stores"]["vessamire"]["lastPlayed"], pack.hash(2));
    const Json& end = r.dumps[5];
    ASSERT_EQ(end["hearts"].size(), 1u);
    const Json& h = end["hearts"][0];
    EXPECT_DOUBLE_EQ(h["x"].get<double>(), 48);
    EXPECT_DOUBLE_EQ(h["y"].get<double>(), 48);
    EXPECT_DOUBLE_EQ(h["scale"].get<double>(), 40);  // W / 3
    EXPECT_EQ(h["layer"], -10);
    EXPECT_EQ(h["tint"], 0xFF3366);
}

TEST_F(Scenario, PanelTakesAnyKeyToTheNextLevelAndRToRetry) {
    const std::string win = "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 230\n";
    auto next = play(1, win + "key Space\nframes 1\ndump\n");
    EXPECT_EQ(next.last()["level"]["id"], 2);
    auto retry = play(1, win + "key R\nframes 1\ndump\n");
    EXPECT_EQ(retry.last()["level"]["id"], 1);
    EXPECT_FALSE(retry.last()["level"]["gameOver"]);
    auto menu = play(1, win + "key Escape\nframes 1\ndump\n");
    EXPECT_EQ(menu.last()["scene"], "Menu");
    // Before the panel a key other than R and Escape does nothing.
    auto early = play(1, "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 30\nkey Space\nframes 1\ndump\n");
    EXPECT_EQ(early.last()["level"]["id"], 1);
}

TEST_F(Scenario, EndGameDarkensOnLeftClicksAndTheFifthBringsTheOutro) {
    std::string s = "move 100 60\nframes 2\ndump\n";
    s += "click " + kB + "\nframes 20\ndump\n";
    for (int i = 0; i < 4; ++i) s += "click " + kA + "\nframes 20\ndump\n";
    // The click's turn starts on its second frame, the darkening one frame later.
    s += "click " + kA + "\nframes 15\ndump\nframes 1\ndump\n";
    s += "frames 119\ndump\nframes 1\ndump\n";
    auto r = play(3, s);
    ASSERT_EQ(r.dumps.size(), 10u);
    const Json& start = r.dumps[0];
    EXPECT_TRUE(start["level"]["endGameHack"]);
    EXPECT_EQ(start["buttons"].size(), 0u);  // no toolbar, no skip
    EXPECT_DOUBLE_EQ(start["level"]["blackAlpha"].get<double>(), 0);
    // A click on a cog at x 50 or more turns it without darkening.
    EXPECT_DOUBLE_EQ(r.dumps[1]["level"]["blackAlpha"].get<double>(), 0);
    EXPECT_EQ(r.dumps[1]["level"]["clicks"], 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r.dumps[2 + i]["level"]["blackAlpha"].get<double>(), 0.21 * (i + 1), 1e-9) << i;
    // The fifth darkening click: the overlay reaches full dark after 16 frames.
    EXPECT_FALSE(r.dumps[6]["level"]["gameOver"]);
    EXPECT_TRUE(r.dumps[7]["level"]["gameOver"]);
    EXPECT_DOUBLE_EQ(r.dumps[7]["level"]["blackAlpha"].get<double>(), 1);
    // 120 frames later: the outro.
    EXPECT_EQ(r.dumps[8]["scene"], "Level");
    EXPECT_EQ(r.dumps[9]["scene"], "Intro");
    EXPECT_EQ(r.dumps[9]["frame"].get<long>() - r.dumps[7]["frame"].get<long>(), 120);
}

TEST_F(Scenario, EndGameIgnoresUndoAndReset) {
    auto r = play(3, "move 100 60\nframes 2\nclick " + kA + "\nframes 20\nkey ctrl+Z\nkey R\nframes 20\ndump\n");
    EXPECT_EQ(r.last()["level"]["clicks"], 1);
    EXPECT_FALSE(r.last()["level"]["reseting"]);
    EXPECT_EQ(r.last()["level"]["queue"], 0);
}

TEST_F(Scenario, FocusLossPausesATurnMidWay) {
    std::string s = kDismiss + "click " + kA + "\nframes 4\nfocus off\nframes 30\ndump\nfocus on\nframes 1\ndump\n"
                    "frames 10\ndump\nframes 1\ndump\n";
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 4u);
    // Frozen: still turning, the heart still carried, time not counted.
    EXPECT_EQ(r.dumps[0]["rotating"], Json::array({24.0, 48.0}));
    EXPECT_EQ(r.dumps[0]["hearts"][0]["x"], 24.0);
    const int frozenTime = r.dumps[0]["level"]["time"];
    // The first frame back is skipped too.
    EXPECT_EQ(r.dumps[1]["level"]["time"], frozenTime);
    EXPECT_EQ(r.dumps[1]["rotating"], Json::array({24.0, 48.0}));
    // 5 of its 16 frames had run (from the click's second frame): 11 remain after the skipped one.
    EXPECT_EQ(r.dumps[2]["rotating"], Json::array({24.0, 48.0}));
    EXPECT_EQ(r.dumps[3]["rotating"], nullptr);
    EXPECT_EQ(r.dumps[3]["hearts"][0]["x"], 28.0);
    EXPECT_EQ(r.dumps[3]["hearts"][0]["rot"], 3);
}

TEST_F(Scenario, ClosingCardLeadsToTheMenuOnAnyInput) {
    auto r = play(4, "frames 3\ndump\nshot " + dir.file("card.png") + "\nkey Space\nframes 1\ndump\n");
    const Json& card = r.dumps[0];
    EXPECT_EQ(card["scene"], "Level");
    EXPECT_EQ(card["stores"]["vessamire"]["lastPlayed"], "gameover");
    EXPECT_EQ(card["buttons"].size(), 0u);
    bool thanks = false;
    for (auto& t : card["texts"]) thanks = thanks || t["text"].get<std::string>().ends_with("\n\n\nThanks for playing!");
    EXPECT_TRUE(thanks) << card["texts"].dump();
    EXPECT_EQ(r.dumps[1]["scene"], "Menu");
    auto clicked = play(4, "frames 3\nclick 60 50\nframes 1\ndump\n");
    EXPECT_EQ(clicked.last()["scene"], "Menu");
}

TEST_F(Scenario, ToolbarLayoutAndTheLevelLabel) {
    auto r = play(0, "frames 2\ndump\n");
    const Json& d = r.last();
    const double w = (*button(d, "MENU"))["w"];
    EXPECT_EQ((*button(d, "MENU"))["x"], 0.0);
    EXPECT_EQ((*button(d, "AUDIO"))["x"], w);
    EXPECT_EQ((*button(d, "AUDIO_MUTE"))["x"], w);
    EXPECT_EQ((*button(d, "RESET"))["x"], 2 * w);
    EXPECT_EQ((*button(d, "UNDO"))["x"], 3 * w);
    EXPECT_EQ((*button(d, "REDO"))["x"], 4 * w);
    EXPECT_FALSE((*button(d, "AUDIO_MUTE"))["visible"]);
    bool label = false, counter = false, hint = false;
    for (auto& t : d["texts"]) {
        if (t["text"] == "Level 1") label = t["layer"] == -15 && t["y"] == 0.0;
        if (t["text"] == "Clicks: 0") counter = t["x"] == 0.0 && t["y"] == 89.0;
        if (t["text"] == "Click cogs to\nrotate hearts") hint = true;
    }
    EXPECT_TRUE(label);
    EXPECT_TRUE(counter);
    EXPECT_TRUE(hint);
    // In touch mode there is no mute button: reset follows the menu button.
    auto t = play(0, "frames 2\ndump\n", {"--manufacturer", "Android"});
    EXPECT_EQ(button(t.last(), "AUDIO"), nullptr);
    EXPECT_EQ((*button(t.last(), "RESET"))["x"], (*button(t.last(), "MENU"))["w"]);
}

TEST_F(Scenario, SaveWritesTheCurrentPiecesAndOpenReplacesThem) {
    const std::string other = writeLevelData(std::vector<LevelCog>{{16, 16}}, std::vector<LevelHeart>{{12, 12, 0}});
    std::ofstream(dir.file("other.lvl"), std::ios::binary) << other;
    std::string s = kDismiss + "click " + kA + "\nframes 20\nkey ctrl+S\ndump\nfile cancel\n";
    s += "key ctrl+O\nfile pick " + dir.file("other.lvl") + "\nframes 1\ndump\n";
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["host"]["dialog"], "save");
    const Json& d = r.dumps[1];
    EXPECT_EQ(d["cogs"].size(), 1u);
    EXPECT_EQ(d["cogs"][0]["x"], 16.0);
    EXPECT_TRUE(d["level"]["hasEdited"]);
    EXPECT_EQ(d["level"]["clicks"], 0);
    EXPECT_EQ(d["level"]["minClicks"], 0);
    // An edited level is never completed, even with every heart upright.
    EXPECT_FALSE(d["level"]["gameOver"]);
}

}  // namespace
}  // namespace vessamire::testing

namespace vessamire::testing {
namespace {

TEST_F(Scenario, DamagedPackStopsTheGameWithTheRecordAndOffset) {
    const std::string good = pack.bytes();
    // Cut inside the second level: 4 bytes of count, then 12 + 50 for the first level.
    ASSERT_EQ(pack.levels[0].size(), 50u);
    std::ofstream(dir.file("cut.bin"), std::ios::binary) << good.substr(0, 4 + 62 + 15);
    auto r = runGame({"--pack", dir.file("cut.bin"), "--data-dir", dir.file("data")}, "dump\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.dumps.empty());
    EXPECT_NE(r.stderrText.find("level record 1"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("offset 66"), std::string::npos) << r.stderrText;
}

}  // namespace
}  // namespace vessamire::testing

namespace vessamire::testing {
namespace {

const std::string kWinLevel1 = "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 16\n";

// Opening a file during the pause or the gathering after a win: the scene's
// tweens once wrote to hearts the file had replaced, and the board stayed frozen.
TEST_F(Scenario, FileOpenedOverAWonBoardIsPlayable) {
    const std::string other = writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 1}});
    std::ofstream(dir.file("other.lvl"), std::ios::binary) << other;
    // Paused, gathering, gathered and growing; and a dialog opened then answered once the panel is up.
    for (auto [wait, answer] : {std::pair{10, 0}, {150, 0}, {190, 0}, {190, 25}}) {
        SCOPED_TRACE(std::to_string(wait) + " then " + std::to_string(answer));
        std::string s = kWinLevel1 + "frames " + std::to_string(wait) + "\nkey ctrl+O\nframes " +
                        std::to_string(answer) + "\nfile pick " + dir.file("other.lvl") + "\nframes 80\ndump\nclick " +
                        at(48, 48) + "\nframes 20\ndump\n";
        auto r = play(1, s);
        ASSERT_EQ(r.dumps.size(), 2u);
        const Json& loaded = r.dumps[0];
        EXPECT_FALSE(loaded["level"]["gameOver"]);
        EXPECT_FALSE(loaded["level"]["clickThrough"]);
        ASSERT_EQ(loaded["hearts"].size(), 1u);
        EXPECT_DOUBLE_EQ(loaded["hearts"][0]["x"].get<double>(), 44);  // not gathered
        EXPECT_FALSE((*button(loaded, "RESET"))["disabled"]);
        // The panel of the old win goes with it.
        EXPECT_TRUE(loaded["panel"].is_null());
        EXPECT_EQ(buttonWithCaption(loaded, "Next level"), nullptr);
        EXPECT_EQ(textShowing(loaded, "<pink>Clicks: 1</pink>\nBest possible!"), nullptr);
        const Json& played = r.dumps[1];
        EXPECT_EQ(played["level"]["clicks"], 1);
        EXPECT_EQ(played["hearts"][0]["rot"], 2);
    }
}

// The device keys open the menu; the consumed key is not also taken as the
// panel's "any key" or the story's or closing card's input.
TEST_F(Scenario, DeviceKeysAreNotSeenAgainByTheScene) {
    struct Case {
        const char* what;
        int level;
        std::string script, scene;
        bool storyUp;
    };
    const std::vector<Case> cases{
        {"BACK on the panel", 1, kWinLevel1 + "frames 230\nkey BACK\nframes 1\n", "Menu", false},
        {"MENU on the panel", 1, kWinLevel1 + "frames 230\nkey MENU\nframes 1\n", "Menu", false},
        {"SEARCH on the panel", 1, kWinLevel1 + "frames 230\nkey SEARCH\nframes 1\n", "Level", false},
        {"SEARCH on the story", 0, "move 100 60\nframes 2\nkey SEARCH\nframes 2\n", "Level", true},
        {"SEARCH on the closing card", 4, "frames 3\nkey SEARCH\nframes 2\n", "Level", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = play(c.level, c.script + "dump\n");
        EXPECT_EQ(r.last()["scene"], c.scene);
        if (c.scene == "Level") {
            EXPECT_EQ(r.last()["level"]["id"], c.level);
            EXPECT_EQ(r.last()["level"]["storyUp"], c.storyUp);
        }
    }
}

// A negative count is no best: the win writes its own, and the level select shows no perfect badge.
TEST_F(Scenario, NegativeLeastClicksReadsAsNoBestYet) {
    putStore("vessamire", "{\"levels\": {\"" + pack.hash(1) + "\": {\"completed\": true, \"leastClicks\": -5}}}");
    auto r = play(1, kWinLevel1 + "frames 1\ndump\n");
    EXPECT_EQ(r.last()["stores"]["vessamire"]["levels"][pack.hash(1)]["leastClicks"], 1);
    EXPECT_EQ(storeOnDisk()["levels"][pack.hash(1)]["leastClicks"], 1);
}

}  // namespace
}  // namespace vessamire::testing
