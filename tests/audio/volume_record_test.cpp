// The headless host's record of each channel's volume: read back frame by
// frame as it was set, while holding only the frames where it changed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "audio/audio.h"
#include "sound_game.h"

namespace vessamire::testing {
namespace {

using Track = HeadlessHost::VolumeTrack;

struct TrackCase {
    const char* what;
    std::vector<double> volumes;
    size_t changes;
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.what; }

class VolumeTrackCases : public ::testing::TestWithParam<TrackCase> {};

TEST_P(VolumeTrackCases, ReadsBackEveryFrameAndKeepsOnlyChanges) {
    const TrackCase& c = GetParam();
    Track t;
    for (double v : c.volumes) t.push_back(v);
    ASSERT_EQ(t.size(), c.volumes.size());
    EXPECT_EQ(t.changes(), c.changes);
    for (size_t i = 0; i < c.volumes.size(); ++i) {
        if (std::isnan(c.volumes[i])) {
            EXPECT_TRUE(std::isnan(t[i])) << "frame " << i;
        } else {
            EXPECT_EQ(t[i], c.volumes[i]) << "frame " << i;
        }
    }
    if (!c.volumes.empty() && !std::isnan(c.volumes.back())) {
        EXPECT_EQ(t.back(), c.volumes.back());
    }
    EXPECT_THROW(t[c.volumes.size()], std::out_of_range);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeTrackCases,
    ::testing::Values(TrackCase{"nothing yet", {}, 0}, TrackCase{"one frame", {0.5}, 1},
                      TrackCase{"held still", std::vector<double>(1000, 0.25), 1},
                      TrackCase{"every frame new", {0, 0.25, 0.4375, 0.578125}, 4},
                      TrackCase{"back to an earlier value", {1, 1, 0, 0, 1, 1}, 3},
                      TrackCase{"minus zero is a change of bits only, kept", {0.0, -0.0, 0.0}, 3},
                      TrackCase{"a NaN held still", {kNaN, kNaN, 1}, 2}));

class VolumeRecord : public SoundGame {};

// The turning sound runs for the rest of the game; silent, its record stops growing.
TEST_F(VolumeRecord, AnEndlessSilentLoopStopsAddingToTheRecord) {
    start();
    Audio::play("rotate");
    frames(4000);
    const auto& vol = rotate()->volumes;
    const size_t settled = vol.changes();
    EXPECT_LT(settled, 4000u);
    frames(20000);
    EXPECT_EQ(vol.size(), 24000u);
    EXPECT_EQ(vol.changes(), settled);
    EXPECT_EQ(vol[23999], vol[3999]);
    // The swell is still there to read.
    EXPECT_DOUBLE_EQ(vol[0], 0.25);
    EXPECT_DOUBLE_EQ(vol[1], 0.4375);
    // A turn later swells again, frame by frame.
    Audio::play("rotate");
    frames(3);
    EXPECT_EQ(vol.changes(), settled + 3);
    EXPECT_GT(vol[24002], vol[24001]);
}

}  // namespace
}  // namespace vessamire::testing
