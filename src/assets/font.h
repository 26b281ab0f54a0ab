#pragma once
// Bitmap fonts kept as glyph art, one block per character:
//
//   // a comment
//   name = 7x5          the font's name (defaults to the asset name)
//   size = 8            native size: text at this size draws one pixel per pixel
//   box = 9             rows of every glyph block: the whole line box, top to bottom
//   ascent = 7          rows from the top of the box to the baseline
//   line = 9            line height (defaults to box)
//   spacing = 1         blank columns after every glyph (defaults to 1)
//   space = 3           advance of ' ' when the font draws no glyph for it
//
//   char A              then one block per glyph: "char X", X one character
//   .###.               (UTF-8) or U+XXXX, optionally "advance=N";
//   #...#               then exactly `box` rows of '#' (ink) and '.' (blank),
//   #####               all as wide as the glyph
//   ...
//
// Each glyph's advance is its block width plus the letter spacing, so text
// code steps by `advance` alone and never adds a gap of its own; an explicit
// advance=N replaces that sum. Blank rows above and below the ink are trimmed
// into yOffset and h; columns are kept, so the block width is the glyph width.
// Every font must have '?': text code draws it for any missing character.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::assets {

struct Glyph {
    int w = 0, h = 0;
    int advance = 0;  // includes the letter spacing
    int yOffset = 0;  // rows from the top of the line box to the glyph's top row
    std::vector<uint8_t> on;  // w*h, row-major, 0 or 1

    bool ink(int x, int y) const { return on[static_cast<size_t>(y) * w + x] != 0; }
};

struct FontArt {
    std::string name;
    int nativeSize = 8;
    int lineHeight = 0;
    int ascent = 0;
    int spaceAdvance = 0;
    std::map<uint32_t, Glyph> glyphs;  // by Unicode code point

    // The glyph for c, or '?' when the font has none.
    const Glyph& glyphOr(uint32_t c) const {
        auto it = glyphs.find(c);
        return it != glyphs.end() ? it->second : glyphs.at('?');
    }
};

// Throws std::runtime_error "NAME line N: what" on malformed glyph art.
FontArt parseFont(std::string_view text, std::string_view nameForErrors);

}  // namespace vessamire::assets
