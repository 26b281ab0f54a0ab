// What the level scene and the players expect of the shipped pack, beyond the proven counts:
// pieces where the scene can show and click them, the hint levels' room for their texts,
// the end game last and unsolvable, and level 32's three regions adding up to its count.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/embedded.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "solver/board.h"
#include "solver/solver.h"

namespace {

using namespace vessamire;

const Pack& pack() {
    static const Pack p = readPack(assets::find("LEVELS").value_or(""));
    return p;
}

std::string at(const LevelCog& c) { return "cog (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }
std::string at(const LevelHeart& h) { return "heart (" + std::to_string(h.x) + ", " + std::to_string(h.y) + ")"; }

bool reaches(const LevelCog& c, const LevelHeart& h) { return Board::captures(c, h.x, h.y); }

TEST(PackRules, OnlyTheLastLevelIsTheEndGame) {
    const Pack& p = pack();
    ASSERT_FALSE(p.levels.empty());
    for (size_t i = 0; i < p.levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        bool last = i + 1 == p.levels.size();
        EXPECT_EQ((p.special[i] & kEndGameHack) != 0, last);
        EXPECT_EQ(p.special[i] & ~31, 0) << "bits with no meaning";
    }
}

TEST(PackRules, PiecesStandOnTheGridAndCanBeClickedOneByOne) {
    const Pack& p = pack();
    for (size_t i = 0; i < p.levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        LevelData d = readLevelData(p.levels[i]);
        EXPECT_EQ(d.version, 1);
        EXPECT_FALSE(d.truncated);
        for (const LevelCog& c : d.cogs) {
            EXPECT_TRUE(c.x % 8 == 0 && c.y % 8 == 0 && c.x >= 0 && c.x <= 96 && c.y >= 0 && c.y <= 96) << at(c);
        }
        for (const LevelHeart& h : d.hearts) {
            EXPECT_TRUE(h.x % 8 == 4 && h.y % 8 == 4 && h.x > 0 && h.x < 96 && h.y > 0 && h.y < 96) << at(h);
            EXPECT_TRUE(h.rot >= 0 && h.rot <= 3) << at(h) << " has no fixed orientation";
        }
        // Overlapping hitboxes would queue both cogs on one click.
        for (size_t a = 0; a < d.cogs.size(); ++a)
            for (size_t b = a + 1; b < d.cogs.size(); ++b) {
                const LevelCog &u = d.cogs[a], &v = d.cogs[b];
                EXPECT_FALSE(std::abs(u.x - v.x) < 16 && std::abs(u.y - v.y) < 16) << at(u) << " and " << at(v);
            }
    }
}

// On the smallest screen the toolbar covers the board's top row of cells and the counter its
// bottom row: no heart may stand there, nor any cog whose turns could carry a heart there.
TEST(PackRules, PiecesStayClearOfTheToolbarAndCounter) {
    const Pack& p = pack();
    for (size_t i = 0; i < p.levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        LevelData d = readLevelData(p.levels[i]);
        for (const LevelCog& c : d.cogs) EXPECT_TRUE(c.y >= 24 && c.y <= 72) << at(c);
        for (const LevelHeart& h : d.hearts) EXPECT_TRUE(h.y >= 12 && h.y <= 84) << at(h);
    }
}

TEST(PackRules, HeartsOutOfReachAreUpright) {
    const Pack& p = pack();
    for (size_t i = 0; i < p.levels.size(); ++i) {
        if (p.special[i] & kEndGameHack) continue;
        SCOPED_TRACE("level " + std::to_string(i));
        LevelData d = readLevelData(p.levels[i]);
        for (const LevelHeart& h : d.hearts) {
            bool reached = false;
            for (const LevelCog& c : d.cogs) reached = reached || reaches(c, h);
            EXPECT_TRUE(reached || h.rot == 0) << at(h) << " can never be turned";
        }
    }
}

// The tutorial texts stand below the board's pieces on the first levels.
TEST(PackRules, HintLevelsLeaveRoomForTheirTexts) {
    const struct {
        size_t level;
        int64_t below;
    } cases[] = {{0, 64}, {1, 72}, {3, 72}, {4, 72}};
    const Pack& p = pack();
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        ASSERT_LT(c.level, p.levels.size());
        LevelData d = readLevelData(p.levels[c.level]);
        for (const LevelCog& g : d.cogs) EXPECT_LT(g.y, c.below) << at(g);
        for (const LevelHeart& h : d.hearts) EXPECT_LT(h.y, c.below) << at(h);
    }
}

TEST(PackRules, EndGameCanBeDarkenedButNeverSolved) {
    const Pack& p = pack();
    ASSERT_FALSE(p.levels.empty());
    size_t last = p.levels.size() - 1;
    LevelData d = readLevelData(p.levels[last]);
    bool darkening = false;
    for (const LevelCog& c : d.cogs) darkening = darkening || c.x < 50;
    EXPECT_TRUE(darkening) << "no cog left of x = 50 to darken the screen";
    // A heart on its side that no cog reaches.
    bool stranded = false;
    for (const LevelHeart& h : d.hearts) {
        bool reached = false;
        for (const LevelCog& c : d.cogs) reached = reached || reaches(c, h);
        stranded = stranded || (!reached && h.rot != 0);
    }
    EXPECT_TRUE(stranded);
    SolveResult r = solve(Board::fromLevelData(p.levels[last], p.special[last]));
    EXPECT_EQ(r.status, SolveStatus::Unsolvable) << r.reason;
}

// Level 32's counter shows the clicks made in the region of the hovered cog against that
// region's own best; the three must be independent and add up to the level's count.
TEST(PackRules, Level32RegionsAddUp) {
    const Pack& p = pack();
    ASSERT_GT(p.levels.size(), 32u);
    EXPECT_EQ(p.minClicksArray[32], 29);
    LevelData d = readLevelData(p.levels[32]);
    const std::function<int(const LevelCog&)> regionOf = [](const LevelCog& c) {
        return c.x < 32 ? 0 : c.y < 60 ? 1 : 2;
    };
    const int best[] = {10, 11, 8};
    // No heart cell lies in the squares of two regions, so no click in one moves a heart of another.
    // Mirrored partners would carry a click across regions too.
    EXPECT_EQ(p.special[32] & (kMirrorX | kMirrorY), 0);
    for (int64_t y = 4; y < 96; y += 8)
        for (int64_t x = 4; x < 96; x += 8) {
            int seen = -1;
            for (const LevelCog& c : d.cogs) {
                if (!Board::captures(c, x, y)) continue;
                if (seen >= 0) {
                    EXPECT_EQ(seen, regionOf(c)) << "cell (" << x << ", " << y << ") is shared";
                }
                seen = regionOf(c);
            }
        }
    for (int region = 0; region < 3; ++region) {
        SCOPED_TRACE("region " + std::to_string(best[region]));
        std::vector<LevelCog> cogs;
        std::vector<LevelHeart> hearts;
        for (const LevelCog& c : d.cogs)
            if (regionOf(c) == region) cogs.push_back(c);
        for (const LevelHeart& h : d.hearts)
            for (const LevelCog& c : cogs)
                if (reaches(c, h)) {
                    hearts.push_back(h);
                    break;
                }
        SolveResult r = solve(Board(cogs, hearts, p.special[32]));
        ASSERT_EQ(r.status, SolveStatus::Solved) << r.reason;
        EXPECT_EQ(r.clicks, best[region]);
    }
}

// The slow level whose solved board takes the left-hand hearts away: there must be some there.
TEST(PackRules, StopSpinLevelTakesHeartsAway) {
    const Pack& p = pack();
    int levels = 0;
    for (size_t i = 0; i < p.levels.size(); ++i) {
        if (!(p.special[i] & kStopSpinHack)) continue;
        ++levels;
        SCOPED_TRACE("level " + std::to_string(i));
        Board b = Board::fromLevelData(p.levels[i], p.special[i]);
        SolveResult r = solve(b);
        ASSERT_EQ(r.status, SolveStatus::Solved) << r.reason;
        for (int c : r.solution) b.click(c);
        bool taken = false;
        for (const LevelHeart& h : b.hearts())
            for (const LevelCog& c : b.cogs()) taken = taken || (c.x < 48 && reaches(c, h));
        EXPECT_TRUE(taken);
    }
    EXPECT_EQ(levels, 1);
}

}  // namespace
