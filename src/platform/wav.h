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

// 16-bit PCM; samples are rounded to the nearest step and clamped to the
// 16-bit range (NaN becomes silence).
std::string encodeWav16(const Wav& wav);

}  // namespace vessamire::platform
