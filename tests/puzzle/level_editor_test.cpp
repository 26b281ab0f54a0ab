// The editing mode of a local run, through the game binary: painting strokes,
// the squares that placing and removing clear, moving every piece, leaving the
// mode, and the level files it saves and opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <tuple>

#include "scenario.h"

namespace vessamire::testing {
namespace {

using Json = nlohmann::json;

const std::vector<std::string> kLocal = {"--load-address", "file:///games/vessamire.swf"};

using Spot = std::pair<double, double>;
using HeartSpot = std::tuple<double, double, int>;

std::set<Spot> cogsOf(const Json& d) {
    std::set<Spot> out;
    for (auto& c : d["cogs"]) out.insert({c["x"].get<double>(), c["y"].get<double>()});
    return out;
}

std::set<HeartSpot> heartsOf(const Json& d) {
    std::set<HeartSpot> out;
    for (auto& h : d["hearts"]) out.insert({h["x"].get<double>(), h["y"].get<double>(), h["rot"].get<int>()});
    return out;
}

class Editor : public Scenario {
protected:
    // Level 1 of the test pack (one cog at (48, 48), a heart at (36, 36) turned
    // three quarters; no story) on a local run, with editing switched on.
    RunResult edit(const std::string& script) { return play(1, "frames 2\nkey E\n" + script, kLocal); }

    // The same, on the pieces of a level file of the test's own.
    RunResult editFile(std::vector<LevelCog> cogs, std::vector<LevelHeart> hearts, const std::string& script) {
        std::ofstream(dir.file("fixture.lvl"), std::ios::binary) << writeLevelData(cogs, hearts);
        return play(1, "frames 2\nkey ctrl+O\nfile pick " + dir.file("fixture.lvl") + "\nframes 1\nkey E\n" + script,
                    kLocal);
    }
};

TEST_F(Editor, EOnlyOnALocalRunAndEachToggleForgetsTheBest) {
    // Not local: E does nothing.
    auto remote = play(1, "frames 2\nkey E\nframes 1\ndump\n");
    EXPECT_FALSE(remote.last()["level"]["editing"]);
    EXPECT_FALSE(remote.last()["level"]["hasEdited"]);
    EXPECT_EQ(remote.last()["level"]["minClicks"], 1);

    // Level 0 (best 4): a click, then E twice, back to play with nothing to undo and no best.
    const std::string a = "click " + at(24, 48) + "\nframes 20\n", b = "click " + at(72, 48) + "\nframes 20\n";
    std::string s = "move 100 60\nkey Space\nframes 2\n" + a + "dump\nkey E\ndump\nkey E\nframes 1\ndump\n";
    // The three clicks that would solve the level then complete nothing.
    s += a + b + b + "frames 20\ndump\n";
    auto r = play(0, s, kLocal);
    ASSERT_EQ(r.dumps.size(), 4u);
    EXPECT_EQ(r.dumps[0]["level"]["clicks"], 1);
    EXPECT_FALSE(r.dumps[0]["level"]["hasEdited"]);

    const Json& on = r.dumps[1];
    EXPECT_TRUE(on["level"]["editing"]);
    EXPECT_TRUE(on["editor"]["editing"]);
    EXPECT_TRUE(on["level"]["hasEdited"]);
    EXPECT_EQ(on["level"]["minClicks"], 0);
    EXPECT_EQ(on["level"]["clicks"], 0);
    EXPECT_EQ(on["level"]["undo"], Json::array());

    const Json& off = r.dumps[2];
    EXPECT_FALSE(off["level"]["editing"]);
    EXPECT_EQ(off["level"]["clicks"], 0);
    EXPECT_EQ(off["level"]["minClicks"], 0);
    EXPECT_EQ(off["level"]["counter"], "Clicks: 0/0");
    EXPECT_TRUE((*button(off, "UNDO"))["disabled"]);
    EXPECT_TRUE((*button(off, "REDO"))["disabled"]);

    const Json& after = r.dumps[3];
    for (auto& h : after["hearts"]) EXPECT_EQ(h["rot"], 0);
    EXPECT_EQ(after["level"]["clicks"], 3);
    EXPECT_EQ(after["level"]["counter"], "Clicks: 3/0");
    EXPECT_FALSE(after["level"]["gameOver"]);
    // Nothing recorded for the level.
    EXPECT_TRUE(storeOnDisk()["levels"].empty()) << storeOnDisk();
}

TEST_F(Editor, SnappedPositionRoundsToFourWithHalvesUp) {
    // Scene x of the mouse, and where it snaps.
    const std::vector<std::pair<int, double>> cases = {{0, 0},   {1, 0},   {2, 4},   {3, 4},   {5, 4},  {6, 8},
                                                       {7, 8},   {-1, 0},  {-2, 0},  {-3, -4}, {-6, -4}, {-7, -8},
                                                       {46, 48}, {50, 52}, {49, 48}};
    std::string s;
    for (auto& [x, snapped] : cases) s += "move " + at(x, x) + "\nframes 1\ndump\n";
    auto r = edit(s);
    ASSERT_EQ(r.dumps.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const double want = cases[i].second;
        EXPECT_EQ(r.dumps[i]["editor"]["snapped"], Json::array({want, want})) << "scene " << cases[i].first;
    }
}

TEST_F(Editor, HoldingAnArrowWithTheMouseStillKeepsOneHeart) {
    auto r = edit("move " + at(60, 60) + "\nkeydown Down\nframes 5\ndump\nkeyup Down\nframes 1\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    const Json& held = r.dumps[0];
    EXPECT_EQ(heartsOf(held), (std::set<HeartSpot>{{36, 36, 3}, {60, 60, 0}}));
    EXPECT_EQ(held["editor"]["lastHeart"], Json::array({60.0, 60.0}));
    EXPECT_FALSE(held["editor"]["hackBool"]);
    // Letting go ends the stroke.
    const Json& released = r.dumps[1];
    EXPECT_EQ(released["editor"]["lastHeart"], nullptr);
    EXPECT_TRUE(released["editor"]["hackBool"]);
}

TEST_F(Editor, EachArrowPaintsItsOrientation) {
    const std::vector<std::pair<std::string, int>> arrows = {{"Down", 0}, {"Left", 1}, {"Up", 2}, {"Right", 3}};
    std::string s;
    double x = 4;
    for (auto& [key, rot] : arrows) {
        s += "move " + at(x, 84) + "\nkeydown " + key + "\nframes 1\nkeyup " + key + "\nframes 1\n";
        x += 16;
    }
    auto r = edit(s + "dump\n");
    EXPECT_EQ(heartsOf(r.last()),
              (std::set<HeartSpot>{{36, 36, 3}, {4, 84, 0}, {20, 84, 1}, {36, 84, 2}, {52, 84, 3}}));
}

TEST_F(Editor, ADragPaintsEveryEightPixelsAndNothingOffTheStrokesGrid) {
    // The stroke starts at x = 20; 24 and 32 are 4 off its grid, 28 and 36 on it.
    std::string s = "move " + at(20, 68) + "\nkeydown Down\nframes 1\n";
    for (double x : {24.0, 28.0, 30.0, 36.0}) s += "move " + at(x, 68) + "\nframes 1\ndump\n";
    // Down a column too, and a new stroke after letting go starts a new grid.
    s += "move " + at(36, 76) + "\nframes 1\nkeyup Down\nframes 1\n";
    s += "move " + at(42, 84) + "\nkeydown Down\nframes 1\nkeyup Down\nframes 1\ndump\n";
    auto r = edit(s);
    ASSERT_EQ(r.dumps.size(), 5u);
    // The 4-pixel move placed nothing.
    EXPECT_EQ(heartsOf(r.dumps[0]), (std::set<HeartSpot>{{36, 36, 3}, {20, 68, 0}}));
    EXPECT_EQ(r.dumps[0]["editor"]["lastHeart"], Json::array({20.0, 68.0}));
    EXPECT_EQ(heartsOf(r.dumps[1]), (std::set<HeartSpot>{{36, 36, 3}, {20, 68, 0}, {28, 68, 0}}));
    EXPECT_EQ(r.dumps[2]["editor"]["snapped"], Json::array({32.0, 68.0}));
    EXPECT_EQ(heartsOf(r.dumps[2]), heartsOf(r.dumps[1]));
    EXPECT_EQ(heartsOf(r.dumps[4]), (std::set<HeartSpot>{{36, 36, 3},
                                                         {20, 68, 0},
                                                         {28, 68, 0},
                                                         {36, 68, 0},
                                                         {36, 76, 0},
                                                         {44, 84, 0}}));
}

TEST_F(Editor, PlacingAHeartClearsTheCogsOnItsCellsCorners) {
    // Cell (44, 44): its four corner cogs go; a cog or heart a cell away stays; the heart there is replaced.
    auto r = editFile({{40, 40}, {48, 40}, {40, 48}, {48, 48}, {56, 40}, {32, 32}}, {{44, 44, 2}, {52, 44, 1}},
                      "move " + at(44, 44) + "\nkeydown Down\nframes 1\nkeyup Down\nframes 1\ndump\n");
    EXPECT_EQ(cogsOf(r.last()), (std::set<Spot>{{56, 40}, {32, 32}}));
    EXPECT_EQ(heartsOf(r.last()), (std::set<HeartSpot>{{44, 44, 0}, {52, 44, 1}}));
}

TEST_F(Editor, PlacingACogClearsTheFourHeartsAroundAndTheEightCogsAround) {
    std::vector<LevelCog> cogs = {{40, 40}, {48, 40}, {56, 40}, {40, 48}, {48, 48}, {56, 48},
                                  {40, 56}, {48, 56}, {56, 56}, {64, 48}, {32, 32}, {48, 64}};
    std::vector<LevelHeart> hearts = {{44, 44, 1}, {52, 44, 1}, {44, 52, 1}, {52, 52, 1}, {60, 44, 2}, {44, 36, 3}};
    auto r = editFile(cogs, hearts, "move " + at(48, 48) + "\nkey Space\ndump\n");
    EXPECT_EQ(cogsOf(r.last()), (std::set<Spot>{{48, 48}, {64, 48}, {32, 32}, {48, 64}}));
    EXPECT_EQ(heartsOf(r.last()), (std::set<HeartSpot>{{60, 44, 2}, {44, 36, 3}}));
    EXPECT_EQ(r.last()["cogs"].size(), 4u);
}

TEST_F(Editor, BackspaceRemovesWhatMeetsTheTwoByTwoSquare) {
    const std::vector<LevelCog> cogs = {{40, 40}, {48, 40}, {64, 40}};
    const std::vector<LevelHeart> hearts = {{44, 44, 1}, {36, 44, 1}, {44, 36, 1}};
    struct Case {
        const char* where;
        double x, y;
        std::set<Spot> cogsLeft;
        std::set<HeartSpot> heartsLeft;
    };
    const Case cases[] = {
        // A cog's hitbox covers the centres of its four cells, so they go with the heart.
        {"cell centre", 44, 44, {{64, 40}}, {{36, 44, 1}, {44, 36, 1}}},
        // Cogs a corner apart overlap there; the hearts around only touch the square.
        {"cell corner", 40, 40, {{64, 40}}, {{44, 44, 1}, {36, 44, 1}, {44, 36, 1}}},
        {"empty cell", 76, 76, {{40, 40}, {48, 40}, {64, 40}}, {{44, 44, 1}, {36, 44, 1}, {44, 36, 1}}},
    };
    for (const Case& c : cases) {
        auto r = editFile(cogs, hearts, "move " + at(c.x, c.y) + "\nkeydown Backspace\nframes 3\nkeyup Backspace\ndump\n");
        EXPECT_EQ(cogsOf(r.last()), c.cogsLeft) << c.where;
        EXPECT_EQ(heartsOf(r.last()), c.heartsLeft) << c.where;
    }
}

TEST_F(Editor, ShiftWithAnArrowMovesEveryPieceOncePerPress) {
    std::string s = "keydown Shift\nkeydown Right\nframes 10\ndump\nkeyup Right\n";
    s += "keydown Up\nframes 1\nkeyup Up\nkeydown Up\nframes 1\nkeyup Up\nframes 1\ndump\nkeyup Shift\nframes 1\ndump\n";
    auto r = edit(s);
    ASSERT_EQ(r.dumps.size(), 3u);
    // Held for ten frames, one move; and no heart painted while Shift is down.
    EXPECT_EQ(cogsOf(r.dumps[0]), (std::set<Spot>{{52, 48}}));
    EXPECT_EQ(heartsOf(r.dumps[0]), (std::set<HeartSpot>{{40, 36, 3}}));
    EXPECT_EQ(cogsOf(r.dumps[1]), (std::set<Spot>{{52, 40}}));
    EXPECT_EQ(heartsOf(r.dumps[1]), (std::set<HeartSpot>{{40, 28, 3}}));
    EXPECT_EQ(r.dumps[2]["level"]["editing"], true);
}

TEST_F(Editor, PiecesStandStillWhileEditingAndARemovedTurningCogKeepsTheLock) {
    // Click, four frames into the turn, then edit.
    std::string s = "frames 2\nclick " + at(48, 48) + "\nframes 3\nkey E\ndump\nframes 10\ndump\n";
    // A click on a cog while editing queues nothing.
    s += "click " + at(48, 48) + "\nframes 1\ndump\n";
    // Take the turning cog away: its heart goes back where the turn found it, the lock stays.
    // (At the cog's left half: a carried heart counts as standing on the cog's centre until the turn ends.)
    s += "move " + at(44, 48) + "\nkeydown Backspace\nframes 1\nkeyup Backspace\nframes 1\ndump\n";
    // Any cog placed frees the lock.
    s += "move " + at(16, 80) + "\nkey Space\ndump\n";
    auto r = play(1, s, kLocal);
    ASSERT_EQ(r.dumps.size(), 5u);
    const Json& frozen = r.dumps[0];
    EXPECT_NE(frozen["rotating"], nullptr);
    const double angle = frozen["cogs"][0]["angle"];
    EXPECT_NE(angle, 0.0);
    EXPECT_EQ(r.dumps[1]["cogs"][0]["angle"], angle);
    EXPECT_EQ(r.dumps[2]["level"]["queue"], 0);
    EXPECT_EQ(r.dumps[2]["level"]["clicks"], 0);
    EXPECT_EQ(r.dumps[2]["cogs"][0]["angle"], angle);

    const Json& removed = r.dumps[3];
    EXPECT_TRUE(removed["cogs"].empty());
    EXPECT_EQ(removed["rotating"], Json::array({48.0, 48.0}));
    EXPECT_EQ(heartsOf(removed), (std::set<HeartSpot>{{36, 36, 3}}));

    const Json& placed = r.dumps[4];
    EXPECT_EQ(cogsOf(placed), (std::set<Spot>{{16, 80}}));
    EXPECT_EQ(placed["rotating"], nullptr);
}

TEST_F(Editor, ATurnHeldByEditingFinishesWhenPlayResumes) {
    std::string s = "frames 2\nclick " + at(48, 48) + "\nframes 3\nkey E\nframes 30\nkey E\nframes 20\ndump\n";
    auto r = play(1, s, kLocal);
    EXPECT_EQ(r.last()["rotating"], nullptr);
    EXPECT_EQ(heartsOf(r.last()), (std::set<HeartSpot>{{60, 36, 0}}));
    // Entering editing forgot the click and the best; the turn itself is kept.
    EXPECT_EQ(r.last()["level"]["clicks"], 0);
    EXPECT_FALSE(r.last()["level"]["gameOver"]);
}

TEST_F(Editor, SavedAtTheStartAndOpenedAgainGivesTheSamePieces) {
    const std::string path = dir.file("saved.lvl");
    std::string s = "move 100 60\nkey Space\nframes 2\ndump\nkey ctrl+S\nfile pick " + path + "\nframes 1\n";
    s += "key ctrl+O\nfile pick " + path + "\nframes 1\ndump\n";
    auto r = play(0, s, kLocal);
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(readFile(path), pack.levels[0]);
    const Json& opened = r.dumps[1];
    EXPECT_EQ(opened["cogs"].size(), r.dumps[0]["cogs"].size());
    EXPECT_EQ(cogsOf(opened), cogsOf(r.dumps[0]));
    EXPECT_EQ(heartsOf(opened), heartsOf(r.dumps[0]));
    EXPECT_FALSE(r.dumps[0]["level"]["hasEdited"]);
    EXPECT_TRUE(opened["level"]["hasEdited"]);
}

TEST_F(Editor, EditedPiecesAreWhatIsSaved) {
    const std::string path = dir.file("edited.lvl");
    auto r = edit("move " + at(20, 20) + "\nkey Space\nmove " + at(76, 76) +
                  "\nkeydown Up\nframes 1\nkeyup Up\nkey E\nkey ctrl+S\nfile pick " + path + "\nframes 1\n");
    EXPECT_EQ(readFile(path), writeLevelData(std::vector<LevelCog>{{48, 48}, {20, 20}},
                                             std::vector<LevelHeart>{{36, 36, 3}, {76, 76, 2}}));
}

TEST_F(Editor, AHugeFileIsReadAsFarAsTheBoundWithALineInTheLog) {
    // About 6 MB: half a million hearts on one spot.
    const std::vector<LevelHeart> many(500000, LevelHeart{44, 44, 1});
    std::ofstream(dir.file("huge.lvl"), std::ios::binary) << writeLevelData(std::vector<LevelCog>{{48, 48}}, many);
    auto r = play(1, "frames 2\nkey ctrl+O\nfile pick " + dir.file("huge.lvl") + "\nframes 2\ndump\n", kLocal);
    EXPECT_EQ(r.last()["cogs"].size(), 1u);
    EXPECT_EQ(r.last()["hearts"].size(), static_cast<size_t>(kMaxLevelPieces - 1));
    const auto& log = r.last()["log"];
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "level data: more than 4096 pieces, read as far as byte " +
                            std::to_string(10 + 8 + 12 * (kMaxLevelPieces - 1))),
              log.end())
        << log;
}

}  // namespace
}  // namespace vessamire::testing

namespace vessamire::testing {
namespace {

const std::string kSolveLevel1 = "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 16\n";

// E over a solved board: the win is called off (its panel too, if it came), the
// board comes back as it was solved, and once editing ends it plays again.
TEST_F(Editor, EOverAWonBoardEditsTheSolvedBoardAndPlaysItAfter) {
    // In the pause, as the hearts gather, and under the panel.
    for (int wait : {10, 170, 230}) {
        SCOPED_TRACE(wait);
        std::string s = kSolveLevel1 + "frames " + std::to_string(wait) + "\nkey E\nframes 1\ndump\n";
        s += "key E\nframes 1\nclick " + at(48, 48) + "\nframes 20\ndump\n";
        auto r = play(1, s, kLocal);
        ASSERT_EQ(r.dumps.size(), 2u);
        const Json& editing = r.dumps[0];
        EXPECT_TRUE(editing["level"]["editing"]);
        EXPECT_FALSE(editing["level"]["gameOver"]);
        EXPECT_FALSE(editing["level"]["clickThrough"]);
        EXPECT_TRUE(editing["panel"].is_null());
        EXPECT_EQ(buttonWithCaption(editing, "Next level"), nullptr);
        EXPECT_EQ(heartsOf(editing), (std::set<HeartSpot>{{60, 36, 0}}));
        EXPECT_EQ(cogsOf(editing), (std::set<Spot>{{48, 48}}));
        EXPECT_FALSE((*button(editing, "RESET"))["disabled"]);

        const Json& played = r.dumps[1];
        EXPECT_FALSE(played["level"]["editing"]);
        EXPECT_EQ(played["level"]["clicks"], 1);
        EXPECT_EQ(heartsOf(played), (std::set<HeartSpot>{{60, 60, 1}}));
        EXPECT_FALSE(played["level"]["gameOver"]);
        EXPECT_EQ(played["level"]["counter"], "Clicks: 1/0");
        for (auto& h : played["hearts"]) EXPECT_EQ(h["layer"], 0);
    }
}

// A hovered cog lit when E is pressed goes dark: its flag would stay frozen with the pieces.
TEST_F(Editor, EnteringEditingDropsTheHover) {
    auto r = play(1, "frames 2\nmove " + at(48, 48) + "\nframes 2\ndump\nkey E\ndump\nframes 5\ndump\n", kLocal);
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_TRUE(r.dumps[0]["cogs"][0]["over"]);
    EXPECT_TRUE(r.dumps[0]["hearts"][0]["highlight"]);
    for (size_t i : {1u, 2u}) {
        EXPECT_FALSE(r.dumps[i]["cogs"][0]["over"]) << i;
        EXPECT_FALSE(r.dumps[i]["hearts"][0]["highlight"]) << i;
        EXPECT_EQ(r.dumps[i]["hearts"][0]["tint"], 0xEEEEEE) << i;
    }
}

// Mid-turn the carried hearts stand on the cog's centre; the board saved, and the
// squares the editor clears, have them where the turn sets them down.
TEST_F(Editor, AMidTurnSaveWritesTheBoardAtRest) {
    const std::string rest = writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{60, 36, 0}});
    const std::string played = dir.file("played.lvl"), edited = dir.file("edited.lvl");
    play(1, "frames 2\nclick " + at(48, 48) + "\nframes 3\nkey ctrl+S\nfile pick " + played + "\nframes 1\n");
    EXPECT_EQ(readFile(played), rest);
    play(1, "frames 2\nclick " + at(48, 48) + "\nframes 3\nkey E\nkey ctrl+S\nfile pick " + edited + "\nframes 1\n",
         kLocal);
    EXPECT_EQ(readFile(edited), rest);
}

TEST_F(Editor, BackspaceOnAFrozenTurningCogsCentreTakesTheCogOnly) {
    std::string s = "frames 2\nclick " + at(48, 48) + "\nframes 3\nkey E\nmove " + at(48, 48) +
                    "\nkeydown Backspace\nframes 1\nkeyup Backspace\nframes 1\ndump\n";
    auto r = play(1, s, kLocal);
    EXPECT_TRUE(r.last()["cogs"].empty());
    // The cog taken away sets its heart down where the turn found it.
    EXPECT_EQ(heartsOf(r.last()), (std::set<HeartSpot>{{36, 36, 3}}));
    // And a heart a turn will set down under the mouse is taken there.
    std::string t = "frames 2\nclick " + at(48, 48) + "\nframes 3\nkey E\nmove " + at(60, 36) +
                    "\nkeydown Backspace\nframes 1\nkeyup Backspace\nframes 1\ndump\n";
    auto u = play(1, t, kLocal);
    EXPECT_TRUE(u.last()["hearts"].empty());
    EXPECT_EQ(cogsOf(u.last()), (std::set<Spot>{{48, 48}}));
}

}  // namespace
}  // namespace vessamire::testing
