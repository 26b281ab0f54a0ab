#include "platform/sound_file.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/wav.h"

// stb_vorbis from the system's stb: its implementation is compiled here, once.
#include <stb_vorbis.h>

namespace vessamire::platform {
namespace {

// Far longer than any sound of the game (an hour at 48 kHz, stereo): a header
// claiming more is damaged, and is refused before anything is allocated.
constexpr uint64_t kMaxSamples = 60ull * 60 * 48000 * 2;

bool isOgg(std::string_view b) { return b.size() >= 4 && b.substr(0, 4) == "OggS"; }

struct VorbisCloser {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
using Vorbis = std::unique_ptr<stb_vorbis, VorbisCloser>;

Vorbis openVorbis(std::string_view b) {
    if (b.size() > static_cast<size_t>(INT32_MAX)) throw WavError("ogg: file is too large");
    int error = 0;
    Vorbis v(stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(b.data()), static_cast<int>(b.size()),
                                    &error, nullptr));
    if (!v) throw WavError("ogg: not a Vorbis stream (error " + std::to_string(error) + ")");
    stb_vorbis_info info = stb_vorbis_get_info(v.get());
    if (info.channels < 1 || info.channels > 8)
        throw WavError("ogg: unsupported channel count " + std::to_string(info.channels));
    if (info.sample_rate < 1000 || info.sample_rate > 384000)
        throw WavError("ogg: unsupported sample rate " + std::to_string(info.sample_rate));
    return v;
}

Pcm16 decodeVorbis(std::string_view b) {
    Vorbis v = openVorbis(b);
    stb_vorbis_info info = stb_vorbis_get_info(v.get());
    Pcm16 out;
    out.sampleRate = static_cast<int>(info.sample_rate);
    out.channels = info.channels;
    const uint64_t frames = stb_vorbis_stream_length_in_samples(v.get());
    if (frames * static_cast<uint64_t>(info.channels) > kMaxSamples) throw WavError("ogg: too long");
    out.samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(info.channels));
    size_t at = 0;
    while (at < out.samples.size()) {
        int got = stb_vorbis_get_samples_short_interleaved(v.get(), info.channels, out.samples.data() + at,
                                                           static_cast<int>(std::min<size_t>(out.samples.size() - at, 1 << 20)));
        if (got <= 0) break;
        at += static_cast<size_t>(got) * static_cast<size_t>(info.channels);
    }
    // A stream cut short keeps what was decoded.
    out.samples.resize(at);
    return out;
}

Pcm16 fromWav(const Wav& w) {
    Pcm16 out;
    out.sampleRate = w.sampleRate;
    out.channels = w.channels;
    out.samples.resize(w.samples.size());
    for (size_t i = 0; i < w.samples.size(); ++i) {
        // The reader's scale: 16-bit sources come back exactly.
        long s = std::lround(static_cast<double>(w.samples[i]) * 32768.0);
        out.samples[i] = static_cast<int16_t>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
    }
    return out;
}

}  // namespace

Pcm16 decodeSound(std::string_view bytes) {
    if (isOgg(bytes)) return decodeVorbis(bytes);
    return fromWav(parseWav(bytes));
}

double soundSeconds(std::string_view bytes) {
    if (isOgg(bytes)) {
        Vorbis v = openVorbis(bytes);
        stb_vorbis_info info = stb_vorbis_get_info(v.get());
        return static_cast<double>(stb_vorbis_stream_length_in_samples(v.get())) / info.sample_rate;
    }
    Wav w = parseWav(bytes);
    return static_cast<double>(w.frames()) / w.sampleRate;
}

}  // namespace vessamire::platform
