#pragma once
// Pixel art kept as text, one character a pixel, so every change shows in a diff.
//
//   // a comment (any line starting with "//"; '/' is never a pixel)
//   . = transparent          legend: one character, " = ", then "transparent",
//   # = FFFFFF               RRGGBB (opaque) or AARRGGBB
//   p = FF3366
//   .##..##.                 pixel rows: every character is in the legend,
//   ########                 every row of a block is as wide as the first
//
//   ..#..                    a blank line starts the next block; blocks are laid
//   .###.                    side by side, left to right, and must be equally
//                            tall, so a sheet of frames is written frame by frame
//
// Trailing spaces and CR line ends are ignored.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vessamire::assets {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, row-major

    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * w + x]; }
};

// Throws std::runtime_error "NAME line N: what" on malformed art.
Picture parsePicture(std::string_view text, std::string_view nameForErrors);

}  // namespace vessamire::assets
