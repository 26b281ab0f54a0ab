/*
 * Gives Ogg Vorbis and WAV bytes one common face as 16-bit interleaved samples. SoundReader picks
 * the format once, in its constructor, and from then on a non-null vorbis_ decides the branch in
 * read and seek. The Vorbis decoder keeps its own position, while for WAV the position is at_.
 * decodeSound drains a reader into one buffer, and soundSeconds only asks it for its length and
 * rate.
 */
#include "platform/sound_file.h"

#include <algorithm>
#include <cmath>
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

// Full scale does not fit: 1.0 becomes 32768 and is clamped to 32767, while -1.0 fits exactly as
// -32768.
int16_t toPcm16(float x) {
    // The WAV reader's scale: 16-bit sources come back exactly.
    long s = std::lround(static_cast<double>(x) * 32768.0);
    return static_cast<int16_t>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
}

}  // namespace

// Owns the decoder handle, so it is closed even when the constructor throws after opening it.
struct SoundReader::Vorbis {
    stb_vorbis* v = nullptr;
    ~Vorbis() {
        if (v) stb_vorbis_close(v);
    }
};

SoundReader::SoundReader(std::string_view bytes) : bytes_(bytes) {
    if (isOgg(bytes)) {
        // stb_vorbis takes the length as an int, so the size must fit before the cast below.
        if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw WavError("ogg: file is too large");
        int error = 0;
        vorbis_ = std::make_unique<Vorbis>();
        vorbis_->v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &error, nullptr);
        if (!vorbis_->v) throw WavError("ogg: not a Vorbis stream (error " + std::to_string(error) + ")");
        stb_vorbis_info info = stb_vorbis_get_info(vorbis_->v);
        // From here on the channel count is at least 1, which read relies on when it divides by
        // it.
        if (info.channels < 1 || info.channels > 8)
            throw WavError("ogg: unsupported channel count " + std::to_string(info.channels));
        if (info.sample_rate < 1000 || info.sample_rate > 384000)
            throw WavError("ogg: unsupported sample rate " + std::to_string(info.sample_rate));
        rate_ = static_cast<int>(info.sample_rate);
        channels_ = info.channels;
        // stb counts samples per channel here, which is what this class calls frames.
        frames_ = stb_vorbis_stream_length_in_samples(vorbis_->v);
        if (frames_ * static_cast<uint64_t>(channels_) > kMaxSamples) throw WavError("ogg: too long");
        return;
    }
    wav_ = readWavLayout(bytes);
    rate_ = wav_.sampleRate;
    channels_ = wav_.channels;
    frames_ = wav_.frames;
}

// Defaulted here and not in the header, because unique_ptr can only delete Vorbis where the type
// is complete.
SoundReader::~SoundReader() = default;
SoundReader::SoundReader(SoundReader&&) noexcept = default;
SoundReader& SoundReader::operator=(SoundReader&&) noexcept = default;

size_t SoundReader::read(int16_t* out, size_t frames) {
    if (frames == 0) return 0;
    const size_t ch = static_cast<size_t>(channels_);
    if (vorbis_) {
        const size_t most = static_cast<size_t>(INT32_MAX) / ch;
        // The count passed in is in single samples and must fit an int, but the count that comes
        // back is per channel, so it is already in frames.
        int got = stb_vorbis_get_samples_short_interleaved(vorbis_->v, channels_, out,
                                                           static_cast<int>(std::min(frames, most) * ch));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    // at_ never passes frames_, since seek refuses such a frame and n is capped here, so the
    // subtraction cannot wrap. At the end n is 0.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, frames_ - at_));
    const size_t first = static_cast<size_t>(at_) * ch;
    for (size_t i = 0; i < n * ch; ++i) out[i] = toPcm16(wavSample(bytes_, wav_, first + i));
    at_ += n;
    return n;
}

bool SoundReader::seek(uint64_t frame) {
    if (frame >= frames_) return false;
    if (vorbis_) {
        if (frame == 0) return stb_vorbis_seek_start(vorbis_->v) != 0;
        return stb_vorbis_seek(vorbis_->v, static_cast<unsigned>(frame)) != 0;
    }
    at_ = frame;
    return true;
}

Pcm16 decodeSound(std::string_view bytes) {
    SoundReader reader(bytes);
    Pcm16 out;
    out.sampleRate = reader.sampleRate();
    out.channels = reader.channels();
    const size_t ch = static_cast<size_t>(reader.channels());
    out.samples.resize(static_cast<size_t>(reader.frames()) * ch);
    size_t at = 0;
    while (at < out.samples.size()) {
        // A read may bring fewer frames than asked for, so the loop goes on until the buffer is
        // full or a read brings nothing.
        size_t got = reader.read(out.samples.data() + at, std::min<size_t>((out.samples.size() - at) / ch, 1 << 20));
        if (got == 0) break;
        at += got * ch;
    }
    // A stream cut short keeps what was decoded.
    out.samples.resize(at);
    return out;
}

double soundSeconds(std::string_view bytes) {
    SoundReader reader(bytes);
    // The reader refuses rates below 1000, so this never divides by zero.
    return static_cast<double>(reader.frames()) / reader.sampleRate();
}

}  // namespace vessamire::platform
