#pragma once
// A sound as the mixer plays it: folded to mono and at the output rate, made a
// sample at a time from its file. A short sound is read through once and kept;
// a long one is played straight from its stream, only a block decoded at a time.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/sound_file.h"

namespace vessamire::platform {

class SoundStream {
public:
    // Throws WavError for a file the reader refuses. Reads the bytes where
    // they are: they must outlive the stream.
    SoundStream(std::string_view bytes, int outputRate);
    // From a reader that has read nothing yet.
    SoundStream(SoundReader reader, int outputRate);

    // Length at the output rate.
    size_t frames() const { return frames_; }
    // The next sample is the one at this output frame.
    void seek(size_t frame);
    // The next sample. Past the end, or past where a damaged stream gives
    // out, it is silence.
    int16_t next();

private:
    // Input frame k, folded to mono; k only grows between seeks.
    int16_t input(uint64_t k);
    bool readBlock();

    SoundReader reader_;
    const int inRate_, outRate_;
    const uint64_t inFrames_;
    size_t frames_ = 0;
    size_t pos_ = 0;
    int16_t first_ = 0;  // input frame 0: the last output frame leans towards it, as a loop runs on
    std::vector<int16_t> block_;  // input frames from blockStart_ on, folded
    std::vector<int16_t> raw_;    // as read, interleaved by channel
    uint64_t blockStart_ = 0;
    int16_t before_ = 0;  // the frame just before the block
    bool ended_ = false;
};

}  // namespace vessamire::platform
