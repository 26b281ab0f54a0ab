// Measures the sounds the synthesizer rendered for this build, the way one
// would check them by ear: clean header, sensible length, no clipping, no DC,
// loops that close without a click, and the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mixer.h"
#include "platform/sound_file.h"
#include "platform/wav.h"

using vessamire::platform::decodeSound;
using vessamire::platform::Mixer;
using vessamire::platform::Pcm16;
using vessamire::platform::parseWav;
using vessamire::platform::Wav;

namespace {

const std::string kDir = VESSAMIRE_SOUND_DIR;

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

unsigned u16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

std::vector<double> steps(const std::vector<float>& s) {
    std::vector<double> d;
    for (size_t i = 1; i < s.size(); ++i) d.push_back(std::fabs(s[i] - s[i - 1]));
    return d;
}

std::vector<double> bends(const std::vector<float>& s) {
    std::vector<double> d;
    for (size_t i = 2; i < s.size(); ++i) d.push_back(std::fabs(s[i] - 2.0 * s[i - 1] + s[i - 2]));
    return d;
}

double rms(const std::vector<float>& s, long from, long to) {
    double e = 0;
    long n = 0;
    for (long i = std::max(0L, from); i < to && i < static_cast<long>(s.size()); ++i, ++n)
        e += static_cast<double>(s[static_cast<size_t>(i)]) * s[static_cast<size_t>(i)];
    return n ? std::sqrt(e / static_cast<double>(n)) : 0.0;
}

// The step and the two bends across a loop's seam look like the sound's own: the step within
// their 90th percentile, the bends within `bendPercentile`.
void expectSmoothSeam(const std::vector<float>& s, double bendPercentile) {
    const size_t n = s.size();
    EXPECT_LE(std::fabs(s[0] - s[n - 1]), percentile(steps(s), 0.9));
    EXPECT_LE(std::fabs(s[0] - 2.0 * s[n - 1] + s[n - 2]), percentile(bends(s), bendPercentile));
    EXPECT_LE(std::fabs(s[1] - 2.0 * s[0] + s[n - 1]), percentile(bends(s), bendPercentile));
}

// The loudest sample in dBFS, and the mean (a DC offset).
struct Levels {
    double peakDb, mean;
};
Levels levels(const std::vector<float>& s) {
    float peak = 0;
    double sum = 0;
    for (float x : s) {
        peak = std::max(peak, std::fabs(x));
        sum += x;
    }
    return {20 * std::log10(peak), sum / static_cast<double>(s.size())};
}

struct SoundCase {
    const char* file;
    int rate;
    double minSeconds, maxSeconds;
    bool loops;  // its end must run into its start
    size_t maxBytes;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.file; }

class RenderedSound : public ::testing::TestWithParam<SoundCase> {
protected:
    void SetUp() override {
        bytes = readFile(kDir + "/" + GetParam().file);
        ASSERT_FALSE(bytes.empty()) << "missing " << GetParam().file;
        wav = parseWav(bytes);
    }
    std::string bytes;
    Wav wav;
};

TEST_P(RenderedSound, IsMonoSixteenBitPcmAtItsRate) {
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(bytes, 20), 1u);  // PCM
    EXPECT_EQ(u16(bytes, 34), 16u);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, GetParam().rate);
    EXPECT_LE(bytes.size(), GetParam().maxBytes);
}

TEST_P(RenderedSound, LengthIsWithinBounds) {
    double seconds = static_cast<double>(wav.frames()) / wav.sampleRate;
    EXPECT_GE(seconds, GetParam().minSeconds);
    EXPECT_LE(seconds, GetParam().maxSeconds);
}

TEST_P(RenderedSound, LevelsAreCleanAndAudible) {
    const std::vector<float>& s = wav.samples;
    const Levels l = levels(s);
    EXPECT_LT(l.peakDb, -0.5) << "peak in dBFS";
    EXPECT_LT(std::fabs(l.mean), 0.001) << "DC offset";
    EXPECT_GT(20 * std::log10(rms(s, 0, static_cast<long>(s.size()))), -35.0) << "RMS in dBFS";
}

TEST_P(RenderedSound, EndsRunIntoTheStartWithoutAClick) {
    const std::vector<float>& s = wav.samples;
    size_t n = s.size();
    ASSERT_GT(n, 3u);
    if (GetParam().loops) {
        // The step and the bend across the seam look like any other in the sound.
        expectSmoothSeam(s, 0.9);
    } else {
        // A sound played twice in a row must start and end in silence.
        long ms = wav.sampleRate / 1000;
        EXPECT_LT(rms(s, 0, ms), 0.002);
        EXPECT_LT(rms(s, static_cast<long>(n) - 5 * ms, static_cast<long>(n)), 0.002);
        EXPECT_LT(std::fabs(s[0]), 0.001);
        EXPECT_LT(std::fabs(s[n - 1]), 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, RenderedSound,
                         ::testing::Values(SoundCase{"rotate.wav", 44100, 1.6, 10.0, true, 1000000},
                                           SoundCase{"complete.wav", 44100, 0.3, 2.0, false, 300000},
                                           SoundCase{"music.wav", 22050, 30.0, 90.0, true, 3000000}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

// The sounds as the game stores them (Ogg Vorbis) against the PCM they were
// made from: as long, as clean, and close to it sample by sample.
struct StoredCase {
    const char* name;
    bool loops;
    double minSnrDb;  // signal to error, over the whole sound
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredSound : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSound, DecodesToThePcmItWasMadeFrom) {
    const StoredCase& c = GetParam();
    std::string pcmBytes = readFile(kDir + "/" + c.name + ".wav"), stored = readFile(kDir + "/" + c.name + ".ogg");
    ASSERT_FALSE(stored.empty()) << "missing " << c.name << ".ogg";
    EXPECT_EQ(stored.substr(0, 4), "OggS");
    EXPECT_LT(stored.size() * 5, pcmBytes.size()) << "stored at least five times smaller";
    Wav pcm = parseWav(pcmBytes);
    Pcm16 dec = decodeSound(stored);
    ASSERT_EQ(dec.channels, 1);
    EXPECT_EQ(dec.sampleRate, pcm.sampleRate);
    // The same length to the sample: the loops close where the PCM's do.
    ASSERT_EQ(dec.frames(), pcm.frames());
    std::vector<float> s(dec.samples.size());
    for (size_t i = 0; i < s.size(); ++i) s[i] = dec.samples[i] / 32768.0f;

    double signal = 0, error = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double d = static_cast<double>(s[i]) - pcm.samples[i];
        signal += static_cast<double>(pcm.samples[i]) * pcm.samples[i];
        error += d * d;
    }
    const double snr = 10 * std::log10(signal / std::max(error, 1e-30));
    std::cout << c.name << ": " << stored.size() << " bytes for " << pcmBytes.size() << " of PCM, SNR " << snr
              << " dB, error RMS " << 20 * std::log10(std::sqrt(error / static_cast<double>(s.size()))) << " dBFS\n";
    EXPECT_GE(snr, c.minSnrDb);

    // As clean as the PCM: no clipping, no DC, and the same seams.
    const Levels l = levels(s);
    EXPECT_LT(l.peakDb, -0.3) << "peak in dBFS";
    EXPECT_LT(std::fabs(l.mean), 0.001) << "DC offset";
    const size_t n = s.size();
    if (c.loops) {
        // The coding noise roughens every bend a little, the seam's too (the
        // turning sound's comes out at its 98th percentile): no rougher than
        // the sound's own ticks, far from a click.
        expectSmoothSeam(s, 0.99);
    } else {
        long ms = dec.sampleRate / 1000;
        EXPECT_LT(rms(s, 0, ms), 0.002);
        EXPECT_LT(rms(s, static_cast<long>(n) - 5 * ms, static_cast<long>(n)), 0.002);
    }
}

// Played straight from the stored file, as the desktop plays its music, a sound
// is what the mixer makes of it held whole: from its start, from offsets as
// the turning sound is started at, through its end into the next repetition.
TEST_P(StoredSound, PlaysTheSameStreamedAsHeldWhole) {
    const std::string stored = readFile(kDir + "/" + GetParam().name + ".ogg");
    ASSERT_FALSE(stored.empty());
    Mixer whole(44100), streamed(44100);
    const int a = whole.load(stored), b = streamed.loadStreamed(stored);
    const size_t n = whole.soundFrames(a);
    ASSERT_EQ(streamed.soundFrames(b), n);
    auto mix = [](Mixer& m, size_t frames) {
        std::vector<int16_t> out(frames);
        m.mix(out.data(), static_cast<int>(frames), 1);
        return out;
    };
    whole.startMusic(a);
    streamed.startMusic(b);
    ASSERT_EQ(mix(streamed, std::min<size_t>(n, 100000) + 500), mix(whole, std::min<size_t>(n, 100000) + 500));
    whole.stopMusic();
    streamed.stopMusic();
    const double seconds = static_cast<double>(n) / 44100;
    for (double offsetMs : {500.0, 1234.5, 1000.0 * seconds - 300.0}) {
        if (offsetMs * 44.1 >= static_cast<double>(n)) continue;
        whole.play(a, offsetMs, 2, 1.0);
        streamed.play(b, offsetMs, 2, 1.0);
        const size_t left = n - static_cast<size_t>(offsetMs * 44.1);
        const size_t frames = std::min<size_t>(left, 60000) + 2000;
        ASSERT_EQ(mix(streamed, frames), mix(whole, frames)) << offsetMs << " ms in";
        mix(whole, 2 * left);
        mix(streamed, 2 * left);
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, StoredSound,
                         ::testing::Values(StoredCase{"rotate", true, 22}, StoredCase{"complete", false, 30},
                                           StoredCase{"music", true, 28}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderedRotate, RestartsAnywhereFromHalfASecondToOneAndAHalfWithoutAClick) {
    // The game restarts each repetition at its random start point, so every
    // such restart has to be as smooth as the sound's own texture.
    std::string bytes = readFile(kDir + "/rotate.wav");
    Wav w = parseWav(bytes);
    double ordinary = percentile(steps(w.samples), 0.99);
    double roughest = percentile(steps(w.samples), 1.0);
    for (double ms : {500.0, 640.0, 777.7, 1000.0, 1234.5, 1499.9}) {
        Mixer m(44100);
        m.play(m.load(bytes), ms, 3, 1.0);
        size_t rep = w.frames() - static_cast<size_t>(std::llround(ms * 44.1));
        std::vector<int16_t> out(rep * 2 + 10);
        m.mix(out.data(), static_cast<int>(out.size()), 1);
        std::vector<float> x(out.begin(), out.end());
        for (float& v : x) v /= 32768.0f;
        double atWrap = 0, nearWrap = 0;
        for (size_t i = rep - 2; i <= rep + 2; ++i) atWrap = std::max(atWrap, static_cast<double>(std::fabs(x[i] - x[i - 1])));
        for (size_t i = rep - 500; i < rep + 1000; ++i) nearWrap = std::max(nearWrap, static_cast<double>(std::fabs(x[i] - x[i - 1])));
        EXPECT_LE(atWrap, ordinary) << ms;
        EXPECT_LE(nearWrap, roughest * 1.05) << ms;
    }
}

TEST(RenderedComplete, BeatsTwice) {
    Wav w = parseWav(readFile(kDir + "/complete.wav"));
    const std::vector<float>& s = w.samples;
    long r = w.sampleRate, win = r * 15 / 1000, before = r * 60 / 1000;
    // An onset: the level of the next 15 ms doubles that of the 60 ms before it.
    std::vector<double> onsets;
    long last = -r;
    for (long i = 0; i + win < static_cast<long>(s.size()); i += r / 1000) {
        double now = rms(s, i, i + win), earlier = rms(s, i - before, i);
        if (now > 0.03 && now > 2 * earlier && i - last > r / 10) {
            onsets.push_back(static_cast<double>(i) / r);
            last = i;
        }
    }
    ASSERT_EQ(onsets.size(), 2u);
    double gap = onsets[1] - onsets[0];
    EXPECT_GT(gap, 0.15);  // a heartbeat's two sounds, not a flam and not two beats
    EXPECT_LT(gap, 0.45);
}

TEST(RenderedSounds, TheSynthesizerWritesTheSameBytesEveryRun) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("vessamire-synth-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string cmd = std::string("\"") + VESSAMIRE_SYNTH + "\" \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const char* name : {"rotate.wav", "complete.wav", "music.wav"}) {
        std::string again = readFile((dir / name).string());
        EXPECT_FALSE(again.empty()) << name;
        EXPECT_TRUE(again == readFile(kDir + "/" + name)) << name << " differs from the build's copy";
    }
    fs::remove_all(dir);
}

}  // namespace
