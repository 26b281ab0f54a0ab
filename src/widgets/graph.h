#pragma once
// The click histogram drawn after a level: one pixel column per click count,
// the player's own bar in pink, a grey axis with a numbered tick every ten
// clicks, and the tiny digit sheet NUMBER_FONT for the numbers.
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/bitmap.h"
#include "engine/graphics.h"

namespace vessamire {

// Every member may be left at its default (0 or false), which means "none".
struct GraphOptions {
    int highlight = 0;    // the click count drawn in pink
    int minX = 0;         // the least range, in click counts
    int maxX = 0;         // the last column before larger counts fold into it; 0: no folding
    int height = 0;       // pixels of the bar area
    int extraWidth = 0;   // blank pixels added to the width
    bool canShift = false;  // move a histogram that starts high to the left
    bool show0 = false;   // draw a column for 0 clicks too
    double scale = 1;     // printed number per column
    double markers = 10;  // tick spacing, in printed units
};

class Graph {
public:
    // The histogram (click counts as decimal member names, numbers of players as
    // values) drawn into a new opaque bitmap; none when the histogram is missing
    // or not an object. Members that are not a count of 0 or more with a player
    // number of 0 or more are skipped. The caller's object is never changed.
    static std::shared_ptr<Bitmap> makeGraph(const nlohmann::json* histogram, const GraphOptions& options);

    // Draws `value` (0 or more) with the digit sheet. Without a target, into a new
    // transparent bitmap 4n - 1 by 5 pixels (n digits) with its left edge at 0;
    // with a position, centred on x + 2 with its top row at y. Returns what was
    // drawn into.
    static std::shared_ptr<Bitmap> drawNumber(long long value, std::shared_ptr<Bitmap> target = nullptr,
                                              std::optional<Point> position = std::nullopt);

    // Frames of the digit sheet: 0 to 9 the digits, then the overflow marker.
    static constexpr int DIGIT_W = 3, DIGIT_H = 5, OVERFLOW_FRAME = 10;
};

}  // namespace vessamire
