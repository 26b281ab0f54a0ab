/*
 * Tests the binary level block from both sides: blocks built by hand or by writeLevelData go
 * through readLevelData, and the pieces, flags and stopping point are checked. A version 1 block
 * is a 2-byte version, a 4-byte cog count, 8 bytes per cog (x, y), a 4-byte heart count and 12
 * bytes per heart (x, y, rotation), all big-endian. MD5 digests and the splitting of story text
 * are checked at the end.
 */
#include "leveldata/level_data.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "leveldata/md5.h"
#include "leveldata/story.h"

namespace vessamire {
namespace {

// Takes ints so that values such as 255 can be listed without a narrowing error; zero bytes are
// kept like any other.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// Shifts the unsigned form, so a negative value gives its two's complement bytes: -1 becomes four
// times 255.
std::string be32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return bytes({int(u >> 24), int((u >> 16) & 255), int((u >> 8) & 255), int(u & 255)});
}

TEST(LevelData, EmptyVersionOneBlockIsTenBytes) {
    std::string empty = writeLevelData({}, {});
    EXPECT_EQ(empty, bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    LevelData d = readLevelData(empty);
    EXPECT_EQ(d.version, 1);
    EXPECT_TRUE(d.cogs.empty());
    EXPECT_TRUE(d.hearts.empty());
    EXPECT_FALSE(d.truncated);
    EXPECT_EQ(d.end, 10u);
    EXPECT_EQ(d.trailingBytes, 0u);
}

TEST(LevelData, VersionZeroUsesCellNumbers) {
    // Version 0 has no field of its own: the two leading zero bytes are the top half of the 4-byte
    // cog count, here 1. Cell (2, 3) becomes 8 * 2 + 8 = 24 and 8 * 3 + 8 = 32.
    LevelData d = readLevelData(bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(d.version, 0);
    ASSERT_EQ(d.cogs.size(), 1u);
    EXPECT_EQ(d.cogs[0], (LevelCog{24, 32}));
    EXPECT_TRUE(d.hearts.empty());
    EXPECT_FALSE(d.truncated);

    // A heart (i, j) stands on the centre of cell (i, j).
    LevelData h = readLevelData(be32(0) + be32(1) + be32(5) + be32(6) + be32(2));
    ASSERT_EQ(h.hearts.size(), 1u);
    EXPECT_EQ(h.hearts[0], (LevelHeart{44, 52, 2}));
}

TEST(LevelData, VersionFieldOtherThanZeroReadsTheVersionOneLayout) {
    for (int version : {1, 2, 7, -1}) {
        // The version is cut to 16 bits, so -1 is stored as two bytes of 255 and must come back
        // sign-extended in versionField.
        std::string block = bytes({(version >> 8) & 255, version & 255}) + be32(1) + be32(16) + be32(24) + be32(0);
        LevelData d = readLevelData(block);
        EXPECT_EQ(d.version, 1) << version;
        EXPECT_EQ(d.versionField, version);
        ASSERT_EQ(d.cogs.size(), 1u);
        EXPECT_EQ(d.cogs[0], (LevelCog{16, 24}));
    }
}

TEST(LevelData, SnappingRoundsToTheNearestMultipleOfFourTiesUp) {
    struct Case {
        int64_t in, out;
    };
    // The expected values fit floor((v + 2) / 4) * 4: 6 gives 8, and -6 gives -4 because a tie
    // goes up, not away from zero. INT32_MAX rounds to 2147483648, which needs a 64-bit result.
    for (Case c : {Case{5, 4}, {6, 8}, {7, 8}, {8, 8}, {0, 0}, {-2, 0}, {-5, -4}, {-6, -4}, {-7, -8}, {-8, -8},
                   {2, 4}, {-1, 0}, {-3, -4}, {2147483647, 2147483648LL}, {-2147483648LL, -2147483648LL}}) {
        EXPECT_EQ(snapCoordinate(c.in), c.out) << c.in;
    }
}

TEST(LevelData, SnappingLeavesTheBlockAndHashAlone) {
    std::string block = bytes({0, 1}) + be32(1) + be32(6) + be32(5) + be32(1) + be32(-7) + be32(99) + be32(3);
    std::string hash = md5Hex(block);
    LevelData d = readLevelData(block);
    ASSERT_EQ(d.cogs.size(), 1u);
    EXPECT_EQ(d.cogs[0], (LevelCog{8, 4}));
    ASSERT_EQ(d.hearts.size(), 1u);
    EXPECT_EQ(d.hearts[0], (LevelHeart{-8, 100, 3}));
    EXPECT_EQ(md5Hex(block), hash);
}

TEST(LevelData, NegativeCountsReadNothingAndGoOn) {
    // No cog records follow a count of -3, so the next four bytes are already the heart count;
    // cogCount still reports the raw -3.
    std::string block = bytes({0, 1}) + be32(-3) + be32(1) + be32(12) + be32(20) + be32(-1);
    LevelData d = readLevelData(block);
    EXPECT_EQ(d.cogCount, -3);
    EXPECT_TRUE(d.cogs.empty());
    ASSERT_EQ(d.hearts.size(), 1u);
    EXPECT_EQ(d.hearts[0], (LevelHeart{12, 20, -1}));
    EXPECT_FALSE(d.truncated);

    LevelData both = readLevelData(bytes({0, 1}) + be32(-1) + be32(INT32_MIN));
    EXPECT_TRUE(both.cogs.empty());
    EXPECT_TRUE(both.hearts.empty());
    EXPECT_FALSE(both.truncated);
}

// Data cut short keeps every piece read before the cut.
TEST(LevelData, DataCutShortIsReadAsFarAsItGoes) {
    std::string full = bytes({0, 1}) + be32(2) + be32(8) + be32(16) + be32(24) + be32(32) + be32(2) + be32(4) +
                       be32(4) + be32(1) + be32(12) + be32(12) + be32(3);
    struct Case {
        size_t length;
        size_t cogs, hearts, end;
    };
    // The end moves on by whole fields, but a piece is kept only when all its fields are there. At
    // length 13 the first cog's x was read and its y was cut, so end is 10 with no cog; at 49 the
    // second heart lacks part of its rotation, so end is 46 with one heart.
    for (Case c : {Case{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 2}, {5, 0, 0, 2}, {6, 0, 0, 6}, {13, 0, 0, 10},
                   {14, 1, 0, 14}, {21, 1, 0, 18}, {22, 2, 0, 22}, {25, 2, 0, 22}, {26, 2, 0, 26},
                   {37, 2, 0, 34}, {38, 2, 1, 38}, {49, 2, 1, 46}}) {
        LevelData d = readLevelData(std::string_view(full).substr(0, c.length));
        EXPECT_TRUE(d.truncated) << c.length;
        EXPECT_EQ(d.cogs.size(), c.cogs) << c.length;
        EXPECT_EQ(d.hearts.size(), c.hearts) << c.length;
        EXPECT_EQ(d.end, c.end) << c.length;
    }
    EXPECT_EQ(readLevelData(std::string_view(full).substr(0, 1)).version, -1);
    LevelData whole = readLevelData(full);
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(whole.hearts.size(), 2u);
}

TEST(LevelData, HugeCountsInShortDataDoNotAllocate) {
    // The count promises over two billion cogs but only four bytes follow, so memory must not be
    // reserved from the count alone.
    LevelData d = readLevelData(bytes({0, 1}) + be32(INT32_MAX) + be32(8));
    EXPECT_TRUE(d.truncated);
    EXPECT_TRUE(d.cogs.empty());
}

TEST(LevelData, ReadingStopsAtThePieceBound) {
    const size_t bound = kMaxLevelPieces;
    struct Case {
        const char* what;
        size_t cogs, hearts;
        bool capped;
        size_t cogsRead, heartsRead;
    };
    // The bound covers cogs and hearts together, cogs first: 96 cogs leave room for bound - 96
    // hearts. Filling it exactly is not capped, because no piece is left unread.
    const Case cases[] = {
        {"exactly the bound", 96, bound - 96, false, 96, bound - 96},
        {"one heart over", 96, bound - 95, true, 96, bound - 96},
        {"cogs alone over it", bound + 10, 5, true, bound, 0},
        {"cogs fill it, hearts wait", bound, 1, true, bound, 0},
    };
    for (const Case& c : cases) {
        std::vector<LevelCog> cogs(c.cogs, LevelCog{8, 8});
        std::vector<LevelHeart> hearts(c.hearts, LevelHeart{4, 4, 1});
        const std::string block = writeLevelData(cogs, hearts);
        LevelData d = readLevelData(block);
        EXPECT_EQ(d.capped, c.capped) << c.what;
        EXPECT_FALSE(d.truncated) << c.what;
        EXPECT_EQ(d.cogs.size(), c.cogsRead) << c.what;
        EXPECT_EQ(d.hearts.size(), c.heartsRead) << c.what;
        // Where it stopped: just past the last piece read (and the heart count, once reached).
        const size_t heartCountField = c.cogsRead == c.cogs ? 4 : 0;
        if (c.capped) EXPECT_EQ(d.end, 6 + 8 * c.cogsRead + heartCountField + 12 * c.heartsRead) << c.what;
        else EXPECT_EQ(d.end, block.size()) << c.what;
    }
}

TEST(LevelData, TrailingBytesAreCountedButNotRead) {
    std::string block = writeLevelData({}, {}) + "extra";
    LevelData d = readLevelData(block);
    EXPECT_FALSE(d.truncated);
    EXPECT_EQ(d.end, 10u);
    EXPECT_EQ(d.trailingBytes, 5u);
    EXPECT_NE(md5Hex(block), md5Hex(writeLevelData({}, {})));
}

TEST(LevelData, WriterRoundTripsThroughTheReader) {
    // Coordinates are multiples of 4, as the reader's snapping would otherwise break the
    // comparison; rotations such as 7 and -1 pass through unchanged.
    std::vector<LevelCog> cogs{{48, 48}, {-8, 104}, {0, 96}};
    std::vector<LevelHeart> hearts{{36, 36, 0}, {60, 36, 3}, {-4, 4, -1}, {100, 100, 7}};
    std::string block = writeLevelData(cogs, hearts);
    EXPECT_EQ(block.size(), 10 + 8 * cogs.size() + 12 * hearts.size());
    LevelData d = readLevelData(block);
    EXPECT_EQ(d.cogs, cogs);
    EXPECT_EQ(d.hearts, hearts);
    EXPECT_EQ(writeLevelData(d), block);
}

TEST(LevelData, WriterClampsToTheStoredRange) {
    // 2^40 does not fit the 4-byte field: it is stored as INT32_MAX, which snaps up on reading.
    // The negative side is stored as INT32_MIN, already a multiple of 4.
    std::vector<LevelCog> cogs{{int64_t(1) << 40, -(int64_t(1) << 40)}};
    LevelData d = readLevelData(writeLevelData(cogs, {}));
    ASSERT_EQ(d.cogs.size(), 1u);
    EXPECT_EQ(d.cogs[0].x, snapCoordinate(INT32_MAX));
    EXPECT_EQ(d.cogs[0].y, INT32_MIN);
}

TEST(Md5, KnownDigests) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The explicit length 10 is needed: without it the string would end at the first zero byte.
    EXPECT_EQ(md5Hex(std::string("\0\1\0\0\0\0\0\0\0\0", 10)).size(), 32u);
}

TEST(Story, LinesSplitAtEachLineFeed) {
    EXPECT_EQ(splitStoryLines("one\ntwo\n\nfour"), (std::vector<std::string>{"one", "two", "", "four"}));
    EXPECT_EQ(splitStoryLines("end\n"), (std::vector<std::string>{"end", ""}));
    EXPECT_EQ(splitStoryLines(""), (std::vector<std::string>{""}));
}

TEST(Story, BreaksBecomeBlankLines) {
    EXPECT_EQ(storyParts("A heart. / Two hearts."), (std::vector<std::string>{"A heart.", "Two hearts."}));
    // Only a slash with a space on each side is a break.
    EXPECT_EQ(storyDisplayText("A / B / C"), "A\n\nB\n\nC");
    EXPECT_EQ(storyDisplayText("no break/here"), "no break/here");
    EXPECT_EQ(storyDisplayText(""), "");
}

}  // namespace
}  // namespace vessamire
