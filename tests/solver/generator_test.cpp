// The level generator: the same knobs give the same level (a table of hashes made once, which
// the browser build and every machine must give too), and every level keeps its promises.
#include "solver/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "solver/board.h"
#include "solver/daily.h"
#include "solver/generator_random.h"
#include "solver/solver.h"

namespace vessamire {
namespace {

// The hash covers only the cogs and hearts as level bytes. The click count and the solution are
// outside it, so the test below compares those on their own.
std::string hashOf(const GeneratedLevel& g) { return md5Hex(writeLevelData(g.cogs, g.hearts)); }

// The knobs are listed as seed, cogs, hearts, fewest clicks, most clicks: {1, 4, 8, 6, 8} asks
// seed 1 for 4 cogs and 8 hearts with a minimum of 6 to 8 clicks, and the level made takes 7.
struct Made {
    GeneratorKnobs knobs;
    const char* hash;
    int clicks;
};

// Written down from the generator once; a change here changes every player's levels.
const Made kMade[] = {
    {{1, 4, 8, 6, 8}, "d1df2047f335c4edaa9ef0533970d666", 7},
    {{2, 3, 6, 4, 5}, "6eb6d3369b2ca5c2016b24f691d9639f", 4},
    {{3, 5, 12, 8, 10}, "9be427f5fd32d2f55146eddc7b502f18", 9},
    {{4, 2, 3, 1, 3}, "a20b0538fd863c10a67fa1d363a5fd4e", 3},
    {{5, 6, 18, 6, 7}, "663ea340179bf2460eaabd3c0332abdb", 7},
    {{18446744073709551615ULL, 4, 10, 7, 9}, "c2443fad4a3ed0931ed138075f01dea9", 9},
};

TEST(Generator, TheSameKnobsMakeTheSameLevel) {
    for (const Made& m : kMade) {
        SCOPED_TRACE("seed " + std::to_string(m.knobs.seed));
        const GeneratedLevel g = generateLevel(m.knobs);
        EXPECT_EQ(hashOf(g), m.hash);
        EXPECT_EQ(g.clicks, m.clicks);
        // A second call in the same process must not depend on anything the first one left behind.
        const GeneratedLevel again = generateLevel(m.knobs);
        EXPECT_EQ(again.cogs, g.cogs);
        EXPECT_EQ(again.hearts, g.hearts);
        EXPECT_EQ(again.solution, g.solution);
    }
    // Another seed, another level.
    GeneratorKnobs k = kMade[0].knobs;
    k.seed = 99;
    EXPECT_NE(hashOf(generateLevel(k)), kMade[0].hash);
}

TEST(Generator, RandomNumbersAreTheirOwn) {
    // SplitMix64's first outputs for seed 0, as published with it.
    GeneratorRandom r(0);
    EXPECT_EQ(r.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(r.next(), 0x6E789E6AA1B965F4ULL);
    GeneratorRandom s(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = s.between(3, 9);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 9);
        seen.insert(v);
    }
    // Both ends of between() are included: 3 to 9 is seven values, and with the seed fixed the
    // same 2000 draws come up on every run.
    EXPECT_EQ(seen.size(), 7u);
}

// Mirrors each heart across the middle of the hearts' own extent, not of the board: with x from 20
// to 44, a heart at 20 needs a partner at 20 + 44 - 20 = 44 in the same row. Orientation is not
// compared. An empty list counts as mirrored, and the sum of the two extremes is then never
// formed.
bool mirrored(const std::vector<LevelHeart>& hearts) {
    int64_t left = INT64_MAX, right = INT64_MIN;
    for (const LevelHeart& h : hearts) left = std::min(left, h.x), right = std::max(right, h.x);
    std::set<std::pair<int64_t, int64_t>> at;
    for (const LevelHeart& h : hearts) at.insert({h.x, h.y});
    for (const LevelHeart& h : hearts)
        if (!at.count({left + right - h.x, h.y})) return false;
    return true;
}

// Every promise the generator makes, checked from outside with the solver.
void checkLevel(const GeneratorKnobs& k, const GeneratedLevel& g) {
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next
    // level.
    ASSERT_EQ(static_cast<int>(g.cogs.size()), k.cogs);
    ASSERT_EQ(static_cast<int>(g.hearts.size()), k.hearts);
    for (size_t i = 0; i < g.cogs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(std::abs(g.cogs[i].x - g.cogs[j].x) >= 16 || std::abs(g.cogs[i].y - g.cogs[j].y) >= 16)
                << "one click would land on two cogs";
    for (const LevelCog& c : g.cogs) {
        // Cogs sit on multiples of 8 and hearts halfway between them, so no heart can lie on a
        // cog's centre.
        EXPECT_TRUE(c.x % 8 == 0 && c.y % 8 == 0 && c.x >= 16 && c.x <= 80 && c.y >= 16 && c.y <= 80) << c.x << "," << c.y;
    }
    for (const LevelHeart& h : g.hearts) {
        EXPECT_TRUE(h.x % 8 == 4 && h.y % 8 == 4 && h.x > 0 && h.x < 96 && h.y > 0 && h.y < 96) << h.x << "," << h.y;
        // The solver throws on an orientation above 3, so this has to hold before solve() is
        // called.
        EXPECT_TRUE(h.rot >= 0 && h.rot <= 3);
    }
    // In diagram order, so the level's source builds these very bytes.
    EXPECT_TRUE(std::is_sorted(g.cogs.begin(), g.cogs.end(), [](auto& a, auto& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); }));
    EXPECT_TRUE(std::is_sorted(g.hearts.begin(), g.hearts.end(), [](auto& a, auto& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); }));

    const Board board(g.cogs, g.hearts, 0);
    // No limits are set, so a Solved answer carries the true minimum, and the level's own click
    // count is measured against that.
    const SolveResult r = solve(board);
    ASSERT_EQ(r.status, SolveStatus::Solved);
    EXPECT_EQ(r.clicks, g.clicks);
    EXPECT_GE(g.clicks, k.minClicks);
    EXPECT_LE(g.clicks, k.maxClicks);
    EXPECT_EQ(r.regions.size(), 1u) << "one tangle";

    // The solution given is optimal and leaves the symmetric picture.
    ASSERT_EQ(static_cast<int>(g.solution.size()), g.clicks);
    Board played = board;
    std::vector<bool> moved(g.hearts.size(), false);
    for (int c : g.solution) {
        // A copy, because the click on the next line changes the hearts that played holds.
        const auto before = played.hearts();
        played.click(c);
        // Positions are compared after each click, not just at the end: four turns of one cog
        // bring a heart back to where it began, though it did take part. This relies on a heart
        // keeping its index through a click.
        for (size_t i = 0; i < before.size(); ++i) moved[i] = moved[i] || before[i].x != played.hearts()[i].x || before[i].y != played.hearts()[i].y;
    }
    EXPECT_TRUE(played.solved());
    // Sets of positions, since hearts are alike and any of them may fill any place in the picture.
    std::set<std::pair<int64_t, int64_t>> ends, picture;
    for (const LevelHeart& h : played.hearts()) ends.insert({h.x, h.y});
    for (const LevelHeart& h : g.picture) {
        picture.insert({h.x, h.y});
        EXPECT_EQ(h.rot, 0);
    }
    EXPECT_EQ(ends, picture);
    EXPECT_TRUE(mirrored(g.picture));
    for (size_t i = 0; i < g.hearts.size(); ++i)
        EXPECT_TRUE(g.hearts[i].rot != 0 || moved[i]) << "an upright heart the solution leaves alone";

    // Every cog is needed: without it no solution of the best count is left.
    for (size_t i = 0; i < g.cogs.size(); ++i) {
        std::vector<LevelCog> fewer = g.cogs;
        fewer.erase(fewer.begin() + static_cast<long>(i));
        SolveOptions o;
        // The limit is inclusive: for a 7-click level, a 7-click solution without this cog fails
        // the test, while one of 8 clicks is allowed. Both Unsolvable and LimitReached therefore
        // pass.
        o.depthLimit = g.clicks;
        EXPECT_NE(solve(Board(fewer, g.hearts, 0), o).status, SolveStatus::Solved) << "cog " << i;
    }
}

TEST(Generator, EveryKnobIsKept) {
    // The rows reach both ends of the heart range, 3 and 27, and ranges such as 10-10 leave the
    // generator a single click count to hit.
    const GeneratorKnobs knobs[] = {
        {11, 2, 3, 1, 2},   {12, 2, 5, 3, 4},   {13, 3, 4, 2, 3},  {14, 3, 7, 5, 6},   {15, 4, 9, 6, 6},
        {16, 4, 13, 7, 8},  {17, 5, 11, 8, 9},  {18, 5, 16, 4, 6}, {19, 6, 20, 6, 7},  {20, 5, 27, 6, 8}, {23, 7, 14, 7, 8},
        {21, 4, 10, 10, 10}, {22, 3, 8, 3, 3},
    };
    for (const GeneratorKnobs& k : knobs) {
        SCOPED_TRACE("seed " + std::to_string(k.seed) + ": " + std::to_string(k.cogs) + " cogs, " + std::to_string(k.hearts) +
                     " hearts, " + std::to_string(k.minClicks) + "-" + std::to_string(k.maxClicks) + " clicks");
        checkLevel(k, generateLevel(k));
    }
}

TEST(Generator, KnobsOutOfRangeAreRefusedWithTheReason) {
    struct Bad {
        GeneratorKnobs k;
        const char* says;
    } bad[] = {
        {{1, 1, 4, 2, 3}, "cogs must be 2 to 7, not 1"},
        {{1, 8, 4, 8, 9}, "cogs must be 2 to 7, not 8"},
        {{1, 4, 6, 2, 3}, "4 cogs, each needed, take 4 clicks at least, more than 3"},
        {{1, 3, 49, 2, 3}, "hearts must be 3 to 27, not 49"},
        {{1, 3, 2, 2, 3}, "hearts must be 3 to 27, not 2"},
        {{1, 3, 28, 2, 3}, "hearts must be 3 to 27, not 28"},
        {{1, 3, 5, 0, 3}, "clicks must be 1 to 16, not 0"},
        {{1, 3, 5, 2, 17}, "clicks must be 1 to 16, not 17"},
        {{1, 3, 5, 6, 5}, "the click range 6-5 is empty"},
    };
    for (const Bad& b : bad) {
        // checkKnobs returns the reason as text, empty for good knobs, while generateLevel must
        // refuse the same knobs itself by throwing.
        EXPECT_EQ(checkKnobs(b.k), b.says);
        EXPECT_THROW(generateLevel(b.k), GeneratorError);
    }
    // Possible knobs that no board of theirs can meet: two cogs hold too few clicks' worth.
    try {
        // Each knob is within its range here, so the refusal has to come from the search for a
        // level, which must give up instead of running on.
        generateLevel({1, 2, 3, 16, 16});
        FAIL() << "a level was made";
    } catch (const GeneratorError& e) {
        EXPECT_NE(std::string(e.what()).find("no level with 2 cogs, 3 hearts"), std::string::npos) << e.what();
    }
}

TEST(Daily, DatesAndDays) {
    EXPECT_EQ(daysFromCivil({1970, 1, 1}), 0);
    EXPECT_EQ(daysFromCivil({2027, 1, 3}), 20821);
    // The round trip shows only that the two functions agree with each other; the fixed dates
    // above tie them to the calendar.
    for (int64_t d = -800000; d < 3000000; d += 997) ASSERT_EQ(daysFromCivil(civilFromDays(d)), d);
    EXPECT_EQ(utcDate(0), (CivilDate{1970, 1, 1}));
    // Times before 1970 round down to the earlier day; division that cuts toward zero would give
    // 1970-01-01.
    EXPECT_EQ(utcDate(-1), (CivilDate{1969, 12, 31}));
    EXPECT_EQ(utcDate(1799020799999), (CivilDate{2027, 1, 3}));  // a millisecond before midnight
    EXPECT_EQ(utcDate(1799020800000), (CivilDate{2027, 1, 4}));
    EXPECT_EQ(weekday({2027, 1, 4}), 0);  // a Monday
    EXPECT_EQ(weekday({2027, 1, 3}), 6);
    // 1970-01-01 was a Thursday, 3 when Monday is 0, and three days earlier is 0 again.
    EXPECT_EQ(weekday({1969, 12, 29}), 0);
    EXPECT_EQ(dateText({2027, 1, 3}), "2027-01-03");
    EXPECT_EQ(parseDateText("2028-02-29"), (CivilDate{2028, 2, 29}));
    // 1969-12-31 is a real date, but the parser takes none before 1970, though daysFromCivil does.
    for (const char* bad : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-1-03", "1969-12-31", "2027-01-0x", "", "2027/01/03"})
        EXPECT_FALSE(parseDateText(bad)) << bad;
}

TEST(Daily, TheWeekGrowsDeeperAndEveryDayIsMade) {
    int lastMin = 0, lastMax = 0;
    for (int day = 4; day <= 10; ++day) {  // Monday 2027-01-04 to Sunday
        const CivilDate date{2027, 1, day};
        const GeneratorKnobs k = dailyKnobs(date);
        SCOPED_TRACE(dateText(date));
        // The seed is the date read as one number: 2027-01-04 gives 20270104.
        EXPECT_EQ(k.seed, 20270100u + static_cast<unsigned>(day));
        EXPECT_EQ(checkKnobs(k), "");
        // Both ends of the click range must rise strictly from each day to the next, starting
        // above 0 on Monday.
        EXPECT_GT(k.minClicks, lastMin);
        EXPECT_GT(k.maxClicks, lastMax);
        lastMin = k.minClicks, lastMax = k.maxClicks;
        checkLevel(k, generateLevel(k));
    }
    // The same weekday a week on: the same depth, another level.
    EXPECT_EQ(dailyKnobs({2027, 1, 11}).minClicks, dailyKnobs({2027, 1, 4}).minClicks);
    EXPECT_NE(dailyKnobs({2027, 1, 11}).seed, dailyKnobs({2027, 1, 4}).seed);
}

}  // namespace
}  // namespace vessamire
