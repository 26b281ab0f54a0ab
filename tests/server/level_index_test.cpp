/*
 * Checks how an index of known levels judges reported solutions. The tests build packs of tiny
 * levels, add them to an index, then pass verify a level hash, a click count and an encoded click
 * list. The verdict tells whether the replay held and, if not, why. Reasons are compared word for
 * word, so rewording one in the index fails here.
 */
#include "server/level_index.h"

#include <gtest/gtest.h>

#include "server_support.h"

namespace vessamire::server {
namespace {

using testing::TestPack;

TEST(LevelIndex, ReplaysTheCodeWithTheGamesRules) {
    TestPack t;
    LevelIndex index;
    index.addPack("test", t.pack);
    index.addPack("again", t.pack);  // a level known twice keeps its first pack
    ASSERT_EQ(index.levels().size(), 3u);
    EXPECT_EQ(index.find(t.hash(2))->pack, "test");
    EXPECT_EQ(index.find(t.hash(0))->minClicks, 3);

    // Turns count modulo four: A's heart starts at 3 and B's at 2, so A B B brings both to 4,
    // which is upright. Five clicks on A give 8, upright again.
    EXPECT_TRUE(index.verify(t.hash(0), 3, t.code({t.a, t.b, t.b})).verified);
    EXPECT_TRUE(index.verify(t.hash(0), 3, t.code({t.b, t.a, t.b})).verified);
    EXPECT_TRUE(index.verify(t.hash(0), 7, t.code({t.a, t.a, t.a, t.a, t.a, t.b, t.b})).verified);
    // Clicks past the solution are refused even when count and code agree: A B B B is 4 clicks,
    // but the hearts stood upright after 3.
    struct Case {
        int level;
        int clicks;
        std::string code;
        std::string reason;
    } cases[] = {
        {0, 3, t.code({t.a, t.b, t.a}), "hearts not all upright after the clicks"},
        {0, 4, t.code({t.a, t.b, t.b, t.b}), "solved after 3 clicks, not 4"},
        {0, 5, t.code({t.a, t.b, t.b, t.a, t.a}), "solved after 3 clicks, not 5"},
        {0, 1, t.code({{25, 24}}), "click 1 at (25, 24) is on no cog"},
        {0, 0, "AAAA", "hearts not all upright after the clicks"},
        {0, 2, t.code({t.a, t.b, t.b}), "code holds 3 clicks, report says 2"},
        {1, 1, t.code({t.a}), "level has hearts of random orientation"},
        {2, 0, "AAAA", "the end game cannot be solved"},
    };
    for (const Case& c : cases) {
        Verdict v = index.verify(t.hash(c.level), c.clicks, c.code);
        EXPECT_FALSE(v.verified) << c.code;
        EXPECT_EQ(v.reason, c.reason) << c.code;
    }
    EXPECT_EQ(index.verify("0123456789abcdef0123456789abcdef", 0, "AAAA").reason, "unknown level");
}

TEST(LevelIndex, ALevelSolvedAtTheStartCountsOnlyWithoutClicks) {
    Pack pack;
    addLevel(pack, writeLevelData(std::vector<LevelCog>{{24, 24}}, std::vector<LevelHeart>{{28, 28, 0}}), 0, 0);
    LevelIndex index;
    index.addPack("p", pack);
    EXPECT_TRUE(index.verify(pack.md5[0], 0, "AAAA").verified);
    // Four clicks take the heart from 0 round to 0 again, so the end position alone would pass.
    CogPosition c{24, 24};
    std::vector<CogPosition> four(4, c);
    EXPECT_EQ(index.verify(pack.md5[0], 4, Secret2::encodeSolution(four)).reason, "solved before click 1");
}

TEST(LevelIndex, ReplayTurnsMirrorPartnersToo) {
    // Mirrored levels: a click on one cog turns its partner too, and the replay follows the game.
    Pack pack;
    std::vector<LevelCog> cogs = {{24, 48}, {72, 48}};
    // One click takes the left heart from 3 to 4, upright; the right one has to go from 1 back to
    // 0, so the partner turns the opposite way.
    std::vector<LevelHeart> hearts = {{28, 52, 3}, {68, 52, 1}};
    addLevel(pack, writeLevelData(cogs, hearts), kMirrorX, 1);
    LevelIndex index;
    index.addPack("mirror", pack);
    std::vector<CogPosition> one = {{24, 48}};
    EXPECT_TRUE(index.verify(pack.md5[0], 1, Secret2::encodeSolution(one)).verified)
        << index.verify(pack.md5[0], 1, Secret2::encodeSolution(one)).reason;
}

}  // namespace
}  // namespace vessamire::server
