/*
 * Escapes UTF-8 text in the style of JavaScript's escape() and turns it back. escapeQuery decodes
 * one code point at a time and writes it as itself, as %XX below 256, or as one or two %uXXXX
 * units of UTF-16. unescapeQuery rebuilds code points from those forms and encodes them as UTF-8,
 * returning no value for a broken escape.
 */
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

// Writes the low 16 bits only, so larger code points must be split into surrogates first.
void unit(std::string& out, uint32_t u) {
    out += "%u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
}

// Decodes one character at i; a malformed sequence yields its first byte alone.
uint32_t next(std::string_view s, size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    // Bytes that cannot start a longer sequence get 0, just like ASCII: stray continuation bytes,
    // 0xC0, 0xC1 and those above 0xF4.
    const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    if (extra == 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return lead;
    }
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further bytes. E2
    // 82 AC starts with 2 and builds up to 0x20AC.
    uint32_t c = lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so the bytes after it are tried again as characters
            // of their own.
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
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and
            // lower ten bits DE00.
            const uint32_t v = c - 0x10000;
            unit(out, 0xD800 + (v >> 10));
            unit(out, 0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

std::optional<std::string> unescapeQuery(std::string_view s) {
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
            // A high surrogate counts only with a low one in the escape right after it. A half on
            // its own is refused, as it has no UTF-8 form.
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
            // Two digits name a code point, not a UTF-8 byte: "%E9" becomes the two bytes C3 A9.
            auto v = hexAt(s, i + 1, 2);
            if (!v) return std::nullopt;
            cp = *v;
            i += 3;
        }
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace vessamire
