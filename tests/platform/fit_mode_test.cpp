#include "platform/fit_mode.h"

#include <gtest/gtest.h>

#include <vector>

namespace vessamire {
namespace {

// The start-up sizes: a window, and the scale and logical size start-up
// derives from it. The window at its start-up size must show that scale.
struct StartSize {
    int w, h, scale, logicalW, logicalH;
};

TEST(FitMode, StartUpWindowShowsTheStartUpScale) {
    const std::vector<StartSize> sizes{
        {720, 600, 6, 120, 100}, {480, 400, 4, 120, 100}, {481, 401, 4, 121, 101}, {239, 199, 1, 239, 199},
        {480, 320, 3, 160, 107}, {800, 480, 4, 200, 120}, {1024, 600, 6, 171, 100}, {1024, 768, 7, 147, 110},
        {120, 100, 1, 120, 100}, {240, 199, 1, 240, 199},
    };
    for (auto& s : sizes) {
        FitPlacement f = fitPlacement(s.w, s.h, s.logicalW, s.logicalH);
        EXPECT_EQ(f.scale, s.scale) << s.w << "x" << s.h;
        EXPECT_EQ(f.x, 0) << s.w << "x" << s.h;
        EXPECT_EQ(f.y, 0) << s.w << "x" << s.h;
        EXPECT_EQ(f.w, s.logicalW * s.scale);
        EXPECT_EQ(f.h, s.logicalH * s.scale);
        // Less than one logical pixel reaches past the right and bottom edges.
        EXPECT_LT(f.w - s.w, s.scale);
        EXPECT_LT(f.h - s.h, s.scale);
    }
}

TEST(FitMode, ResizedWindowTakesTheLargestWholeScaleTopAlignedAndCentred) {
    struct Case {
        int winW, winH, logicalW, logicalH;
        int scale, x;
    };
    const std::vector<Case> cases{
        {800, 600, 120, 100, 6, 40},     // wider: centred, 40 px each side
        {1000, 600, 120, 100, 6, 140},   // height decides
        {720, 1200, 120, 100, 6, 0},     // width decides; the room is below
        {1440, 1200, 120, 100, 12, 0},   // exactly double
        {1439, 1199, 120, 100, 12, 0},   // a pixel short still fits (rounding allowance)
        {1320, 1090, 120, 100, 11, 0},   // 120*11 = 1320, 99*11 < 1090
        {1307, 1090, 120, 100, 10, 53},  // 119*11 = 1309 does not fit: 10, centred
        {600, 500, 147, 110, 4, 6},      // shrunk below the start size
        {100, 50, 120, 100, 1, 0},       // smaller than the picture: scale 1, from the left
        {1, 1, 120, 100, 1, 0},
        {0, 0, 120, 100, 1, 0},
    };
    for (auto& c : cases) {
        FitPlacement f = fitPlacement(c.winW, c.winH, c.logicalW, c.logicalH);
        EXPECT_EQ(f.scale, c.scale) << c.winW << "x" << c.winH;
        EXPECT_EQ(f.x, c.x) << c.winW << "x" << c.winH;
        EXPECT_EQ(f.y, 0) << c.winW << "x" << c.winH;
        EXPECT_EQ(f.w, c.logicalW * f.scale);
        EXPECT_EQ(f.h, c.logicalH * f.scale);
    }
}

TEST(FitMode, ScaleIsTheLargestThatFits) {
    // Exhaustively over a range of windows: the chosen scale fits, the next one does not.
    auto fits = [](int s, int win, int logical) { return s * (logical - 1) < win; };
    for (int w = 100; w <= 1600; w += 37)
        for (int h = 90; h <= 1300; h += 41) {
            FitPlacement f = fitPlacement(w, h, 147, 110);
            if (f.scale > 1) {
                EXPECT_TRUE(fits(f.scale, w, 147) && fits(f.scale, h, 110)) << w << "x" << h;
            }
            EXPECT_FALSE(fits(f.scale + 1, w, 147) && fits(f.scale + 1, h, 110)) << w << "x" << h;
        }
}

TEST(FitMode, WindowPixelsToLogicalPixels) {
    FitPlacement f = fitPlacement(800, 600, 120, 100);  // scale 6, x 40
    struct Case {
        double wx, wy, lx, ly;
    };
    const std::vector<Case> cases{
        {40, 0, 0, 0},     {45.9, 5.9, 0, 0}, {46, 6, 1, 1},     {39, 0, -1, 0},
        {759, 599, 119, 99}, {760, 600, 120, 100}, {400, 300, 60, 50}, {0, 0, -7, 0},
    };
    for (auto& c : cases) {
        LogicalPoint p = windowToLogical(f, c.wx, c.wy);
        EXPECT_EQ(p.x, c.lx) << c.wx << "," << c.wy;
        EXPECT_EQ(p.y, c.ly) << c.wx << "," << c.wy;
    }
    // Every logical pixel's window square maps back to it.
    for (int lx = 0; lx < 120; lx += 7)
        for (int ly = 0; ly < 100; ly += 9)
            for (int dx : {0, 5})
                for (int dy : {0, 5}) {
                    LogicalPoint p = windowToLogical(f, f.x + lx * 6 + dx, f.y + ly * 6 + dy);
                    EXPECT_EQ(p.x, lx);
                    EXPECT_EQ(p.y, ly);
                }
}

}  // namespace
}  // namespace vessamire
