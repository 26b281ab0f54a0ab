// The one whole-file reader and the one PNG writer that the hosts and tools share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/files.h"
#include "assets/png.h"
#include "screens/png.h"
#include "support/temp_dir.h"

namespace vessamire::testing {
namespace {

TEST(ReadFile, ReadsUpToTheLimitAndRefusesMore) {
    TempDir dir;
    // Zero bytes check that the content is carried by length and not cut at the first NUL.
    const std::string bytes(1000, '\0');
    writeFile(dir.file("exact"), bytes);
    // 1001 bytes, one past the limit; the file of exactly 1000 must still be read.
    writeFile(dir.file("over"), bytes + "x");
    std::string error;
    auto exact = assets::readFile(dir.file("exact"), 1000, error);
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, bytes);
    EXPECT_FALSE(assets::readFile(dir.file("over"), 1000, error));
    EXPECT_EQ(error, "cannot read " + dir.file("over") + ": larger than 1000 bytes");
}

TEST(ReadFile, SaysWhyItCannotRead) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    writeFile(dir.file("empty"), "");
    struct Case {
        std::string path, error;
    } cases[] = {
        {dir.file("missing"), "cannot read " + dir.file("missing") + ": No such file or directory"},
        {dir.file("folder"), "cannot read " + dir.file("folder") + ": it is a folder"},
        {"/dev/null", "cannot read /dev/null: not a regular file"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A limit of one megabyte keeps size out of it, so the refusal comes from the kind of
        // path.
        EXPECT_FALSE(assets::readFile(c.path, 1 << 20, error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Zero bytes fit a limit of zero. The result must be present but empty, which sets it apart
    // from a failure.
    auto empty = assets::readFile(dir.file("empty"), 0, error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");
}

TEST(WritePng, WritesOpaqueColoursScaledIntoBlocks) {
    TempDir dir;
    // The top byte is alpha in the engine's pixels and ignored in the file.
    const std::vector<uint32_t> px{0xFFFF3366, 0x00202020, 0x80787878, 0xFFEEEEEE, 0xFF000000, 0xFFFFFFFF};
    // Three by two pixels at scale 2 give a 6 by 4 image.
    ASSERT_TRUE(assets::writePng(dir.file("a.png"), 3, 2, px.data(), 2));
    Png png = readPng(dir.file("a.png"));
    ASSERT_EQ(png.w, 6);
    ASSERT_EQ(png.h, 4);
    // Each source pixel fills a 2 by 2 block: (5,3) reads index 1 * 3 + 2 = 5, the last one. The
    // mask drops alpha, so 0x00202020 must still come out as 202020.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(png.at(x, y), px[(y / 2) * 3 + x / 2] & 0xFFFFFF) << x << "," << y;
}

TEST(WritePng, FailsWhereItCannotWrite) {
    TempDir dir;
    const uint32_t px = 0;
    // The parent folders do not exist, and the writer must report that instead of making them.
    EXPECT_FALSE(assets::writePng(dir.file("no/such/folder.png"), 1, 1, &px));
    // A width of zero is refused, and the next check makes sure no file is left behind.
    EXPECT_FALSE(assets::writePng(dir.file("empty.png"), 0, 1, &px));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

}  // namespace
}  // namespace vessamire::testing
