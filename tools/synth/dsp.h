#pragma once
// Small deterministic DSP kit for the build-time sound synthesizer. No library
// randomness (its distributions differ between standard libraries): the noise
// comes from our own fixed-seed generator, so every build makes the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

double midiHz(double note);

// splitmix64: tiny, fast and good enough for noise.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next();
    double uniform();                      // [0, 1)
    double signedUniform() { return 2.0 * uniform() - 1.0; }  // [-1, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t s_;
};

// A sine that advances by rotation instead of calling sin() every sample.
class Phasor {
public:
    Phasor(double hz, double rate, double phase = 0.0);
    double value() const { return y_; }
    void advance();

private:
    double x_, y_, c_, s_;
};

class OnePoleLowpass {
public:
    OnePoleLowpass(double cutoffHz, double rate);
    float process(float x) { return y_ += a_ * (x - y_); }

private:
    float a_;
    float y_ = 0;
};

// Direct form I biquad with the usual cookbook coefficients.
class Biquad {
public:
    static Biquad lowpass(double hz, double q, double rate);
    static Biquad highpass(double hz, double q, double rate);
    static Biquad bandpass(double hz, double q, double rate);  // 0 dB peak gain
    float process(float x);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A mono plate-ish room: parallel damped combs into series allpasses.
class Reverb {
public:
    Reverb(double rate, double feedback, double damping);
    float process(float x);  // wet signal only

private:
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> line;
        size_t at = 0;
    };
    std::vector<Comb> combs_;
    std::vector<Allpass> allpasses_;
    float feedback_, damping_;
};

// A feedback echo with a darkening loop.
class Echo {
public:
    Echo(size_t delayFrames, double feedback, double toneHz, double rate);
    float process(float x);  // wet signal only

private:
    std::vector<float> line_;
    size_t at_ = 0;
    float feedback_;
    OnePoleLowpass tone_;
};

// Runs a stateful effect over a loop as if it had always been looping: the
// loop is fed through twice and the second pass is kept, so tails that run
// past the end come back in at the start and the seam is continuous.
template <class Effect>
Buffer loopProcess(const Buffer& in, Effect& fx) {
    Buffer out(in.size());
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < in.size(); ++i) out[i] = fx.process(in[i]);
    return out;
}

template <class Effect>
Buffer process(const Buffer& in, Effect& fx) {
    Buffer out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = fx.process(in[i]);
    return out;
}

// One partial of a struck or plucked tone: frequency ratio to the fundamental,
// amplitude, and the time in seconds it takes to fall to 1/e (0: no decay).
struct Partial {
    double ratio, amp, decay;
};

// A tone that starts with a short rise, sounds for `hold` seconds with each
// partial dying away at its own pace, then closes over `release` seconds.
Buffer strike(double hz, const std::vector<Partial>& partials, double attack, double hold, double release,
              double rate);

// Adds src into dst from `start`; with wrap, what falls off the end comes in at the start.
void addInto(Buffer& dst, const Buffer& src, long start, float gain, bool wrap);

void scale(Buffer& b, float gain);
void mixInto(Buffer& dst, const Buffer& src, float gain);
void removeMean(Buffer& b);
float peak(const Buffer& b);
void normalize(Buffer& b, float targetPeak);

// Raised-cosine ramp from 0 to 1 as t goes from 0 to 1.
double smoothStep(double t);

}  // namespace synth
