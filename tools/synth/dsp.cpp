/*
 * Turns numbers into sound one sample at a time: a noise source, oscillators and filters feed
 * whole-buffer helpers that build notes and lay them into tracks. The effects keep their history
 * between process() calls, so samples must arrive in time order and a new object starts from
 * silence. strike() sums Phasor partials under a smoothStep() envelope, addInto() places the
 * result, and normalize() sets the level through peak() and scale().
 */
#include "dsp.h"

#include <algorithm>

namespace synth {

// Twelve steps double the frequency and note 69 is 440 Hz, so note 45 gives 440 / 4 = 110 Hz.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// The state only steps by a constant, wrapping at 64 bits; the mixing works on a copy. An extra
// draw anywhere shifts every value drawn after it.
uint64_t Rng::next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, which a double holds exactly, and divides by 2^53, so the result never
// reaches 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

Phasor::Phasor(double hz, double rate, double phase)
    : x_(std::cos(phase)), y_(std::sin(phase)), c_(std::cos(kTwoPi * hz / rate)), s_(std::sin(kTwoPi * hz / rate)) {}

void Phasor::advance() {
    // Both lines need the old pair, so x_ and y_ are not written until the end.
    double x = x_ * c_ - y_ * s_;
    double y = x_ * s_ + y_ * c_;
    // Keep the radius at one; rounding would otherwise drift over long notes.
    double r = 1.5 - 0.5 * (x * x + y * y);
    // The factor approximates 1 / sqrt(x*x + y*y) near one: a squared radius of 1.002 gives 0.999.
    x_ = x * r;
    y_ = y * r;
}

OnePoleLowpass::OnePoleLowpass(double cutoffHz, double rate)
    : a_(static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / rate))) {}

namespace {
struct Coeffs {
    double w, cw, alpha;
};
Coeffs prepare(double hz, double q, double rate) {
    double w = kTwoPi * hz / rate;
    return {w, std::cos(w), std::sin(w) / (2.0 * q)};
}
}  // namespace

// Dividing by a0 here spares process() that step. The gain at 0 Hz is exactly one.
Biquad Biquad::lowpass(double hz, double q, double rate) {
    Coeffs k = prepare(hz, q, rate);
    double a0 = 1 + k.alpha;
    Biquad f;
    f.b0_ = (1 - k.cw) / 2 / a0;
    f.b1_ = (1 - k.cw) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * k.cw / a0;
    f.a2_ = (1 - k.alpha) / a0;
    return f;
}

// The b terms sum to zero, so a constant offset dies away.
Biquad Biquad::highpass(double hz, double q, double rate) {
    Coeffs k = prepare(hz, q, rate);
    double a0 = 1 + k.alpha;
    Biquad f;
    f.b0_ = (1 + k.cw) / 2 / a0;
    f.b1_ = -(1 + k.cw) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * k.cw / a0;
    f.a2_ = (1 - k.alpha) / a0;
    return f;
}

Biquad Biquad::bandpass(double hz, double q, double rate) {
    Coeffs k = prepare(hz, q, rate);
    double a0 = 1 + k.alpha;
    Biquad f;
    f.b0_ = k.alpha / a0;
    f.b1_ = 0;
    f.b2_ = -k.alpha / a0;
    f.a1_ = -2 * k.cw / a0;
    f.a2_ = (1 - k.alpha) / a0;
    return f;
}

float Biquad::process(float x) {
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    // The older slot must be filled before the newer one is overwritten.
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
}

Reverb::Reverb(double rate, double feedback, double damping)
    : feedback_(static_cast<float>(feedback)), damping_(static_cast<float>(damping)) {
    // Mutually prime-ish lengths (in 44.1 kHz samples) so the echoes do not line up.
    static const int combLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int allpassLengths[] = {556, 441, 341, 225};
    double k = rate / 44100.0;
    for (int n : combLengths) {
        Comb c;
        // At 22050 Hz, 1116 becomes 558. The floor of one keeps the modulo in process() valid.
        c.line.assign(static_cast<size_t>(std::max(1L, std::lround(n * k))), 0.0f);
        combs_.push_back(std::move(c));
    }
    for (int n : allpassLengths) {
        Allpass a;
        a.line.assign(static_cast<size_t>(std::max(1L, std::lround(n * k))), 0.0f);
        allpasses_.push_back(std::move(a));
    }
}

float Reverb::process(float x) {
    float in = x * 0.05f;
    float sum = 0;
    for (Comb& c : combs_) {
        float y = c.line[c.at];
        // A one-pole lowpass inside the loop: higher damping makes the highs fade sooner than the
        // lows.
        c.store = y * (1 - damping_) + c.store * damping_;
        c.line[c.at] = in + c.store * feedback_;
        c.at = (c.at + 1) % c.line.size();
        sum += y;
    }
    for (Allpass& a : allpasses_) {
        float b = a.line[a.at];
        // Here sum is still this stage's input, so the write must precede the next line.
        a.line[a.at] = sum + b * 0.5f;
        sum = b - sum;
        a.at = (a.at + 1) % a.line.size();
    }
    return sum;
}

Echo::Echo(size_t delayFrames, double feedback, double toneHz, double rate)
    : line_(std::max<size_t>(1, delayFrames), 0.0f), feedback_(static_cast<float>(feedback)), tone_(toneHz, rate) {}

float Echo::process(float x) {
    float y = line_[at_];
    // The filter sits before the line, so even the first repeat is darkened, and later ones more
    // so.
    line_[at_] = tone_.process(x + y * feedback_);
    at_ = (at_ + 1) % line_.size();
    return y;
}

Buffer strike(double hz, const std::vector<Partial>& partials, double attack, double hold, double release,
              double rate) {
    size_t n = static_cast<size_t>(std::lround((hold + release) * rate));
    Buffer out(n, 0.0f);
    for (const Partial& p : partials) {
        double f = hz * p.ratio;
        if (f >= rate * 0.45) continue;  // would alias
        Phasor osc(f, rate);
        // Multiplying by this every sample traces exp(-t / decay) without calling exp() in the
        // loop.
        double fall = p.decay > 0 ? std::exp(-1.0 / (p.decay * rate)) : 1.0;
        double level = p.amp;
        for (size_t i = 0; i < n; ++i) {
            out[i] += static_cast<float>(level * osc.value());
            osc.advance();
            level *= fall;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        double env = attack > 0 ? smoothStep(t / attack) : 1.0;
        if (t > hold) env *= 1.0 - smoothStep((t - hold) / release);
        out[i] = static_cast<float>(out[i] * env);
    }
    return out;
}

void addInto(Buffer& dst, const Buffer& src, long start, float gain, bool wrap) {
    long n = static_cast<long>(dst.size());
    if (n == 0) return;
    for (size_t i = 0; i < src.size(); ++i) {
        long at = start + static_cast<long>(i);
        if (wrap) {
            at %= n;
            // C++ remainders keep the sign: with n = 10, start -3 lands on 7.
            if (at < 0) at += n;
        } else if (at < 0 || at >= n) {
            continue;
        }
        dst[static_cast<size_t>(at)] += src[i] * gain;
    }
}

void scale(Buffer& b, float gain) {
    for (float& x : b) x *= gain;
}

void mixInto(Buffer& dst, const Buffer& src, float gain) {
    for (size_t i = 0; i < dst.size() && i < src.size(); ++i) dst[i] += src[i] * gain;
}

void removeMean(Buffer& b) {
    if (b.empty()) return;
    double sum = 0;
    for (float x : b) sum += x;
    float mean = static_cast<float>(sum / static_cast<double>(b.size()));
    for (float& x : b) x -= mean;
}

float peak(const Buffer& b) {
    float p = 0;
    for (float x : b) p = std::max(p, std::fabs(x));
    return p;
}

void normalize(Buffer& b, float targetPeak) {
    float p = peak(b);
    // Silence is left alone, which avoids dividing by zero.
    if (p > 0) scale(b, targetPeak / p);
}

// Clamps outside 0 to 1, so callers can pass times before or after the ramp.
double smoothStep(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return 0.5 - 0.5 * std::cos(kPi * t);
}

}  // namespace synth
