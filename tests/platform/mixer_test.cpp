/*
 * Drives a Mixer with small WAV sounds built in memory and compares the 16-bit samples it writes
 * with values worked out by hand or taken from a second mixer. Sounds go in as integers through
 * wavOf and come back as integers through mixMono, so a test can state the expected output sample
 * by sample. Time moves with the frames asked for, not with a clock, so the order and length of
 * the mix calls decide how far a channel has got when it is changed or queried. The later tests
 * take load() as the reference: streamed, embedded and deferred sounds must match it when both
 * mixers get the same calls.
 */
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/wav.h"

using vessamire::platform::Mixer;
using vessamire::platform::Wav;
using vessamire::platform::WavError;

namespace {

// At 8000 frames a second one millisecond is 8 frames, the volume ramp is 40
// frames and the seam blend 80.
constexpr int kRate = 8000;
constexpr int kRamp = 40;
constexpr int kSeam = 80;

// Dividing by 32768 is exact in a float for 16-bit values, so no precision is lost before
// encoding. With two channels, q holds interleaved pairs: {8000, 0} is one stereo frame.
std::string wavOf(const std::vector<int>& q, int rate = kRate, int channels = 1) {
    Wav w;
    w.sampleRate = rate;
    w.channels = channels;
    for (int v : q) w.samples.push_back(static_cast<float>(v) / 32768.0f);
    return vessamire::platform::encodeWav16(w);
}

// Starts at step rather than 0, so the first sample cannot be mistaken for silence. Keep n * step
// within 16 bits: ramp(100, 150) ends at 15000.
std::vector<int> ramp(int n, int step) {
    std::vector<int> q(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) q[static_cast<size_t>(i)] = (i + 1) * step;
    return q;
}

std::vector<int> constant(int n, int v) { return std::vector<int>(static_cast<size_t>(n), v); }

// The buffer starts out as 12345, so a frame that mix() leaves unwritten shows up as a mismatch
// instead of passing for silence. Each call moves the mixer on, so consecutive calls hear
// consecutive stretches.
std::vector<int> mixMono(Mixer& m, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames), 12345);
    m.mix(out.data(), frames, 1);
    return {out.begin(), out.end()};
}

// The first pass starts at from as well, not just the later ones.
std::vector<int> repeated(const std::vector<int>& q, size_t from, int times) {
    std::vector<int> r;
    for (int t = 0; t < times; ++t) r.insert(r.end(), q.begin() + static_cast<long>(from), q.end());
    return r;
}

// Measures clicks: a jump in the output shows as a step larger than the sound itself makes. Fewer
// than two samples give 0.
int maxStep(const std::vector<int>& v) {
    int m = 0;
    for (size_t i = 1; i < v.size(); ++i) m = std::max(m, std::abs(v[i] - v[i - 1]));
    return m;
}

}  // namespace

TEST(MixerPlay, PlaysFromTheStartBitForBitThenGoesSilent) {
    Mixer m(kRate);
    std::vector<int> q = ramp(100, 150);
    int id = m.play(m.load(wavOf(q)), 0, 1, 1.0);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(m.isPlaying(id));
    EXPECT_EQ(mixMono(m, 100), q);
    EXPECT_FALSE(m.isPlaying(id));
    EXPECT_EQ(mixMono(m, 20), constant(20, 0));
}

// repeats is the argument given to play(), plays the number of passes that must be heard. Zero and
// negative counts still give one pass.
struct RepeatCase {
    int repeats, plays;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << "repeats " << c.repeats; }

class MixerRepeats : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(MixerRepeats, CountIsTheNumberOfPlaysInAll) {
    Mixer m(kRate);
    std::vector<int> q = ramp(60, 200);
    int id = m.play(m.load(wavOf(q)), 0, GetParam().repeats, 1.0);
    std::vector<int> expected = repeated(q, 0, GetParam().plays);
    // Holding back the last frame pins the end exactly: with 2 repeats of 60 frames, 119 are mixed
    // and the channel must still be playing, then one more frame must finish it.
    expected.pop_back();
    EXPECT_EQ(mixMono(m, static_cast<int>(expected.size())), expected);
    EXPECT_TRUE(m.isPlaying(id)) << "ended a frame early";
    EXPECT_EQ(mixMono(m, 1).front(), q.back());
    EXPECT_FALSE(m.isPlaying(id));
    EXPECT_EQ(mixMono(m, 60), constant(60, 0));
}

INSTANTIATE_TEST_SUITE_P(Counts, MixerRepeats,
                         ::testing::Values(RepeatCase{1, 1}, RepeatCase{2, 2}, RepeatCase{5, 5}, RepeatCase{0, 1},
                                           RepeatCase{-3, 1}));

TEST(MixerPlay, EveryRepetitionRestartsAtTheOffset) {
    Mixer m(kRate);
    // 5 ms is 40 frames, so one pass is 260 frames and three passes are 780.
    const int len = 300, off = 40;  // 5 ms
    std::vector<int> q = ramp(len, 90);
    int id = m.play(m.load(wavOf(q)), 5.0, 3, 1.0);
    std::vector<int> out = mixMono(m, 3 * (len - off));
    EXPECT_FALSE(m.isPlaying(id));
    EXPECT_EQ(mixMono(m, 10), constant(10, 0));
    const int rep = len - off;
    for (int j = 0; j < rep; ++j) EXPECT_EQ(out[static_cast<size_t>(j)], q[static_cast<size_t>(off + j)]) << j;
    // Starts at 1 because the first pass has no seam before it and was compared exactly above.
    for (int r = 1; r < 3; ++r) {
        for (int j = 0; j < rep; ++j) {
            int got = out[static_cast<size_t>(r * rep + j)];
            int restart = q[static_cast<size_t>(off + j)];
            if (j >= kSeam) {
                EXPECT_EQ(got, restart) << r << ":" << j;
            } else {
                // Blending from the sound's own start into the restart point.
                int natural = q[static_cast<size_t>(j)];
                // The blend must stay between its two sources, give or take one for rounding. At j
                // = 0 these are q[0] = 90 and q[40] = 3690.
                EXPECT_GE(got, std::min(natural, restart) - 1) << r << ":" << j;
                EXPECT_LE(got, std::max(natural, restart) + 1) << r << ":" << j;
            }
        }
        // A pass opens on the sample that would naturally follow the sound's end, with the restart
        // point not yet mixed in; otherwise the blend itself would begin with a jump.
        EXPECT_NEAR(out[static_cast<size_t>(r * rep)], q[0], 2);
    }
}

TEST(MixerPlay, RestartingPartWayIntoALoopDoesNotClick) {
    // Ten whole cycles, so the sound loops cleanly from its end to its start;
    // restarting 13 frames in would jump by about half the amplitude.
    Mixer m(kRate);
    std::vector<int> q(400);
    for (size_t i = 0; i < q.size(); ++i) q[i] = static_cast<int>(std::lround(16000 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 40.0)));
    // Two copies back to back, so that the step from the last sample to the first is measured too.
    int soundStep = maxStep(repeated(q, 0, 2));
    // 13 frames given in milliseconds: 13 * 1000 / 8000 = 1.625.
    m.play(m.load(wavOf(q)), 13.0 * 1000 / kRate, 4, 1.0);
    std::vector<int> out = mixMono(m, 4 * (400 - 13));
    EXPECT_LE(maxStep(out), soundStep * 3 / 2);
    // Guards the test data: q[399] is about -2503 and q[13] about 14256, a gap of some 16759
    // against a largest normal step of about 2503. With a smaller gap the check above would pass
    // without any blending.
    EXPECT_GT(std::abs(q[399] - q[13]), 5 * soundStep) << "the case no longer tests a rough seam";
}

TEST(MixerPlay, AnOffsetPastTheEndGivesAFinishedChannel) {
    Mixer m(kRate);
    int sound = m.load(wavOf(ramp(80, 100)));
    // 10 ms is exactly the 80 frames of the sound, so nothing is left to play. 1e300 ms is far
    // beyond what an integer frame count can hold and must be caught before any conversion.
    for (double ms : {10.0, 1000.0, 1e300}) {
        int id = m.play(sound, ms, 3, 1.0);
        EXPECT_GT(id, 0) << ms;
        EXPECT_FALSE(m.isPlaying(id)) << ms;
    }
    EXPECT_EQ(mixMono(m, 50), constant(50, 0));
}

TEST(MixerPlay, NegativeOrMeaninglessOffsetsStartAtTheBeginning) {
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    for (double ms : {-20.0, std::nan(""), -HUGE_VAL}) {
        Mixer m(kRate);
        std::vector<int> q = ramp(30, 300);
        m.play(m.load(wavOf(q)), ms, 1, 1.0);
        EXPECT_EQ(mixMono(m, 30), q) << ms;
    }
}

TEST(MixerPlay, UnknownSoundsAndStaleChannelsAreHarmless) {
    Mixer m(kRate);
    EXPECT_EQ(m.play(0, 0, 1, 1.0), -1);
    int sound = m.load(wavOf(ramp(10, 10)));
    EXPECT_EQ(m.play(sound + 1, 0, 1, 1.0), -1);
    EXPECT_EQ(m.play(-1, 0, 1, 1.0), -1);
    EXPECT_FALSE(m.isPlaying(-1));
    // Calls on ids that name no channel are ignored; these lines pass by not crashing.
    m.setVolume(-1, 0.5);
    m.stop(-1);
    m.stop(777);
    EXPECT_FALSE(m.volume(777).has_value());
    EXPECT_EQ(m.soundFrames(sound + 1), 0u);
    m.startMusic(42);
    EXPECT_FALSE(m.musicPlaying());
}

TEST(MixerPlay, ChannelIdsAreNeverReused) {
    Mixer m(kRate);
    int sound = m.load(wavOf(ramp(10, 10)));
    int a = m.play(sound, 0, 1, 1.0);
    // 20 frames outlast the 10-frame sound, so the first channel is over before the second starts.
    mixMono(m, 20);
    int b = m.play(sound, 0, 1, 1.0);
    EXPECT_NE(a, b);
    EXPECT_FALSE(m.isPlaying(a));
    EXPECT_TRUE(m.isPlaying(b));
    m.stop(a);  // a stale id must not touch the new channel
    EXPECT_TRUE(m.isPlaying(b));
}

TEST(MixerPlay, OverlappingCopiesAddUp) {
    Mixer m(kRate);
    std::vector<int> q = ramp(50, 100);
    int sound = m.load(wavOf(q));
    m.play(sound, 0, 1, 1.0);
    // Puts the first copy 10 frames ahead, hence the q[i + 10] + q[i] below: out[0] is 1100 + 100
    // = 1200.
    mixMono(m, 10);
    m.play(sound, 0, 1, 1.0);
    std::vector<int> out = mixMono(m, 40);
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(out[i], q[i + 10] + q[i]) << i;
}

TEST(MixerPlay, ARepeatCountOfTheLargestIntPlaysPracticallyForever) {
    Mixer m(kRate);
    std::vector<int> q = ramp(7, 1000);
    // The total length, 7 * 2147483647 frames, does not fit in a 32-bit int, and neither does the
    // count plus one, so arithmetic on either must not wrap and end the channel early.
    int id = m.play(m.load(wavOf(q)), 0, 2147483647, 1.0);
    std::vector<int> out = mixMono(m, 7 * 3000);
    EXPECT_TRUE(m.isPlaying(id));
    EXPECT_EQ(out, repeated(q, 0, 3000));
}

// asked goes to play(); applied is what volume() must report and the samples must show. Values are
// clamped to 0..1 and NaN counts as 0.
struct VolumeCase {
    double asked, applied;
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << "volume " << c.asked; }

class MixerVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(MixerVolume, StartsAtTheClampedVolume) {
    Mixer m(kRate);
    std::vector<int> q = ramp(40, 500);
    int id = m.play(m.load(wavOf(q)), 0, 1, GetParam().asked);
    ASSERT_TRUE(m.volume(id).has_value());
    EXPECT_DOUBLE_EQ(*m.volume(id), GetParam().applied);
    // The level holds from the very first sample: a new channel does not glide up to its volume.
    std::vector<int> out = mixMono(m, 40);
    for (size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(out[i], q[i] * GetParam().applied, 1.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, MixerVolume,
                         ::testing::Values(VolumeCase{1.0, 1.0}, VolumeCase{0.5, 0.5}, VolumeCase{0.0, 0.0},
                                           VolumeCase{2.5, 1.0}, VolumeCase{-1.0, 0.0}, VolumeCase{std::nan(""), 0.0}));

TEST(MixerVolume, ChangesGlideInAStraightLineOverTheRamp) {
    Mixer m(kRate);
    int id = m.play(m.load(wavOf(constant(1000, 16000))), 0, 1, 1.0);
    mixMono(m, 10);
    m.setVolume(id, 0.25);
    // volume() reports the target at once, while the sound is still on its way there.
    EXPECT_DOUBLE_EQ(*m.volume(id), 0.25);
    std::vector<int> out = mixMono(m, kRamp + 20);
    EXPECT_EQ(out[0], 16000) << "the glide starts from where the volume was";
    // 16000 * 0.75 / 40 = 300 a frame, so out[1] is about 15700 and out[40] has reached 4000.
    const double perFrame = 16000 * 0.75 / kRamp;
    for (int i = 1; i <= kRamp; ++i) EXPECT_NEAR(out[static_cast<size_t>(i)], 16000 - perFrame * i, 1.5) << i;
    for (int i = kRamp; i < kRamp + 20; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 4000) << i;
}

TEST(MixerVolume, AChangeDuringAGlideRestartsItFromTheCurrentLevel) {
    Mixer m(kRate);
    int id = m.play(m.load(wavOf(constant(1000, 16000))), 0, 1, 0.0);
    m.setVolume(id, 1.0);
    // Half of the glide from 0 to 1 leaves the level at 0.5, which is 8000 on this sound.
    mixMono(m, kRamp / 2);
    m.setVolume(id, 0.0);
    std::vector<int> out = mixMono(m, kRamp + 5);
    EXPECT_NEAR(out[0], 8000, 1.5);
    // The new glide takes the full 40 frames from 0.5 down to 0, so it falls by 200 a frame; the 2
    // allows for rounding. Starting from the old target instead would jump to 16000.
    EXPECT_LE(maxStep(out), 16000 / kRamp / 2 + 2);
    EXPECT_EQ(out.back(), 0);
}

TEST(MixerStop, CountsAsStoppedAtOnceAndFadesWithoutAJump) {
    Mixer m(kRate);
    int id = m.play(m.load(wavOf(constant(1000, 16000))), 0, 1, 1.0);
    mixMono(m, 10);
    m.stop(id);
    // The id is dead as soon as stop() returns, although 40 more frames of fade are still to be
    // heard.
    EXPECT_FALSE(m.isPlaying(id));
    EXPECT_FALSE(m.volume(id).has_value());
    m.setVolume(id, 1.0);  // too late: it is gone
    std::vector<int> out = mixMono(m, kRamp + 10);
    EXPECT_EQ(out[0], 16000);
    // A fade from 16000 over 40 frames falls by 400 a frame.
    EXPECT_LE(maxStep(out), 16000 / kRamp + 1);
    EXPECT_EQ(std::vector<int>(out.begin() + kRamp, out.end()), constant(10, 0));
    m.stop(id);
    EXPECT_EQ(mixMono(m, 10), constant(10, 0));
}

TEST(MixerMusic, LoopsFromItsBeginningForever) {
    Mixer m(kRate);
    std::vector<int> q = ramp(50, 300);
    m.startMusic(m.load(wavOf(q)));
    EXPECT_TRUE(m.musicPlaying());
    // 40 passes and a half, so the output ends in the middle of a loop.
    std::vector<int> out = mixMono(m, 50 * 40 + 25);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], q[i % 50]) << i;
    EXPECT_TRUE(m.musicPlaying());
}

TEST(MixerMusic, StartingAgainRestartsFromTheBeginning) {
    Mixer m(kRate);
    std::vector<int> q(100, 0);
    q[0] = 10000;  // a click marks where the track starts
    int music = m.load(wavOf(q));
    m.startMusic(music);
    // Leaves the first run 30 frames in. Had it simply gone on, its next clicks would fall at 70
    // and 170 of the output below rather than at 0, 100 and 200.
    mixMono(m, 30);
    m.startMusic(music);
    std::vector<int> out = mixMono(m, 201);
    // The replaced run fades out underneath, but it is in its silent stretch during those 40
    // frames and adds nothing.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i % 100 == 0 ? 10000 : 0) << i;
}

TEST(MixerMusic, PlaysAtTheMusicVolumeWhichGlides) {
    Mixer m(kRate);
    // Set with no music playing: the volume belongs to the mixer and applies to the next track
    // started.
    m.setMusicVolume(0.0);
    EXPECT_DOUBLE_EQ(m.musicVolume(), 0.0);
    m.startMusic(m.load(wavOf(constant(400, 16000))));
    EXPECT_EQ(mixMono(m, 20), constant(20, 0));
    m.setMusicVolume(0.5);
    std::vector<int> out = mixMono(m, kRamp + 10);
    // From 0 to 0.5 the glide climbs 8000 over 40 frames, 200 a frame.
    EXPECT_LE(maxStep(out), 8000 / kRamp + 1);
    EXPECT_EQ(out.back(), 8000);
    m.setMusicVolume(7);
    EXPECT_DOUBLE_EQ(m.musicVolume(), 1.0);
}

TEST(MixerMusic, StopFadesOutAndTheVolumeIsKeptForTheNextStart) {
    Mixer m(kRate);
    int music = m.load(wavOf(constant(400, 16000)));
    m.setMusicVolume(0.5);
    m.startMusic(music);
    mixMono(m, 10);
    m.stopMusic();
    EXPECT_FALSE(m.musicPlaying());
    std::vector<int> out = mixMono(m, kRamp + 10);
    EXPECT_EQ(out[0], 8000);
    EXPECT_LE(maxStep(out), 8000 / kRamp + 1);
    EXPECT_EQ(out.back(), 0);
    m.stopMusic();
    m.startMusic(music);
    // The new start is at the kept 0.5 from its first frame, so the fade-out must not have lowered
    // the stored music volume.
    EXPECT_EQ(mixMono(m, 5), constant(5, 8000));
}

TEST(MixerMusic, MixesWithTheChannels) {
    Mixer m(kRate);
    m.startMusic(m.load(wavOf(constant(64, 1000))));
    m.play(m.load(wavOf(constant(10, 2000))), 0, 1, 0.5);
    std::vector<int> out = mixMono(m, 20);
    // The channel gives 2000 * 0.5 = 1000 on top of the music's 1000 for its 10 frames; after that
    // the music is alone. The channel's volume does not touch the music.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(out[i], i < 10 ? 2000 : 1000) << i;
}

TEST(MixerLoad, ResamplesLinearlyToTheOutputRate) {
    // Twice the file's rate: 5 frames become 10, the even ones copied and the odd ones halfway
    // between neighbours, such as (600 + 1000) / 2 = 800. The last is (-4000 + 600) / 2 = -1700.
    Mixer m(2 * kRate);
    std::vector<int> q = {600, 1000, 3000, 2000, -4000};
    int sound = m.load(wavOf(q));
    ASSERT_EQ(m.soundFrames(sound), 10u);
    m.play(sound, 0, 1, 1.0);
    // Past the last frame it leans towards the first one again, as a loop would.
    EXPECT_EQ(mixMono(m, 10), (std::vector<int>{600, 800, 1000, 2000, 3000, 2500, 2000, -1000, -4000, -1700}));
}

TEST(MixerLoad, DownsamplesByDroppingBetweenFrames) {
    Mixer m(kRate);
    std::vector<int> q = ramp(40, 100);
    // A file at 16000 into a mixer at 8000: output frame i sits exactly on file frame 2 * i, so no
    // averaging takes place.
    int sound = m.load(wavOf(q, 2 * kRate));
    ASSERT_EQ(m.soundFrames(sound), 20u);
    m.play(sound, 0, 1, 1.0);
    std::vector<int> out = mixMono(m, 20);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(out[i], q[2 * i]) << i;
}

TEST(MixerLoad, MusicAtHalfTheRateKeepsItsLengthInTime) {
    Mixer m(44100);
    int music = m.load(wavOf(constant(22050, 100), 22050));
    EXPECT_EQ(m.soundFrames(music), 44100u);
}

TEST(MixerLoad, FoldsStereoToMono) {
    Mixer m(kRate);
    // Five interleaved pairs, each averaged: (8000, 0) gives 4000, (3, 0) gives 1.5 and so 2, (-3,
    // 0) gives -1.5 and so -2.
    int sound = m.load(wavOf({8000, 0, 2000, 6000, -4000, -2000, 3, 0, -3, 0}, kRate, 2));
    ASSERT_EQ(m.soundFrames(sound), 5u);
    m.play(sound, 0, 1, 1.0);
    // Halves round away from zero.
    EXPECT_EQ(mixMono(m, 5), (std::vector<int>{4000, 4000, -3000, 2, -2}));
}

TEST(MixerLoad, RejectsBytesThatAreNotASound) {
    Mixer m(kRate);
    EXPECT_THROW(m.load("not a sound at all"), WavError);
    EXPECT_THROW(m.load(""), WavError);
    EXPECT_EQ(m.play(0, 0, 1, 1.0), -1) << "a failed load must not leave a sound behind";
}

TEST(MixerLoad, AnEmptySoundPlaysNothing) {
    Mixer m(kRate);
    int sound = m.load(wavOf({}));
    EXPECT_EQ(m.soundFrames(sound), 0u);
    // Five repeats of nothing must end at once; a loop that waits for a zero-length sound to
    // advance would never finish.
    EXPECT_FALSE(m.isPlaying(m.play(sound, 0, 5, 1.0)));
    m.startMusic(sound);
    EXPECT_FALSE(m.musicPlaying());
    EXPECT_EQ(mixMono(m, 8), constant(8, 0));
}

TEST(MixerOutput, WritesTheSameSampleToEveryChannel) {
    Mixer m(kRate);
    std::vector<int> q = ramp(6, 1000);
    m.play(m.load(wavOf(q)), 0, 1, 1.0);
    std::vector<int16_t> out(12);
    m.mix(out.data(), 6, 2);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(out[2 * i], q[i]);
        EXPECT_EQ(out[2 * i + 1], q[i]);
    }
}

TEST(MixerOutput, EmptyRequestsNeitherWriteNorAdvance) {
    Mixer m(kRate);
    std::vector<int> q = ramp(6, 1000);
    m.play(m.load(wavOf(q)), 0, 1, 1.0);
    int16_t guard = 99;
    // No frames, a negative count, no output channels and a null buffer in turn. The last asks for
    // 6 frames, the whole sound, so if it advanced the channel the final check would hear silence.
    m.mix(&guard, 0, 1);
    m.mix(&guard, -4, 1);
    m.mix(&guard, 1, 0);
    m.mix(nullptr, 6, 1);
    EXPECT_EQ(guard, 99);
    EXPECT_EQ(mixMono(m, 6), q);
}

// Two copies already sum to 58000, past the 16-bit limit of 32767; plain wrapping would turn that
// into -7536. From the third copy on the output may sit flat at the top, so growth is only
// required up to two.
TEST(MixerOutput, LoudSumsBendTowardsFullScaleInsteadOfWrapping) {
    int last = 0;
    for (int copies = 1; copies <= 6; ++copies) {
        Mixer m(kRate);
        int loud = m.load(wavOf(constant(20, 29000)));  // about 0.89 of full scale
        for (int c = 0; c < copies; ++c) m.play(loud, 0, 1, 1.0);
        int now = mixMono(m, 20)[5];
        // Louder or, once saturated, as loud; never wrapped round to negative.
        if (copies <= 2)
            EXPECT_GT(now, last) << copies;
        else
            EXPECT_GE(now, last) << copies;
        last = now;
    }
    EXPECT_GT(last, 32600);
}

TEST(MixerOutput, QuietSumsPassUnchanged) {
    Mixer m(kRate);
    // Two copies sum to 26000, about 0.79 of full scale, so the bending must not begin below that
    // level.
    int s = m.load(wavOf(constant(10, 13000)));
    m.play(s, 0, 1, 1.0);
    m.play(s, 0, 1, 1.0);
    EXPECT_EQ(mixMono(m, 10), constant(10, 26000));
}

TEST(MixerThreads, TheAudioThreadMixesWhileTheGameChangesChannels) {
    Mixer m(kRate);
    int sound = m.load(wavOf(ramp(200, 50)));
    std::atomic<bool> done{false};
    // Stands in for the audio device's thread: it mixes stereo blocks without pause while the loop
    // below calls nearly all the other methods. The loop itself checks no result; a race would
    // show as a crash, a hang, sound left over at the end, or a report from a thread sanitizer.
    std::thread audio([&] {
        std::vector<int16_t> block(256 * 2);
        while (!done.load()) m.mix(block.data(), 256, 2);
    });
    std::vector<int> live;
    for (int i = 0; i < 3000; ++i) {
        switch (i % 6) {
        // Offsets run from 0 to 18 ms. Once the sound has been swapped for a 105-frame one, about
        // 13 ms, some of these channels start past its end.
        case 0: live.push_back(m.play(sound, i % 20, 1 + i % 3, 0.5)); break;
        case 1: if (!live.empty()) m.setVolume(live.back(), (i % 10) / 10.0); break;
        case 2: if (!live.empty()) { m.stop(live.front()); live.erase(live.begin()); } break;
        case 3: m.startMusic(sound); break;
        case 4: m.setMusicVolume((i % 7) / 7.0); break;
        default:
            if (i % 60 == 5) m.stopMusic();
            // Loads while the other thread is mixing, so adding a sound must not disturb the ones
            // being played.
            if (i % 300 == 5) sound = m.load(wavOf(ramp(100 + i % 50, 40)));
            break;
        }
        if (!live.empty()) (void)m.isPlaying(live.back());
    }
    // Must come before join(), or the audio loop would never end.
    done = true;
    audio.join();
    for (int id : live) m.stop(id);
    m.stopMusic();
    // Runs out the 40-frame fades left by the stops, so that the next block has to be pure
    // silence.
    mixMono(m, kRamp + 1);
    EXPECT_EQ(mixMono(m, 32), constant(32, 0));
}

// ---- sounds played straight from their files ----

// A sound several decoding blocks long, rough enough that a sample out of
// place shows: streamed, every channel and the music hear what load() makes.
struct StreamCase {
    // Also becomes the test's name in googletest, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    int fileRate;
    int channels;
    double offsetMs;
    int repeats;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class MixerStreamed : public ::testing::TestWithParam<StreamCase> {
protected:
    std::string file() const {
        const StreamCase& c = GetParam();
        std::vector<int> q(static_cast<size_t>(5003 * c.channels));
        // Neighbouring samples differ by 7919 upwards or 16082 downwards, as in -12000, -4081,
        // 3838, 11757, -4325, so output shifted by a single frame cannot pass as equal.
        for (size_t i = 0; i < q.size(); ++i) q[i] = static_cast<int>((i * 7919) % 24001) - 12000;
        return wavOf(q, c.fileRate, c.channels);
    }
};

TEST_P(MixerStreamed, PlaysTheSamplesLoadMakes) {
    const StreamCase& c = GetParam();
    const std::string bytes = file();
    Mixer whole(kRate), streamed(kRate);
    const int a = whole.load(bytes), b = streamed.loadStreamed(bytes);
    ASSERT_EQ(streamed.soundFrames(b), whole.soundFrames(a));
    // Room for all passes and a silent tail. The upsampled case has 10006 frames and 2 repeats, so
    // 30118 are compared.
    const int frames = static_cast<int>(whole.soundFrames(a)) * (c.repeats + 1) + 100;
    whole.play(a, c.offsetMs, c.repeats, 0.7);
    streamed.play(b, c.offsetMs, c.repeats, 0.7);
    EXPECT_EQ(mixMono(streamed, frames), mixMono(whole, frames));
}

TEST_P(MixerStreamed, LoopsAsMusicAndRestartsAsLoadMakesIt) {
    const std::string bytes = file();
    Mixer whole(kRate), streamed(kRate);
    const int a = whole.load(bytes), b = streamed.loadStreamed(bytes);
    // Two full loops and part of a third, so the second start interrupts a track that is still
    // playing.
    const int frames = static_cast<int>(whole.soundFrames(a)) * 2 + 333;
    for (int start = 0; start < 2; ++start) {
        whole.startMusic(a);
        streamed.startMusic(b);
        // The restart also fades out the track it replaces.
        ASSERT_EQ(mixMono(streamed, frames), mixMono(whole, frames)) << "start " << start;
    }
    whole.stopMusic();
    streamed.stopMusic();
    EXPECT_EQ(mixMono(streamed, kRamp + 5), mixMono(whole, kRamp + 5));
}

// 4000 and 11025 against the mixer's 8000 give a whole and an uneven resampling step. The 5003
// frames at 4000 last about 1251 ms, so 333.3 ms falls inside the sound and 5000 ms beyond it.
INSTANTIATE_TEST_SUITE_P(Cases, MixerStreamed,
                         ::testing::Values(StreamCase{"at_the_output_rate", kRate, 1, 0, 1},
                                           StreamCase{"upsampled", 4000, 1, 0, 2},
                                           StreamCase{"downsampled", 11025, 1, 0, 1},
                                           StreamCase{"stereo_folded", 6000, 2, 0, 1},
                                           StreamCase{"repeated_from_an_offset", 4000, 1, 333.3, 3},
                                           StreamCase{"offset_past_the_end", 4000, 1, 5000, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MixerStreamedLoad, ChannelsOfOneSoundKeepTheirOwnPlaces) {
    std::vector<int> q(6000);
    for (size_t i = 0; i < q.size(); ++i) q[i] = static_cast<int>((i * 31) % 8000) - 4000;
    const std::string bytes = wavOf(q);
    Mixer whole(kRate), streamed(kRate);
    const int a = whole.load(bytes), b = streamed.loadStreamed(bytes);
    whole.play(a, 0, 1, 0.5);
    streamed.play(b, 0, 1, 0.5);
    EXPECT_EQ(mixMono(streamed, 2500), mixMono(whole, 2500));
    // The second channel starts at frame 800 while the first is at 2500, so a decoding position
    // shared between them would put at least one in the wrong place.
    const int la = whole.play(a, 100, 1, 0.5), lb = streamed.play(b, 100, 1, 0.5);
    EXPECT_EQ(mixMono(streamed, 1000), mixMono(whole, 1000));
    whole.stop(la);
    streamed.stop(lb);
    // The first channel has 2500 frames left; the rest shows that it ends on time after its
    // neighbour was stopped.
    EXPECT_EQ(mixMono(streamed, 4000), mixMono(whole, 4000));
}

// Embedded sounds: a long one is played from its bytes at once, a short one is
// decoded whole in the mixer's own time; both sound as load() makes them.
TEST(MixerStreamedLoad, EmbeddedSoundsStreamWhenLongAndDecodeWholeWhenShort) {
    // One frame more than kStreamedSeconds at the file's rate, just enough to count as long. The
    // short sound below is its first second.
    const int longFrames = static_cast<int>(Mixer::kStreamedSeconds * 4000) + 1;
    std::vector<int> q(static_cast<size_t>(longFrames));
    for (size_t i = 0; i < q.size(); ++i) q[i] = static_cast<int>((i * 613) % 20001) - 10000;
    const std::string longSound = wavOf(q, 4000);
    const std::string shortSound = wavOf(std::vector<int>(q.begin(), q.begin() + 4000), 4000);
    Mixer whole(kRate), embedded(kRate);
    const int wl = whole.load(longSound), ws = whole.load(shortSound);
    const int el = embedded.loadEmbedded(longSound);
    EXPECT_TRUE(embedded.loaded()) << "a streamed sound waits for no decoding";
    whole.startMusic(wl);
    embedded.startMusic(el);
    EXPECT_EQ(mixMono(embedded, 3000), mixMono(whole, 3000)) << "the music from its first block";
    const int es = embedded.loadEmbedded(shortSound);
    // Without this wait the channel might stay silent until decoding ends and come in later than
    // in the reference mixer.
    embedded.finishLoading();
    EXPECT_TRUE(embedded.loaded());
    ASSERT_EQ(embedded.soundFrames(es), whole.soundFrames(ws));
    whole.play(ws, 250, 2, 0.5);
    embedded.play(es, 250, 2, 0.5);
    EXPECT_EQ(mixMono(embedded, 20000), mixMono(whole, 20000));
    EXPECT_THROW(embedded.loadEmbedded("not a sound at all"), WavError);
}

TEST(MixerStreamedLoad, RefusesWhatLoadRefusesAndStaysUsable) {
    Mixer m(kRate);
    EXPECT_THROW(m.loadStreamed("not a sound at all"), WavError);
    EXPECT_THROW(m.loadStreamed("OggS but not a Vorbis stream"), WavError);
    const std::string empty = wavOf({});
    const int none = m.loadStreamed(empty);
    EXPECT_EQ(m.soundFrames(none), 0u);
    EXPECT_FALSE(m.isPlaying(m.play(none, 0, 3, 1.0)));
    m.startMusic(none);
    EXPECT_FALSE(m.musicPlaying());
    const std::string one = wavOf(constant(30, 3000));
    m.startMusic(m.loadStreamed(one));
    // 75 frames of a 30-frame track wrap around twice, which makes the streamed sound start over
    // from its beginning.
    EXPECT_EQ(mixMono(m, 75), constant(75, 3000));
    EXPECT_TRUE(m.takeErrors().empty());
}

// ---- sounds decoded in the mixer's own time ----

TEST(MixerLoadLater, AChannelStartedBeforeItsSoundIsReadyPlaysItWholeOnceItIs) {
    // Long enough that the decoding is likely still running when play() comes.
    std::vector<int> q = ramp(40000, 1);
    for (int i = 0; i < 40000; ++i) q[static_cast<size_t>(i)] = (i * 37) % 20000 - 10000;
    Mixer m(kRate);
    int sound = m.loadLater(wavOf(q));
    int ch = m.play(sound, 0, 1, 1.0);
    int music = sound;
    m.startMusic(music);
    EXPECT_TRUE(m.isPlaying(ch));
    EXPECT_TRUE(m.musicPlaying());
    // Whatever comes out before the sound is ready is silence; then the sound
    // from its start, twice over (the channel and the music), nothing skipped.
    std::vector<int> heard;
    // 60000 frames in all. The sound is ready by block 3, so at most 6000 are silent and its 40000
    // frames fit in what remains.
    for (int block = 0; block < 30; ++block) {
        if (block == 3) m.finishLoading();  // from here on it is ready
        for (int v : mixMono(m, 2000)) heard.push_back(v);
    }
    // q[0] is -10000, so the first sample heard is the sound's start.
    auto first = std::find_if(heard.begin(), heard.end(), [](int v) { return v != 0; });
    ASSERT_NE(first, heard.end());
    size_t start = static_cast<size_t>(first - heard.begin());
    for (size_t i = 0; i < start; ++i) ASSERT_EQ(heard[i], 0);
    ASSERT_GE(heard.size() - start, q.size());
    // Twice q[i] shows that the channel and the music started on the same frame. The comparison
    // stops with the channel's single pass; after it the music loops alone.
    for (size_t i = 0; i < q.size(); ++i)
        ASSERT_EQ(heard[start + i], 2 * q[i]) << i;  // well below the soft clip's knee
    EXPECT_EQ(m.soundFrames(sound), q.size());
    EXPECT_TRUE(m.takeErrors().empty());
}

TEST(MixerLoadLater, DecodesTheSameSamplesAsLoad) {
    std::vector<int> q = ramp(500, 60);
    Mixer now(kRate), later(kRate);
    int a = now.load(wavOf(q, 4000));
    int b = later.loadLater(wavOf(q, 4000));  // resampled on the way
    later.finishLoading();
    ASSERT_EQ(later.soundFrames(b), now.soundFrames(a));
    now.play(a, 3.5, 2, 0.8);
    later.play(b, 3.5, 2, 0.8);
    // 500 frames become 1000, and 3.5 ms skips 28 of them, so two passes take 1944 frames. The
    // 2100 mixed cover the blended seam and a silent tail.
    EXPECT_EQ(mixMono(later, 2100), mixMono(now, 2100));
}

TEST(MixerLoadLater, ADamagedHeaderThrowsAtOnceAndTheMixerGoesOn) {
    Mixer m(kRate);
    // The header is checked inside the call, so the caller gets the exception directly and no
    // decoding is queued for it.
    EXPECT_THROW(m.loadLater("RIFF....WAVEjunk"), WavError);
    EXPECT_THROW(m.loadLater("OggS but not a Vorbis stream"), WavError);
    int s = m.loadLater(wavOf(constant(10, 1000)));
    m.finishLoading();
    m.play(s, 0, 1, 1.0);
    EXPECT_EQ(mixMono(m, 10), constant(10, 1000));
}

TEST(MixerLoadLater, AMixerEndsWhileItsSoundsAreStillBeingDecoded) {
    // Held by pointer so that the mixer can be destroyed at a chosen moment, with decoding work
    // still queued.
    auto m = std::make_unique<Mixer>(kRate);
    // Step 0 because a rising ramp of 200000 samples would leave the 16-bit range; only the length
    // matters here.
    for (int i = 0; i < 4; ++i) m->loadLater(wavOf(ramp(200000, 0)));
    m.reset();  // returns without waiting for the rest of the queue
    SUCCEED();
}
