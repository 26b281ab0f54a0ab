/*
 * Feeds parsePicture small art texts written inline and checks what comes back. Accepted texts are
 * compared by size and pixel values, and rejected ones by the message of the exception, which
 * errorOf turns into a string.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "assets/art.h"

using vessamire::assets::parsePicture;
using vessamire::assets::Picture;

namespace {

// An accepted text gives an empty string, which contains none of the expected messages, so a case
// that should have been rejected fails. An exception of another type passes through and fails the
// test as well.
std::string errorOf(const std::string& text) {
    try {
        parsePicture(text, "TEST_ART");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ParsePicture, ReadsLegendColoursAndRows) {
    Picture p = parsePicture(
        ". = transparent\n"
        "# = FFFFFF\n"
        "p = ff3366\n"
        "h = 80102030\n"
        "#.p\n"
        "h#.\n",
        "T");
    // The size is asserted first, so a wrong one ends the test before at() is asked for pixels
    // outside the picture.
    ASSERT_EQ(p.w, 3);
    ASSERT_EQ(p.h, 2);
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(1, 0), 0x00000000u);
    EXPECT_EQ(p.at(2, 0), 0xFFFF3366u);  // six digits are opaque
    EXPECT_EQ(p.at(0, 1), 0x80102030u);  // eight digits carry their own alpha
    EXPECT_EQ(p.at(1, 1), 0xFFFFFFFFu);
}

TEST(ParsePicture, LaysBlocksSideBySide) {
    // A sheet is written frame by frame; blank lines separate the frames.
    Picture p = parsePicture(
        ". = transparent\n# = FFFFFF\n"
        "// frame 0\n#.\n..\n\n"
        "// frame 1\n.#\n.#\n\n\n"
        "##\n##\n",
        "T");
    ASSERT_EQ(p.w, 6);
    ASSERT_EQ(p.h, 2);
    // Three blocks of 2 by 2 add up to a width of 6. The top rows "#.", ".#" and "##" join into
    // "#..###", and the bottom rows "..", ".#" and "##" into "...###". The doubled blank line
    // before the last block adds no empty frame.
    const char* expect[] = {"#..###", "...###"};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(p.at(x, y) != 0, expect[y][x] == '#') << x << "," << y;
}

TEST(ParsePicture, IgnoresCommentsCarriageReturnsAndTrailingBlanks) {
    // The comment between the two rows must not end the block: two blocks of one row each would
    // give a picture 6 wide and 1 tall.
    Picture p = parsePicture("// art\r\n. = transparent  \r\n# = FFFFFF\r\n#.#   \r\n// end\r\n.#.\t\r\n", "T");
    ASSERT_EQ(p.w, 3);
    ASSERT_EQ(p.h, 2);
    EXPECT_NE(p.at(0, 0), 0u);
    EXPECT_EQ(p.at(0, 1), 0u);
    EXPECT_NE(p.at(1, 1), 0u);
}

TEST(ParsePicture, RejectsMalformedArtNamingAssetAndLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* message;  // expected part of the message
    };
    const Case cases[] = {
        {"ragged row", ". = transparent\n# = FFFFFF\n##\n#\n", "TEST_ART line 4: row is 1 wide, its block is 2"},
        {"unknown character", ". = transparent\n##\n", "TEST_ART line 2: unknown character '#' in column 1"},
        {"unprintable character", ". = transparent\n.\x01.\n", "line 2: unknown character \\x01"},
        {"short colour", "# = FFF\n#\n", "TEST_ART line 1: colour \"FFF\""},
        {"colour not hex", "# = GGGGGG\n#\n", "line 1: colour \"GGGGGG\""},
        {"missing colour", "# =\n#\n", "line 1: colour \"\""},
        {"key given twice", "# = FFFFFF\n# = 000000\n#\n", "line 2: legend key '#' given twice"},
        {"legend after rows", "# = FFFFFF\n#\n. = transparent\n.\n", "line 3: legend line after the pixel rows"},
        {"slash as a pixel", "/ = FFFFFF\n", "line 1: '/' cannot be a pixel"},
        {"blocks of unequal height", "# = FFFFFF\n#\n#\n\n#\n", "TEST_ART line 5: block is 1 rows tall, the first is 2"},
        {"row before legend", "##\n# = FFFFFF\n", "line 1: pixel row before any legend line"},
        {"no rows", ". = transparent\n// nothing\n", "TEST_ART: no pixel rows"},
        {"empty text", "", "TEST_ART: no pixel rows"},
    };
    for (const Case& c : cases) {
        std::string msg = errorOf(c.text);
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": got \"" << msg << "\"";
    }
}
