// The music: sixteen slow bars in A minor at 75 beats a minute, a felt-piano
// melody over a soft pad, a plucked arpeggio and a round bass. The harmony
// walks Fmaj7 G Em7 Am7 Dm7 G7 Cmaj7 E7 and the E7 leans back into the Fmaj7
// at the top, so the loop never cadences and never feels like it restarts.
// Everything is laid into one loop-length buffer with wrap-around, and the
// effects run as if the loop had always been playing.
#include <array>

#include "sounds.h"

namespace synth {
namespace {

constexpr int kRate = 22050;
constexpr int kBeat = kRate * 60 / 75;  // 17640 frames, exactly
constexpr int kBars = 16;
constexpr size_t kFrames = static_cast<size_t>(kBeat) * 4 * kBars;  // 51.2 s

using Voicing = std::array<int, 4>;

// Pad voicings, one a bar, moved by the smallest steps; the bass carries the root.
const Voicing kPad[kBars] = {
    {53, 57, 60, 64}, {53, 57, 60, 64},  // Fmaj7
    {55, 59, 62, 67}, {55, 59, 62, 67},  // G
    {55, 59, 62, 64}, {55, 59, 62, 64},  // Em7
    {55, 57, 60, 64}, {55, 57, 60, 64},  // Am7
    {53, 57, 60, 62}, {53, 57, 60, 62},  // Dm7
    {53, 59, 62, 67}, {53, 59, 62, 67},  // G7
    {55, 59, 64, 67}, {55, 59, 64, 67},  // Cmaj7
    {52, 57, 59, 62}, {52, 56, 59, 62},  // E7sus4, E7
};
const int kRoot[kBars] = {41, 41, 43, 43, 40, 40, 45, 45, 38, 38, 43, 43, 36, 36, 40, 40};

struct Note {
    int bar;
    double beat, length;
    int midi;
};

const Note kMelody[] = {
    {0, 1, 1, 69}, {0, 2, 1, 72}, {0, 3, 1, 76},
    {1, 0, 1.5, 74}, {1, 1.5, 0.5, 72}, {1, 2, 2, 69},
    {2, 0, 1, 71}, {2, 1, 1, 74}, {2, 2, 1.5, 76}, {2, 3.5, 0.5, 74},
    {3, 0, 3, 71},
    {4, 0, 1.5, 76}, {4, 1.5, 0.5, 74}, {4, 2, 1, 71}, {4, 3, 1, 67},
    {5, 0, 1.5, 69}, {5, 1.5, 0.5, 71}, {5, 2, 2, 67},
    {6, 0, 1, 64}, {6, 1, 1, 69}, {6, 2, 1, 72}, {6, 3, 1, 76},
    {7, 0, 1.5, 72}, {7, 1.5, 0.5, 71}, {7, 2, 2, 69},
    {8, 0, 1.5, 77}, {8, 1.5, 0.5, 76}, {8, 2, 1, 74}, {8, 3, 1, 72},
    {9, 0, 3, 69}, {9, 3, 1, 72},
    {10, 0, 1, 74}, {10, 1, 1, 71}, {10, 2, 1, 67}, {10, 3, 1, 71},
    {11, 0, 2, 74}, {11, 2, 1, 76}, {11, 3, 1, 77},
    {12, 0, 2, 76}, {12, 2, 1, 79}, {12, 3, 1, 76},
    {13, 0, 1.5, 74}, {13, 1.5, 0.5, 72}, {13, 2, 1, 71}, {13, 3, 1, 72},
    {14, 0, 2, 71}, {14, 2, 2, 69},
    {15, 0, 1, 71}, {15, 1, 3, 68},  // G sharp, rising into the A of the top
};

double seconds(double beats) { return beats * kBeat / kRate; }
long frameAt(int bar, double beat) { return std::lround((bar * 4 + beat) * kBeat); }

float rms(const Buffer& b) {
    double sum = 0;
    for (float x : b) sum += static_cast<double>(x) * x;
    return b.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(b.size())));
}

void setRms(Buffer& b, float target) {
    float r = rms(b);
    if (r > 0) scale(b, target / r);
}

// One cycle of a soft, flute-and-strings wave: few harmonics, falling fast.
class Table {
public:
    Table() : data_(kSize + 1) {
        const double amps[] = {1.0, 0.32, 0.16, 0.08, 0.05, 0.03, 0.02};
        for (size_t i = 0; i <= kSize; ++i) {
            double x = kTwoPi * static_cast<double>(i) / kSize, v = 0;
            for (size_t h = 0; h < std::size(amps); ++h) v += amps[h] * std::sin(x * static_cast<double>(h + 1));
            data_[i] = static_cast<float>(v);
        }
    }
    float at(double phase) const {  // phase in cycles, 0..1
        double p = phase * kSize;
        size_t i = static_cast<size_t>(p);
        double f = p - static_cast<double>(i);
        return static_cast<float>(data_[i] + (data_[i + 1] - data_[i]) * f);
    }

private:
    static constexpr size_t kSize = 4096;
    std::vector<float> data_;
};

// A pad note: three slightly detuned copies, a slow swell and a long release.
Buffer padNote(const Table& table, Rng& rng, int midi, double hold) {
    const double attack = 1.4, release = 2.2;
    size_t n = static_cast<size_t>((hold + release) * kRate);
    Buffer out(n, 0.0f);
    const double cents[] = {-7.0, 0.0, 6.0};
    for (double c : cents) {
        double step = midiHz(midi + c / 100.0) / kRate;
        double phase = rng.uniform();
        for (size_t i = 0; i < n; ++i) {
            out[i] += table.at(phase);
            phase += step;
            if (phase >= 1.0) phase -= 1.0;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = smoothStep(t / attack);
        if (t > hold) env *= 1.0 - smoothStep((t - hold) / release);
        out[i] = static_cast<float>(out[i] * env);
    }
    return out;
}

Buffer padPart(Rng& rng) {
    Table table;
    Buffer bus(kFrames, 0.0f);
    // Each of the four voices holds its note until the voicing moves it.
    for (size_t v = 0; v < 4; ++v) {
        int bar = 0;
        while (bar < kBars) {
            int midi = kPad[bar][v];
            int end = bar + 1;
            while (end < kBars && kPad[end][v] == midi) ++end;
            double hold = seconds(4.0 * (end - bar));
            addInto(bus, padNote(table, rng, midi, hold), frameAt(bar, 0), 1.0f, true);
            bar = end;
        }
    }
    Biquad soft = Biquad::lowpass(1800, 0.6, kRate);
    return loopProcess(bus, soft);
}

Buffer bassPart(Rng& rng) {
    const std::vector<Partial> round = {{1, 1.0, 2.5}, {2, 0.3, 1.2}, {3, 0.08, 0.6}};
    Buffer bus(kFrames, 0.0f);
    auto note = [&](int bar, double beat, double length, int midi, double velocity) {
        Buffer b = strike(midiHz(midi), round, 0.025, seconds(length), 0.3, kRate);
        long at = frameAt(bar, beat) + std::lround(rng.range(-0.004, 0.004) * kRate);
        addInto(bus, b, at, static_cast<float>(velocity), true);
    };
    for (int bar = 0; bar < kBars; bar += 2) {
        int root = kRoot[bar];
        note(bar, 0, 3.5, root, 1.0);
        note(bar + 1, 0, 2, root, 0.85);
        note(bar + 1, 2, 2, root + 7, 0.7);
    }
    return bus;
}

Buffer arpPart(Rng& rng) {
    const std::vector<Partial> pluck = {{1, 1.0, 0.9}, {2, 0.5, 0.45}, {3, 0.25, 0.3}, {4, 0.12, 0.2}, {5, 0.06, 0.15}};
    Buffer bus(kFrames, 0.0f);
    for (int bar = 0; bar < kBars; ++bar) {
        const Voicing& v = kPad[bar];
        // Quarter notes while the tune is introduced, then a rolling figure.
        const bool rolling = bar >= 4;
        const int steps = rolling ? 8 : 4;
        for (int s = 0; s < steps; ++s) {
            static const int figure[] = {0, 1, 2, 3, 4, 3, 2, 1};
            int idx = rolling ? figure[s] : s;
            int midi = idx == 4 ? v[0] + 12 : v[static_cast<size_t>(idx)];
            double beat = rolling ? s * 0.5 : s;
            double velocity = (s % (rolling ? 2 : 1) == 0 ? 1.0 : 0.72) * rng.range(0.9, 1.0);
            Buffer b = strike(midiHz(midi), pluck, 0.002, 0.9, 0.3, kRate);
            long at = frameAt(bar, beat) + std::lround(rng.range(-0.006, 0.006) * kRate);
            addInto(bus, b, at, static_cast<float>(velocity), true);
        }
    }
    return bus;
}

Buffer melodyPart(Rng& rng) {
    const std::vector<Partial> felt = {{1, 1.0, 1.6}, {2, 0.42, 0.9}, {3, 0.2, 0.6},
                                       {4, 0.1, 0.4},  {5, 0.05, 0.3}, {6, 0.03, 0.2}};
    Buffer bus(kFrames, 0.0f);
    for (const Note& n : kMelody) {
        // The middle of the tune sings out a little more.
        double phrase = (n.bar >= 8 && n.bar <= 13) ? 1.1 : 1.0;
        double velocity = phrase * rng.range(0.85, 1.0) * (n.beat == 0 ? 1.0 : 0.92);
        Buffer b = strike(midiHz(n.midi), felt, 0.006, seconds(n.length) + 0.1, 0.35, kRate);
        long at = frameAt(n.bar, n.beat) + std::lround(rng.range(-0.008, 0.008) * kRate);
        addInto(bus, b, at, static_cast<float>(velocity), true);
    }
    return bus;
}

}  // namespace

Rendered makeMusic() {
    Rng rng(0x3e1a2c0117u);
    Buffer melody = melodyPart(rng);
    Buffer pad = padPart(rng);
    Buffer arp = arpPart(rng);
    Buffer bass = bassPart(rng);
    // Balance by loudness rather than by raw gain: the tune on top, the rest beneath.
    setRms(melody, 1.0f);
    setRms(pad, 0.55f);
    setRms(arp, 0.3f);
    setRms(bass, 0.5f);

    Echo echo(static_cast<size_t>(kBeat * 3 / 4), 0.3, 2500, kRate);  // a dotted eighth
    Buffer echoes = loopProcess(melody, echo);

    Buffer dry(kFrames, 0.0f), send(kFrames, 0.0f);
    mixInto(dry, melody, 1.0f);
    mixInto(dry, echoes, 0.22f);
    mixInto(dry, pad, 1.0f);
    mixInto(dry, arp, 1.0f);
    mixInto(dry, bass, 1.0f);
    mixInto(send, melody, 0.5f);
    mixInto(send, echoes, 0.3f);
    mixInto(send, pad, 0.45f);
    mixInto(send, arp, 0.5f);
    mixInto(send, bass, 0.08f);
    Reverb hall(kRate, 0.84, 0.4);
    Buffer wet = loopProcess(send, hall);
    setRms(wet, 0.4f * rms(dry));
    mixInto(dry, wet, 1.0f);

    OnePoleLowpass air(7000, kRate);
    Buffer out = loopProcess(dry, air);
    removeMean(out);
    normalize(out, 0.7f);
    return {kRate, std::move(out)};
}

}  // namespace synth
