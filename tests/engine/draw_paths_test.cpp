// Bitmap::draw takes shortcuts (straight copies, quarter turns, runs of one
// source pixel when scaled); each must give exactly the picture of the plain
// per-pixel sampler, whatever the scale, origin, tint, alpha and what is below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/bitmap.h"

namespace vessamire {
namespace {

// A 3x2 sheet of 8x8 frames: opaque ink of several colours, clear gaps and a
// few partly transparent pixels, so every way a pixel can composite shows.
Bitmap sheet() {
    Bitmap b(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            int k = (x * 7 + y * 3) % 11;
            Pixel p = k < 4 ? 0 : k < 9 ? 0xFF000000u | static_cast<Pixel>(0x10305 * (k + x)) : 0x80FFFFFFu;
            b.set(x, y, p);
        }
    return b;
}

// What the picture is drawn over: opaque stripes with a translucent patch and
// a clear one, so the blend of every case is exercised.
Bitmap background(int w, int h) {
    Bitmap b(w, h, 0xFF202020);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if ((x / 5 + y / 3) % 2) b.set(x, y, 0xFF787878);
            if (x > w - 20 && y < 12) b.set(x, y, 0x60EE3366);
            if (x < 10 && y > h - 10) b.set(x, y, 0);
        }
    return b;
}

std::string describe(const DrawParams& p, IRect from) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "at (%g, %g) origin (%g, %g) angle %g scale (%g, %g) tint %06X alpha %g%s frame %d,%d",
                  p.x, p.y, p.originX, p.originY, p.angle, p.scaleX, p.scaleY, p.tint, p.alpha,
                  p.flipX ? " flipped" : "", from.x, from.y);
    return buf;
}

struct ScaleCase {
    double sx, sy;
};

TEST(DrawPaths, EveryShortcutMatchesThePerPixelSampler) {
    const Bitmap src = sheet();
    const std::vector<ScaleCase> scales = {{1, 1},     {2, 2},       {3, 3},        {1.5, 1.5},  {7.25, 7.25},
                                           {40, 40},   {66.67, 66.67}, {0.5, 0.5},  {0.37, 0.37}, {2, 5},
                                           {-2, 2},    {3, -1.25},   {300000, 300000}, {1, 13}};
    const std::vector<std::pair<double, double>> origins = {{4, 4}, {4.5, 4}, {0, 0}, {-3.2, 7.9}, {8, 8}};
    const std::vector<std::pair<double, double>> places = {{60, 40}, {10.5, 3.25}, {-7.75, 71.9}, {119.5, 0.49}};
    const std::vector<uint32_t> tints = {0xFFFFFF, 0xFF3366};
    const std::vector<double> alphas = {1, 0.5, 0.999};
    const std::vector<double> angles = {0, 180, 90, 30};
    const std::vector<IRect> frames = {{0, 0, 8, 8}, {8, 8, 8, 8}, {0, 0, 24, 16}};
    const Bitmap under = background(120, 100);

    int drawnSomething = 0, cases = 0;
    for (const ScaleCase& s : scales)
        for (auto [ox, oy] : origins)
            for (auto [x, y] : places)
                for (uint32_t tint : tints)
                    for (double alpha : alphas)
                        for (double angle : angles)
                            for (bool flip : {false, true}) {
                                IRect from = frames[static_cast<size_t>(cases) % frames.size()];
                                ++cases;
                                DrawParams p;
                                p.x = x;
                                p.y = y;
                                p.originX = ox;
                                p.originY = oy;
                                p.angle = angle;
                                p.scaleX = s.sx;
                                p.scaleY = s.sy;
                                p.tint = tint;
                                p.alpha = alpha;
                                p.flipX = flip;
                                Bitmap fast = under, plain = under;
                                fast.draw(src, from, p);
                                plain.drawPerPixel(src, from, p);
                                const size_t n = 120 * 100;
                                if (!std::equal(fast.data(), fast.data() + n, plain.data())) {
                                    auto at = std::mismatch(fast.data(), fast.data() + n, plain.data());
                                    const long k = at.first - fast.data();
                                    ADD_FAILURE() << describe(p, from) << ": pixel (" << k % 120 << ", " << k / 120
                                                  << ") is " << std::hex << *at.first << ", not " << *at.second;
                                    return;
                                }
                                drawnSomething += !std::equal(fast.data(), fast.data() + n, under.data());
                            }
    // The table must draw, not compare two untouched screens.
    EXPECT_GT(drawnSomething, cases / 2);
}

// The grown heart of a solved level: a sprite many times the screen's size.
// Its runs cover whole rows; the edges of the screen clip them exactly.
TEST(DrawPaths, ASpriteFarLargerThanTheScreenFillsItExactly) {
    Bitmap src(8, 8, 0);
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 8; ++x) src.set(x, y, 0xFFFFFFFF);
    for (double scale : {40.0, 66.6667, 1000.0}) {
        DrawParams p;
        p.x = 60;
        p.y = 50;
        p.originX = 4.5;
        p.originY = 4;
        p.scaleX = p.scaleY = scale;
        p.tint = 0xFF3366;
        Bitmap fast(120, 100, 0xFF202020), plain(120, 100, 0xFF202020);
        fast.draw(src, p);
        plain.drawPerPixel(src, {0, 0, 8, 8}, p);
        for (int j = 0; j < 100; ++j)
            for (int i = 0; i < 120; ++i) {
                ASSERT_EQ(fast.get(i, j), 0xFFFF3366u) << "scale " << scale << " pixel " << i << ", " << j;
                ASSERT_EQ(plain.get(i, j), 0xFFFF3366u);
            }
    }
}

}  // namespace
}  // namespace vessamire
