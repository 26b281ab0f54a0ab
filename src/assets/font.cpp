/*
 * Parses glyph art into a FontArt in two stages. The line loop reads the header, then collects
 * each glyph's rows under the latest "char" line, as views into the caller's text. After the loop
 * the header is checked, and each glyph is measured against it, trimmed and stored by code point.
 * The space and '?' are settled last, because they depend on the finished glyph map.
 */
#include "assets/font.h"

#include <charconv>
#include <optional>

#include "assets/text_lines.h"

namespace vessamire::assets {

namespace {

using detail::fail;
using detail::show;

// The whole text must be a number of at most 6 characters, so it fits an int: "12a" fails because
// parsing stops before the end. A minus sign is accepted, which is why callers test for values
// below 0.
std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    if (s.empty() || s.size() > 6) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// One code point from a whole token: a single UTF-8 character or U+XXXX.
std::optional<uint32_t> parseCodePoint(std::string_view t) {
    // A lone "U" is too short for this branch and is read below as the letter itself.
    if (t.size() > 2 && t[0] == 'U' && t[1] == '+') {
        if (t.size() > 8) return std::nullopt;
        auto v = detail::parseHex(t.substr(2));
        return v && *v <= 0x10FFFF ? v : std::nullopt;
    }
    if (t.empty()) return std::nullopt;
    auto b = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
    size_t len;
    uint32_t v;
    if (b(0) < 0x80) len = 1, v = b(0);
    else if ((b(0) & 0xE0) == 0xC0) len = 2, v = b(0) & 0x1F;
    else if ((b(0) & 0xF0) == 0xE0) len = 3, v = b(0) & 0x0F;
    else if ((b(0) & 0xF8) == 0xF0) len = 4, v = b(0) & 0x07;
    else return std::nullopt;
    // The token must be exactly one character, so "AB" fails here: its first byte announces a
    // length of 1.
    if (t.size() != len) return std::nullopt;
    for (size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds 6 bits. For E2 82 AC, v goes from 0x2 to 0x82 to 0x20AC.
        v = v << 6 | (b(i) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. It refuses overlong
    // forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes require. Surrogates are refused
    // in the same test.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    return v;
}

std::string describe(uint32_t c) {
    if (c >= 33 && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    static const char* hex = "0123456789ABCDEF";
    std::string s = "U+";
    // Starts at 12 for four digits or at 20 for six, so 0xE9 reads U+00E9 and 0x1F600 reads
    // U+01F600.
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) s += hex[(c >> shift) & 15];
    return s;
}

// A glyph as written, before trimming. Its line number outlives the line loop so that a wrong row
// count can still be reported at its "char" line.
struct PendingGlyph {
    int line = 0;
    uint32_t code = 0;
    std::optional<int> advance;
    std::vector<std::string_view> rows;
};

// Optionals tell a key that was left out from one given as 0, and let a second use of the same key
// be caught.
struct Header {
    std::optional<int> size, box, ascent, line, spacing, space;
    std::optional<std::string> name;
};

}  // namespace

FontArt parseFont(std::string_view text, std::string_view errName) {
    Header hd;
    std::vector<PendingGlyph> pending;
    int firstCharLine = 0;

    for (const auto& [number, l] : detail::splitLines(text)) {
        if (detail::isComment(l) || l.empty()) continue;

        // Trailing blanks are already stripped, so "char" followed only by spaces arrives as this
        // bare word.
        if (l == "char") fail(errName, number, "\"char\" needs the character it draws");
        if (l.substr(0, 5) == "char ") {
            if (!firstCharLine) firstCharLine = number;
            std::string_view rest = l.substr(5);
            size_t sp = rest.find(' ');
            std::string_view token = rest.substr(0, sp);
            auto code = parseCodePoint(token);
            if (!code) fail(errName, number, "\"" + std::string(token) + "\" is not one character or U+XXXX");
            PendingGlyph g;
            g.line = number;
            g.code = *code;
            // Walks the space-separated options after the character. Doubled spaces give an empty
            // option, which is skipped; sp has moved on by then, so the loop still ends.
            while (sp != std::string_view::npos) {
                rest = rest.substr(sp + 1);
                sp = rest.find(' ');
                std::string_view opt = rest.substr(0, sp);
                if (opt.empty()) continue;
                if (opt.substr(0, 8) != "advance=") fail(errName, number, "unknown glyph option \"" + std::string(opt) + "\"");
                auto a = parseInt(opt.substr(8));
                if (!a || *a < 0) fail(errName, number, "advance must be a whole number, 0 or more");
                g.advance = a;
            }
            // Compared by code point, not by spelling, so "char A" and "char U+0041" count as the
            // same glyph.
            for (const PendingGlyph& o : pending)
                if (o.code == g.code)
                    fail(errName, number, "glyph " + describe(g.code) + " given twice (first on line " +
                                              std::to_string(o.line) + ")");
            pending.push_back(std::move(g));
            continue;
        }

        size_t eq = l.find(" = ");
        if (eq != std::string_view::npos) {
            if (firstCharLine) fail(errName, number, "header line after the first glyph");
            std::string_view key = l.substr(0, eq), value = l.substr(eq + 3);
            if (key == "name") {
                if (hd.name) fail(errName, number, "name given twice");
                hd.name = std::string(value);
                continue;
            }
            // The numeric keys share the duplicate and range checks below through a pointer to
            // their field.
            std::optional<int>* slot = key == "size"      ? &hd.size
                                       : key == "box"     ? &hd.box
                                       : key == "ascent"  ? &hd.ascent
                                       : key == "line"    ? &hd.line
                                       : key == "spacing" ? &hd.spacing
                                       : key == "space"   ? &hd.space
                                                          : nullptr;
            if (!slot) fail(errName, number, "unknown header key \"" + std::string(key) + "\"");
            if (*slot) fail(errName, number, std::string(key) + " given twice");
            auto v = parseInt(value);
            if (!v || *v < 0) fail(errName, number, std::string(key) + " must be a whole number, 0 or more");
            *slot = v;
            continue;
        }

        // Anything that is neither a "char" line nor a header line is taken as a row of the latest
        // glyph.
        if (pending.empty()) fail(errName, number, "expected a header line (key = value) or \"char X\"");
        PendingGlyph& g = pending.back();
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] != '#' && l[i] != '.')
                fail(errName, number, "glyph rows hold only '#' and '.', not " + show(l[i]));
        if (!g.rows.empty() && l.size() != g.rows.front().size())
            fail(errName, number, "row is " + std::to_string(l.size()) + " wide, glyph " + describe(g.code) +
                                      " is " + std::to_string(g.rows.front().size()));
        g.rows.push_back(l);
    }

    if (!hd.size || *hd.size == 0) fail(errName, 0, "header needs size = N (1 or more)");
    if (!hd.box || *hd.box == 0) fail(errName, 0, "header needs box = N (1 or more)");
    // Relies on the box check above having passed, since it reads *hd.box. An ascent equal to the
    // box is allowed and puts the baseline at its bottom.
    if (!hd.ascent || *hd.ascent > *hd.box) fail(errName, 0, "header needs ascent = N (0 to box)");
    if (hd.line && *hd.line == 0) fail(errName, 0, "line must be 1 or more");
    const int box = *hd.box;
    const int spacing = hd.spacing.value_or(1);

    FontArt f;
    f.name = hd.name ? *hd.name : std::string(errName);
    f.nativeSize = *hd.size;
    f.lineHeight = hd.line.value_or(box);
    f.ascent = *hd.ascent;

    for (const PendingGlyph& g : pending) {
        // As box is at least 1, passing this also guarantees the front row read just below.
        if (static_cast<int>(g.rows.size()) != box)
            fail(errName, g.line, "glyph " + describe(g.code) + " has " + std::to_string(g.rows.size()) +
                                      " rows, box is " + std::to_string(box));
        Glyph out;
        out.w = static_cast<int>(g.rows.front().size());
        // Finds the first and last rows with ink. In a box of 9 with ink in rows 2 to 6, yOffset
        // is 2 and h is 5. A glyph without ink keeps h = 0 and no pixels, but still has its width
        // and advance.
        int top = -1, bottom = -1;
        for (int y = 0; y < box; ++y)
            if (g.rows[y].find('#') != std::string_view::npos) {
                if (top < 0) top = y;
                bottom = y;
            }
        if (top >= 0) {
            out.yOffset = top;
            out.h = bottom - top + 1;
            out.on.reserve(static_cast<size_t>(out.w) * out.h);
            for (int y = top; y <= bottom; ++y)
                for (char c : g.rows[y]) out.on.push_back(c == '#' ? 1 : 0);
        }
        // A glyph 5 wide with spacing 1 advances 6; with advance=4 it advances 4, and no spacing
        // is added.
        out.advance = g.advance ? *g.advance : out.w + spacing;
        f.glyphs.emplace(g.code, std::move(out));
    }

    // A drawn space has to be written as "char U+0020", because the character itself is the
    // separator. Its advance decides, and a space value in the header is accepted only if it
    // agrees.
    auto sp = f.glyphs.find(' ');
    if (sp != f.glyphs.end()) {
        if (hd.space && *hd.space != sp->second.advance)
            fail(errName, 0, "space = " + std::to_string(*hd.space) + " disagrees with the ' ' glyph's advance " +
                                 std::to_string(sp->second.advance));
        f.spaceAdvance = sp->second.advance;
    } else if (hd.space) {
        // Stored as a real glyph of zero width and height, so that glyphOr(' ') finds it and does
        // not fall back to '?'.
        Glyph blank;
        blank.advance = *hd.space;
        f.glyphs.emplace(' ', blank);
        f.spaceAdvance = *hd.space;
    } else {
        fail(errName, 0, "no ' ' glyph and no space = N in the header");
    }
    // glyphOr fetches '?' with at(), which would throw during drawing if it were absent.
    if (!f.glyphs.count('?')) fail(errName, 0, "no '?' glyph, which stands in for missing characters");
    return f;
}

}  // namespace vessamire::assets
