#pragma once
// A small font with easy numbers: every printable character is a solid 5x7
// block advancing 6 pixels (ink on rows 1..7 of a 9-row line), except 'i'
// (1 wide, advance 2) and '?' (only its top ink row set, so a substituted
// character can be told apart). No glyph for ' ': it advances 3.
#include <memory>

#include "assets/font.h"

namespace vessamire::test {

constexpr int kAdv = 6, kLine = 9, kSpace = 3;

inline assets::Glyph block(int w, int h, int advance, int yOffset) {
    assets::Glyph g;
    g.w = w;
    g.h = h;
    g.advance = advance;
    g.yOffset = yOffset;
    g.on.assign(static_cast<size_t>(w) * h, 1);
    return g;
}

inline std::shared_ptr<assets::FontArt> makeTestFont(const std::string& name = "7x5") {
    auto f = std::make_shared<assets::FontArt>();
    f->name = name;
    f->nativeSize = 8;
    f->lineHeight = kLine;
    f->ascent = 7;
    f->spaceAdvance = kSpace;
    for (uint32_t c = 33; c < 127; ++c) f->glyphs[c] = block(5, 7, kAdv, 1);
    f->glyphs['i'] = block(1, 7, 2, 1);
    auto& q = f->glyphs['?'];
    for (int y = 1; y < q.h; ++y)
        for (int x = 0; x < q.w; ++x) q.on[static_cast<size_t>(y) * q.w + x] = 0;
    return f;
}

}  // namespace vessamire::test
