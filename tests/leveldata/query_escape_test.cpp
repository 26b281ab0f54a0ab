#include "leveldata/query_escape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vessamire {
namespace {

struct Case {
    std::string in, out;
};

// Texts with their escaped forms, valid UTF-8 first, then bytes that are not.
const Case kUtf8Cases[] = {
    {"", ""},
    {"AZaz09", "AZaz09"},
    // The seven marks that stay; the query's own separators do not.
    {"@*_+-./", "@*_+-./"},
    {"a b&c=d?e#f%g", "a%20b%26c%3Dd%3Fe%23f%25g"},
    {"~!'()\"\\:;,<>", "%7E%21%27%28%29%22%5C%3A%3B%2C%3C%3E"},
    {std::string("\0\n\x7f", 3), "%00%0A%7F"},
    // Characters below 256 as two digits, others as %u and four, upper case.
    {"caf\xC3\xA9 \xC3\x9C" "ber", "caf%E9%20%DCber"},
    {"\xC3\xBF", "%FF"},
    {"\xC4\x80", "%u0100"},
    {"\xE2\x82\xAC" "5", "%u20AC5"},
    {"\xEF\xBF\xBD", "%uFFFD"},
    {"\xE6\x97\xA5\xE6\x9C\xAC", "%u65E5%u672C"},
    // Beyond the first 65536: the two halves of its UTF-16 form.
    {"\xF0\x9F\x98\x80", "%uD83D%uDE00"},
    {"\xF4\x8F\xBF\xBF", "%uDBFF%uDFFF"},
};

// Bytes that are not UTF-8 each stand for the character of their code.
const Case kNotUtf8Cases[] = {
    {"\xFF", "%FF"},
    {"\xC3", "%C3"},
    {"\xC3" "A", "%C3A"},
    {"\xE2\x82", "%E2%82"},
    {"\xC0\xAF", "%C0%AF"},
    {"\xED\xA0\x80", "%ED%A0%80"},
    {"\xF5\x80\x80\x80", "%F5%80%80%80"},
};

TEST(QueryEscape, Table) {
    for (const Case& c : kUtf8Cases) EXPECT_EQ(escapeQuery(c.in), c.out) << c.in;
    for (const Case& c : kNotUtf8Cases) EXPECT_EQ(escapeQuery(c.in), c.out) << c.in;
}

// The server decodes what the game sends: the text itself when it was UTF-8, else the characters
// the stray bytes stood for, which escape back the same.
TEST(QueryEscape, UnescapingReversesTheTable) {
    for (const Case& c : kUtf8Cases) EXPECT_EQ(unescapeQuery(c.out), c.in) << c.out;
    for (const Case& c : kNotUtf8Cases) {
        const std::optional<std::string> text = unescapeQuery(c.out);
        ASSERT_TRUE(text) << c.out;
        EXPECT_NE(*text, c.in) << c.out;
        EXPECT_EQ(escapeQuery(*text), c.out) << c.out;
    }
}

TEST(QueryEscape, UnescapesTheGamesEscaping) {
    struct Decoded {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"Acme%20--%20Linux", "Acme -- Linux"},
        {"a+b@c*_-./", "a+b@c*_-./"},  // a plus sign is a plus sign
        {"%E9t%E9", "\xC3\xA9t\xC3\xA9"},  // below 256: the character of that code
        {"%u2665", "\xE2\x99\xA5"},
        {"%uD83D%uDC96", "\xF0\x9F\x92\x96"},  // a surrogate pair is one character
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%G0", std::nullopt},
        {"%u12", std::nullopt},
        {"%uD83D", std::nullopt},
        {"%uDC96", std::nullopt},
    };
    for (const Decoded& c : cases) EXPECT_EQ(unescapeQuery(c.in), c.out) << c.in;
}

TEST(QueryEscape, EscapingRoundTrips) {
    for (std::string s : {"Completed normal level 3 (abc) in 7 clicks (prev best: 8)", "caf\xC3\xA9 \xE2\x99\xA5",
                          "\xF0\x9F\x92\x96", "http://example.org/game/?a=1&b=2"}) {
        std::string e = escapeQuery(s);
        EXPECT_EQ(e.find_first_of(" &=?:"), std::string::npos) << e;
        EXPECT_EQ(unescapeQuery(e), s);
    }
    EXPECT_EQ(escapeQuery("a b\xC3\xA9\xE2\x99\xA5"), "a%20b%E9%u2665");
}

}  // namespace
}  // namespace vessamire
