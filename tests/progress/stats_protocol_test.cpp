// The statistics client's words: query texts, the host text, and how replies read.
#include "progress/stats_protocol.h"

#include "leveldata/md5.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vessamire::stats {
namespace {

using nlohmann::json;

// The expected texts pin the order of the parameters as well as their values, since each query is
// compared as one whole string.
TEST(StatsProtocol, QueryTexts) {
    EXPECT_EQ(idQuery("Acme -- Linux 6.1"), "get.php?newuser=1&version=j&host=Acme%20--%20Linux%206.1");
    // An address used as host text must not break up the query: its "?", "=" and "&" are escaped,
    // so "&y" stays part of host instead of starting a new parameter. The slashes stay as they
    // are.
    EXPECT_EQ(idQuery("https://games.example/play?x=1&y"),
              "get.php?newuser=1&version=j&host=https%3A//games.example/play%3Fx%3D1%26y");
    // Escaping works on characters, not on UTF-8 bytes: the two bytes C3 A9 are U+00E9 and give
    // %E9, while characters above U+00FF take the four-digit form, so E2 84 A2 gives %u2122.
    EXPECT_EQ(idQuery("S\xC3\xA9rie \xE2\x84\xA2 -- \xE6\x97\xA5\xE6\x9C\xAC OS"),
              "get.php?newuser=1&version=j&host=S%E9rie%20%u2122%20--%20%u65E5%u672C%20OS");
    EXPECT_EQ(downloadQuery(), "get.php?getbest=1&version=j");
    EXPECT_EQ(reportQuery("1234567", "0123456789abcdef0123456789abcdef", 3, "ADABCBCOBOBECOB"),
              "submit.php?uid=1234567&lvl=0123456789abcdef0123456789abcdef&clicks=3&cogs=ADABCBCOBOBECOB&version=j");
}

// Only the http and https addresses are passed on. An empty, file: or app: address gives way to
// the two device texts joined by " -- ", so a local path with a user's folder in it does not
// become the host text.
TEST(StatsProtocol, HostTextIsTheWebAddressOrElseTheDevice) {
    struct Case {
        const char* address;
        const char* expected;
    } cases[] = {
        {"http://games.example/vessamire.html", "http://games.example/vessamire.html"},
        {"https://games.example/", "https://games.example/"},
        {"", "Maker -- System 1"},
        {"file:///home/p/vessamire.html", "Maker -- System 1"},
        {"app:/vessamire.swf", "Maker -- System 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(hostText(c.address, "Maker", "System 1"), c.expected) << c.address;
}

// The result starts with "?" because it is appended to an address that already names the script,
// as alertEndpoint gives it. The message travels escaped, but the hash is taken from the unescaped
// text, so a change to the escaping must leave the digest alone.
TEST(StatsProtocol, AlertQueryHashesTheMessageWithTheConstant) {
    const std::string salt = "0123456789abcdefghijklmn";
    EXPECT_EQ(alertQuery("Completed normal level 0 (d41d8cd98f00b204e9800998ecf8427e) in 2 clicks (prev best: 3)", salt),
              "?message=Completed%20normal%20level%200%20%28d41d8cd98f00b204e9800998ecf8427e%29%20in%202%20clicks"
              "%20%28prev%20best%3A%203%29&hash=5414f30197ef528fe8b1c07f1c319dc4");
    // The digest is over the message's UTF-8 bytes.
    EXPECT_EQ(alertQuery("Rekord f\xC3\xBCr Stufe 3 \xE2\x80\x93 2 Klicks", salt),
              "?message=Rekord%20f%FCr%20Stufe%203%20%u2013%202%20Klicks&hash=338c1d7f7f7893984150149221efe7fb");
}

// A reply counts as an id when it reads as a number whose 32-bit integer value is not zero. The
// conversion only decides: what comes back is the reply's own text with outer white space removed,
// so "0x10" stays "0x10" and "4294967297" is not rewritten to 1.
TEST(StatsProtocol, PlayerIdIsANonZeroInteger) {
    struct Case {
        const char* reply;
        std::optional<std::string> id;
    } cases[] = {
        {"42", "42"},
        {"2147483647", "2147483647"},
        {"-7", "-7"},
        {"1.9", "1.9"},           // the fraction is dropped: 1
        {"0x10", "0x10"},         // 16
        {"1e3", "1e3"},
        {"42\n", "42"},           // a trailing line break is no part of the id
        {"  42 ", "42"},
        {"4294967297", "4294967297"},  // wraps to 1
        {"0", std::nullopt},
        {"0.9", std::nullopt},
        {"-0", std::nullopt},
        {"4294967296", std::nullopt},  // wraps to 0
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"UID", std::nullopt},
        {"42abc", std::nullopt},
        {"<html>error</html>", std::nullopt},
        {"Infinity", std::nullopt},
        {"NaN", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"0x", std::nullopt},
        {"-0x10", std::nullopt},
        {"4 2", std::nullopt},
    };
    // The quotes around the reply make blank and empty cases visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(playerId(c.reply), c.id) << '"' << c.reply << '"';
    // Values wrap modulo 2^32: 4294967297 is 2^32 + 1 and leaves 1.
    EXPECT_EQ(toInt32("4294967297"), 1);
    // 2^31 is one past the largest signed value, so it wraps to the smallest.
    EXPECT_EQ(toInt32("2147483648"), -2147483648);
    // The fraction is cut towards zero; rounding down would give -2.
    EXPECT_EQ(toInt32("-1.9"), -1);
    EXPECT_EQ(toInt32("0x10"), 16);
}

// Unlike an id, a count may be zero, so 0 and "no count" must stay apart: the empty text reads as
// 0, while null, true, lists, objects and other words give no value. Fractions are dropped, 7.8 to
// 7.
TEST(StatsProtocol, BestCountReadsNumbersAndNumberTexts) {
    struct Case {
        json value;
        std::optional<int32_t> count;
    } cases[] = {
        {7, 7}, {7.8, 7}, {0, 0}, {"12", 12}, {" 3 ", 3}, {"0", 0}, {"", 0}, {-2, -2},
        {"abc", std::nullopt}, {nullptr, std::nullopt}, {json::array({3}), std::nullopt},
        {json::object(), std::nullopt}, {true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(bestCount(c.value), c.count) << c.value.dump();
}

// Plain digits are clamped to the bounds: "0" is raised to 1 and "301" lowered to
// kMaxRetrySeconds. Anything else falls back to the default, including a date, a sign, a fraction
// and a number too long to read, which does not become the maximum.
TEST(StatsProtocol, RetryAfterIsWholeSecondsWithinBounds) {
    const struct {
        std::optional<std::string> header;
        int seconds;
    } cases[] = {
        {std::nullopt, kDefaultRetrySeconds},
        {"7", 7},
        {" 12 ", 12},
        {"0", 1},
        {"299", 299},
        {"301", kMaxRetrySeconds},
        {"99999999999999999999", kDefaultRetrySeconds},
        {"Wed, 21 Oct 2026 07:28:00 GMT", kDefaultRetrySeconds},
        {"-5", kDefaultRetrySeconds},
        {"1.5", kDefaultRetrySeconds},
        {"", kDefaultRetrySeconds},
    };
    for (const auto& c : cases) EXPECT_EQ(retrySeconds(c.header), c.seconds) << c.header.value_or("(none)");
}

// There are three outcomes: accepted, not a JSON object at all (notJson set), and JSON that is
// refused for its size or shape (notJson clear). A list such as [1, 2] falls in the second group
// although it parses.
TEST(StatsProtocol, DocumentsAreReadOnlyInTheirShapeAndSize) {
    const std::string h = "0123456789abcdef0123456789abcdef";
    // A hundred histograms of a thousand counts are more than a megabyte.
    json large = json::object();
    for (int level = 0; level < 100; ++level) {
        // Hashed names keep the large document valid in shape, so its size is the only ground for
        // refusing it.
        json& hist = large[md5Hex(std::to_string(level))];
        for (int c = 1; c <= 1000; ++c) hist[std::to_string(c)] = 123456;
    }
    // Each level takes about 12,900 bytes, close to 1.3 million in all. If the limit were raised
    // beyond that, this stops the test before the size case loses its meaning.
    ASSERT_GT(large.dump().size(), kMaxDocumentBytes);
    const struct {
        const char* name;
        std::string text;
        bool ok, notJson;
    } cases[] = {
        {"a histogram and a best map", json{{h, {{"3", 5}, {"12", 1.0}}}, {"best", {{h, 3}}}}.dump(), true, false},
        {"best counts as text, or none", json{{"best", {{h, "3"}, {md5Hex("x"), nullptr}}}}.dump(), true, false},
        {"empty", "{}", true, false},
        {"indented", json{{h, {{"3", 5}}}}.dump(2), true, false},
        {"no JSON", "<html>busy</html>", false, true},
        {"a list", "[1, 2]", false, true},
        {"more than a megabyte", large.dump(), false, false},
        {"named by no hash", json{{"level one", {{"3", 5}}}}.dump(), false, false},
        {"a hash in capitals", json{{"0123456789ABCDEF0123456789ABCDEF", {{"3", 5}}}}.dump(), false, false},
        {"a histogram that is a number", json{{h, 5}}.dump(), false, false},
        {"no click count", json{{h, {{"three", 5}}}}.dump(), false, false},
        {"players as text", json{{h, {{"3", "5"}}}}.dump(), false, false},
        {"fewer than no players", json{{h, {{"3", -1}}}}.dump(), false, false},
        {"nested in a histogram", json{{h, {{"3", {{"a", 1}}}}}}.dump(), false, false},
        {"nested deeply", "{\"" + h + "\": {\"3\": " + std::string(100000, '[') + std::string(100000, ']') + "}}",
         false, false},
        {"a best map of lists", json{{"best", {{h, {3}}}}}.dump(), false, false},
    };
    for (const auto& c : cases) {
        std::string why;
        // Starts as true so that a reader that forgets to set the flag fails on the accepted and
        // the misshapen documents.
        bool notJson = true;
        std::optional<json> doc = readDocument(c.text, why, notJson);
        EXPECT_EQ(doc.has_value(), c.ok) << c.name << ": " << why;
        EXPECT_EQ(notJson, c.notJson) << c.name;
        if (doc) {
            // An accepted document comes back unconverted: a best count given as "3" stays text
            // and null stays null, which is why bestCount has to cope with both.
            EXPECT_EQ(*doc, json::parse(c.text)) << c.name;
        } else {
            // Every refusal has to give a reason.
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

// Queries such as "get.php?..." have no leading slash, so a base address must end in one; a slash
// already there is not doubled. An empty setting stays empty instead of turning into "/".
TEST(StatsProtocol, AddressesFromSettings) {
    EXPECT_EQ(baseUrl(""), "");
    EXPECT_EQ(baseUrl("http://stats.example:8080"), "http://stats.example:8080/");
    EXPECT_EQ(baseUrl("http://stats.example/vessamire/"), "http://stats.example/vessamire/");
    EXPECT_EQ(alertEndpoint(""), "");
    EXPECT_EQ(alertEndpoint("https://site.example"), "https://site.example/include/alert.php");
    EXPECT_EQ(alertEndpoint("https://site.example/"), "https://site.example/include/alert.php");
    // An address that already names the script is kept, so the path is not appended twice.
    EXPECT_EQ(alertEndpoint("https://site.example/include/alert.php"), "https://site.example/include/alert.php");
}

}  // namespace
}  // namespace vessamire::stats
