// The solved-level sound: a heart beating, "lub-dub", each beat a soft thump
// under a warm low note, the second a fifth above the first. The game plays
// it twice in a row, so it is one heartbeat long and ends in silence.
#include "sounds.h"

namespace synth {
namespace {

constexpr int kRate = 44100;
constexpr double kLength = 0.92;  // two plays make a calm pulse of about 65 a minute

// A kick-like thump whose pitch sinks as it fades.
Buffer thump(double baseHz, double extraHz, double sweep, double decay, double length) {
    size_t n = static_cast<size_t>(length * kRate);
    Buffer out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double hz = baseHz + extraHz * std::exp(-t / sweep);
        phase += kTwoPi * hz / kRate;
        double env = smoothStep(t / 0.003) * std::exp(-t / decay) * (1.0 - smoothStep((t - 0.6 * length) / (0.4 * length)));
        out[i] = static_cast<float>(std::sin(phase) * env);
    }
    return out;
}

Buffer beat(double toneHz, double thumpHz, double strength, double ring) {
    // Partials fall off fast and the upper ones die first: a felt mallet, not a bell.
    const std::vector<Partial> warm = {
        {1.0, 1.0, ring}, {2.0, 0.45, ring * 0.6}, {3.0, 0.18, ring * 0.4}, {4.0, 0.07, ring * 0.3}};
    Buffer tone = strike(toneHz, warm, 0.008, 0.45, 0.1, kRate);
    Buffer body = thump(thumpHz, thumpHz * 1.2, 0.025, ring * 0.3, 0.4);
    Buffer out(tone.size(), 0.0f);
    addInto(out, tone, 0, static_cast<float>(0.5 * strength), false);
    addInto(out, body, 0, static_cast<float>(0.9 * strength), false);
    return out;
}

}  // namespace

Rendered makeComplete() {
    size_t n = static_cast<size_t>(kLength * kRate);
    Buffer dry(n, 0.0f);
    const double lub = 0.012, dub = lub + 0.23;
    addInto(dry, beat(midiHz(45), 55, 1.0, 0.28), std::lround(lub * kRate), 1.0f, false);   // A2
    addInto(dry, beat(midiHz(52), 68, 0.78, 0.22), std::lround(dub * kRate), 1.0f, false);  // E3

    Biquad warmth = Biquad::lowpass(1500, 0.7, kRate);
    dry = process(dry, warmth);
    Reverb room(kRate, 0.72, 0.5);
    Buffer wet = process(dry, room);
    mixInto(dry, wet, 0.35f);
    Biquad noDc = Biquad::highpass(30, 0.7, kRate);
    dry = process(dry, noDc);

    // Close the room's tail so the second play starts from silence.
    const double fade = 0.08 * kRate;
    for (size_t i = 0; i < n; ++i) {
        double fromEnd = static_cast<double>(n - 1 - i);
        if (fromEnd < fade) dry[i] = static_cast<float>(dry[i] * smoothStep(fromEnd / fade));
    }
    normalize(dry, 0.84f);
    return {kRate, std::move(dry)};
}

}  // namespace synth
