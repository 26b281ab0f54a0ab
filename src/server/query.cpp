#include "server/query.h"

#include <algorithm>
#include <cstdio>

namespace vessamire::server {

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<uint32_t> hexAt(std::string_view s, size_t at, size_t digits) {
    if (at + digits > s.size()) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 0; i < digits; ++i) {
        int h = hexValue(s[at + i]);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(h);
    }
    return v;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Next code point of valid UTF-8, or nullopt.
std::optional<uint32_t> nextUtf8(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return std::nullopt;
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d >> 6) != 2) return std::nullopt;
        cp = (cp << 6) | (d & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

bool keptAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '*' ||
           c == '_' || c == '+' || c == '-' || c == '.' || c == '/';
}
}  // namespace

const std::string* Query::get(std::string_view name) const {
    for (const auto& [n, v] : params)
        if (n == name) return &v;
    return nullptr;
}

std::optional<std::string> unescapeValue(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '%') {
            out += s[i++];
            continue;
        }
        uint32_t cp;
        if (i + 1 < s.size() && s[i + 1] == 'u') {
            auto v = hexAt(s, i + 2, 4);
            if (!v) return std::nullopt;
            cp = *v;
            i += 6;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (i + 1 >= s.size() || s[i] != '%' || s[i + 1] != 'u') return std::nullopt;
                auto low = hexAt(s, i + 2, 4);
                if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                i += 6;
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return std::nullopt;
            }
        } else {
            auto v = hexAt(s, i + 1, 2);
            if (!v) return std::nullopt;
            cp = *v;
            i += 3;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string escapeValue(std::string_view s) {
    std::string out;
    char buf[16];
    for (size_t i = 0; i < s.size();) {
        size_t start = i;
        auto cp = nextUtf8(s, i);
        // Bytes that are not UTF-8 go out as the characters of their own values.
        uint32_t c = cp ? *cp : static_cast<unsigned char>(s[start]);
        if (!cp) i = start + 1;
        if (c < 0x80 && keptAsIs(static_cast<unsigned char>(c))) {
            out += static_cast<char>(c);
        } else if (c < 0x100) {
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else if (c < 0x10000) {
            std::snprintf(buf, sizeof buf, "%%u%04X", c);
            out += buf;
        } else {
            uint32_t v = c - 0x10000;
            std::snprintf(buf, sizeof buf, "%%u%04X", 0xD800 + (v >> 10));
            out += buf;
            std::snprintf(buf, sizeof buf, "%%u%04X", 0xDC00 + (v & 0x3FF));
            out += buf;
        }
    }
    return out;
}

std::optional<Query> parseTarget(std::string_view target) {
    Query q;
    size_t mark = target.find('?');
    q.path = std::string(target.substr(0, mark));
    if (mark == std::string_view::npos) return q;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        auto name = unescapeValue(pair.substr(0, eq));
        auto value = unescapeValue(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        if (q.get(*name)) return std::nullopt;
        q.params.emplace_back(std::move(*name), std::move(*value));
    }
    return q;
}

bool isLevelHash(std::string_view s) {
    return s.size() == 32 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {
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

std::optional<int32_t> parseClicks(std::string_view s, int32_t max) {
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    auto v = parseDecimal(s, max);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(*v);
}

bool isCapitalLetters(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace vessamire::server
