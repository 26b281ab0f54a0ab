#include "platform/sound_stream.h"

#include <cmath>

namespace vessamire::platform {
namespace {

// Input frames decoded at a time: a few kilobytes, a fraction of a mix block's work.
constexpr size_t kBlockFrames = 2048;

}  // namespace

SoundStream::SoundStream(std::string_view bytes, int outputRate) : SoundStream(SoundReader(bytes), outputRate) {}

SoundStream::SoundStream(SoundReader reader, int outputRate)
    : reader_(std::move(reader)), inRate_(reader_.sampleRate()), outRate_(outputRate), inFrames_(reader_.frames()) {
    const uint64_t n = inFrames_;
    if (inRate_ == outRate_ || n == 0) {
        frames_ = static_cast<size_t>(n);
    } else {
        // Rounded to the nearest frame, and never nothing for a sound that has something.
        uint64_t len = (n * static_cast<uint64_t>(outRate_) + static_cast<uint64_t>(inRate_) / 2) /
                       static_cast<uint64_t>(inRate_);
        frames_ = static_cast<size_t>(len == 0 ? 1 : len);
    }
    if (readBlock()) first_ = block_.front();
}

bool SoundStream::readBlock() {
    if (!block_.empty()) before_ = block_.back();
    blockStart_ += block_.size();
    block_.clear();
    if (ended_) return false;
    const size_t ch = static_cast<size_t>(reader_.channels());
    raw_.resize(kBlockFrames * ch);
    const size_t got = reader_.read(raw_.data(), kBlockFrames);
    if (got == 0) {
        ended_ = true;
        return false;
    }
    block_.resize(got);
    if (ch == 1) {
        std::copy(raw_.begin(), raw_.begin() + static_cast<long>(got), block_.begin());
    } else {
        for (size_t i = 0; i < got; ++i) {
            long sum = 0;
            for (size_t c = 0; c < ch; ++c) sum += raw_[i * ch + c];
            block_[i] = static_cast<int16_t>(std::lround(static_cast<double>(sum) / static_cast<double>(ch)));
        }
    }
    return true;
}

int16_t SoundStream::input(uint64_t k) {
    while (k >= blockStart_ + block_.size())
        if (!readBlock()) return 0;
    if (k >= blockStart_) return block_[static_cast<size_t>(k - blockStart_)];
    // Upsampling asks for a frame twice; the block may have moved on in between.
    return k + 1 == blockStart_ ? before_ : 0;
}

void SoundStream::seek(size_t frame) {
    pos_ = frame;
    const uint64_t at = inRate_ == outRate_ ? frame
                                             : static_cast<uint64_t>(frame) * static_cast<uint64_t>(inRate_) /
                                                   static_cast<uint64_t>(outRate_);
    block_.clear();
    blockStart_ = at;
    before_ = 0;
    ended_ = frame >= frames_ || !reader_.seek(at);
}

int16_t SoundStream::next() {
    if (pos_ >= frames_) return 0;
    const uint64_t i = pos_++;
    if (inRate_ == outRate_) return input(i);
    // Linear interpolation between the two input frames around this one; past
    // the last frame it reads the first again, exactly right for loops and
    // harmless for sounds that end in silence.
    const uint64_t num = i * static_cast<uint64_t>(inRate_);
    const uint64_t idx = num / static_cast<uint64_t>(outRate_);
    const double frac = static_cast<double>(num % static_cast<uint64_t>(outRate_)) / outRate_;
    const double a = idx < inFrames_ ? input(idx) : first_;
    const double b = idx + 1 < inFrames_ ? input(idx + 1) : first_;
    return static_cast<int16_t>(std::lround(a + (b - a) * frac));
}

}  // namespace vessamire::platform
