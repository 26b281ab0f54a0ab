/*
 * Splits a request target into a path and decoded name=value pairs, then offers the checks that
 * decide whether those values can be used. parseTarget comes first and refuses broken escapes and
 * repeated names; textProblem then looks at the decoded bytes, since an escape can yield bytes
 * that are not text. The number parsers accept one spelling per value, so equal numbers have equal
 * text. Nothing here keeps state.
 */
#include "server/query.h"

#include <algorithm>

#include "leveldata/query_escape.h"

namespace vessamire::server {

// The pointer leads into params and holds until params is changed.
const std::string* Query::get(std::string_view name) const {
    for (const auto& [n, v] : params)
        if (n == name) return &v;
    return nullptr;
}

std::optional<Query> parseTarget(std::string_view target) {
    Query q;
    size_t mark = target.find('?');
    q.path = std::string(target.substr(0, mark));
    // Without a '?' the whole target is the path, because substr up to npos takes everything.
    if (mark == std::string_view::npos) return q;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        // Empty pieces are passed over: "/a?x=1&&y" gives x as "1" and y as an empty value.
        if (pair.empty()) continue;
        // Split at the first '=', so "x=1=2" gives x the value "1=2". Splitting comes before
        // unescaping, which keeps an escaped '&' or '=' inside its value.
        size_t eq = pair.find('=');
        auto name = unescapeQuery(pair.substr(0, eq));
        auto value = unescapeQuery(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        // Compared after decoding, so two spellings of one name count as a repeat.
        if (q.get(*name)) return std::nullopt;
        q.params.emplace_back(std::move(*name), std::move(*value));
    }
    return q;
}

bool isUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        // The number of bytes that follow the lead byte; 4 marks a byte that cannot start a
        // character.
        const size_t extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
                                           : lead >= 0xF0 && lead <= 0xF4 ? 3 : 4;
        if (extra == 4 || i + extra >= s.size()) return false;
        // Keeps the lead byte's payload. For C3 A9, extra is 1 and c starts as 3; the next byte
        // adds 0x29, giving 0xE9.
        uint32_t c = lead & (0x7Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        i += extra + 1;
    }
    return true;
}

std::string textProblem(const Query& q) {
    for (const auto& [name, value] : q.params) {
        // The name is checked before the value because the later messages quote it.
        if (!isUtf8(name)) return "a name is not UTF-8 text";
        if (name.find('\0') != std::string::npos) return "a name holds a NUL character";
        if (!isUtf8(value)) return name + " is not UTF-8 text";
        if (value.find('\0') != std::string::npos) return name + " holds a NUL character";
    }
    return {};
}

// s[n] is the first byte dropped. While it continues a character the cut moves back: a two-byte
// character clipped to 1 byte leaves nothing. Expects valid UTF-8.
std::string_view clipUtf8(std::string_view s, size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

bool isLevelHash(std::string_view s) {
    return s.size() == 32 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {
// Ten digits are enough for a 32-bit maximum and cannot overflow 64 bits, so the range is checked
// once at the end. Signs and blanks are refused.
std::optional<int64_t> parseDecimal(std::string_view s, int64_t max) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > max) return std::nullopt;
    return v;
}
}  // namespace

std::optional<int32_t> parsePlayerId(std::string_view s) {
    if (!s.empty() && s[0] == '0') return std::nullopt;  // ids are issued without leading zeros
    auto v = parseDecimal(s, INT32_MAX);
    if (!v || *v == 0) return std::nullopt;
    return static_cast<int32_t>(*v);
}

// "0" is accepted, "07" is not.
std::optional<int32_t> parseClicks(std::string_view s, int32_t max) {
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    auto v = parseDecimal(s, max);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(*v);
}

// True for empty text.
bool isCapitalLetters(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace vessamire::server
