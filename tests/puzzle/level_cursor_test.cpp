// Where the keys' and the pad's cursor goes on a board: the nearest cog that way,
// the wrap round the edge, the start, and every cog of the pack within reach.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/embedded.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "puzzle/level_cursor.h"

namespace vessamire {
namespace {

using Cogs = std::vector<Point>;

TEST(LevelCursor, APushGoesToTheNearestCogThatWayElseRoundTheEdge) {
    // A row of three, one below the middle, one far down on the right.
    const Cogs board{{16, 16}, {48, 16}, {80, 16}, {48, 48}, {80, 88}};
    struct Case {
        const char* name;
        size_t from;
        Direction way;
        size_t to;
    };
    const std::vector<Case> cases{
        {"along the row", 0, Direction::Right, 1},
        {"along the row, back", 2, Direction::Left, 1},
        {"straight down beats the diagonal", 1, Direction::Down, 3},
        {"down from the corner: the nearer, aside", 0, Direction::Down, 3},
        {"on down: the one left", 3, Direction::Down, 4},
        {"up from below: the nearer, aside", 4, Direction::Up, 3},
        {"right, the end of the row wraps to its far end", 2, Direction::Right, 0},
        {"left, the start of the row wraps to its far end", 0, Direction::Left, 2},
        {"up from the top row wraps to the bottom of its column", 1, Direction::Up, 3},
        {"down from the bottom wraps to the top, its own column", 4, Direction::Down, 2},
        {"right from the last column: the nearest beyond the edge", 4, Direction::Right, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelCursor::step(board, c.from, c.way), c.to) << c.name;
}

TEST(LevelCursor, TiesAndLoneCogs) {
    // As near: the one nearer the line; as near the line too: reading order.
    EXPECT_EQ(LevelCursor::step({{48, 16}, {24, 48}, {48, 56}}, 0, Direction::Down), 2u);
    EXPECT_EQ(LevelCursor::step({{48, 16}, {64, 48}, {32, 48}}, 0, Direction::Down), 2u);
    // A near cog more aside than ahead yields to one that way, however far.
    EXPECT_EQ(LevelCursor::step({{16, 48}, {24, 80}, {88, 48}}, 0, Direction::Right), 2u);
    // A cog alone stays; one straight aside is reached only round the edge.
    EXPECT_EQ(LevelCursor::step({{48, 48}}, 0, Direction::Left), 0u);
    EXPECT_EQ(LevelCursor::step({{48, 48}, {48, 80}}, 0, Direction::Right), 1u);
    // Two cogs on one spot (an edited board): each reaches the other.
    EXPECT_EQ(LevelCursor::step({{48, 48}, {48, 48}}, 1, Direction::Up), 0u);
}

TEST(LevelCursor, StartsOnTheCogNearestTheCentre) {
    EXPECT_EQ(LevelCursor::start({{16, 16}, {56, 40}, {48, 88}}), 1u);
    // As near: the first in reading order.
    EXPECT_EQ(LevelCursor::start({{72, 48}, {24, 48}, {48, 72}}), 1u);
    EXPECT_EQ(LevelCursor::start({{48, 72}, {48, 24}}), 1u);
}

// How many cogs the cursor reaches from where it starts.
size_t reached(const Cogs& cogs) {
    std::set<size_t> seen{LevelCursor::start(cogs)};
    std::vector<size_t> todo(seen.begin(), seen.end());
    while (!todo.empty()) {
        const size_t from = todo.back();
        todo.pop_back();
        for (Direction d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right}) {
            const size_t to = LevelCursor::step(cogs, from, d);
            if (seen.insert(to).second) todo.push_back(to);
        }
    }
    return seen.size();
}

TEST(LevelCursor, EveryCogIsWithinReach) {
    const Pack p = readPack(assets::find("LEVELS").value_or(""));
    ASSERT_FALSE(p.levels.empty());
    for (size_t i = 0; i < p.levels.size(); ++i) {
        Cogs cogs;
        for (const LevelCog& c : readLevelData(p.levels[i]).cogs)
            cogs.push_back({static_cast<double>(c.x), static_cast<double>(c.y)});
        if (!cogs.empty()) {
            EXPECT_EQ(reached(cogs), cogs.size()) << "level " << i;
        }
    }
    // Boards such as the generator and the editor make: cogs on corners, no two overlapping.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> corner(1, 11), count(2, 12);
    for (int b = 0; b < 2000; ++b) {
        Cogs cogs;
        const int n = count(random);
        for (int tries = 0; static_cast<int>(cogs.size()) < n && tries < 1000; ++tries) {
            const Point c{8.0 * corner(random), 8.0 * corner(random)};
            bool apart = true;
            for (const Point& o : cogs) apart = apart && !(std::abs(o.x - c.x) < 16 && std::abs(o.y - c.y) < 16);
            if (apart) cogs.push_back(c);
        }
        ASSERT_EQ(reached(cogs), cogs.size()) << "random board " << b;
    }
}

}  // namespace
}  // namespace vessamire
