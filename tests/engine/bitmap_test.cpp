/*
 * Checks the exact pixels that Bitmap's drawing, filling, blending and copying leave on small
 * targets. The geometry tests paint a sprite of distinct colours onto black, compare the set of
 * touched coordinates with the expected set, and then look up single pixels to see which source
 * pixel landed there. Touched means different from the background, so these sprites must not
 * contain the background colour. Quarter turns and colour mixing run as parameter tables, while
 * the other tests loop over their cases inside one body. Each test builds its own bitmaps, so no
 * state passes between them.
 */
#include "engine/bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <utility>

namespace vessamire {
namespace {

constexpr Pixel kBlack = 0xFF000000;

// An 8x8 sprite whose every pixel is different, so any misplaced pixel shows.
Bitmap numbered(int w = 8, int h = 8) {
    Bitmap b(w, h);
    // The value y * 16 + x + 1 stays unique while w is at most 16: (0, 0) gives 0xFF000001 and (7,
    // 7) gives 0xFF000078. Without the added 1, pixel (0, 0) would equal kBlack and covered()
    // would take it for undrawn.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.set(x, y, 0xFF000000u | static_cast<Pixel>(y * 16 + x + 1));
    return b;
}

// Returns the coordinates whose colour differs from background. A pixel painted in exactly the
// background colour is missed, so callers choose sprites that avoid it. Comparing whole sets
// catches stray pixels as well as missing ones.
std::set<std::pair<int, int>> covered(const Bitmap& b, Pixel background) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.get(x, y) != background) out.insert({x, y});
    return out;
}

struct TurnCase {
    // In degrees; the table also uses negative angles and angles beyond a full turn.
    double angle;
    // Where source pixel (u, v) of the 8x8 sprite must land, the sprite's
    // origin (4, 4) being drawn at (10, 10): anticlockwise on screen.
    std::function<std::pair<int, int>(int, int)> place;
};

// GoogleTest finds this by argument lookup and prints the angle for a failing parameter; a
// std::function member has no readable form of its own.
void PrintTo(const TurnCase& c, std::ostream* os) { *os << "angle " << c.angle; }

class BitmapTurn : public ::testing::TestWithParam<TurnCase> {};

// Coverage is compared first, then the place of each source pixel. Neither check is enough alone:
// a mirrored sprite covers the right square, and correct pixels could still come with stray ones
// outside it.
TEST_P(BitmapTurn, QuarterTurnsMoveEveryPixelExactly) {
    const TurnCase& c = GetParam();
    Bitmap src = numbered();
    Bitmap dst(20, 20, kBlack);
    DrawParams p;
    p.x = 10;
    p.y = 10;
    p.originX = 4;
    p.originY = 4;
    p.angle = c.angle;
    dst.draw(src, p);

    std::set<std::pair<int, int>> expect;
    // The origin (4, 4) is drawn at (10, 10), so the sprite spans 10 - 4 = 6 up to, but not
    // including, 10 + 4 = 14 on both axes. A quarter turn about the centre of a square keeps that
    // span.
    for (int y = 6; y < 14; ++y)
        for (int x = 6; x < 14; ++x) expect.insert({x, y});
    EXPECT_EQ(covered(dst, kBlack), expect) << "angle " << c.angle;

    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            auto [x, y] = c.place(u, v);
            EXPECT_EQ(dst.get(x, y), src.get(u, v)) << "angle " << c.angle << " source " << u << "," << v;
        }
}

// Angles that differ by 360 must give the same picture, so -90 repeats the mapping of 270, 450
// that of 90 and -360 that of 0. For 90, source (7, 0) lands at (6 + 0, 13 - 7) = (6, 6).
INSTANTIATE_TEST_SUITE_P(
    Angles, BitmapTurn,
    ::testing::Values(TurnCase{0, [](int u, int v) { return std::pair{6 + u, 6 + v}; }},
                      // the top edge turns to the left side: top-right corner to top-left
                      TurnCase{90, [](int u, int v) { return std::pair{6 + v, 13 - u}; }},
                      TurnCase{180, [](int u, int v) { return std::pair{13 - u, 13 - v}; }},
                      TurnCase{270, [](int u, int v) { return std::pair{13 - v, 6 + u}; }},
                      TurnCase{-90, [](int u, int v) { return std::pair{13 - v, 6 + u}; }},
                      TurnCase{450, [](int u, int v) { return std::pair{6 + v, 13 - u}; }},
                      TurnCase{-360, [](int u, int v) { return std::pair{6 + u, 6 + v}; }}));

// Every combination of quarter turn, mirror and scale lands each source pixel
// on its own block: the unit-scale pointer walk and the scaled sampling agree
// with the transform written out.
TEST(BitmapDraw, QuarterTurnsWithMirrorAndScale) {
    Bitmap src = numbered();
    for (int scale : {1, 2, 3})
        for (bool flip : {false, true})
            for (int angle : {0, 90, 180, 270}) {
                // The largest case is 8 * 3 = 24 pixels wide around (20, 20), spanning 8 to 31, so
                // nothing is clipped and the coverage sets can be compared whole.
                Bitmap dst(40, 40, kBlack);
                DrawParams p;
                p.x = p.y = 20;
                p.originX = p.originY = 4;
                p.angle = angle;
                p.scaleX = p.scaleY = scale;
                p.flipX = flip;
                dst.draw(src, p);
                std::set<std::pair<int, int>> expect;
                // Rounding gives exactly 0, 1 or -1. The library's cosine of 90 degrees is a tiny
                // non-zero number, which would otherwise leak into the expected positions.
                const double c = std::round(std::cos(angle * 3.14159265358979 / 180));
                const double sn = std::round(std::sin(angle * 3.14159265358979 / 180));
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) {
                        // the picture as mirrored, then scaled and turned about the origin
                        Pixel want = src.get(flip ? 7 - u : u, v);
                        // Works from the centre of the source pixel, relative to the origin. With
                        // scale 2, angle 90 and u = v = 0, rx and ry are both -7, so X = 20 - 7 =
                        // 13 and Y = 20 + 7 = 27.
                        double rx = (u + 0.5 - 4) * scale, ry = (v + 0.5 - 4) * scale;
                        double X = 20 + rx * c + ry * sn, Y = 20 - rx * sn + ry * c;
                        // Steps from the centre of the block to its top-left pixel. In the same
                        // example 13 - 1 = 12 and 27 - 1 = 26, so the block fills columns 12 and
                        // 13 of rows 26 and 27.
                        int x0 = static_cast<int>(std::lround(X - scale / 2.0));
                        int y0 = static_cast<int>(std::lround(Y - scale / 2.0));
                        for (int j = 0; j < scale; ++j)
                            for (int i = 0; i < scale; ++i) {
                                expect.insert({x0 + i, y0 + j});
                                ASSERT_EQ(dst.get(x0 + i, y0 + j), want)
                                    << "scale " << scale << " flip " << flip << " angle " << angle << " source " << u
                                    << "," << v;
                            }
                    }
                EXPECT_EQ(covered(dst, kBlack), expect) << "scale " << scale << " flip " << flip << " angle " << angle;
            }
}

TEST(BitmapDraw, SmallTurnKeepsTheSpriteAroundItsOrigin) {
    Bitmap src(8, 8, 0xFFFFFFFF);
    Bitmap dst(30, 30, kBlack);
    DrawParams p;
    p.x = 15;
    p.y = 15;
    p.originX = 4;
    p.originY = 4;
    p.angle = 45;
    dst.draw(src, p);
    auto c = covered(dst, kBlack);
    // A square turned by 45 degrees has about the same area, within its circumscribed circle.
    EXPECT_NEAR(static_cast<double>(c.size()), 64.0, 8.0);
    for (auto [x, y] : c) {
        // Measured from the pixel's centre. The upright square reaches 4 pixels each way from its
        // origin, so its corners lie at a squared distance of 4 * 4 + 4 * 4 = 32, and no turn can
        // carry a covered centre further.
        double dx = x + 0.5 - 15, dy = y + 0.5 - 15;
        EXPECT_LE(dx * dx + dy * dy, 32.0 + 1e-9);
    }
    EXPECT_EQ(dst.get(15, 15), 0xFFFFFFFFu);
    // The corners of the upright square are not drawn when it stands on a point.
    EXPECT_EQ(dst.get(11, 11), kBlack);
}

TEST(BitmapDraw, ScaleMakesBlocksOfEachSourcePixel) {
    Bitmap src = numbered(2, 2);
    Bitmap dst(10, 10, kBlack);
    DrawParams p;
    p.x = 3;
    p.y = 2;
    p.scaleX = 2;
    p.scaleY = 3;
    dst.draw(src, p);
    EXPECT_EQ(covered(dst, kBlack).size(), 4u * 6u);
    // Integer division undoes the scale: target (3 + 3, 2 + 5) must show source (3 / 2, 5 / 3) =
    // (1, 1).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.get(3 + x, 2 + y), src.get(x / 2, y / 3)) << x << "," << y;
}

TEST(BitmapDraw, ScaleAboutTheOrigin) {
    Bitmap src(4, 4, 0xFFFFFFFF);
    Bitmap dst(20, 20, kBlack);
    DrawParams p;
    p.x = 10;
    p.y = 10;
    p.originX = 2;
    p.originY = 2;
    p.scaleX = p.scaleY = 2;
    dst.draw(src, p);
    std::set<std::pair<int, int>> expect;
    // The origin stays at (10, 10) while its distance to the sprite's edge grows from 2 to 4,
    // which gives 6 to 13. Scaling from the top-left corner instead would shift the square.
    for (int y = 6; y < 14; ++y)
        for (int x = 6; x < 14; ++x) expect.insert({x, y});
    EXPECT_EQ(covered(dst, kBlack), expect);
}

TEST(BitmapDraw, FlipMirrorsInPlace) {
    Bitmap src = numbered(3, 2);
    Bitmap dst(10, 10, kBlack);
    DrawParams p;
    p.x = 4;
    p.y = 1;
    p.flipX = true;
    dst.draw(src, p);
    // The flip reverses the columns but leaves the sprite on columns 4 to 6, so column 4 shows
    // source column 2.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.get(4 + x, 1 + y), src.get(2 - x, y));
    EXPECT_EQ(covered(dst, kBlack).size(), 6u);
}

TEST(BitmapDraw, ClipRectangleAndOriginWithinIt) {
    Bitmap sheet = numbered(8, 8);
    Bitmap dst(10, 10, kBlack);
    DrawParams p;
    p.x = 5;
    p.y = 5;
    p.originX = 1;
    p.originY = 1;
    // The origin counts from the corner of the rectangle, not of the sheet: the 2x3 piece starts
    // at 5 - 1 = 4 on both axes, and target (5, 6) shows sheet pixel (4 + 1, 2 + 2).
    dst.draw(sheet, IRect{4, 2, 2, 3}, p);
    EXPECT_EQ(covered(dst, kBlack).size(), 6u);
    EXPECT_EQ(dst.get(4, 4), sheet.get(4, 2));
    EXPECT_EQ(dst.get(5, 6), sheet.get(5, 4));
}

TEST(BitmapDraw, FractionalPositionsRoundToPixelCentres) {
    struct Case {
        double x;
        int firstColumn;
    };
    // A column is drawn when its centre lies inside the sprite, left edge included. At 2.5 the
    // centre of column 2 sits on that edge and counts; at 2.6 it is outside, so drawing starts at
    // column 3.
    for (Case c : {Case{2.0, 2}, Case{2.4, 2}, Case{2.5, 2}, Case{2.6, 3}, Case{-0.4, 0}, Case{-0.6, -1}}) {
        Bitmap src(3, 1, 0xFFFFFFFF);
        Bitmap dst(8, 1, kBlack);
        DrawParams p;
        p.x = c.x;
        dst.draw(src, p);
        int first = -1;
        for (int x = 0; x < 8; ++x)
            if (dst.get(x, 0) != kBlack) {
                first = x;
                break;
            }
        // A first column of -1 is off the target, so the visible part starts at 0 and has 3 - 1 =
        // 2 pixels.
        int expectFirst = std::max(c.firstColumn, 0);
        EXPECT_EQ(first, expectFirst) << c.x;
        EXPECT_EQ(covered(dst, kBlack).size(), static_cast<size_t>(3 + std::min(c.firstColumn, 0))) << c.x;
    }
}

TEST(BitmapDraw, OffTargetIsClippedAndHarmless) {
    Bitmap src = numbered();
    Bitmap dst(6, 6, kBlack);
    DrawParams p;
    p.x = -4;
    p.y = 3;
    dst.draw(src, p);
    // Source columns 4 to 7 land on 0 to 3 and source rows 0 to 2 on 3 to 5; the rest falls
    // outside. The later calls must leave this count of 12 unchanged.
    EXPECT_EQ(covered(dst, kBlack).size(), 4u * 3u);
    EXPECT_EQ(dst.get(0, 3), src.get(4, 0));
    p.x = 1000;
    p.y = -1000;
    p.angle = 30;
    dst.draw(src, p);
    EXPECT_EQ(covered(dst, kBlack).size(), 12u);
    // A source rectangle outside the source draws nothing.
    dst.draw(src, IRect{20, 20, 5, 5}, DrawParams{});
    EXPECT_EQ(covered(dst, kBlack).size(), 12u);
}

TEST(BitmapDraw, NonsenseParametersDrawNothing) {
    Bitmap src = numbered();
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char* what;
        DrawParams p;
    };
    // Starts from parameters that would draw at (5, 5), so the one field changed by the callback
    // is the only reason for an empty target.
    auto with = [](auto set) {
        DrawParams p;
        p.x = p.y = 5;
        set(p);
        return p;
    };
    const Case cases[] = {
        {"nan x", with([&](DrawParams& p) { p.x = nan; })},
        {"infinite y", with([&](DrawParams& p) { p.y = inf; })},
        {"nan origin", with([&](DrawParams& p) { p.originX = nan; })},
        {"nan angle", with([&](DrawParams& p) { p.angle = nan; })},
        {"zero scale", with([&](DrawParams& p) { p.scaleX = 0; })},
        {"nan scale", with([&](DrawParams& p) { p.scaleY = nan; })},
        {"infinite scale", with([&](DrawParams& p) { p.scaleX = inf; })},
        {"tiny scale", with([&](DrawParams& p) { p.scaleX = 1e-300; })},
        {"nan alpha", with([&](DrawParams& p) { p.alpha = nan; })},
    };
    for (const auto& c : cases) {
        Bitmap dst(12, 12, kBlack);
        dst.draw(src, c.p);
        EXPECT_TRUE(covered(dst, kBlack).empty()) << c.what;
    }
    // Huge but finite values are clipped, not overflowed.
    Bitmap dst(12, 12, kBlack);
    DrawParams far;
    far.x = 1e300;
    far.angle = 33;
    dst.draw(src, far);
    DrawParams big;
    big.x = 6;
    big.y = 6;
    big.originX = big.originY = 4;
    // A single source pixel is now far wider than the target. The sprite from numbered() has no
    // pixel equal to kBlack, so full coverage shows as 12 * 12 = 144.
    big.scaleX = big.scaleY = 1e12;
    big.angle = 10;
    dst.draw(src, big);  // covers the whole target with some pixel of the sprite
    EXPECT_EQ(covered(dst, kBlack).size(), 144u);
}

// Source, under and expect carry alpha in the top byte, while tint has colour only and the
// separate alpha field scales the source's own.
struct ColourCase {
    const char* what;
    Pixel source;
    uint32_t tint;
    double alpha;
    Pixel under;
    Pixel expect;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.what; }

class BitmapColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(BitmapColour, TintAndAlphaCompositeOver) {
    const ColourCase& c = GetParam();
    Bitmap src(1, 1, c.source);
    for (double angle : {0.0, 90.0}) {  // the straight and the turning paths agree
        Bitmap dst(1, 1, c.under);
        DrawParams p;
        // Turning about the middle of the single pixel keeps it on (0, 0) at 90 degrees, so both
        // angles must yield the same colour.
        p.originX = p.originY = 0.5;
        p.x = p.y = 0.5;
        p.tint = c.tint;
        p.alpha = c.alpha;
        p.angle = angle;
        dst.draw(src, p);
        EXPECT_EQ(dst.get(0, 0), c.expect) << c.what << " angle " << angle;
    }
}

// Products are scaled by 255 and rounded: 0x80 tinted by 0x80 is 128 * 128 / 255 = 64.25, giving
// 0x40. In the last case blue is 0x33 * 0.5 = 25.5, which rounds up to 0x1A.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapColour,
    ::testing::Values(ColourCase{"tint on white shows the tint", 0xFFFFFFFF, 0xFF3366, 1, kBlack, 0xFFFF3366},
                      ColourCase{"tint multiplies", 0xFF808080, 0x80FF00, 1, kBlack, 0xFF408000},
                      ColourCase{"white tint changes nothing", 0xFF123456, 0xFFFFFF, 1, kBlack, 0xFF123456},
                      ColourCase{"half alpha over black", 0xFFFFFFFF, 0xFFFFFF, 0.5, kBlack, 0xFF808080},
                      ColourCase{"source alpha over black", 0x80FFFFFF, 0xFFFFFF, 1, kBlack, 0xFF808080},
                      ColourCase{"alphas multiply", 0x80FFFFFF, 0xFFFFFF, 0.5, kBlack, 0xFF404040},
                      ColourCase{"transparent source leaves target", 0x00FFFFFF, 0xFFFFFF, 1, 0xFF112233,
                                 0xFF112233},
                      ColourCase{"zero alpha draws nothing", 0xFFFFFFFF, 0xFFFFFF, 0, 0xFF112233, 0xFF112233},
                      ColourCase{"onto transparent keeps source alpha", 0x80FF0000, 0xFFFFFF, 1, 0x00000000,
                                 0x80FF0000},
                      ColourCase{"tint and alpha together", 0xFFFFFFFF, 0xFF3366, 0.5, 0xFF000000, 0xFF801A33}));

TEST(BitmapBasics, GetSetOutsideAndFill) {
    Bitmap b(4, 3, 7);
    EXPECT_EQ(b.get(-1, 0), 0u);
    EXPECT_EQ(b.get(4, 0), 0u);
    EXPECT_EQ(b.get(0, 3), 0u);
    b.set(-1, 0, 1);
    // Column 4 is just past the right edge. In the last row its unchecked index, 2 * 4 + 4 = 12,
    // would also lie past the 12 stored pixels.
    b.set(4, 2, 1);
    b.set(3, 2, 9);
    EXPECT_EQ(b.get(3, 2), 9u);
    b.fillRect(-2, -2, 4, 4, 5);  // clipped to the 2x2 corner
    int fives = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) fives += b.get(x, y) == 5;
    EXPECT_EQ(fives, 4);
    b.fillRect(0, 0, -3, 2, 1);  // negative size: nothing
    EXPECT_EQ(b.get(0, 0), 5u);
    // A negative width is taken as 0, and filling or drawing onto such a bitmap must simply
    // return.
    Bitmap empty(-3, 5);
    EXPECT_EQ(empty.width(), 0);
    empty.fillRect(0, 0, 10, 10, 1);
    empty.draw(b, DrawParams{});
}

TEST(BitmapBasics, BlendRectMixesAndClips) {
    Bitmap b(3, 1, kBlack);
    // The rectangle asks for columns 1 to 5 but only 1 and 2 exist. Column 0 stays black, which
    // shows that clipping did not move the left edge.
    b.blendRect(1, 0, 5, 1, 0xFFFFFF, 0.5);
    EXPECT_EQ(b.get(0, 0), kBlack);
    EXPECT_EQ(b.get(1, 0), 0xFF808080u);
    EXPECT_EQ(b.get(2, 0), 0xFF808080u);
    b.blendRect(0, 0, 1, 1, 0xFF3366, 1);
    EXPECT_EQ(b.get(0, 0), 0xFFFF3366u);
}

TEST(BitmapBasics, CopyPixelsClipsAndBlends) {
    Bitmap src = numbered(4, 4);
    Bitmap dst(4, 4, kBlack);
    // Source column 1 would go to -1 and source row 3 to row 4, so both are dropped. What remains
    // is source (2, 1) to (3, 2), placed at (0, 2).
    dst.copyPixels(src, {1, 1, 3, 3}, -1, 2);
    EXPECT_EQ(dst.get(0, 2), src.get(2, 1));
    EXPECT_EQ(dst.get(1, 3), src.get(3, 2));
    EXPECT_EQ(covered(dst, kBlack).size(), 4u);

    Bitmap half(1, 1, 0x80FFFFFF);
    Bitmap onto(1, 1, kBlack);
    onto.copyPixels(half, {0, 0, 1, 1}, 0, 0, true);
    EXPECT_EQ(onto.get(0, 0), 0xFF808080u);
    // Without blending the pixel is replaced, its alpha included, so the opaque target becomes
    // translucent.
    onto.copyPixels(half, {0, 0, 1, 1}, 0, 0, false);
    EXPECT_EQ(onto.get(0, 0), 0x80FFFFFFu);
}

TEST(BitmapBasics, CopyWithinOneBitmapOverlapping) {
    Bitmap b = numbered(4, 4);
    Bitmap before = b;
    // Source and target overlap, moving down and right. A plain top-to-bottom copy would overwrite
    // (1, 1) before reading it for (2, 2), hence the comparison with an untouched copy.
    b.copyPixels(b, {0, 0, 3, 3}, 1, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(b.get(x + 1, y + 1), before.get(x, y));
    Bitmap c = numbered(4, 4);
    DrawParams p;
    p.x = -1;
    // Drawing a bitmap onto itself must also read the old pixels. The snapshot from above serves
    // again because numbered(4, 4) gives the same picture each time.
    c.draw(c, p);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(c.get(x, 0), before.get(x + 1, 0));
}

}  // namespace
}  // namespace vessamire
