// The game store's start-up defaults and the lenient reads, on a real file store.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/file_store.h"
#include "progress/saved_data.h"
#include "support/run_game.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

// The name becomes the last part of the generated test's name, so it must be unique in the suite
// and hold only characters that GoogleTest accepts there.
struct DefaultsCase {
    const char* name;
    json before;
    json after;
};

// GoogleTest finds this through the argument's namespace and prints the short name in place of the
// whole JSON of the case.
void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }

class StoreDefaultsTest : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(StoreDefaultsTest, FillsOnlyWhatIsMissingOrCountsAsFalse) {
    TempDir dir;
    FileStore store(dir.path(), "vessamire");
    // The data is set directly in memory, so nothing has been written to the directory before the
    // defaults run.
    store.data = GetParam().before;
    applyStoreDefaults(store);
    EXPECT_EQ(store.data, GetParam().after);
    // Defaults reach the disk only with the first flush.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Compared as a JSON object, so the order of the keys does not matter.
const json kFresh = {{"levels", json::object()}, {"totalScore", 0}, {"httpQueue", json::array()}};

// In these brace lists, entries that are all pairs led by a string make an object, and other lists
// make an array: {{"a", 1}} is an object, {1, 2} and {"q=1"} are arrays. That decides which cases
// have the wrong kind.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreDefaultsTest,
    ::testing::Values(
        DefaultsCase{"Empty", json::object(), kFresh},
        DefaultsCase{"Nulls", {{"levels", nullptr}, {"totalScore", nullptr}, {"httpQueue", nullptr}}, kFresh},
        DefaultsCase{"FalseAndZero", {{"levels", false}, {"totalScore", 0}, {"httpQueue", json::array()}}, kFresh},
        DefaultsCase{"EmptyTextScore", {{"totalScore", ""}}, kFresh},
        // Values already there stay as they are, and so do keys the defaults do not know.
        DefaultsCase{"Progress",
                     {{"levels", {{"0123abcd", {{"completed", true}, {"leastClicks", 7}}}}},
                      {"totalScore", 42},
                      {"httpQueue", {"q=1"}},
                      {"uid", "u7"},
                      {"lastPlayed", "gameover"}},
                     {{"levels", {{"0123abcd", {{"completed", true}, {"leastClicks", 7}}}}},
                      {"totalScore", 42},
                      {"httpQueue", {"q=1"}},
                      {"uid", "u7"},
                      {"lastPlayed", "gameover"}}},
        // A score of the wrong type is left for the lenient reader.
        DefaultsCase{"TextScore", {{"totalScore", "12"}}, {{"levels", json::object()}, {"totalScore", "12"}, {"httpQueue", json::array()}}},
        // Levels and the queue are indexed into, so other kinds are replaced.
        DefaultsCase{"WrongKinds", {{"levels", "damaged"}, {"httpQueue", {{"a", 1}}}, {"totalScore", 3}},
                     {{"levels", json::object()}, {"totalScore", 3}, {"httpQueue", json::array()}}},
        DefaultsCase{"LevelsAsArray", {{"levels", {1, 2}}}, kFresh}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreDefaults, TopLevelThatIsNotAnObjectStartsAfresh) {
    TempDir dir;
    FileStore store(dir.path(), "vessamire");
    // An array has no keys to fill in, so the whole document is replaced and its elements 1 and 2
    // are lost.
    store.data = json::array({1, 2});
    applyStoreDefaults(store);
    EXPECT_EQ(store.data, kFresh);
}

struct ReadCase {
    json value;
    long long asInt;
    double asNumber;
    bool asBool;
};

// The integer read drops the fraction, so 2.9 gives 2, and falls back to 0 for
// 18446744073709551615 and 1e300, which do not fit a signed 64-bit integer, while the number read
// keeps both. The bool read takes nothing but a real boolean: 5 reads as false.
TEST(LenientReads, WrongTypesCountAsTheFallback) {
    const ReadCase cases[] = {
        {json(5), 5, 5, false},
        {json(-3), -3, -3, false},
        {json(2.9), 2, 2.9, false},
        {json(18446744073709551615ull), 0, 18446744073709551615.0, false},
        {json(1e300), 0, 1e300, false},
        {json("5"), 0, 0, false},
        {json(true), 0, 0, true},
        {json(false), 0, 0, false},
        {json(nullptr), 0, 0, false},
        {json::array({1}), 0, 0, false},
        {json::object(), 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        json d = {{"k", c.value}};
        EXPECT_EQ(saved::readInt(d, "k"), c.asInt);
        EXPECT_DOUBLE_EQ(saved::readNumber(d, "k"), c.asNumber);
        EXPECT_EQ(saved::readBool(d, "k"), c.asBool);
    }
    // The key is absent, and the fallbacks differ from the defaults 0 and false, so a read that
    // ignored its third argument would show.
    json none = json::object();
    EXPECT_EQ(saved::readInt(none, "k", 9), 9);
    EXPECT_EQ(saved::readNumber(none, "k", 1.5), 1.5);
    EXPECT_TRUE(saved::readBool(none, "k", true));
    // Not even an object: every read falls back.
    EXPECT_EQ(saved::readInt(json("x"), "k", 4), 4);
}

TEST(LenientReads, FalsyFollowsTheUsualRules) {
    // NaN can be held in memory, though JSON text has no form for it. The split matches
    // JavaScript: the text "0", the empty array and the empty object do not count as false.
    json d = {{"z", 0},    {"f", false}, {"n", nullptr},       {"e", ""},           {"nan", NAN},
              {"one", 1},  {"t", true},  {"s", "0"},           {"a", json::array()}, {"o", json::object()},
              {"half", 0.5}};
    // The key "missing" is not in the object, so an absent key counts as falsy just as a null
    // does.
    for (const char* k : {"z", "f", "n", "e", "nan", "missing"}) EXPECT_TRUE(saved::isFalsy(d, k)) << k;
    for (const char* k : {"one", "t", "s", "a", "o", "half"}) EXPECT_FALSE(saved::isFalsy(d, k)) << k;
}

}  // namespace
}  // namespace vessamire::testing
