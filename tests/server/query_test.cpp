/*
 * Checks the parsing of request targets and the validation of the values in them. A target is
 * first split and decoded, which fails on a broken escape or a repeated name; its text is judged
 * in a separate step, so a target can parse and still be refused for its bytes. The number parsers
 * return an empty result for bad input rather than a nearby value.
 */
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
    // An upper-case digit, 31 digits, 33 digits and a letter beyond f.
    for (const char* bad : {"", "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcde",
                            "0123456789abcdef0123456789abcdefa", "0123456789abcdeg0123456789abcdef"})
        EXPECT_FALSE(isLevelHash(bad)) << bad;

    EXPECT_EQ(parsePlayerId("2147483647"), 2147483647);
    EXPECT_EQ(parsePlayerId("17"), 17);
    // Ids run from 1 to the largest signed 32-bit number, with no leading zero, so an id has one
    // spelling.
    for (const char* bad : {"", "0", "012", "-5", "2147483648", "12a", "99999999999"})
        EXPECT_FALSE(parsePlayerId(bad)) << bad;

    EXPECT_EQ(parseClicks("0", 100), 0);
    EXPECT_EQ(parseClicks("100", 100), 100);
    // The limit itself is allowed, one more is not.
    for (const char* bad : {"", "101", "-1", "01", "1.5", "1e3"}) EXPECT_FALSE(parseClicks(bad, 100)) << bad;

    EXPECT_TRUE(isCapitalLetters("ADABCBCOBOBECOB"));
    EXPECT_FALSE(isCapitalLetters("ADAb"));
}

TEST(Query, TextMustBeUtf8WithoutNul) {
    for (const char* good : {"", "plain", "\xc3\xbf", "\xe2\x99\xa5", "\xf0\x9d\x84\x9e", "\xf4\x8f\xbf\xbf"})
        EXPECT_TRUE(isUtf8(good)) << good;
    // Besides stray and cut-off sequences, these hold overlong forms (c0 af), a surrogate (ed a0
    // 80) and a value above U+10FFFF (f4 90 80 80).
    for (const char* bad : {"\xff", "a\x80", "\xc3", "\xe2\x99", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xf4\x90\x80\x80", "\xc3\x28"})
        EXPECT_FALSE(isUtf8(bad)) << bad;

    struct Case {
        const char* target;
        std::string problem;
    } cases[] = {
        {"/get.php?host=a%FFb&version=j", ""},  // %FF is the character U+00FF
        {"/get.php?host=a\xff" "b", "host is not UTF-8 text"},
        {"/get.php?version=j&host=a%00b", "host holds a NUL character"},
        {"/get.php?x\xff=1", "a name is not UTF-8 text"},
        {"/get.php?x%00=1", "a name holds a NUL character"},
    };
    for (const Case& c : cases) {
        auto q = parseTarget(c.target);
        ASSERT_TRUE(q) << c.target;
        EXPECT_EQ(textProblem(*q), c.problem) << c.target;
    }

    // The limit counts bytes, and a character that does not fit is dropped whole: the two-byte
    // last letter needs a limit of 4, and at 3 just "ab" is left.
    EXPECT_EQ(clipUtf8("abc", 5), "abc");
    EXPECT_EQ(clipUtf8("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(clipUtf8("ab\xc3\xa9", 4), "ab\xc3\xa9");
    EXPECT_EQ(clipUtf8("\xf0\x9d\x84\x9e", 3), "");
}

}  // namespace
}  // namespace vessamire::server
