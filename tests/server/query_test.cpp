#include "server/query.h"

#include <gtest/gtest.h>

namespace vessamire::server {
namespace {

TEST(Query, ParsesTargetsAndRefusesRepeatedNames) {
    auto q = parseTarget("/stats/get.php?newuser=1&version=j&host=A%20B");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->path, "/stats/get.php");
    EXPECT_EQ(*q->get("host"), "A B");
    EXPECT_EQ(q->get("missing"), nullptr);
    EXPECT_FALSE(parseTarget("/submit.php?uid=1&uid=2"));
    EXPECT_FALSE(parseTarget("/submit.php?uid=%zz"));
    ASSERT_TRUE(parseTarget("/"));
    EXPECT_TRUE(parseTarget("/")->params.empty());
}

TEST(Query, ValidatesReportValues) {
    EXPECT_TRUE(isLevelHash("0123456789abcdef0123456789abcdef"));
    for (const char* bad : {"", "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcde",
                            "0123456789abcdef0123456789abcdefa", "0123456789abcdeg0123456789abcdef"})
        EXPECT_FALSE(isLevelHash(bad)) << bad;

    EXPECT_EQ(parsePlayerId("2147483647"), 2147483647);
    EXPECT_EQ(parsePlayerId("17"), 17);
    for (const char* bad : {"", "0", "012", "-5", "2147483648", "12a", "99999999999"})
        EXPECT_FALSE(parsePlayerId(bad)) << bad;

    EXPECT_EQ(parseClicks("0", 100), 0);
    EXPECT_EQ(parseClicks("100", 100), 100);
    for (const char* bad : {"", "101", "-1", "01", "1.5", "1e3"}) EXPECT_FALSE(parseClicks(bad, 100)) << bad;

    EXPECT_TRUE(isCapitalLetters("ADABCBCOBOBECOB"));
    EXPECT_FALSE(isCapitalLetters("ADAb"));
}

}  // namespace
}  // namespace vessamire::server
