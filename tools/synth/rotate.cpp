// The turning sound: a cog's teeth ticking past a pawl, over the soft whir of
// the mechanism. The game starts it somewhere in its second second and loops
// it for ever with its volume swelling on each turn, so it must be an even
// texture with nothing that marks where it begins.
#include "sounds.h"

namespace synth {
namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 4;
constexpr int kTicksPerSecond = 18;  // about five ticks in one quarter turn
constexpr size_t kFrames = static_cast<size_t>(kRate) * kSeconds;

// One tooth passing: a faint click, a small metallic ring and a woody knock.
Buffer tick(Rng& rng, float strength) {
    const size_t n = kRate / 20;
    Buffer out(n, 0.0f);
    double detune = rng.range(0.97, 1.03);
    struct Ring {
        double hz, amp, decay;
    };
    const Ring rings[] = {{2100, 0.45, 0.0050}, {3350, 0.22, 0.0030}, {1250, 0.38, 0.0090}, {420, 0.30, 0.0140}};
    for (const Ring& r : rings) {
        Phasor osc(r.hz * detune, kRate, rng.range(0, kTwoPi));
        double fall = std::exp(-1.0 / (r.decay * kRate));
        double level = r.amp;
        for (size_t i = 0; i < n; ++i) {
            out[i] += static_cast<float>(level * osc.value());
            osc.advance();
            level *= fall;
        }
    }
    Biquad body = Biquad::bandpass(2500, 1.2, kRate);
    double level = 0.6;
    double fall = std::exp(-1.0 / (0.0012 * kRate));
    for (size_t i = 0; i < n; ++i) {
        out[i] += body.process(static_cast<float>(level * rng.signedUniform()));
        level *= fall;
    }
    // Half a millisecond of rise keeps the tick soft rather than sharp.
    const double rise = 0.0005 * kRate;
    for (size_t i = 0; i < n; ++i) {
        double env = smoothStep(static_cast<double>(i) / rise) * (1.0 - smoothStep((static_cast<double>(i) - n * 0.7) / (n * 0.3)));
        out[i] = static_cast<float>(out[i] * env * strength);
    }
    return out;
}

}  // namespace

Rendered makeRotate() {
    Rng rng(0x7e55a417eu);
    Buffer ticks(kFrames, 0.0f);
    const int count = kTicksPerSecond * kSeconds;
    // A pawl over a four-toothed rhythm: one firm tick, three lighter ones.
    const float accents[] = {1.0f, 0.55f, 0.75f, 0.5f};
    for (int k = 0; k < count; ++k) {
        double at = static_cast<double>(k) * kFrames / count + rng.range(-0.0015, 0.0015) * kRate;
        float strength = accents[k % 4] * static_cast<float>(rng.range(0.85, 1.15));
        addInto(ticks, tick(rng, strength), std::lround(at), 1.0f, true);
    }

    // The whir: band-limited noise that flutters with the teeth.
    Buffer noise(kFrames);
    for (float& x : noise) x = static_cast<float>(rng.signedUniform());
    Biquad band = Biquad::bandpass(650, 0.6, kRate);
    Buffer whir = loopProcess(noise, band);
    Biquad dark = Biquad::lowpass(1400, 0.7, kRate);
    whir = loopProcess(whir, dark);
    // A low hum from the axle. Every frequency here fits a whole number of
    // cycles into the loop, which keeps the loop seamless.
    Phasor hum1(120, kRate), hum2(240, kRate, 1.0), hum3(360, kRate, 2.0);
    Phasor flutter(kTicksPerSecond, kRate), sway(0.5, kRate);
    Buffer mixed(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        double wobble = 0.8 + 0.2 * flutter.value();
        double hum = (0.05 * hum1.value() + 0.03 * hum2.value() + 0.015 * hum3.value()) * (0.85 + 0.15 * sway.value());
        mixed[i] = static_cast<float>(ticks[i] * 0.8 + whir[i] * 0.55 * wobble + hum);
        hum1.advance();
        hum2.advance();
        hum3.advance();
        flutter.advance();
        sway.advance();
    }
    Biquad soft = Biquad::lowpass(4500, 0.6, kRate);
    mixed = loopProcess(mixed, soft);
    removeMean(mixed);
    normalize(mixed, 0.7f);
    return {kRate, std::move(mixed)};
}

}  // namespace synth
