/*
 * Draws the starting boards of a pack as one grid of labelled tiles and saves the picture as a
 * PNG. render() works out the grid, refuses one that is too large, allocates the image, then
 * paints each tile in layers: label, board, grid dots, cogs, hearts. The drawing helpers share a
 * Canvas, which refers to the image and clips each pixel to it. Saving is a separate step that
 * reports failure by exception.
 */
#include "sheet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <stdexcept>

#include "assets/png.h"
#include "leveldata/level_data.h"

namespace vessamire::sheet {

namespace {

constexpr uint32_t kBlack = 0x202020, kBoard = 0x2C2C2C, kGrey = 0x787878, kWhite = 0xEEEEEE, kPink = 0xFF3366;
constexpr int kScale = 2;                          // sheet pixels per board pixel
constexpr int kMargin = 12;                        // board pixels of room around the board, for pieces off it
constexpr int kTile = (kBoardPixels + 2 * kMargin) * kScale;
constexpr int kLabel = 16;                         // label strip above each board
constexpr int kMaxSide = 16384;                    // pixels a side, as image viewers take them

// Whole tiles across times whole tiles down; the divisions drop any part tile. Used only for the
// advice in render()'s error message.
int maxLevels() { return (kMaxSide / kTile) * (kMaxSide / (kTile + kLabel)); }

// 3 by 5 glyphs, rows top to bottom, bit 2 is the left column.
struct Glyph {
    char c;
    uint8_t rows[5];
};
// The first two rows of '1' are 2 and 6, in binary 010 and 110: the middle dot, then the left and
// middle dots.
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}},
    {'S', {7, 4, 7, 1, 7}}, {'H', {5, 5, 7, 5, 5}}, {'E', {7, 4, 6, 4, 7}}, {'#', {5, 7, 5, 7, 5}},
    {'?', {7, 1, 3, 0, 2}}, {'-', {0, 0, 7, 0, 0}}, {'!', {2, 2, 2, 0, 2}},
};

// An upright heart, 7 by 6: lobes on top, point below.
constexpr const char* kHeart[] = {
    ".XX.XX.",
    "XXXXXXX",
    "XXXXXXX",
    ".XXXXX.",
    "..XXX..",
    "...X...",
};

struct Canvas {
    Image& img;
    // Clipping here lets the shapes run past the image edge without checks of their own. Pixels
    // are stored row by row.
    void put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < img.w && y < img.h) img.rgb[static_cast<size_t>(y) * img.w + x] = c;
    }
    void fill(int x, int y, int w, int h, uint32_t c) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) put(x + i, y + j, c);
    }
    // Text in the 3x5 glyphs at `size` pixels a dot.
    void text(int x, int y, const std::string& s, uint32_t c, int size) {
        for (char ch : s) {
            for (const Glyph& g : kGlyphs) {
                if (g.c != ch) continue;
                for (int r = 0; r < 5; ++r)
                    for (int col = 0; col < 3; ++col)
                        if (g.rows[r] & (4 >> col)) fill(x + col * size, y + r * size, size, size, c);
            }
            // Three dots and a blank one, so 8 pixels at size 2, the step render() uses to place
            // its labels. A character without a glyph draws nothing but still takes its space.
            x += 4 * size;
        }
    }
};

void drawCog(Canvas& cv, int cx, int cy, uint32_t colour) {
    // A ring with eight teeth, 16 board pixels across like the cog's hitbox.
    const double outer = 8.0 * kScale, ring = 5.5 * kScale, hole = 3.0 * kScale;
    for (int dy = -outer; dy <= outer; ++dy)
        for (int dx = -outer; dx <= outer; ++dx) {
            double r = std::hypot(dx + 0.5, dy + 0.5);
            // The angle in eighths of a turn, so whole numbers are the middles of teeth: 45
            // degrees gives 1.0, a tooth, and 22.5 gives 0.5, a gap.
            double a = std::atan2(dy + 0.5, dx + 0.5) * 8.0 / (2 * M_PI);
            bool tooth = std::abs(a - std::round(a)) < 0.22 && r <= outer;
            // Teeth start one pixel inside the ring so that no seam shows. Pixels in the hole are
            // left as they were.
            if ((r >= hole && r <= ring) || (tooth && r > ring - 1)) cv.put(cx + dx, cy + dy, colour);
        }
}

void drawHeart(Canvas& cv, int cx, int cy, int rot) {
    uint32_t colour = rot == 0 ? kPink : rot < 0 ? kGrey : kWhite;
    int turns = rot < 0 ? 0 : rot % 4;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            if (kHeart[y][x] != 'X') continue;
            // Centre the 7x6 shape, then turn it clockwise a quarter per step.
            double px = x - 3.0, py = y - 2.5;
            for (int t = 0; t < turns; ++t) {
                // With y pointing down this is a clockwise quarter turn: the heart's point at (0,
                // 2.5) moves to (-2.5, 0) and faces left.
                double nx = -py, ny = px;
                px = nx, py = ny;
            }
            // At scale 2 the half steps become whole pixels (2.5 gives 5), so turning opens no
            // gaps. Subtracting half the scale centres each block.
            int sx = cx + static_cast<int>(std::lround(px * kScale)) - kScale / 2;
            int sy = cy + static_cast<int>(std::lround(py * kScale)) - kScale / 2;
            cv.fill(sx, sy, kScale, kScale, colour);
        }
    if (rot < 0) cv.text(cx - 1, cy - 2, "?", kBlack, 1);
}

std::string flagLetters(int32_t flags) {
    std::string s;
    if (flags & kMirrorX) s += 'X';
    if (flags & kMirrorY) s += 'Y';
    if (flags & kStopSpinHack) s += 'S';
    if (flags & kHalfSlowHack) s += 'H';
    if (flags & kEndGameHack) s += 'E';
    return s;
}

}  // namespace

Image render(const Pack& pack, int columns) {
    const int n = static_cast<int>(pack.levels.size());
    // Never wider than the pack: 3 levels with 6 columns asked for give 3. An empty pack still
    // gets one blank tile.
    columns = std::max(1, std::min(columns, std::max(1, n)));
    // Rounds up: 13 levels in 6 columns give (13 + 5) / 6 = 3 rows.
    const int rows = std::max(1, (n + columns - 1) / columns);
    // Checked before anything is allocated: a huge pack would otherwise ask for gigabytes.
    const long long w = static_cast<long long>(columns) * kTile, h = static_cast<long long>(rows) * (kTile + kLabel);
    if (w > kMaxSide || h > kMaxSide)
        throw std::runtime_error("a sheet of " + std::to_string(n) + " levels in " + std::to_string(columns) +
                                 " columns would be " + std::to_string(w) + "x" + std::to_string(h) +
                                 " pixels; at most " + std::to_string(kMaxSide) + " a side (at most " +
                                 std::to_string(maxLevels()) + " levels, with --columns " +
                                 std::to_string(kMaxSide / kTile) + ")");
    Image img;
    img.w = static_cast<int>(w);
    img.h = static_cast<int>(h);
    img.rgb.assign(static_cast<size_t>(img.w) * img.h, kBlack);
    Canvas cv{img};

    for (int i = 0; i < n; ++i) {
        const int tx = (i % columns) * kTile, ty = (i / columns) * (kTile + kLabel);
        const int ox = tx + kMargin * kScale, oy = ty + kLabel + kMargin * kScale;
        // Label: index, flag letters, best-possible count.
        std::string label = std::to_string(i);
        cv.text(ox, ty + 4, label, kWhite, 2);
        cv.text(ox + 8 * static_cast<int>(label.size() + 1), ty + 4, flagLetters(pack.special[i]), kPink, 2);
        std::string best = std::to_string(pack.minClicksArray[i]);
        // Right-aligned to the board. The 2 added back is the blank dot after the last digit.
        cv.text(ox + kBoardPixels * kScale - 8 * static_cast<int>(best.size()) + 2, ty + 4, best, kGrey, 2);

        cv.fill(ox, oy, kBoardPixels * kScale, kBoardPixels * kScale, kBoard);
        // The bounds are inclusive so that the far edges get their dots too.
        for (int y = 0; y <= kBoardPixels; y += kCellSize)
            for (int x = 0; x <= kBoardPixels; x += kCellSize) cv.put(ox + x * kScale, oy + y * kScale, kGrey);

        LevelData d = readLevelData(pack.levels[i]);
        // A piece far off the board is drawn at the outer edge of the margin: x = -500 becomes
        // -12. Clamping in 64 bits comes first so that the multiplication cannot overflow.
        auto sx = [&](int64_t x) { return ox + static_cast<int>(std::clamp<int64_t>(x, -kMargin, kBoardPixels + kMargin)) * kScale; };
        auto sy = [&](int64_t y) { return oy + static_cast<int>(std::clamp<int64_t>(y, -kMargin, kBoardPixels + kMargin)) * kScale; };
        for (const LevelCog& c : d.cogs) drawCog(cv, sx(c.x), sy(c.y), 0x9A9A9A);
        for (const LevelHeart& h : d.hearts) drawHeart(cv, sx(h.x), sy(h.y), h.rot);
        if (d.truncated) cv.text(ox + 2, oy + 2, "!", kPink, 2);
    }
    return img;
}

void writePng(const Image& image, const std::string& path) {
    // Cleared so that an error left by some earlier call is not blamed for this failure; if it is
    // still 0, the general message is used.
    errno = 0;
    if (!assets::writePng(path, image.w, image.h, image.rgb.data()))
        throw std::runtime_error("cannot write " + path + ": " +
                                 (errno ? std::strerror(errno) : "the PNG writer failed"));
}

}  // namespace vessamire::sheet
