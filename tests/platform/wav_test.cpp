/*
 * Checks the WAV reader and writer against byte strings built in memory, so no sound files are
 * needed. Small helpers assemble the input from the inside out: a format body goes into a chunk,
 * and chunks go into a RIFF wrapper. Parameterised tests feed the results to parseWav, one table
 * for sample formats it must scale to floats and one for damaged input it must refuse with a
 * WavError. The remaining tests cover the encoder, either through parseWav or byte by byte, and
 * the reader's treatment of odd chunk layouts.
 */
#include "platform/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using vessamire::platform::encodeWav16;
using vessamire::platform::parseWav;
using vessamire::platform::Wav;
using vessamire::platform::WavError;

namespace {

// Appends the low `bytes` bytes of v, least significant first, as RIFF stores its numbers. `bytes`
// must not exceed 4, or the shift would pass the width of v.
void put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The size field holds the body's own length; the pad byte that brings an odd body to an even
// boundary is not counted in it. A body of 3 bytes takes 8 + 3 + 1 = 12 bytes.
std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    put(s, static_cast<uint32_t>(body.size()), 4);
    s += body;
    if (body.size() % 2) s.push_back('\0');
    return s;
}

// A negative blockAlign means "work it out", a negative subTag means "no extension". The division
// is in whole numbers, so 12 bits on one channel gives 1; callers with such widths pass the block
// size themselves.
std::string fmtBody(int tag, int channels, int rate, int bits, int blockAlign = -1, int subTag = -1) {
    if (blockAlign < 0) blockAlign = channels * bits / 8;
    std::string b;
    put(b, static_cast<uint32_t>(tag), 2);
    put(b, static_cast<uint32_t>(channels), 2);
    put(b, static_cast<uint32_t>(rate), 4);
    put(b, static_cast<uint32_t>(rate * blockAlign), 4);
    put(b, static_cast<uint32_t>(blockAlign), 2);
    put(b, static_cast<uint32_t>(bits), 2);
    if (subTag >= 0) {
        // 22 is the length of what follows: 2 bytes of valid bits, 4 of mask and a 16-byte
        // sub-format whose first two bytes are the tag.
        put(b, 22, 2);
        put(b, static_cast<uint32_t>(bits), 2);
        put(b, 0, 4);  // channel mask
        put(b, static_cast<uint32_t>(subTag), 2);
        // The length is given because the literal holds zero bytes, which would otherwise end the
        // string at once.
        b += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return b;
}

std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The size leaves out the 8 bytes of "RIFF" and the field itself, but counts "WAVE", hence the
    // 4.
    put(s, static_cast<uint32_t>(4 + chunks.size()), 4);
    return s + "WAVE" + chunks;
}

std::string raw(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace

struct DecodeCase {
    const char* name;
    int tag, bits, subTag;
    std::string data;  // two frames of one channel
    float first, second;
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class WavDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WavDecode, ScalesEverySampleFormatToUnitRange) {
    const DecodeCase& c = GetParam();
    std::string bytes =
        riff(chunk("fmt ", fmtBody(c.tag, 1, 22050, c.bits, -1, c.subTag)) + chunk("data", c.data));
    Wav w = parseWav(bytes);
    EXPECT_EQ(w.sampleRate, 22050);
    EXPECT_EQ(w.channels, 1);
    ASSERT_EQ(w.samples.size(), 2u);
    EXPECT_FLOAT_EQ(w.samples[0], c.first);
    EXPECT_FLOAT_EQ(w.samples[1], c.second);
}

// Samples are divided by half their integer range. Eight-bit ones are unsigned around 128, so 0xC0
// gives (192 - 128) / 128 = 0.5; wider ones are signed, so 24-bit 0xC00000 gives -4194304 /
// 8388608 = -0.5. The largest 16-bit value therefore stays just below 1.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavDecode,
    ::testing::Values(DecodeCase{"pcm8", 1, 8, -1, raw({0x00, 0xC0}), -1.0f, 0.5f},
                      DecodeCase{"pcm16", 1, 16, -1, raw({0x00, 0x80, 0x00, 0x40}), -1.0f, 0.5f},
                      DecodeCase{"pcm24", 1, 24, -1, raw({0x00, 0x00, 0x80, 0x00, 0x00, 0xC0}), -1.0f, -0.5f},
                      DecodeCase{"pcm32", 1, 32, -1, raw({0, 0, 0, 0x80, 0, 0, 0, 0x40}), -1.0f, 0.5f},
                      // 0.25f and 2.0f (clamped to full scale)
                      DecodeCase{"float", 3, 32, -1, raw({0, 0, 0x80, 0x3E, 0, 0, 0, 0x40}), 0.25f, 1.0f},
                      DecodeCase{"extensible16", 0xFFFE, 16, 1, raw({0xFF, 0x7F, 0x00, 0x00}), 32767 / 32768.0f, 0.0f},
                      DecodeCase{"extensibleFloat", 0xFFFE, 32, 3, raw({0, 0, 0x80, 0xBE, 0, 0, 0xC0, 0x7F}), -0.25f,
                                 0.0f}),  // the second is NaN, read as silence
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wav, RoundTripsSixteenBitSamplesExactly) {
    Wav w;
    w.sampleRate = 44100;
    w.channels = 2;
    // Each v / 32768 fits a float exactly, which is why the vectors can be compared below without
    // a tolerance.
    for (int v : {-32768, -12345, -1, 0, 1, 777, 32767, 5}) w.samples.push_back(v / 32768.0f);
    Wav back = parseWav(encodeWav16(w));
    EXPECT_EQ(back.sampleRate, 44100);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.frames(), 4u);
    EXPECT_EQ(back.samples, w.samples);
}

TEST(Wav, WritesAPlainSixteenBitHeader) {
    Wav w;
    w.sampleRate = 22050;
    w.channels = 1;
    w.samples = {0.0f, 0.5f, -0.5f};
    std::string b = encodeWav16(w);
    // 12 bytes of RIFF header, 8 + 16 of fmt and 8 of data header make 44; three samples add 6.
    // The RIFF size checked below is 50 - 8 = 42.
    ASSERT_EQ(b.size(), 44u + 6u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(b.substr(36, 4), "data");
    // Goes through unsigned char so that a byte of 0x80 or more is not sign-extended.
    auto u16 = [&](size_t at) { return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8); };
    EXPECT_EQ(u16(20), 1);   // PCM
    EXPECT_EQ(u16(22), 1);   // mono
    EXPECT_EQ(u16(32), 2);   // block
    EXPECT_EQ(u16(34), 16);  // bits
    EXPECT_EQ(u16(4), 42);   // RIFF size
    EXPECT_EQ(u16(40), 6);   // data size
}

// The range is lopsided: -1.0 maps to -32768, but 1.0 would need 32768, which 16 bits cannot hold,
// so it comes back as 32767 / 32768.
TEST(Wav, EncodingClampsOutOfRangeAndNaNSamples) {
    Wav w;
    w.sampleRate = 8000;
    w.channels = 1;
    w.samples = {3.0f, -3.0f, 1.0f, std::nanf(""), INFINITY};
    Wav back = parseWav(encodeWav16(w));
    ASSERT_EQ(back.samples.size(), 5u);
    EXPECT_FLOAT_EQ(back.samples[0], 32767 / 32768.0f);
    EXPECT_FLOAT_EQ(back.samples[1], -1.0f);
    EXPECT_FLOAT_EQ(back.samples[2], 32767 / 32768.0f);
    EXPECT_FLOAT_EQ(back.samples[3], 0.0f);
    EXPECT_FLOAT_EQ(back.samples[4], 32767 / 32768.0f);
}

TEST(Wav, SkipsUnknownChunksIncludingOddSizedOnes) {
    // "abc" and "x" have odd lengths, so a reader that skipped only the declared size would take
    // the pad byte for the start of the next chunk id.
    std::string bytes = riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(1, 1, 8000, 16)) + chunk("junk", "x") +
                             chunk("data", raw({0x00, 0x40})));
    Wav w = parseWav(bytes);
    ASSERT_EQ(w.samples.size(), 1u);
    EXPECT_FLOAT_EQ(w.samples[0], 0.5f);
}

TEST(Wav, DataLongerThanTheFileIsReadToTheLastWholeFrame) {
    // Put together by hand because chunk() would write the true size.
    std::string data = "data";
    put(data, 0xFFFFFFFFu, 4);  // what streaming writers leave behind
    // Two channels of 16 bits make a 4-byte frame, so these 5 bytes hold one frame and the stray
    // 0x11 is dropped.
    data += raw({0x00, 0x40, 0x00, 0xC0, 0x11});
    Wav w = parseWav(riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)) + data));
    ASSERT_EQ(w.frames(), 1u);
    EXPECT_FLOAT_EQ(w.samples[0], 0.5f);
    EXPECT_FLOAT_EQ(w.samples[1], -0.5f);
}

TEST(Wav, EmptyDataIsAValidSilentSound) {
    Wav w = parseWav(riff(chunk("fmt ", fmtBody(1, 1, 8000, 16)) + chunk("data", "")));
    EXPECT_EQ(w.frames(), 0u);
}

struct BadCase {
    const char* name;
    std::string bytes;
    // Only a part of the expected text, so the rest of the wording may change freely.
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class WavRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(WavRejects, WithAClearMessage) {
    const BadCase& c = GetParam();
    try {
        parseWav(c.bytes);
        FAIL() << "accepted " << c.name;
    } catch (const WavError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// One silent 16-bit sample, added where the fault under test lies elsewhere.
const std::string kData = chunk("data", raw({0, 0}));

// Explicit block sizes keep a case to its own fault: without them, no channels or 4-bit samples
// would also give a block of 0. "fmtCut" keeps 30 bytes, which leaves 10 of the 16 the fmt chunk
// declares. "blockMismatch" claims 3 where two 16-bit channels need 4. The names become part of
// the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Damaged, WavRejects,
    ::testing::Values(
        BadCase{"empty", "", "not a RIFF/WAVE"}, BadCase{"notRiff", std::string("RIFX\4\0\0\0WAVE", 12), "not a RIFF/WAVE"},
        BadCase{"notWave", riff("").replace(8, 4, "AVI "), "not a RIFF/WAVE"},
        BadCase{"noChunks", riff(""), "no fmt chunk"},
        BadCase{"noFmt", riff(kData), "data chunk comes before the fmt chunk"},
        BadCase{"noData", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16))), "no data chunk"},
        BadCase{"fmtShort", riff(chunk("fmt ", std::string("\1\0\1\0", 4))), "fmt chunk is too short"},
        BadCase{"fmtCut", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16))).substr(0, 30), "fmt chunk is cut off"},
        BadCase{"adpcm", riff(chunk("fmt ", fmtBody(2, 1, 8000, 4, 1)) + kData), "unsupported sample format"},
        BadCase{"extensibleShort", riff(chunk("fmt ", fmtBody(0xFFFE, 1, 8000, 16)) + kData), "extensible fmt chunk"},
        BadCase{"noChannels", riff(chunk("fmt ", fmtBody(1, 0, 8000, 16, 2)) + kData), "channel count"},
        BadCase{"manyChannels", riff(chunk("fmt ", fmtBody(1, 40, 8000, 16)) + kData), "channel count"},
        BadCase{"zeroRate", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + kData), "sample rate"},
        BadCase{"bits12", riff(chunk("fmt ", fmtBody(1, 1, 8000, 12, 2)) + kData), "bits per sample"},
        BadCase{"float16", riff(chunk("fmt ", fmtBody(3, 1, 8000, 16)) + kData), "bits per sample"},
        BadCase{"blockMismatch", riff(chunk("fmt ", fmtBody(1, 2, 8000, 16, 3)) + kData), "block size"}),
    [](const auto& info) { return std::string(info.param.name); });
