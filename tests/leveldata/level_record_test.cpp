/*
 * Tests the per-level records, kept as JSON under "levels" by level hash, and the "lastPlayed"
 * entry that tells what to resume. recordWin changes the store and returns the earlier best, while
 * read only looks; both must cope with values of the wrong type. Throughout, a best of 0 means
 * that there is none.
 */
#include "leveldata/level_record.h"

#include <gtest/gtest.h>

#include <string>

namespace vessamire {
namespace {

using nlohmann::json;
const std::string H = "0123456789abcdef0123456789abcdef";

// The inner double braces make an object with the single key H, not an array.
json withRecord(json rec) { return json{{"levels", {{H, std::move(rec)}}}}; }

TEST(LevelRecord, WinsKeepTheLeastCountAndReturnThePreviousBest) {
    json data = json::object();
    EXPECT_EQ(record::recordWin(data, H, 7), 0);  // first solve: no best yet
    EXPECT_EQ(data["levels"][H], (json{{"completed", true}, {"leastClicks", 7}}));
    EXPECT_EQ(record::recordWin(data, H, 9), 7);  // worse: kept
    EXPECT_EQ(data["levels"][H]["leastClicks"], 7);
    EXPECT_EQ(record::recordWin(data, H, 4), 7);  // better: replaced
    EXPECT_EQ(data["levels"][H]["leastClicks"], 4);
    const auto r = record::read(data, H);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.leastClicks, 4);
}

TEST(LevelRecord, AStoredZeroIsNoBestYet) {
    // A plain minimum would keep the 0 for good; 12 must replace it, and the return is 0 as for a
    // first solve.
    json data = withRecord({{"completed", true}, {"leastClicks", 0}});
    EXPECT_EQ(record::recordWin(data, H, 12), 0);
    EXPECT_EQ(data["levels"][H]["leastClicks"], 12);
}

TEST(LevelRecord, ANegativeCountIsNoBestYet) {
    // It could never be beaten, and it read as a perfect score in the level select.
    json data = withRecord({{"completed", true}, {"leastClicks", -5}});
    EXPECT_EQ(record::recordWin(data, H, 12), 0);
    EXPECT_EQ(data["levels"][H]["leastClicks"], 12);
}

TEST(LevelRecord, AWinMendsWhatIsNotAnObjectAndKeepsOtherKeys) {
    struct Case {
        const char* name;
        json data;
    };
    const Case cases[] = {
        {"data is an array", json::array({1, 2})},
        {"levels is a number", json{{"levels", 3}, {"uid", "u"}}},
        {"record is a string", withRecord("solved")},
        {"data is null", json()},
    };
    // Copied by value because recordWin edits the store and the table is const. In the second case
    // only "levels" is replaced, so "uid" must survive; a top-level array has to give way to an
    // object.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(record::recordWin(c.data, H, 5), 0);
        EXPECT_EQ(c.data["levels"][H], (json{{"completed", true}, {"leastClicks", 5}}));
        if (c.data.contains("uid")) {
            EXPECT_EQ(c.data["uid"], "u");
        }
    }
}

TEST(LevelRecord, ReadsDamagedValuesLeniently) {
    struct Case {
        const char* name;
        json data;
        bool completed;
        int least;
    };
    // Only a JSON true counts as completed, so 1 reads as false. A numeric count loses its
    // fraction (3.9 gives 3), while text, negatives and values past int give 0 instead of wrapping
    // to some other number. The two fields are judged separately, so a count is still returned
    // when completed is false.
    const Case cases[] = {
        {"no store", json(), false, 0},
        {"no levels", json::object(), false, 0},
        {"levels not an object", json{{"levels", json::array()}}, false, 0},
        {"no record", json{{"levels", json::object()}}, false, 0},
        {"record not an object", withRecord(true), false, 0},
        {"completed, no count", withRecord({{"completed", true}}), true, 0},
        {"completed as a number", withRecord({{"completed", 1}, {"leastClicks", 3}}), false, 3},
        {"count not completed", withRecord({{"completed", false}, {"leastClicks", 3}}), false, 3},
        {"count as text", withRecord({{"completed", true}, {"leastClicks", "3"}}), true, 0},
        {"count as a fraction", withRecord({{"completed", true}, {"leastClicks", 3.9}}), true, 3},
        {"count negative is no best", withRecord({{"completed", true}, {"leastClicks", -2}}), true, 0},
        {"count past int", withRecord({{"completed", true}, {"leastClicks", 5000000000LL}}), true, 0},
        {"count huge unsigned", withRecord({{"completed", true}, {"leastClicks", 18446744073709551615ULL}}), true, 0},
        {"count huge float", withRecord({{"completed", true}, {"leastClicks", 1e300}}), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = record::read(c.data, H);
        EXPECT_EQ(r.completed, c.completed);
        EXPECT_EQ(r.leastClicks, c.least);
    }
}

TEST(LevelRecord, ResumeHashIsTheStoredTextOrNone) {
    json data = json::object();
    EXPECT_FALSE(record::resumeHash(data));
    record::setResumeHash(data, H);
    EXPECT_EQ(record::resumeHash(data), H);
    // The game-over marker is stored under the same key as a hash, so it replaces the one set
    // above.
    record::setResumeHash(data, std::string(record::GAME_OVER));
    EXPECT_EQ(data["lastPlayed"], "gameover");
    // An empty optional removes the key; it does not store a null.
    record::setResumeHash(data, std::nullopt);
    EXPECT_FALSE(data.contains("lastPlayed"));
    EXPECT_FALSE(record::resumeHash(json{{"lastPlayed", 12}}));  // not a text: nothing to resume
    EXPECT_FALSE(record::resumeHash(json::array()));
    json notObject = json::array();
    record::setResumeHash(notObject, std::nullopt);  // nothing to remove, nothing made
    EXPECT_TRUE(notObject.is_array());
}

}  // namespace
}  // namespace vessamire
