#include "solver/bounds.h"
#include "solver/search.h"
#include "random_board.h"

#include <gtest/gtest.h>

#include <random>

namespace vessamire {
namespace {

using namespace detail;


// Along an optimal solution found by listing every board, the bound from every triple at once
// never exceeds the clicks left (it is a proof), and never falls below what the chosen triple
// and pair tables give (it holds them all).
TEST(Bounds, ConflictSetsStayBelowTheClicksLeftAndHoldEveryTable) {
    std::mt19937 rnd(2468);
    int boards = 0;
    for (int trial = 0; trial < 50; ++trial) {
        const Board board = solvertest::randomMirroredBoard(rnd);
        const Model md = buildModel(board);
        const RegionSplit split = splitRegions(md, board);
        if (!split.unsolvable.empty()) continue;
        for (const Region& rg : split.regions) {
            std::vector<int> path;
            uint64_t expanded = 0;
            if (breadthFirst(rg, 40000, path, expanded) != BfsOutcome::Found) continue;
            Patterns patterns(rg);
            patterns.addGroups();
            std::pair<int, int> never;
            bool timedOut = false;
            ASSERT_TRUE(patterns.addPairs(never, Deadline{}, timedOut)) << "trial " << trial;
            ASSERT_TRUE(patterns.addTriples(200, Deadline{}));
            Conflicts conflicts;
            if (!patterns.conflicts(conflicts, size_t(64) << 20, Deadline{}, timedOut)) continue;
            Search tables(rg, Clock::now(), false, {});
            tables.setLookups(patterns.lookups());
            Search every(rg, Clock::now(), false, {});
            every.setLookups(patterns.lookups());
            every.setConflicts(&conflicts);
            std::vector<uint16_t> s(rg.start.begin(), rg.start.end());
            for (size_t i = 0; i <= path.size(); ++i) {
                const int left = static_cast<int>(path.size() - i);
                const int h = every.heuristic(s.data(), 1 << 20);
                const int fromTables = tables.heuristic(s.data(), 1 << 20);
                EXPECT_LE(h, left) << "trial " << trial << ", board " << i;
                EXPECT_GE(h, fromTables) << "trial " << trial << ", board " << i;
                ++boards;
                if (i < path.size())
                    for (int k = 0; k < rg.n; ++k) s[k] = static_cast<uint16_t>(rg.next(k, path[i], s[k]));
            }
        }
    }
    EXPECT_GT(boards, 100) << boards;  // enough boards looked at for the comparison to mean something
}

// A time limit holds while tables are built, not only while boards are searched: a region
// whose tables take long would otherwise run far past it.
TEST(Bounds, TablesAreNotBuiltPastTheDeadline) {
    std::mt19937 rnd(1357);
    const Deadline passed{Clock::now() - std::chrono::seconds(1), true};
    int regions = 0;
    for (int trial = 0; trial < 20 && regions < 5; ++trial) {
        const Board board = solvertest::randomMirroredBoard(rnd);
        const Model md = buildModel(board);
        const RegionSplit split = splitRegions(md, board);
        for (const Region& rg : split.regions) {
            if (rg.n < 3) continue;
            Patterns patterns(rg);  // no groups: every pair and triple gets a table of its own
            std::pair<int, int> never;
            bool timedOut = false;
            EXPECT_FALSE(patterns.addPairs(never, passed, timedOut));
            EXPECT_TRUE(timedOut);
            EXPECT_FALSE(patterns.addTriples(200, passed));
            EXPECT_FALSE(patterns.triples());
            timedOut = false;
            Conflicts conflicts;
            EXPECT_FALSE(patterns.conflicts(conflicts, size_t(64) << 20, passed, timedOut));
            EXPECT_TRUE(timedOut);
            ++regions;
        }
    }
    EXPECT_GT(regions, 0);
}

}  // namespace
}  // namespace vessamire
