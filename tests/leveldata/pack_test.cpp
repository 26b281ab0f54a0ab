/*
 * Checks the level pack format in both directions: packs built with addLevel go out through
 * writePack and come back through readPack, which adds digests and an optional story. be32 builds
 * expected bytes by hand, so the layout is tested apart from the writer. The damaged cases cut or
 * alter a file and check the record number and offset carried by PackError.
 */
#include "leveldata/pack.h"

#include <gtest/gtest.h>

#include <string>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"

namespace vessamire {
namespace {

std::string be32(int32_t v) {
    // The cast to unsigned makes the shifts well defined for negative values: -5 comes out as FF
    // FF FF FB.
    uint32_t u = static_cast<uint32_t>(v);
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((u >> shift) & 255));
    return s;
}

Pack twoLevels() {
    Pack p;
    addLevel(p, writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{36, 36, 1}}), 0, 1);
    addLevel(p, writeLevelData({}, {}), kMirrorX | kEndGameHack, 0);
    return p;
}

TEST(Pack, WriteThenReadKeepsEveryField) {
    Pack p = twoLevels();
    std::string file = writePack(p);
    Pack back = readPack(file, std::string_view("first line\nsecond / part"));
    EXPECT_EQ(back.levels, p.levels);
    EXPECT_EQ(back.special, p.special);
    EXPECT_EQ(back.minClicksArray, p.minClicksArray);
    ASSERT_EQ(back.md5.size(), 2u);
    EXPECT_EQ(back.md5[0], md5Hex(p.levels[0]));
    ASSERT_TRUE(back.story.has_value());
    EXPECT_EQ(*back.story, (std::vector<std::string>{"first line", "second / part"}));
    EXPECT_FALSE(readPack(file).story.has_value());
}

TEST(Pack, LayoutIsBigEndianRecords) {
    Pack p;
    addLevel(p, "abc", 5, 7);
    // addLevel's last argument is stored before the one ahead of it: 7 comes first, then 5, then
    // the data length 3.
    EXPECT_EQ(writePack(p), be32(1) + be32(7) + be32(5) + be32(3) + "abc");
    EXPECT_EQ(writePack(Pack{}), be32(0));
}

TEST(Pack, EmptyPackAndTrailingBytes) {
    Pack empty = readPack(be32(0));
    EXPECT_TRUE(empty.levels.empty());
    Pack p = readPack(writePack(twoLevels()) + "junk");
    EXPECT_EQ(p.levels.size(), 2u);
}

TEST(Pack, WriterRefusesUnevenLists) {
    Pack p = twoLevels();
    p.special.pop_back();
    EXPECT_THROW(writePack(p), std::invalid_argument);
}

// Each damaged file names the record and the offset where it goes wrong.
TEST(Pack, DamagedFilesAreClearErrors) {
    const std::string good = writePack(twoLevels());
    // Offset of the second record: the 4-byte count, one 12-byte record header and the first
    // level's data. Errors inside a record report where that record starts, not the byte that is
    // wrong, so a header cut 6 bytes in still gives this offset.
    const size_t second = 4 + 12 + twoLevels().levels[0].size();
    struct Case {
        std::string name;
        std::string file;
        long record;
        size_t offset;
        std::string words;
    };
    // Record -1 marks an error in the count, before a record is reached. With INT32_MAX the end
    // would be 4 + 12 + 2147483647, which does not fit a signed 32-bit integer, so the bounds
    // check must not be computed in one.
    std::vector<Case> cases{
        {"no count", "", -1, 0, "too short"},
        {"short count", be32(1).substr(0, 3), -1, 0, "too short"},
        {"negative count", be32(-1), -1, 0, "negative level count"},
        {"count past end", be32(3) + good.substr(4), 2, good.size(), "promises more levels"},
        {"header cut", good.substr(0, second + 6), 1, second, "runs past the end"},
        {"negative length", be32(1) + be32(0) + be32(0) + be32(-5), 0, 4, "negative data length"},
        {"zero length", be32(1) + be32(0) + be32(0) + be32(0), 0, 4, "empty level data"},
        {"data cut", good.substr(0, good.size() - 1), 1, second, "runs past the end"},
        {"huge length", be32(1) + be32(0) + be32(0) + be32(INT32_MAX) + "x", 0, 4, "runs past the end"},
    };
    for (const Case& c : cases) {
        try {
            readPack(c.file);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const PackError& e) {
            EXPECT_EQ(e.record(), c.record) << c.name;
            EXPECT_EQ(e.offset(), c.offset) << c.name;
            std::string what = e.what();
            EXPECT_NE(what.find(c.words), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find("offset " + std::to_string(c.offset)), std::string::npos) << c.name << ": " << what;
            if (c.record >= 0) {
                EXPECT_NE(what.find("level record " + std::to_string(c.record)), std::string::npos) << what;
            }
        }
    }
}

}  // namespace
}  // namespace vessamire
