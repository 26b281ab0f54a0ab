/*
 * Builds the query texts that Logger appends to the server's address and turns the replies into
 * checked values, keeping no state between calls. Text replies go through one number reader,
 * scriptNumber, and then wrapInt32; playerId and bestCount differ in what they do with text that
 * is no number. A downloaded document passes size, parse, depth and shape checks in that order,
 * and the first failure decides what the caller is told.
 */
#include "progress/stats_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "leveldata/md5.h"
#include "leveldata/query_escape.h"

namespace vessamire::stats {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && space(s[a])) ++a;
    while (b > a && space(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number a script reads from a text; NaN when it is none. Empty is 0.
double scriptNumber(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return 0;
    // "0x1F" gives 1 * 16 + 15 = 31. A signed "-0x1F" misses this branch and ends as NaN at the
    // "x".
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        double v = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            const char c = t[i];
            int d = digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return NAN;
            v = v * 16 + d;
        }
        return v;
    }
    size_t i = 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    if (t.compare(i, std::string::npos, "Infinity") == 0) return negative ? -INFINITY : INFINITY;
    // Digits, an optional fraction, an optional exponent; at least one digit before it.
    const size_t start = i;
    // Digits on both sides of the point count together, so "5." and ".5" are numbers while "." is
    // not.
    size_t mantissa = 0;
    while (i < t.size() && digit(t[i])) ++i, ++mantissa;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && digit(t[i])) ++i, ++mantissa;
    }
    if (mantissa == 0) return NAN;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < t.size() && digit(t[j])) ++j, ++expDigits;
        if (expDigits == 0) return NAN;
        i = j;
    }
    // Text left over, as in "12px", makes the whole no number.
    if (i != t.size()) return NAN;
    const double v = std::strtod(t.c_str() + start, nullptr);
    return negative ? -v : v;
}

// Works modulo 2^32: 4294967297 becomes 1 and 2147483648 becomes -2147483648. NaN and the
// infinities become 0.
int32_t wrapInt32(double v) {
    if (!std::isfinite(v)) return 0;
    const double whole = std::trunc(v);
    double m = std::fmod(whole, 4294967296.0);
    // fmod keeps the sign, and converting a negative double to unsigned is undefined; -1 becomes
    // 4294967295 here and -1 again at the end.
    if (m < 0) m += 4294967296.0;
    const auto u = static_cast<uint32_t>(m);
    return static_cast<int32_t>(u);
}

}  // namespace

std::string hostText(const std::string& loadAddress, const std::string& manufacturer, const std::string& os) {
    if (loadAddress.rfind("http", 0) == 0) return loadAddress;
    return manufacturer + " -- " + os;
}

std::string idQuery(const std::string& host) {
    return std::string("get.php?newuser=1&version=") + VERSION + "&host=" + escapeQuery(host);
}

std::string downloadQuery() { return std::string("get.php?getbest=1&version=") + VERSION; }

// A report's query starts with its player id.
constexpr const char* kReportStart = "submit.php?uid=";

std::string reportQuery(const std::string& uid, const std::string& hash, int clicks, const std::string& cogs,
                        const std::string& extra) {
    return kReportStart + uid + "&lvl=" + hash + "&clicks=" + std::to_string(clicks) + "&cogs=" + cogs + extra +
           "&version=" + VERSION;
}

bool isReportFrom(const std::string& query, const std::string& uid) {
    // The closing "&" keeps id 12 from matching a report made by id 123.
    return query.rfind(kReportStart + uid + "&", 0) == 0;
}

std::string alertQuery(const std::string& message, const std::string& salt) {
    // The hash is taken over the message before escaping, with the salt behind it.
    return "?message=" + escapeQuery(message) + "&hash=" + escapeQuery(md5Hex(message + salt));
}

int32_t toInt32(const std::string& text) { return wrapInt32(scriptNumber(text)); }

std::optional<std::string> playerId(const std::string& reply) {
    // Words read as 0 and are refused with it, and so is 4294967296, which wraps to 0.
    if (toInt32(reply) == 0) return std::nullopt;
    return trimmed(reply);
}

std::optional<int32_t> bestCount(const nlohmann::json& value) {
    if (value.is_number()) return wrapInt32(value.get<double>());
    if (value.is_string()) {
        const double v = scriptNumber(value.get<std::string>());
        // NaN must be caught before wrapping, which would turn a word into a count of 0. Empty
        // text does read as 0.
        if (std::isnan(v)) return std::nullopt;
        return wrapInt32(v);
    }
    return std::nullopt;
}

int retrySeconds(const std::optional<std::string>& retryAfter) {
    if (!retryAfter) return kDefaultRetrySeconds;
    const std::string t = trimmed(*retryAfter);
    // Nine digits at most keep stoi within int, so it cannot throw. A sign counts as no digit:
    // "-5" gives the default.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return kDefaultRetrySeconds;
    // "0" waits 1 second and "900" waits 300.
    return std::clamp(std::stoi(t), 1, kMaxRetrySeconds);
}

namespace {

bool levelHash(const std::string& name) {
    return name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool clickCount(const std::string& name) {
    return !name.empty() && name.size() <= 9 && name.find_first_not_of("0123456789") == std::string::npos;
}

// Why a parsed object is not a statistics document, or null when it is one.
const char* shapeProblem(const nlohmann::json& doc) {
    // An empty object has nothing to fail on and passes as a document.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const nlohmann::json& v = it.value();
        if (!v.is_object()) return "a member is no object";
        if (it.key() == "best") {
            // A value that reads as no count is passed over when the counts are applied.
            for (auto b = v.begin(); b != v.end(); ++b)
                if (!levelHash(b.key()) || b.value().is_structured()) return "the best map is not one";
            continue;
        }
        if (!levelHash(it.key())) return "a member is named by no level hash";
        for (auto c = v.begin(); c != v.end(); ++c) {
            const nlohmann::json& players = c.value();
            // The type test comes first because get<double> throws on a value that is no number.
            if (!clickCount(c.key()) || !players.is_number() || !std::isfinite(players.get<double>()) ||
                players.get<double>() < 0)
                return "a histogram holds no count of players";
        }
    }
    return nullptr;
}

}  // namespace

std::optional<nlohmann::json> readDocument(const std::string& text, std::string& why, bool& notJson) {
    notJson = false;
    if (text.size() > kMaxDocumentBytes) {
        why = std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxDocumentBytes);
        return std::nullopt;
    }
    // A document nests two deep; anything deeper is dropped as it is read, never built.
    bool tooDeep = false;
    // The root opens at depth 0 and its members at 1, so a container opening at 2 is too deep. The
    // final false makes bad syntax yield a discarded value instead of an exception.
    nlohmann::json doc = nlohmann::json::parse(
        text,
        [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            if (depth >= 2 && (event == nlohmann::json::parse_event_t::object_start ||
                              event == nlohmann::json::parse_event_t::array_start)) {
                tooDeep = true;
                return false;
            }
            return true;
        },
        false);
    if (doc.is_discarded() || !doc.is_object()) {
        // Logger::getScores throws on this flag, which leaves the download at the head of its
        // queue; the other refusals let it be taken off.
        notJson = true;
        why = "no JSON object";
        return std::nullopt;
    }
    // The dropped parts are gone from doc, so the shape check could pass what remains; only the
    // flag still tells.
    if (tooDeep) {
        why = "nested deeper than a document";
        return std::nullopt;
    }
    if (const char* problem = shapeProblem(doc)) {
        why = problem;
        return std::nullopt;
    }
    return doc;
}

std::string baseUrl(std::string url) {
    // Empty stays empty, which Logger takes as no server set.
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

std::string alertEndpoint(std::string url) {
    static const std::string path = "include/alert.php";
    if (url.empty()) return url;
    // The size test keeps the subtraction from wrapping below zero on a short address.
    if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0) return url;
    return baseUrl(std::move(url)) + path;
}

}  // namespace vessamire::stats
