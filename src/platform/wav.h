#pragma once
// RIFF/WAVE reading and 16-bit PCM writing. Pure: bytes in, samples out.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire::platform {

// Samples are interleaved by channel and scaled to -1..1.
struct Wav {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

class WavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads integer PCM (8, 16, 24 or 32 bits) and 32-bit float, plain or extensible
// format. A data chunk that claims more bytes than the file holds is read up to
// the last whole frame (streaming writers leave the size unset). Anything else
// malformed throws WavError saying what is wrong.
Wav parseWav(std::string_view bytes);

// Where a file's samples lie, for reading them a few at a time.
struct WavLayout {
    int sampleRate = 0;
    int channels = 0;
    size_t frames = 0;
    size_t dataAt = 0;  // byte offset of the first sample
    int bits = 0;
    bool isFloat = false;
};

// The headers as parseWav reads them, throwing the same errors.
WavLayout readWavLayout(std::string_view bytes);

// Sample `index` (interleaved by channel) of a file laid out as `layout`,
// scaled to -1..1 as parseWav scales it.
float wavSample(std::string_view bytes, const WavLayout& layout, size_t index);

// 16-bit PCM; samples are rounded to the nearest step and clamped to the
// 16-bit range (NaN becomes silence).
std::string encodeWav16(const Wav& wav);

}  // namespace vessamire::platform
