#include "platform/mixer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/wav.h"

namespace vessamire::platform {
namespace {

constexpr double kPi = 3.14159265358979323846;

float clampVolume(double v) {
    if (!(v > 0.0)) return 0.0f;  // also NaN
    return v > 1.0 ? 1.0f : static_cast<float>(v);
}

// Transparent up to the knee, then bends smoothly towards full scale.
float softClip(float x) {
    constexpr float knee = 0.85f;
    float a = std::fabs(x);
    if (a <= knee) return x;
    float y = knee + (1.0f - knee) * std::tanh((a - knee) / (1.0f - knee));
    return x < 0 ? -y : y;
}

std::vector<float> toMono(const Wav& w) {
    size_t frames = w.frames();
    std::vector<float> mono(frames);
    size_t ch = static_cast<size_t>(w.channels);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (size_t c = 0; c < ch; ++c) sum += w.samples[i * ch + c];
        mono[i] = sum / static_cast<float>(ch);
    }
    return mono;
}

// Linear interpolation; past the last frame it reads the first one again, which
// is exactly right for loops and harmless for sounds that end in silence.
std::vector<float> resample(const std::vector<float>& in, int inRate, int outRate) {
    if (inRate == outRate || in.empty()) return in;
    uint64_t n = in.size();
    uint64_t outLen = (n * static_cast<uint64_t>(outRate) + static_cast<uint64_t>(inRate) / 2) / static_cast<uint64_t>(inRate);
    if (outLen == 0) outLen = 1;
    std::vector<float> out(static_cast<size_t>(outLen));
    for (uint64_t i = 0; i < outLen; ++i) {
        uint64_t num = i * static_cast<uint64_t>(inRate);
        uint64_t idx = num / static_cast<uint64_t>(outRate);
        double frac = static_cast<double>(num % static_cast<uint64_t>(outRate)) / outRate;
        float a = in[static_cast<size_t>(idx % n)];
        float b = in[static_cast<size_t>((idx + 1) % n)];
        out[static_cast<size_t>(i)] = static_cast<float>(a + (b - a) * frac);
    }
    return out;
}

}  // namespace

Mixer::Mixer(int outputRate)
    : rate_(outputRate < 1000 ? kDefaultRate : outputRate),
      rampFrames_(std::max(1, static_cast<int>(std::lround(kRampMs * rate_ / 1000.0)))),
      seamFrames_(std::max(1, static_cast<int>(std::lround(kSeamMs * rate_ / 1000.0)))) {}

Mixer::~Mixer() = default;

int Mixer::load(std::string_view wavBytes) {
    // Decoding is slow next to a mix block, so it happens outside the lock.
    Wav w = parseWav(wavBytes);
    auto sound = std::make_shared<Sound>();
    sound->data = resample(toMono(w), w.sampleRate, rate_);
    std::lock_guard lock(m_);
    sounds_.push_back(std::move(sound));
    return static_cast<int>(sounds_.size() - 1);
}

size_t Mixer::soundFrames(int soundId) const {
    std::lock_guard lock(m_);
    if (soundId < 0 || static_cast<size_t>(soundId) >= sounds_.size()) return 0;
    return sounds_[static_cast<size_t>(soundId)]->data.size();
}

void Mixer::rampTo(Voice& v, double volume) const {
    v.target = clampVolume(volume);
    v.rampLeft = rampFrames_;
    v.step = (v.target - v.gain) / static_cast<float>(rampFrames_);
}

int Mixer::play(int soundId, double offsetMs, int repeats, double volume) {
    std::lock_guard lock(m_);
    if (soundId < 0 || static_cast<size_t>(soundId) >= sounds_.size()) return -1;
    Voice v;
    v.id = nextChannel_;
    nextChannel_ = nextChannel_ == INT_MAX ? 1 : nextChannel_ + 1;
    v.sound = sounds_[static_cast<size_t>(soundId)];
    size_t len = v.sound->data.size();
    double off = std::isfinite(offsetMs) && offsetMs > 0 ? offsetMs * rate_ / 1000.0 : 0.0;
    if (off >= static_cast<double>(len)) return v.id;  // nothing left to play
    v.offset = static_cast<size_t>(std::llround(off));
    if (v.offset >= len) return v.id;
    v.pos = v.offset;
    v.repeatsLeft = repeats > 1 ? repeats - 1 : 0;
    // A fresh channel starts at its volume; only later changes glide.
    v.gain = v.target = clampVolume(volume);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

Mixer::Voice* Mixer::find(int channel) {
    if (channel <= 0) return nullptr;
    for (Voice& v : voices_)
        if (v.id == channel && !v.done) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::find(int channel) const {
    return const_cast<Mixer*>(this)->find(channel);
}

void Mixer::setVolume(int channel, double volume) {
    std::lock_guard lock(m_);
    if (Voice* v = find(channel)) rampTo(*v, volume);
}

std::optional<double> Mixer::volume(int channel) const {
    std::lock_guard lock(m_);
    if (const Voice* v = find(channel)) return v->target;
    return std::nullopt;
}

void Mixer::stop(int channel) {
    std::lock_guard lock(m_);
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == channel; });
    if (it == voices_.end()) return;
    if (!it->done) {
        Voice tail = std::move(*it);
        tail.id = 0;
        rampTo(tail, 0.0);
        tails_.push_back(std::move(tail));
    }
    voices_.erase(it);
}

bool Mixer::isPlaying(int channel) const {
    std::lock_guard lock(m_);
    return find(channel) != nullptr;
}

void Mixer::startMusic(int soundId) {
    std::lock_guard lock(m_);
    if (soundId < 0 || static_cast<size_t>(soundId) >= sounds_.size()) return;
    if (music_) {
        rampTo(*music_, 0.0);
        tails_.push_back(std::move(*music_));
        music_.reset();
    }
    if (sounds_[static_cast<size_t>(soundId)]->data.empty()) return;
    Voice v;
    v.sound = sounds_[static_cast<size_t>(soundId)];
    v.forever = true;
    v.gain = v.target = musicVolume_;
    music_ = std::move(v);
}

void Mixer::setMusicVolume(double volume) {
    std::lock_guard lock(m_);
    musicVolume_ = clampVolume(volume);
    if (music_) rampTo(*music_, musicVolume_);
}

double Mixer::musicVolume() const {
    std::lock_guard lock(m_);
    return musicVolume_;
}

void Mixer::stopMusic() {
    std::lock_guard lock(m_);
    if (!music_) return;
    rampTo(*music_, 0.0);
    tails_.push_back(std::move(*music_));
    music_.reset();
}

bool Mixer::musicPlaying() const {
    std::lock_guard lock(m_);
    return music_.has_value();
}

float Mixer::next(Voice& v) {
    const std::vector<float>& d = v.sound->data;
    float s = d[v.pos];
    if (v.seamDone < v.seamLen) {
        // Raised cosine: the two weights always sum to one.
        double w = 0.5 - 0.5 * std::cos(kPi * (v.seamDone + 0.5) / v.seamLen);
        s = static_cast<float>(w * s + (1.0 - w) * d[v.seamPos]);
        ++v.seamPos;
        ++v.seamDone;
    }
    float out = s * v.gain;
    if (v.rampLeft > 0) {
        v.gain += v.step;
        if (--v.rampLeft == 0) v.gain = v.target;
    }
    if (++v.pos >= d.size()) {
        if (v.forever || v.repeatsLeft > 0) {
            if (!v.forever) --v.repeatsLeft;
            v.pos = v.offset;
            if (v.offset > 0) {
                v.seamPos = 0;
                v.seamDone = 0;
                v.seamLen = static_cast<int>(std::min<size_t>(static_cast<size_t>(seamFrames_), d.size() - v.offset));
            }
        } else {
            v.done = true;
        }
    }
    return out;
}

void Mixer::mix(int16_t* out, int frames, int channels) {
    if (!out || frames <= 0 || channels <= 0) return;
    std::lock_guard lock(m_);
    scratch_.assign(static_cast<size_t>(frames), 0.0f);
    auto run = [&](Voice& v) {
        for (int i = 0; i < frames && !v.done; ++i) scratch_[static_cast<size_t>(i)] += next(v);
    };
    for (Voice& v : voices_) run(v);
    if (music_) run(*music_);
    for (Voice& v : tails_) {
        run(v);
        if (v.rampLeft == 0) v.done = true;  // faded out
    }
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
    std::erase_if(tails_, [](const Voice& v) { return v.done; });
    for (int i = 0; i < frames; ++i) {
        float y = softClip(scratch_[static_cast<size_t>(i)]);
        // The reader's scale, so a sound at full volume comes out bit for bit.
        long v = std::lround(y * 32768.0f);
        auto s = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
        for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] = s;
    }
}

}  // namespace vessamire::platform
