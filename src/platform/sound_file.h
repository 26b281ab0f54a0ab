#pragma once
// The game's sounds as the build stores them (Ogg Vorbis), or as WAV files,
// decoded to 16-bit samples. Pure: bytes in, samples out.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

}  // namespace vessamire::platform
