/*
 * Checks levels that come with a report instead of from a pack: one spelled out as a level code,
 * one named by its date as the daily level. Both calls return the level's data and an entry that
 * verifyOn can replay clicks on, or nothing with the reason left in why. The expected values are
 * made here with the same encoder, hash and generator, so a change in those moves both sides
 * together.
 */
#include "server/reported_levels.h"

#include <gtest/gtest.h>

#include "leveldata/level_code.h"
#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/solution_code.h"
#include "server_support.h"
#include "solver/daily.h"
#include "solver/generator.h"

namespace vessamire::server {
namespace {

using testing::TestPack;

constexpr int64_t kDay = 86400000;
// Milliseconds: the day number times 86400000, plus 43200000 for noon. Passing the time in keeps
// the accepted days independent of the real clock.
const int64_t kJan10Noon = daysFromCivil({2027, 1, 10}) * kDay + kDay / 2;

TEST(ReportedLevels, ACodeLevelIsCheckedAgainstItsHashAndReplayed) {
    TestPack t;
    ReportedLevels levels;
    const std::string& data = t.pack.levels[0];
    std::string why;
    auto r = levels.fromCode(md5Hex(data), encodeLevelCode(data), why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->data, data);
    EXPECT_EQ(r->level.pack, "code");
    EXPECT_TRUE(verifyOn(r->level, 3, t.code({t.a, t.b, t.b})).verified);
    EXPECT_EQ(verifyOn(r->level, 3, t.code({t.a, t.b, t.a})).reason, "hearts not all upright after the clicks");

    std::string typo = encodeLevelCode(data);
    // Picks a letter that differs from the present one, so the code is sure to be damaged.
    typo[2] = typo[2] == 'X' ? 'Y' : 'X';
    // The levels below differ from a playable one in one respect: no hearts, the last three bytes
    // gone, an orientation of 5, or a heart already upright.
    const LevelCog cog{24, 24};
    const std::vector<LevelHeart> heart{{28, 28, 1}};
    const std::string noHearts = writeLevelData(std::span(&cog, 1), std::span<const LevelHeart>{});
    const std::string cut = data.substr(0, data.size() - 3);
    const std::string odd = writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{28, 28, 5}});
    const std::string upright = writeLevelData(std::span(&cog, 1), std::vector<LevelHeart>{{28, 28, 0}});
    // In all rows but the second the hash fits the level meant, so the refusal has to come from
    // the code or the level itself.
    struct Case {
        std::string hash, code, reason;
    } cases[] = {
        {md5Hex(data), typo, "level code refused: the level code does not check out"},
        {md5Hex(noHearts), encodeLevelCode(data), "level code holds another level than the hash"},
        {md5Hex(t.pack.levels[1]), encodeLevelCode(t.pack.levels[1]), "level has hearts of random or unknown orientation"},
        {md5Hex(odd), encodeLevelCode(odd), "level has hearts of random or unknown orientation"},
        {md5Hex(noHearts), encodeLevelCode(noHearts), "level code holds no level the game plays"},
        {md5Hex(cut), encodeLevelCode(cut), "level code holds no level the game plays"},
        {md5Hex(data + "x"), encodeLevelCode(data + "x"), "level code holds no level the game plays"},
        {md5Hex(upright), encodeLevelCode(upright), "level code holds a level solved before any click"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(levels.fromCode(c.hash, c.code, why)) << c.reason;
        // Compares the start of the reason, since more text may follow it.
        EXPECT_EQ(why.substr(0, c.reason.size()), c.reason);
    }
    ReportedLevels strict({20, 30});
    // Twenty added characters put the code over the limit of 20 whatever the level's own length.
    EXPECT_FALSE(strict.fromCode(md5Hex(data), encodeLevelCode(data) + std::string(20, '-'), why));
    EXPECT_EQ(why, "level code longer than 20 letters");
}

TEST(ReportedLevels, TheDailyLevelIsTheGamesAndOnlyForDaysNearToday) {
    ReportedLevels levels;
    std::string why;
    auto r = levels.daily("2027-01-10", kJan10Noon, why);
    ASSERT_TRUE(r) << why;
    // The date alone fixes the level, so building it again here must give the same bytes and thus
    // the same hash.
    const GeneratedLevel g = generateLevel(dailyKnobs({2027, 1, 10}));
    EXPECT_EQ(r->data, writeLevelData(g.cogs, g.hearts));
    EXPECT_EQ(r->level.hash, md5Hex(r->data));
    EXPECT_EQ(r->level.pack, "daily");
    EXPECT_EQ(r->level.minClicks, g.clicks);
    EXPECT_EQ(r->name, "2027-01-10");
    std::vector<CogPosition> clicks;
    // The solution holds indexes into the cogs; a report names clicks by position.
    for (int c : g.solution) clicks.push_back({g.cogs[c].x, g.cogs[c].y});
    EXPECT_TRUE(verifyOn(r->level, g.clicks, Secret2::encodeSolution(clicks)).verified);
    clicks.pop_back();
    // The count is lowered along with the list, so the refusal comes from the unfinished replay
    // and not from a mismatch between the two.
    EXPECT_FALSE(verifyOn(r->level, g.clicks - 1, Secret2::encodeSolution(clicks)).verified);

    // Made once: the second answer is the same level.
    EXPECT_EQ(levels.daily("2027-01-10", kJan10Noon, why)->level.hash, r->level.hash);
    EXPECT_TRUE(levels.daily("2027-01-11", kJan10Noon, why)) << "tomorrow, somewhere east";
    EXPECT_TRUE(levels.daily("2026-12-11", kJan10Noon, why)) << "30 days back";
    // The first days outside the window on either side: two days ahead and 31 days back.
    for (const char* bad : {"2027-01-12", "2026-12-10"}) {
        EXPECT_FALSE(levels.daily(bad, kJan10Noon, why)) << bad;
        EXPECT_NE(why.find("outside the days accepted"), std::string::npos) << why;
    }
    // Dates need their zeros and must exist in the calendar; the reason differs from that for a
    // real date out of range.
    for (const char* bad : {"2027-1-10", "2027-01-32", "today", ""}) {
        EXPECT_FALSE(levels.daily(bad, kJan10Noon, why)) << bad;
        EXPECT_EQ(why, "daily is not a date");
    }
}

}  // namespace
}  // namespace vessamire::server
