// The fixed-step accounting every host's loop runs on.
#include "engine/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace vessamire {
namespace {

constexpr double kStep = 1000.0 / 60;

// Calls `due` at each time, collecting the frame counts.
std::vector<int> dueAt(FrameClock& c, const std::vector<double>& times) {
    std::vector<int> out;
    for (double t : times) out.push_back(c.due(t));
    return out;
}

TEST(FrameClock, FirstFrameAtOnceThenOneEverySixtiethOfASecond) {
    FrameClock c;
    EXPECT_EQ(c.due(1000), 1);
    EXPECT_NEAR(c.waitMs(), kStep, 1e-9);
    EXPECT_EQ(c.due(1000 + kStep / 2), 0);
    EXPECT_NEAR(c.waitMs(), kStep / 2, 1e-9);
    EXPECT_EQ(c.due(1000 + kStep), 1);
}

TEST(FrameClock, ASecondOfTicksGivesSixtyFramesWhateverTheTickRate) {
    // A 60 Hz loop, a 144 Hz display and an uneven browser timer all run the game at 60.
    for (double hz : {60.0, 144.0, 37.0, 240.0}) {
        FrameClock c;
        int frames = c.due(0) - 1;  // count the frames due within the second after t = 0
        for (int i = 1; i <= static_cast<int>(hz); ++i) frames += c.due(i * 1000.0 / hz);
        EXPECT_NEAR(frames, 60, 1) << hz << " Hz";
    }
}

TEST(FrameClock, JitteryDisplayTicksRunOneFrameEach) {
    FrameClock c;
    c.due(0);
    std::vector<double> ticks;
    for (int i = 1; i <= 120; ++i) ticks.push_back(i * kStep + (i % 2 ? 0.2 : -0.2));
    EXPECT_EQ(dueAt(c, ticks), std::vector<int>(120, 1));
}

TEST(FrameClock, FallingBehindRunsABoundedCatchUpThenResyncs) {
    FrameClock c(60, 5);
    c.due(0);
    // Three frames late: all three run.
    EXPECT_EQ(c.due(3 * kStep), 3);
    // A second-long stall: five frames, then nothing owed.
    EXPECT_EQ(c.due(3 * kStep + 1000), 5);
    EXPECT_NEAR(c.waitMs(), kStep, 1e-9);
    EXPECT_EQ(dueAt(c, {3 * kStep + 1000 + kStep}), std::vector<int>{1});
}

TEST(FrameClock, AClockThatGoesBackOwesNothing) {
    FrameClock c;
    c.due(5000);
    EXPECT_EQ(c.due(4000), 0);
    EXPECT_EQ(c.due(4000 + kStep), 1);
}

}  // namespace
}  // namespace vessamire
