#include "engine/frame_clock.h"

#include <algorithm>

namespace vessamire {

FrameClock::FrameClock(double framesPerSecond, int maxCatchUp)
    : stepMs_(1000.0 / framesPerSecond), maxCatchUp_(std::max(1, maxCatchUp)), owed_(stepMs_) {}

namespace {
// A tick a hair early still runs its frame: display-driven ticks (a browser's
// animation frames) jitter around the step and would otherwise alternate
// between no frame and two. The time is still paid in full, so the rate holds.
constexpr double kEarly = 0.02;
}  // namespace

int FrameClock::due(double nowMs) {
    if (started_) owed_ += std::max(0.0, nowMs - last_);  // a clock going back owes nothing
    started_ = true;
    last_ = nowMs;
    int frames = 0;
    while (owed_ >= stepMs_ * (1 - kEarly) && frames < maxCatchUp_) {
        owed_ -= stepMs_;
        ++frames;
    }
    if (owed_ >= stepMs_) owed_ = 0;  // too far behind: carry on from now
    return frames;
}

double FrameClock::waitMs() const { return std::max(0.0, stepMs_ - owed_); }

}  // namespace vessamire
