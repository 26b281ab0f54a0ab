/*
 * Turns text art into one ARGB picture in two stages. The first walks the lines, fills a colour
 * table from the legend and gathers pixel rows into blocks, as views into the caller's text. The
 * second copies the blocks side by side into a single row-major buffer. Characters, widths and
 * heights are all checked before the copy begins, so the copy looks colours up without testing
 * them.
 */
#include "assets/art.h"

#include <array>
#include <optional>
#include <string>

#include "assets/text_lines.h"

namespace vessamire::assets {

namespace {

using detail::fail;
using detail::parseHex;
using detail::show;

// A pixel row never holds a space, so "c =" at the start can only be a legend line.
bool looksLikeLegend(std::string_view l) { return l.size() >= 3 && l[1] == ' ' && l[2] == '='; }

// A block is created only by its first pixel row, so rows.front() exists whenever the block is
// measured or copied. firstLine is kept for the height error, which is found after the lines are
// gone.
struct Block {
    int firstLine;
    std::vector<std::string_view> rows;
};

}  // namespace

Picture parsePicture(std::string_view text, std::string_view name) {
    // Indexed by byte value. An empty slot means the character was never declared, which a plain 0
    // could not say because 0 is the transparent colour.
    std::array<std::optional<uint32_t>, 256> legend{};
    bool anyLegend = false;
    std::vector<Block> blocks;
    bool inBlock = false;

    for (const auto& [number, l] : detail::splitLines(text)) {
        if (detail::isComment(l)) continue;
        if (l.empty()) {
            inBlock = false;
            continue;
        }
        if (looksLikeLegend(l)) {
            if (!blocks.empty()) fail(name, number, "legend line after the pixel rows");
            char key = l[0];
            // A pixel row starting with two slashes would be skipped as a comment, so the key is
            // refused here.
            if (key == '/') fail(name, number, "'/' cannot be a pixel: it starts comments");
            if (static_cast<unsigned char>(key) < 33 || static_cast<unsigned char>(key) > 126)
                fail(name, number, "legend key " + show(key) + " is not a printable character");
            std::string_view value = l.substr(3);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            uint32_t colour;
            if (value == "transparent") {
                colour = 0;
            } else {
                auto v = parseHex(value);
                // The length test also covers what parseHex lets through: an empty value parses as
                // 0, and more than 8 digits would lose the high ones.
                if (!v || (value.size() != 6 && value.size() != 8))
                    fail(name, number, "colour \"" + std::string(value) +
                                           "\" is neither RRGGBB, AARRGGBB nor transparent");
                // Six digits get full alpha, so FF3366 becomes 0xFFFF3366, while 80FF3366 keeps
                // its own alpha of 0x80.
                colour = value.size() == 6 ? (0xFF000000u | *v) : *v;
            }
            auto& slot = legend[static_cast<unsigned char>(key)];
            if (slot) fail(name, number, "legend key " + show(key) + " given twice");
            slot = colour;
            anyLegend = true;
            continue;
        }
        if (!anyLegend) fail(name, number, "pixel row before any legend line");
        // Only a blank line ends a block. A comment between two rows leaves inBlock set, so the
        // rows stay together.
        if (!inBlock) {
            blocks.push_back({number, {}});
            inBlock = true;
        }
        Block& b = blocks.back();
        for (size_t i = 0; i < l.size(); ++i) {
            if (!legend[static_cast<unsigned char>(l[i])])
                fail(name, number, "unknown character " + show(l[i]) + " in column " + std::to_string(i + 1));
        }
        if (!b.rows.empty() && l.size() != b.rows.front().size())
            fail(name, number, "row is " + std::to_string(l.size()) + " wide, its block is " +
                                   std::to_string(b.rows.front().size()));
        b.rows.push_back(l);
    }

    if (blocks.empty()) fail(name, 0, "no pixel rows");
    const size_t h = blocks.front().rows.size();
    size_t w = 0;
    for (const Block& b : blocks) {
        if (b.rows.size() != h)
            fail(name, b.firstLine, "block is " + std::to_string(b.rows.size()) + " rows tall, the first is " +
                                        std::to_string(h));
        w += b.rows.front().size();
    }

    Picture p;
    p.w = static_cast<int>(w);
    p.h = static_cast<int>(h);
    p.argb.resize(w * h);
    size_t x0 = 0;
    for (const Block& b : blocks) {
        for (size_t y = 0; y < h; ++y) {
            std::string_view row = b.rows[y];
            // With blocks 8 and 5 wide, w is 13 and the second block has x0 = 8, so its pixel x =
            // 2, y = 1 lands at 1 * 13 + 8 + 2 = 23.
            for (size_t x = 0; x < row.size(); ++x) p.argb[y * w + x0 + x] = *legend[static_cast<unsigned char>(row[x])];
        }
        x0 += b.rows.front().size();
    }
    return p;
}

}  // namespace vessamire::assets
