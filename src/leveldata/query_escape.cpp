#include "leveldata/query_escape.h"

#include <cstdint>

namespace vessamire {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool keptAsIs(uint32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '@': case '*': case '_': case '+': case '-': case '.': case '/': return true;
        default: return false;
    }
}

void unit(std::string& out, uint32_t u) {
    out += "%u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
}

// Decodes one character at i; a malformed sequence yields its first byte alone.
uint32_t next(std::string_view s, size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    if (extra == 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return lead;
    }
    uint32_t c = lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++i;
        return lead;
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

}  // namespace

std::string escapeQuery(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t c = next(utf8, i);
        if (keptAsIs(c)) {
            out += static_cast<char>(c);
        } else if (c < 256) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c < 0x10000) {
            unit(out, c);
        } else {
            const uint32_t v = c - 0x10000;
            unit(out, 0xD800 + (v >> 10));
            unit(out, 0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

}  // namespace vessamire
