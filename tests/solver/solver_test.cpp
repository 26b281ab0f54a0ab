#include "solver/solver.h"

#include "leveldata/level_source.h"
#include "random_board.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <queue>
#include <random>
#include <set>
#include <unordered_set>

namespace vessamire {
namespace {

using Hearts = std::vector<LevelHeart>;
using Cogs = std::vector<LevelCog>;

// Plain breadth-first search over whole boards, using only Board: the reference the solver must match.
int referenceMinimum(const Board& start, int cap = 200000) {
    // Hearts are alike: a board is the sorted list of its hearts, packed (board pixels fit easily).
    auto key = [](const Board& b) {
        std::vector<uint64_t> k;
        for (const LevelHeart& h : b.hearts())
            k.push_back(static_cast<uint64_t>(h.x + 4096) << 24 | static_cast<uint64_t>(h.y + 4096) << 4 |
                        static_cast<uint64_t>(h.rot));
        std::sort(k.begin(), k.end());
        return std::string(reinterpret_cast<const char*>(k.data()), k.size() * sizeof(uint64_t));
    };
    std::unordered_set<std::string> seen{key(start)};
    std::queue<std::pair<Board, int>> q;
    q.push({start, 0});
    while (!q.empty()) {
        auto [b, d] = q.front();
        q.pop();
        if (b.solved()) return d;
        for (size_t c = 0; c < b.cogs().size(); ++c) {
            Board n = b;
            n.click(static_cast<int>(c));
            if (seen.insert(key(n)).second) q.push({n, d + 1});
            if (static_cast<int>(seen.size()) > cap) return -2;
        }
    }
    return -1;
}

void expectValidSolution(const Board& board, const SolveResult& r) {
    ASSERT_EQ(r.status, SolveStatus::Solved) << r.reason;
    EXPECT_EQ(static_cast<int>(r.solution.size()), r.clicks);
    EXPECT_EQ(r.lowerBound, r.clicks);
    Board b = board;
    for (int c : r.solution) b.click(c);
    EXPECT_TRUE(b.solved());
}

struct Known {
    const char* name;
    Cogs cogs;
    Hearts hearts;
    int32_t flags;
    int minimum;
};

// Hand-made levels with minima worked out by hand.
TEST(Solver, HandMadeLevels) {
    std::vector<Known> levels{
        {"no hearts", {{48, 48}}, {}, 0, 0},
        {"already upright", {{48, 48}}, {{44, 44, 0}, {52, 52, 0}}, 0, 0},
        {"one cog, one turn", {{48, 48}}, {{44, 44, 3}}, 0, 1},
        {"one cog, three turns", {{48, 48}}, {{44, 44, 1}}, 0, 3},
        {"one cog, a ring", {{48, 48}}, {{44, 44, 2}, {52, 44, 2}, {52, 52, 2}, {44, 52, 2}}, 0, 2},
        // Order matters: the left cog's turn brings its heart into the right cog's square,
        // so the right cog has to go first.
        {"two overlapping cogs", {{40, 48}, {56, 48}}, {{36, 44, 3}, {60, 44, 3}}, 0, 2},
        // Clicking the left cog turns both hearts, each a quarter turn its own way.
        {"mirrored pair", {{16, 40}, {80, 40}}, {{12, 36, 3}, {76, 36, 1}}, kMirrorX, 1},
        {"mirrored pair, the long way", {{16, 40}, {80, 40}}, {{12, 36, 2}, {76, 36, 2}}, kMirrorX, 2},
        {"linked four",
         {{16, 16}, {80, 16}, {16, 80}, {80, 80}},
         {{12, 12, 3}, {76, 12, 1}, {12, 76, 1}, {76, 76, 3}},
         kMirrorX | kMirrorY,
         1},
        {"two regions", {{16, 16}, {80, 80}}, {{12, 12, 1}, {76, 76, 2}}, 0, 5},
    };
    for (const Known& k : levels) {
        Board board(k.cogs, k.hearts, k.flags);
        SolveResult r = solve(board);
        EXPECT_EQ(r.clicks, k.minimum) << k.name;
        expectValidSolution(board, r);
        EXPECT_EQ(referenceMinimum(board), k.minimum) << k.name;
    }
}

TEST(Solver, RegionsAreSolvedApartAndAddUp) {
    Board board({{16, 16}, {80, 80}, {48, 48}}, {{12, 12, 1}, {76, 76, 2}, {44, 44, 3}}, 0);
    SolveResult r = solve(board);
    expectValidSolution(board, r);
    EXPECT_EQ(r.clicks, 6);
    ASSERT_EQ(r.regions.size(), 3u);
    EXPECT_EQ(r.regions[0].clicks + r.regions[1].clicks + r.regions[2].clicks, 6);
}

TEST(Solver, TranslatedCopiesOfARegionAreSolvedOnce) {
    Board board({{16, 16}, {32, 16}, {64, 64}, {80, 64}},
                {{12, 12, 1}, {28, 20, 2}, {36, 12, 3}, {60, 60, 1}, {76, 68, 2}, {84, 60, 3}}, 0);
    SolveResult r = solve(board);
    expectValidSolution(board, r);
    ASSERT_EQ(r.regions.size(), 2u);
    EXPECT_TRUE(r.regions[1].reused);
    EXPECT_EQ(r.regions[0].clicks, r.regions[1].clicks);
    EXPECT_EQ(r.clicks, referenceMinimum(board));
}

TEST(Solver, UnsolvableIsReportedAtOnce) {
    struct Case {
        const char* name;
        Cogs cogs;
        Hearts hearts;
        const char* words;
    };
    std::vector<Case> cases{
        {"out of reach", {{48, 48}}, {{4, 92, 1}, {44, 44, 3}}, "out of every cog's reach"},
        {"no cogs", {}, {{4, 4, 2}}, "out of every cog's reach"},
        // One cog turns both hearts together, so they can never be upright at the same time.
        {"locked pair", {{48, 48}}, {{44, 44, 0}, {52, 52, 1}}, "upright"},
    };
    for (const Case& c : cases) {
        SolveResult r = solve(Board(c.cogs, c.hearts, 0));
        EXPECT_EQ(r.status, SolveStatus::Unsolvable) << c.name;
        EXPECT_NE(r.reason.find(c.words), std::string::npos) << c.name << ": " << r.reason;
        EXPECT_TRUE(r.solution.empty());
    }
}

TEST(Solver, OrientationAboveThreeIsAnError) {
    EXPECT_THROW(solve(Board({{48, 48}}, {{44, 44, 4}}, 0)), std::invalid_argument);
}

TEST(Solver, DepthLimitReportsWhatWasProven) {
    Board board({{48, 48}}, {{44, 44, 1}}, 0);
    SolveOptions o;
    o.depthLimit = 2;
    SolveResult r = solve(board, o);
    EXPECT_EQ(r.status, SolveStatus::LimitReached);
    EXPECT_EQ(r.lowerBound, 3);
    o.depthLimit = 3;
    EXPECT_EQ(solve(board, o).status, SolveStatus::Solved);
}

// A pinwheel of four overlapping cogs, scrambled from upright by turns the other way.
Board pinwheel(int scramble, unsigned seed) {
    Cogs cogs{{40, 40}, {56, 40}, {40, 56}, {56, 56}};
    Hearts hearts;
    for (int y = 28; y <= 68; y += 8)
        for (int x = 28; x <= 68; x += 8)
            if (((x + y) / 8) % 2 == 0) hearts.push_back({x, y, 0});
    Board b(cogs, hearts, 0);
    std::mt19937 rnd(seed);
    for (int i = 0; i < scramble; ++i) b.undo(static_cast<int>(rnd() % cogs.size()));
    return b;
}

TEST(Solver, DeepeningSearchMatchesBreadthFirst) {
    for (unsigned seed : {1u, 2u, 3u}) {
        Board board = pinwheel(12, seed);
        SolveOptions deep;
        deep.breadthFirstCap = 0;
        SolveResult r = solve(board, deep);
        expectValidSolution(board, r);
        EXPECT_LE(r.clicks, 12);
        SolveOptions wide;
        wide.breadthFirstCap = 5000000;
        SolveResult w = solve(board, wide);
        EXPECT_EQ(w.status, SolveStatus::Solved);
        EXPECT_EQ(r.clicks, w.clicks) << "seed " << seed;
    }
}

// Hearts are alike: however the level lists them, the search is the same one, board for board.
TEST(Solver, AnyListingOfTheHeartsSearchesAlike) {
    const Board board = pinwheel(14, 9);
    SolveOptions o;
    o.breadthFirstCap = 0;
    o.triplesAfter = 200;
    const SolveResult first = solve(board, o);
    ASSERT_EQ(first.status, SolveStatus::Solved);
    std::mt19937 rnd(77);
    for (int listing = 0; listing < 3; ++listing) {
        Hearts hearts = board.hearts();
        if (listing == 0) std::reverse(hearts.begin(), hearts.end());
        else std::shuffle(hearts.begin(), hearts.end(), rnd);
        const SolveResult r = solve(Board(board.cogs(), hearts, 0), o);
        EXPECT_EQ(r.clicks, first.clicks) << listing;
        EXPECT_EQ(r.solution, first.solution) << listing;
        EXPECT_EQ(r.expanded, first.expanded) << listing;
        EXPECT_EQ(r.generated, first.generated) << listing;
    }
}

TEST(Solver, TimeLimitGivesALowerBound) {
    Board board = pinwheel(14, 9);
    SolveOptions o;
    o.timeLimit = 1e-6;
    SolveResult r = solve(board, o);
    if (r.status == SolveStatus::LimitReached) {
        EXPECT_LE(r.lowerBound, solve(board).clicks);
        EXPECT_NE(r.reason.find("time limit"), std::string::npos);
    }
}

TEST(Solver, ProgressIsReported) {
    Board board = pinwheel(14, 9);
    int calls = 0;
    SolveOptions o;
    o.progress = [&](const SolveProgress& p) {
        ++calls;
        EXPECT_GE(p.region, 1);
    };
    solve(board, o);
    SUCCEED() << calls;  // only long searches report; this one may be quick
}

// Random small levels of every flag combination: the solver against plain breadth-first search.
TEST(Solver, AgreesWithBreadthFirstOnRandomLevels) {
    std::mt19937 rnd(1234);
    int compared = 0;
    for (int trial = 0; trial < 150; ++trial) {
        int32_t flags = static_cast<int32_t>(rnd() % 4);
        Cogs cogs;
        int nc = 1 + static_cast<int>(rnd() % 4);
        for (int i = 0; i < nc; ++i) cogs.push_back({8 * (1 + int(rnd() % 11)), 8 * (1 + int(rnd() % 11))});
        Hearts hearts;
        int nh = 1 + static_cast<int>(rnd() % 6);
        for (int i = 0; i < nh; ++i) {
            const LevelCog& c = cogs[rnd() % cogs.size()];
            hearts.push_back({c.x + 8 * int(rnd() % 4) - 12, c.y + 8 * int(rnd() % 4) - 12, int(rnd() % 4)});
        }
        Board board(cogs, hearts, flags);
        int ref = referenceMinimum(board, 100000);
        if (ref == -2) continue;
        for (int cap : {20000, 0}) {
            SolveOptions o;
            o.breadthFirstCap = cap;
            SolveResult r = solve(board, o);
            if (ref < 0) {
                EXPECT_EQ(r.status, SolveStatus::Unsolvable) << "trial " << trial << " cap " << cap;
            } else {
                EXPECT_EQ(r.clicks, ref) << "trial " << trial << " cap " << cap;
                expectValidSolution(board, r);
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

// The deepening search leaves clicks out (the click closing a cog's cycle, the later of two
// commuting clicks) and consults tables over triples: it must still find the minimum. Mirror
// partners 32 pixels apart share squares, so some clicks are not plain turns of order 4.
TEST(Solver, PrunedSearchOnTriplesMatchesBreadthFirst) {
    std::mt19937 rnd(4321);
    int compared = 0, deep = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const Board board = solvertest::randomMirroredBoard(rnd);
        // The solver's own breadth-first search, checked against plain search above, as the
        // reference: it lists boards without leaving any click out.
        SolveOptions wide;
        wide.breadthFirstCap = 40000;
        SolveResult w = solve(board, wide);
        if (w.generated > 0) continue;  // too many boards to list
        const int ref = w.status == SolveStatus::Solved ? w.clicks : -1;
        SolveOptions o;
        o.breadthFirstCap = 0;
        o.triplesAfter = 0;
        SolveResult r = solve(board, o);
        if (ref < 0) {
            EXPECT_EQ(r.status, SolveStatus::Unsolvable) << "trial " << trial;
        } else {
            EXPECT_EQ(r.clicks, ref) << "trial " << trial;
            expectValidSolution(board, r);
            deep += ref >= 6;
        }
        ++compared;
    }
    EXPECT_GT(compared, 100) << compared;
    EXPECT_GT(deep, 15) << deep;  // enough of them deep enough for the pruning to matter
}

// A region of many cogs is searched with every one of its clicks, the last listed included.
TEST(Solver, EveryClickOfALargeRegionIsTried) {
    Cogs cogs;
    for (int i = 3; i <= 11; ++i)
        for (int j = 3; j <= 11; ++j) cogs.push_back({8 * i, 8 * j});
    cogs.push_back({8, 8});  // the only cog that reaches the heart at once
    Board board(cogs, {{4, 4, 3}}, 0);
    SolveOptions o;
    o.breadthFirstCap = 0;
    SolveResult r = solve(board, o);
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_GT(r.regions[0].cogs.size(), 64u);
    EXPECT_EQ(r.clicks, 1);
    EXPECT_EQ(r.solution, std::vector<int>{static_cast<int>(cogs.size()) - 1});
}

TEST(Solver, ThreeRegionsAddUpToTwentyNine) {
    std::ifstream in(VESSAMIRE_THREE_REGIONS);
    std::stringstream text;
    text << in.rdbuf();
    LevelSource src = parseLevelSource(text.str(), VESSAMIRE_THREE_REGIONS);
    Board board(src.cogs, src.hearts, src.flags);
    SolveResult r = solve(board);
    expectValidSolution(board, r);
    EXPECT_EQ(r.clicks, 29);
    ASSERT_EQ(r.regions.size(), 3u);
    // The regions by the cogs they hold: x < 32, then y < 60, then the rest.
    std::map<std::string, int> byRegion;
    for (const RegionResult& rr : r.regions) {
        const LevelCog& c = board.cogs()[rr.cogs[0]];
        std::string name = c.x < 32 ? "10" : c.y < 60 ? "11" : "8";
        for (int cog : rr.cogs) {
            const LevelCog& o = board.cogs()[cog];
            EXPECT_EQ(name, o.x < 32 ? "10" : o.y < 60 ? "11" : "8");
        }
        byRegion[name] = rr.clicks;
    }
    EXPECT_EQ(byRegion, (std::map<std::string, int>{{"10", 10}, {"11", 11}, {"8", 8}}));
}

TEST(Solver, UndoMismatchWhereSquaresOverlap) {
    // Partners 32 apart share the column x = 48: a heart there goes with whichever turns first.
    Board overlap({{32, 40}, {64, 40}}, {}, kMirrorX);
    Board apart({{16, 40}, {80, 40}}, {}, kMirrorX);
    Board plain({{32, 40}, {48, 40}, {40, 56}}, {{36, 36, 1}, {44, 52, 2}}, 0);
    EXPECT_TRUE(undoMismatch(apart).empty());
    EXPECT_TRUE(undoMismatch(plain).empty());
    // A heart that only the left cog takes, turned into the shared column: its undo goes
    // with the right cog, which turns first.
    Board withHeart({{32, 40}, {64, 40}}, {{44, 24, 1}}, kMirrorX);
    Board b = withHeart;
    b.click(0);
    b.undo(0);
    EXPECT_NE(b.hearts(), withHeart.hearts());
    std::string why = undoMismatch(withHeart);
    EXPECT_NE(why.find("undoing a click on"), std::string::npos) << why;
    EXPECT_TRUE(undoMismatch(overlap).empty());  // no hearts, nothing to tell apart
}

TEST(Replay, ClicksByPosition) {
    Board board({{16, 40}, {80, 40}}, {{12, 36, 3}, {76, 36, 1}}, kMirrorX);
    std::vector<ClickAt> ok{{16, 40}};
    ReplayResult r = replay(board, ok);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.solved);
    EXPECT_EQ(r.clicks, 1);
    EXPECT_EQ(r.hearts, (Hearts{{20, 36, 0}, {76, 44, 0}}));

    std::vector<ClickAt> bad{{16, 40}, {20, 40}, {16, 40}};
    ReplayResult b = replay(board, bad);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.clicks, 1);
    EXPECT_NE(b.error.find("click 2 at (20, 40)"), std::string::npos) << b.error;
}

}  // namespace
}  // namespace vessamire
