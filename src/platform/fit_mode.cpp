#include "platform/fit_mode.h"

#include <algorithm>
#include <cmath>

namespace vessamire {

namespace {

// Largest s with s * (logical - 1) < window, i.e. ceil(window / s) <= logical.
int largestScale(int window, int logical) {
    if (logical <= 1) return std::max(1, window);
    return std::max(1, (window - 1) / (logical - 1));
}

}  // namespace

FitPlacement fitPlacement(int windowW, int windowH, int logicalW, int logicalH) {
    FitPlacement f;
    logicalW = std::max(1, logicalW);
    logicalH = std::max(1, logicalH);
    windowW = std::max(1, windowW);
    windowH = std::max(1, windowH);
    f.scale = std::max(1, std::min(largestScale(windowW, logicalW), largestScale(windowH, logicalH)));
    f.w = logicalW * f.scale;
    f.h = logicalH * f.scale;
    f.x = f.w < windowW ? (windowW - f.w) / 2 : 0;
    f.y = 0;
    return f;
}

LogicalPoint windowToLogical(const FitPlacement& fit, double windowX, double windowY) {
    int s = std::max(1, fit.scale);
    // Whole logical pixels, as the pointer of the scaled picture sees them.
    return {std::floor((windowX - fit.x) / s), std::floor((windowY - fit.y) / s)};
}

}  // namespace vessamire
