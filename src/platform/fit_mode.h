#pragma once
// Where the logical screen lands in the window: uniform whole-number scale,
// aligned to the top, centred horizontally. Pure, so it can be tested.
namespace vessamire {

struct FitPlacement {
    int scale = 1;
    int x = 0, y = 0;  // window pixels of the picture's top-left corner
    int w = 0, h = 0;  // the picture's size in window pixels
};

// The largest whole-number scale (at least 1) at which the picture covers the
// window by less than one logical pixel too much on the right and at the
// bottom; that allowance is what start-up's rounding up gives, so the start-up
// window shows the start-up scale exactly. A picture that overhangs starts at
// the left edge; one that leaves room is centred.
FitPlacement fitPlacement(int windowW, int windowH, int logicalW, int logicalH);

// A window pixel as a logical screen pixel under that placement.
struct LogicalPoint {
    double x = 0, y = 0;
};
LogicalPoint windowToLogical(const FitPlacement& fit, double windowX, double windowY);

}  // namespace vessamire
