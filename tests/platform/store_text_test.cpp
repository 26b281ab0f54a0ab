// The one reader of a store's text, as both the desktop's files and the
// browser's local storage use it (the browser's side: tests/web).
#include "platform/store_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vessamire {
namespace {

TEST(StoreText, ReadsWhatItWritesAndRefusesWhatIsNotAStore) {
    const double big = std::numeric_limits<double>::max();
    using namespace std::string_literals;
    struct Case {
        std::string text;
        const char* why;  // null: read, as `expected`
        nlohmann::json expected;
    };
    const std::vector<Case> cases{
        {R"({"totalScore": 25, "big": 1e400})", nullptr, {{"totalScore", 25}, {"big", big}}},
        {R"({"a": [1, {"b": null}], "s": "1e400"})", nullptr, {{"a", {1, {{"b", nullptr}}}}, {"s", "1e400"}}},
        {"{\"mute\": \"a\0b\"}"s, "not JSON", {}},
        {"{\"mute\": true}\0junk"s, "not JSON", {}},
        {"{\"mute\": tr", "not JSON", {}},
        {"", "not JSON", {}},
        {"[1, 2]", "not a JSON object", {}},
        {"\"text\"", "not a JSON object", {}},
        {std::string(300, '[') + std::string(300, ']'), "nested too deeply", {}},
        {"{\"a\": " + std::string(255, '[') + std::string(255, ']') + "}", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        nlohmann::json out = {{"untouched", true}};
        const char* why = readStoreText(c.text, out);
        if (c.why) {
            ASSERT_NE(why, nullptr);
            EXPECT_STREQ(why, c.why);
            EXPECT_EQ(out, (nlohmann::json{{"untouched", true}}));
            continue;
        }
        ASSERT_EQ(why, nullptr) << why;
        if (!c.expected.is_null()) {
            EXPECT_EQ(out, c.expected);
        }
        // What was read is written back in a form the reader takes again, unchanged.
        std::string error;
        auto text = storeText(out, error);
        ASSERT_TRUE(text) << error;
        nlohmann::json again;
        ASSERT_EQ(readStoreText(*text, again), nullptr);
        EXPECT_EQ(again, out);
    }
}

}  // namespace
}  // namespace vessamire
