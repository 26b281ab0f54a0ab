#include "leveldata/query_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace vessamire {
namespace {

TEST(QueryEscape, Table) {
    struct Case {
        std::string in, out;
    } cases[] = {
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
        // Bytes that are not UTF-8 each stand for the character of their code.
        {"\xFF", "%FF"},
        {"\xC3", "%C3"},
        {"\xC3" "A", "%C3A"},
        {"\xE2\x82", "%E2%82"},
        {"\xC0\xAF", "%C0%AF"},
        {"\xED\xA0\x80", "%ED%A0%80"},
        {"\xF5\x80\x80\x80", "%F5%80%80%80"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeQuery(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vessamire
