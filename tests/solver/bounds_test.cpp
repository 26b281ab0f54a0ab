#include "solver/bounds.h"
#include "solver/search.h"

#include <gtest/gtest.h>

#include <random>

namespace vessamire {
namespace {

using namespace detail;


Board randomBoard(std::mt19937& rnd) {
    const int32_t flags = static_cast<int32_t>(rnd() % 4);
    std::vector<LevelCog> cogs;
    auto add = [&](int64_t x, int64_t y) {
        for (const LevelCog& c : cogs)
            if (c.x == x && c.y == y) return;
        cogs.push_back({x, y});
    };
    const int nc = 2 + static_cast<int>(rnd() % 3);
    for (int i = 0; i < nc; ++i) {
        int64_t x = 8 * (2 + int(rnd() % 9)), y = 8 * (2 + int(rnd() % 9));
        add(x, y);
        if ((flags & kMirrorX) && rnd() % 2) add(96 - x, y);
        if ((flags & kMirrorY) && rnd() % 2) add(x, 96 - y);
    }
    std::vector<LevelHeart> hearts;
    const int nh = 4 + static_cast<int>(rnd() % 6);
    for (int i = 0; i < nh; ++i) {
        const LevelCog& c = cogs[rnd() % cogs.size()];
        hearts.push_back({c.x + 8 * int(rnd() % 4) - 12, c.y + 8 * int(rnd() % 4) - 12, int(rnd() % 4)});
    }
    return Board(cogs, hearts, flags);
}

// Along an optimal solution found by listing every board, the bound from every triple at once
// never exceeds the clicks left (it is a proof), and never falls below what the chosen triple
// and pair tables give (it holds them all).
TEST(Bounds, ConflictSetsStayBelowTheClicksLeftAndHoldEveryTable) {
    std::mt19937 rnd(2468);
    int boards = 0;
    for (int trial = 0; trial < 50; ++trial) {
        const Board board = randomBoard(rnd);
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
            ASSERT_TRUE(patterns.addPairs(never, Clock::now(), false, timedOut)) << "trial " << trial;
            patterns.addTriples(200);
            Conflicts conflicts;
            if (!patterns.conflicts(conflicts, size_t(64) << 20)) continue;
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

}  // namespace
}  // namespace vessamire
