// The file store itself across a "restart" (a second store on the same file).
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/file_store.h"
#include "support/run_game.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

TEST(FileStoreRestart, EachKindOfValueComesBackAsItWent) {
    const json values[] = {true, false, 0, -1, 2147483648LL, 18446744073709551615ULL, 0.5, 1.0, -1e-12,
                           "", "naïve \u2603", json::array(), json::array({1, "a", nullptr}), json::object(),
                           json{{"a", {{"b", json::array({json::object()})}}}}, nullptr};
    for (const auto& v : values) {
        SCOPED_TRACE(v.dump());
        TempDir dir;
        {
            FileStore s(dir.path(), "audio");
            s.data["v"] = v;
            ASSERT_TRUE(s.writeNow());
        }
        FileStore again(dir.path(), "audio");
        ASSERT_TRUE(again.data.contains("v"));
        EXPECT_EQ(again.data["v"], v);
        // Signed or unsigned is the parser's business; a whole number stays whole.
        EXPECT_EQ(again.data["v"].is_number_integer(), v.is_number_integer());
        EXPECT_EQ(again.data["v"].type_name(), v.type_name());
        EXPECT_FALSE(again.data.contains("absent"));
    }
}

TEST(FileStoreRestart, ChangesBeforeAFlushStayInMemory) {
    TempDir dir;
    {
        FileStore s(dir.path(), "vessamire");
        s.data["totalScore"] = 3;
        ASSERT_TRUE(s.writeNow());
        s.data["totalScore"] = 9;  // never flushed
    }
    FileStore again(dir.path(), "vessamire");
    EXPECT_EQ(again.data["totalScore"], 3);
}

}  // namespace
}  // namespace vessamire::testing
