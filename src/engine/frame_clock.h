#pragma once
// Fixed-step accounting for a host's loop: given the time, how many 60 Hz
// frames are due and how long until the next one. A host that falls behind
// runs the missed frames, a bounded number, then carries on from the present
// moment rather than racing to catch up. Pure: no clock of its own.
namespace vessamire {

class FrameClock {
public:
    explicit FrameClock(double framesPerSecond = 60, int maxCatchUp = 5);

    // Frames to run now, at `nowMs` on a monotonic clock. The first call is
    // due one frame at once.
    int due(double nowMs);
    // Milliseconds until the next frame is due, after the frames `due` gave ran.
    double waitMs() const;

    double stepMs() const { return stepMs_; }
    int maxCatchUp() const { return maxCatchUp_; }

private:
    double stepMs_;
    int maxCatchUp_;
    double owed_;       // time not yet turned into frames
    double last_ = 0;
    bool started_ = false;
};

}  // namespace vessamire
