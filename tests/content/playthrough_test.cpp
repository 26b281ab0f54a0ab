// Every level of the shipped pack played through the real game: the solver's optimal clicks,
// made on the cogs where the game draws them, must win with the best-possible count; the end
// game must darken with its left-hand cogs and end in the outro; and the whole story, from the
// intro to the outro, plays with the keyboard alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "content/embedded.h"
#include "engine/graphics.h"
#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "puzzle/level_cursor.h"
#include "solver/board.h"
#include "solver/solver.h"
#include "support/run_game.h"

namespace {

using namespace vessamire;
using vessamire::testing::runGame;
using Json = nlohmann::json;

const Pack& pack() {
    static const Pack p = readPack(assets::find("LEVELS").value_or(""));
    return p;
}

// Frames a click on `cog` keeps the board busy: the longest of its own and its partners' turns.
int turnFrames(const Board& b, int cog) {
    int frames = 16;
    for (const Turn& t : b.turnsOf(cog)) {
        double speed = 1;
        if (b.flags() & kStopSpinHack) speed *= 0.25;
        if ((b.flags() & kHalfSlowHack) && b.cogs()[t.cog].x < 48) speed *= 0.25;
        frames = std::max(frames, static_cast<int>(std::lround(16 / speed)));
    }
    return frames;
}

// The level as the game builds it, past its story overlay.
struct Opened {
    double cameraX = 0, cameraY = 0;
    Json cogs;
};

// Starts the level and reads where the game put the board (centred in its first frame) and the cogs.
Opened open(int level) {
    auto r = runGame({"--level", std::to_string(level)}, "until scene Level 600\nframes 1\ndump\n");
    Opened o;
    if (r.exitCode != 0 || r.dumps.empty()) {
        ADD_FAILURE() << "the game did not start level " << level << ": " << r.stderrText;
        return o;
    }
    const Json& d = r.last();
    o.cameraX = d["camera"][0].get<double>();
    o.cameraY = d["camera"][1].get<double>();
    o.cogs = d["cogs"];
    return o;
}

// The script's opening: the pointer away from the toolbar (a key over a button leaves the story
// up), then any key dismisses the story.
std::string dismissStory() { return "until scene Level 600\nmove 60 50\nframes 2\nkey Space\nframes 4\n"; }

std::string clickOn(const Opened& o, const LevelCog& c) {
    std::ostringstream s;
    s << "click " << c.x - o.cameraX << " " << c.y - o.cameraY << "\n";
    return s.str();
}

class Playthrough : public ::testing::TestWithParam<int> {};

TEST_P(Playthrough, OptimalClicksWin) {
    const int level = GetParam();
    const Pack& p = pack();
    Board board = Board::fromLevelData(p.levels[level], p.special[level]);
    SolveResult best = solve(board);
    ASSERT_EQ(best.status, SolveStatus::Solved) << best.reason;
    ASSERT_EQ(best.clicks, p.minClicksArray[level]);

    Opened o = open(level);
    ASSERT_EQ(o.cogs.size(), board.cogs().size());
    for (size_t i = 0; i < board.cogs().size(); ++i) {
        EXPECT_EQ(o.cogs[i]["x"].get<double>(), board.cogs()[i].x);
        EXPECT_EQ(o.cogs[i]["y"].get<double>(), board.cogs()[i].y);
    }

    std::string script = dismissStory();
    for (int c : best.solution) {
        script += clickOn(o, board.cogs()[c]);
        // Two frames of margin: the queue hands the click over on the frame after it.
        script += "frames " + std::to_string(turnFrames(board, c) + 2) + "\n";
    }
    script += "frames 2\ndump\n";
    auto r = runGame({"--level", std::to_string(level)}, script);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_FALSE(r.dumps.empty());
    const Json& l = r.last()["level"];
    EXPECT_EQ(r.last()["scene"], "Level");
    EXPECT_FALSE(l["storyUp"].get<bool>());
    EXPECT_TRUE(l["gameOver"].get<bool>()) << "not solved after " << best.clicks << " clicks";
    EXPECT_EQ(l["clicks"].get<int>(), best.clicks);
    EXPECT_EQ(l["minClicks"].get<int>(), best.clicks);
}

TEST(EndGame, FiveDarkeningClicksLeadToTheOutro) {
    const Pack& p = pack();
    ASSERT_FALSE(p.levels.empty());
    const int level = static_cast<int>(p.levels.size()) - 1;
    ASSERT_TRUE(p.special[level] & kEndGameHack);
    Board board = Board::fromLevelData(p.levels[level], p.special[level]);
    int left = -1, right = -1;
    for (size_t i = 0; i < board.cogs().size(); ++i) {
        if (board.cogs()[i].x < 50 && left < 0) left = static_cast<int>(i);
        if (board.cogs()[i].x >= 50 && right < 0) right = static_cast<int>(i);
    }
    ASSERT_GE(left, 0);

    Opened o = open(level);
    std::string script = dismissStory();
    if (right >= 0) script += clickOn(o, board.cogs()[right]) + "frames 24\ndump\n";
    for (int i = 0; i < 5; ++i) script += clickOn(o, board.cogs()[left]) + "frames 24\ndump\n";
    script += "until scene Intro 400\ndump\n";
    auto r = runGame({"--level", std::to_string(level)}, script);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.dumps.size(), right >= 0 ? 7u : 6u);
    size_t at = 0;
    if (right >= 0) {
        const Json& l = r.dumps[at++]["level"];
        EXPECT_DOUBLE_EQ(l["blackAlpha"].get<double>(), 0) << "a right-hand cog darkened the screen";
        EXPECT_EQ(l["clicks"].get<int>(), 1);
    }
    for (int i = 1; i <= 5; ++i) {
        const Json& d = r.dumps[at++];
        ASSERT_EQ(d["scene"], "Level") << "after darkening click " << i;
        EXPECT_NEAR(d["level"]["blackAlpha"].get<double>(), std::min(1.0, 0.21 * i), 1e-9);
        EXPECT_EQ(d["level"]["gameOver"].get<bool>(), i == 5) << "after darkening click " << i;
    }
    const Json& end = r.dumps[at];
    EXPECT_EQ(end["scene"], "Intro");
    EXPECT_TRUE(end["intro"]["outro"].get<bool>());
}

// The cursor's way from cog `from` to cog `to` by the arrows: the fewest pushes, by the
// level's own rule for where a push goes.
std::vector<std::string> pushes(const std::vector<Point>& cogs, size_t from, size_t to) {
    const std::pair<Direction, const char*> ways[] = {
        {Direction::Up, "Up"}, {Direction::Down, "Down"}, {Direction::Left, "Left"}, {Direction::Right, "Right"}};
    std::vector<int> came(cogs.size(), -1), by(cogs.size(), -1);
    std::vector<size_t> queue{from};
    came[from] = static_cast<int>(from);
    for (size_t q = 0; q < queue.size() && came[to] < 0; ++q)
        for (int w = 0; w < 4; ++w) {
            const size_t next = LevelCursor::step(cogs, queue[q], ways[w].first);
            if (came[next] >= 0) continue;
            came[next] = static_cast<int>(queue[q]);
            by[next] = w;
            queue.push_back(next);
        }
    std::vector<std::string> out;
    if (came[to] < 0) {
        ADD_FAILURE() << "the cursor cannot reach cog " << to;
        return out;
    }
    for (size_t at = to; at != from; at = static_cast<size_t>(came[at])) out.insert(out.begin(), ways[by[at]].second);
    return out;
}

// The keyboard's and the game controller's ways of playing without a pointer.
struct Hands {
    const char* name;
    bool pad;
    std::string tap(const std::string& key, const std::string& button) const {
        return pad ? "pad down " + button + "\nframes 1\npad up " + button + "\nframes 1\n" : "key " + key + "\n";
    }
    std::string push(const std::string& way) const {
        std::string b = "dp" + way;
        for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return tap(way, b);
    }
    std::string choose() const { return tap("Space", "a"); }
    // Shift, or the controller's Back, means nothing in a level: it only puts the story away.
    std::string story() const { return tap("Shift", "back"); }
};

void PrintTo(const Hands& h, std::ostream* os) { *os << h.name; }

class WholeGame : public ::testing::TestWithParam<Hands> {};

// The whole story in one run, as a player with no mouse plays it: the intro, the menu's
// focus on "Play", every level's story put away and its optimal clicks made by the cursor
// (pushed from cog to cog, then chosen), every panel's "Next level" by the focus, the end
// game darkened by the cursor, the outro, and the menu again.
TEST_P(WholeGame, FromTheIntroThroughTheOutroWithoutAPointer) {
    const Hands& h = GetParam();
    const Pack& p = pack();
    const int endGame = static_cast<int>(p.levels.size()) - 1;
    ASSERT_TRUE(p.special[endGame] & kEndGameHack);
    std::string script = "frames 31\n" + h.choose() + "until scene Menu 200\nframes 31\n" + h.push("Down") + h.choose();
    std::vector<int> best;
    for (int level = 0; level <= endGame; ++level) {
        Board board = Board::fromLevelData(p.levels[level], p.special[level]);
        std::vector<Point> cogs;
        for (const LevelCog& c : board.cogs()) cogs.push_back({static_cast<double>(c.x), static_cast<double>(c.y)});
        std::vector<int> clicks;
        if (level < endGame) {
            SolveResult r = solve(board);
            ASSERT_EQ(r.status, SolveStatus::Solved) << "level " << level << ": " << r.reason;
            clicks = r.solution;
            best.push_back(r.clicks);
        } else {
            // Five clicks on a left-hand cog darken the screen to the end.
            int left = 0;
            while (board.cogs()[left].x >= 50) ++left;
            clicks.assign(5, left);
        }
        // The first push shows the cursor where it starts.
        script += "frames 2\n" + h.story() + h.push("Up");
        size_t at = LevelCursor::start(cogs);
        for (int c : clicks) {
            for (const std::string& way : pushes(cogs, at, static_cast<size_t>(c))) script += h.push(way);
            at = static_cast<size_t>(c);
            script += h.choose() + "frames " + std::to_string(level < endGame ? turnFrames(board, c) + 2 : 24) + "\n";
        }
        if (level == endGame) break;
        // The panel, then its focus on "Next level".
        script += "frames 205\ndump\n" + h.push("Down") + h.choose();
    }
    script += "until scene Intro 400\nframes 160\n" + h.choose() + "until scene Menu 200\nframes 1\ndump\n";

    auto r = runGame({}, script);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.dumps.size(), best.size() + 1);
    for (size_t level = 0; level < best.size(); ++level) {
        const Json& d = r.dumps[level];
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(d["level"]["id"], level);
        EXPECT_TRUE(d["level"]["clickThrough"].get<bool>()) << "not solved";
        EXPECT_EQ(d["level"]["clicks"], best[level]);
    }
    const Json& menu = r.last();
    EXPECT_EQ(menu["scene"], "Menu");
    const Json& records = menu["stores"]["vessamire"]["levels"];
    EXPECT_EQ(records.size(), best.size()) << "every puzzle level solved and saved";
    for (size_t level = 0; level < best.size(); ++level)
        EXPECT_EQ(records[md5Hex(p.levels[level])]["leastClicks"], best[level]) << "level " << level;
}

INSTANTIATE_TEST_SUITE_P(Alone, WholeGame, ::testing::Values(Hands{"Keyboard", false}, Hands{"Pad", true}),
                         [](const ::testing::TestParamInfo<Hands>& info) { return std::string(info.param.name); });

// Every level but the end game, which has its own test.
std::vector<int> puzzleLevels() {
    std::vector<int> out;
    for (size_t i = 0; i < pack().levels.size(); ++i)
        if (!(pack().special[i] & kEndGameHack)) out.push_back(static_cast<int>(i));
    return out;
}

INSTANTIATE_TEST_SUITE_P(Pack, Playthrough, ::testing::ValuesIn(puzzleLevels()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = std::to_string(info.param);
                             return "Level" + std::string(n.size() < 2 ? "0" : "") + n;
                         });

}  // namespace
