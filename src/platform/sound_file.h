#pragma once
// The game's sounds as the build stores them (Ogg Vorbis), or as WAV files,
// decoded to 16-bit samples. Pure: bytes in, samples out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/wav.h"

namespace vessamire::platform {

struct Pcm16 {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved by channel

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Ogg Vorbis or RIFF/WAVE, told apart by their first bytes. Throws WavError
// saying what is wrong.
Pcm16 decodeSound(std::string_view bytes);

// The sound's length in seconds, from its headers (the samples are not decoded).
// Throws WavError like decodeSound.
double soundSeconds(std::string_view bytes);

// A sound file's 16-bit samples in order, a block at a time, so a long sound
// need never be held whole. Reads the bytes where they are: they must outlive it.
class SoundReader {
public:
    // Throws WavError for a file decodeSound refuses.
    explicit SoundReader(std::string_view bytes);
    ~SoundReader();
    SoundReader(SoundReader&&) noexcept;
    SoundReader& operator=(SoundReader&&) noexcept;

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    // As the headers tell; a damaged stream may end sooner.
    uint64_t frames() const { return frames_; }

    // Up to `frames` frames, interleaved by channel; how many came, 0 at the end.
    size_t read(int16_t* out, size_t frames);
    // The next read starts at this frame; false when there is no such frame.
    bool seek(uint64_t frame);

private:
    struct Vorbis;
    std::string_view bytes_;
    std::unique_ptr<Vorbis> vorbis_;  // null for a WAV file
    int rate_ = 0, channels_ = 0;
    uint64_t frames_ = 0;
    WavLayout wav_;    // where a WAV file's samples lie
    uint64_t at_ = 0;  // next frame of a WAV file
};

}  // namespace vessamire::platform
