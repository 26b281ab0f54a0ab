/*
 * Reads RIFF/WAVE bytes into samples scaled to -1..1 and writes such samples back as 16-bit PCM.
 * readWavLayout walks the chunks, has readFormat check the fmt chunk, and returns where the
 * samples lie. wavSample then turns one sample of that layout into a float, relying on the checks
 * already made, and parseWav runs it over the whole file. Errors leave as WavError.
 */
#include "platform/wav.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vessamire::platform {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;

// Little-endian, whatever the machine: bytes 44 AC 00 00 (hex) give 44100. The cast through
// unsigned char keeps bytes from 0x80 up from turning negative. There is no range check, so the
// caller makes sure four bytes are there.
uint32_t le32(std::string_view b, size_t at) {
    auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

uint16_t le16(std::string_view b, size_t at) {
    auto u = [&](size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>(b[at + i])); };
    return static_cast<uint16_t>(u(0) | (u(1) << 8));
}

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

struct Format {
    uint16_t tag = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
};

// Checks the fmt chunk so that later code need not: what it returns has 1 to 8 channels, a known
// sample width and a non-zero block size.
Format readFormat(std::string_view chunk) {
    if (chunk.size() < 16) throw WavError("wav: fmt chunk is too short");
    Format f;
    f.tag = le16(chunk, 0);
    f.channels = le16(chunk, 2);
    uint32_t rate = le32(chunk, 4);
    f.blockAlign = le16(chunk, 12);
    f.bits = le16(chunk, 14);
    if (f.tag == kFormatExtensible) {
        if (chunk.size() < 40) throw WavError("wav: extensible fmt chunk is too short");
        // The sub-format GUID starts with the plain format tag.
        f.tag = le16(chunk, 24);
    }
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        throw WavError("wav: unsupported sample format " + std::to_string(f.tag));
    if (f.channels < 1 || f.channels > kMaxChannels)
        throw WavError("wav: unsupported channel count " + std::to_string(f.channels));
    if (rate < 1000 || rate > 384000) throw WavError("wav: unsupported sample rate " + std::to_string(rate));
    f.rate = static_cast<int>(rate);
    // Float is accepted in 32 bits only, integers in 8, 16, 24 or 32.
    bool okBits = f.tag == kFormatFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!okBits) throw WavError("wav: unsupported bits per sample " + std::to_string(f.bits));
    // Frames are counted by blockAlign but samples are located by bits / 8, so the two must agree:
    // 16-bit stereo has to say 4.
    if (f.blockAlign != f.channels * (f.bits / 8)) throw WavError("wav: block size does not match the format");
    return f;
}

}  // namespace

// Does not check the index: it must be below frames * channels of a layout made by readWavLayout
// for these same bytes.
float wavSample(std::string_view b, const WavLayout& f, size_t index) {
    const size_t at = f.dataAt + index * static_cast<size_t>(f.bits / 8);
    auto byte = [&](size_t i) { return static_cast<unsigned char>(b[at + i]); };
    switch (f.bits) {
    case 8:
        // 8-bit WAV samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives
        // 127/128.
        return (static_cast<int>(byte(0)) - 128) / 128.0f;
    case 16:
        return static_cast<int16_t>(le16(b, at)) / 32768.0f;
    case 24: {
        int32_t v = static_cast<int32_t>(byte(0) | (byte(1) << 8) | (static_cast<uint32_t>(byte(2)) << 16));
        // Extends the sign of the 24-bit value: 0xFFFFFF is 16777215, less 0x1000000 is -1.
        if (v & 0x800000) v -= 0x1000000;
        return static_cast<float>(v / 8388608.0);
    }
    default: {
        uint32_t u = le32(b, at);
        if (f.isFloat) {
            float x;
            std::memcpy(&x, &u, sizeof x);
            // Must come before the clamp: comparisons with NaN are false, so a NaN would pass
            // through it. Infinities become silence too, not full scale.
            if (!std::isfinite(x)) return 0.0f;
            return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
        }
        return static_cast<float>(static_cast<int32_t>(u) / 2147483648.0);
    }
    }
}

// Walks the chunks from byte 12, just past the RIFF header, skips those it does not know and stops
// at the first data chunk. The fmt chunk has to come before that one.
WavLayout readWavLayout(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        throw WavError("wav: not a RIFF/WAVE file");
    Format fmt;
    bool haveFmt = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::string_view id = bytes.substr(at, 4);
        // Kept in 64 bits so that body + size + 1 below cannot wrap where size_t has 32.
        uint64_t size = le32(bytes, at + 4);
        size_t body = at + 8;
        size_t avail = bytes.size() - body;
        if (id == "fmt ") {
            if (size > avail) throw WavError("wav: fmt chunk is cut off");
            fmt = readFormat(bytes.substr(body, static_cast<size_t>(size)));
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) throw WavError("wav: data chunk comes before the fmt chunk");
            size_t len = size > avail ? avail : static_cast<size_t>(size);
            WavLayout w;
            w.sampleRate = fmt.rate;
            w.channels = fmt.channels;
            // Drops a last partial frame: 1003 bytes in blocks of 4 give 250 frames.
            w.frames = len / static_cast<size_t>(fmt.blockAlign);
            w.dataAt = body;
            w.bits = fmt.bits;
            w.isFloat = fmt.tag == kFormatFloat;
            return w;
        }
        // Chunks are padded to an even length.
        uint64_t next = body + size + (size & 1);
        if (next > bytes.size()) break;
        at = static_cast<size_t>(next);
    }
    throw WavError(haveFmt ? "wav: no data chunk" : "wav: no fmt chunk");
}

Wav parseWav(std::string_view bytes) {
    const WavLayout layout = readWavLayout(bytes);
    Wav w;
    w.sampleRate = layout.sampleRate;
    w.channels = layout.channels;
    w.samples.resize(layout.frames * static_cast<size_t>(layout.channels));
    for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = wavSample(bytes, layout, i);
    return w;
}

// Writes the plain 44-byte header and then the samples. Channel count and rate are held to the
// limits the reader accepts, so the result can be read back.
std::string encodeWav16(const Wav& wav) {
    if (wav.channels < 1 || wav.channels > kMaxChannels) throw WavError("wav: cannot write that many channels");
    if (wav.sampleRate < 1000 || wav.sampleRate > 384000) throw WavError("wav: cannot write that sample rate");
    size_t frames = wav.frames();
    uint64_t dataBytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(wav.channels) * 2;
    // The RIFF size field has 32 bits and counts all that follows its own first 8 bytes: 36 bytes
    // of header plus the data.
    if (dataBytes > 0xFFFFFFFFull - 36) throw WavError("wav: too long for a RIFF file");
    std::string out;
    out.reserve(static_cast<size_t>(44 + dataBytes));
    out += "RIFF";
    put32(out, static_cast<uint32_t>(36 + dataBytes));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, kFormatPcm);
    put16(out, static_cast<uint16_t>(wav.channels));
    put32(out, static_cast<uint32_t>(wav.sampleRate));
    // Bytes per second: 44100 Hz stereo gives 176400. The limits above keep the product well
    // inside an int.
    put32(out, static_cast<uint32_t>(wav.sampleRate * wav.channels * 2));
    put16(out, static_cast<uint16_t>(wav.channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, static_cast<uint32_t>(dataBytes));
    for (size_t i = 0; i < frames * static_cast<size_t>(wav.channels); ++i) {
        // Same scale as the reader, so 16-bit samples survive a round trip exactly.
        double x = wav.samples[i];
        x = std::isnan(x) ? 0.0 : (x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x));
        long v = std::lround(x * 32768.0);
        // Only the top needs this: 1.0 rounds to 32768, one step too many, while -1.0 gives
        // -32768, which fits.
        if (v > 32767) v = 32767;
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return out;
}

}  // namespace vessamire::platform
