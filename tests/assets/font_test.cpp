/*
 * Feeds small font texts to parseFont and checks the FontArt that comes back, or the error text
 * when the input is malformed. Inputs are built by appending to a shared five-line header and a
 * shared '?' glyph, so the line numbers expected in messages follow from the pieces joined. The
 * accepting tests look glyphs up by code point and check trimming, advances and defaults. The
 * rejecting test runs a table of broken texts through errorOf and looks for a fragment of each
 * message.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "assets/font.h"

using vessamire::assets::FontArt;
using vessamire::assets::Glyph;
using vessamire::assets::parseFont;

namespace {

// A box of 4 rows, baseline after row 2.
const std::string header = "name = tiny\nsize = 8\nbox = 4\nascent = 3\nline = 5\n";
// One line for the character and four rows to match box = 4. A font without '?' is rejected, so
// the texts that must parse append this.
const std::string question = "char ?\n##\n.#\n#.\n..\n";

// Returns the message of the runtime_error that parseFont throws, or an empty string when the text
// parses. An exception of another type is not caught here and fails the calling test.
std::string errorOf(const std::string& text) {
    try {
        parseFont(text, "TEST_FONT");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ParseFont, ReadsHeaderAndTrimsGlyphRows) {
    FontArt f = parseFont(header + question +
                              "char U+0020\n...\n...\n...\n...\n"
                              "\n// a comment between glyphs\n"
                              "char .\n.\n.\n#\n.\n"
                              "char g\n###\n#.#\n###\n..#\n",
                          "T");
    EXPECT_EQ(f.name, "tiny");
    EXPECT_EQ(f.nativeSize, 8);
    EXPECT_EQ(f.lineHeight, 5);
    EXPECT_EQ(f.ascent, 3);

    const Glyph& dot = f.glyphs.at('.');
    EXPECT_EQ(dot.w, 1);
    EXPECT_EQ(dot.h, 1);
    EXPECT_EQ(dot.yOffset, 2);  // blank rows above the ink become the offset
    EXPECT_EQ(dot.advance, 2);  // width plus the default 1-pixel spacing
    EXPECT_TRUE(dot.ink(0, 0));

    const Glyph& g = f.glyphs.at('g');
    EXPECT_EQ(g.w, 3);
    EXPECT_EQ(g.h, 4);
    EXPECT_EQ(g.yOffset, 0);
    EXPECT_EQ(g.on.size(), 12u);
    EXPECT_FALSE(g.ink(1, 1));
    // ink takes the column first: the bottom row is "..#", so (2, 3) is set and (0, 3) is not.
    EXPECT_TRUE(g.ink(2, 3));
    EXPECT_FALSE(g.ink(0, 3));

    const Glyph& space = f.glyphs.at(' ');
    // An all-blank glyph keeps its width but trims to no rows, so the space still advances by 3 +
    // 1 = 4.
    EXPECT_EQ(space.w, 3);
    EXPECT_EQ(space.h, 0);
    EXPECT_TRUE(space.on.empty());
    EXPECT_EQ(f.spaceAdvance, 4);
}

TEST(ParseFont, SpacingAdvanceAndCodePoints) {
    FontArt f = parseFont(header + "spacing = 2\nspace = 5\n" + question +
                              "char U+2665\n#.#\n###\n.#.\n...\n"
                              "char \xE2\x80\xA6\n...\n...\n#.#\n...\n"
                              "char U advance=1\n#\n#\n#\n.\n",
                          "T");
    EXPECT_EQ(f.glyphs.at('?').advance, 4);  // width 2 + spacing 2
    EXPECT_EQ(f.glyphs.at(0x2665).w, 3);     // by code point
    // The bytes E2 80 A6 decode to U+2026. Only the third of its four rows has ink, hence a height
    // of 1.
    EXPECT_EQ(f.glyphs.at(0x2026).h, 1);     // by UTF-8 character
    // A lone U is the letter, not the start of a U+XXXX code. Without the option the advance would
    // be 1 + 2 = 3.
    EXPECT_EQ(f.glyphs.at('U').advance, 1);  // explicit advance wins
    // With no ' ' glyph, "space" gives its advance and a blank glyph stands in.
    EXPECT_EQ(f.spaceAdvance, 5);
    ASSERT_TRUE(f.glyphs.count(' '));
    EXPECT_EQ(f.glyphs.at(' ').advance, 5);
}

TEST(ParseFont, MissingCharactersFallBackToQuestionMark) {
    FontArt f = parseFont(header + "space = 2\n" + question, "T");
    // Comparing addresses shows that glyphOr returns the map's own entry, not a copy. The blank
    // made from "space" counts as present, so it does not fall back.
    EXPECT_EQ(&f.glyphOr('Z'), &f.glyphs.at('?'));
    EXPECT_EQ(&f.glyphOr(' '), &f.glyphs.at(' '));
}

TEST(ParseFont, NameDefaultsToAssetNameAndLineToBox) {
    FontArt f = parseFont("size = 16\nbox = 4\nascent = 3\nspace = 2\n" + question, "romance");
    EXPECT_EQ(f.name, "romance");
    EXPECT_EQ(f.lineHeight, 4);
}

TEST(ParseFont, RejectsMalformedFontsNamingAssetAndLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::string sp = "space = 2\n";
    // Keys missing from the whole text are reported without a line number. "zero line" first cuts
    // the 9 characters of the header's own line entry, so the key appears once. In "space
    // disagrees" the blank is 2 wide plus the default spacing of 1, giving 3 against the stated 9.
    const Case cases[] = {
        {"no question mark", header + sp + "char A\n#\n#\n#\n.\n", "TEST_FONT: no '?' glyph"},
        {"too few rows", header + sp + question + "char A\n#\n#\n", "TEST_FONT line 12: glyph 'A' has 2 rows, box is 4"},
        {"too many rows", header + sp + question + "char A\n#\n#\n#\n#\n#\n", "line 12: glyph 'A' has 5 rows"},
        {"ragged glyph", header + sp + "char ?\n##\n#\n#.\n..\n", "line 9: row is 1 wide, glyph '?' is 2"},
        {"bad pixel", header + sp + "char ?\n#x\n.#\n#.\n..\n", "line 8: glyph rows hold only '#' and '.', not 'x'"},
        {"unknown key", "size = 8\nbox = 4\nascent = 3\nweight = 2\n", "TEST_FONT line 4: unknown header key \"weight\""},
        {"key twice", "size = 8\nsize = 9\n", "line 2: size given twice"},
        {"bad number", "size = eight\n", "line 1: size must be a whole number"},
        {"negative number", "size = -8\n", "line 1: size must be a whole number"},
        {"header after glyphs", header + sp + question + "spacing = 2\n", "line 12: header line after the first glyph"},
        {"glyph twice", header + sp + question + question, "line 12: glyph '?' given twice (first on line 7)"},
        {"two characters", header + sp + "char ab\n", "line 7: \"ab\" is not one character or U+XXXX"},
        {"bad code point", header + sp + "char U+XYZ\n", "line 7: \"U+XYZ\" is not one character"},
        {"code point too large", header + sp + "char U+110000\n", "\"U+110000\" is not one character"},
        {"broken UTF-8", header + sp + "char \xE2\x80\n", "line 7: \""},
        {"char alone", header + "char\n", "line 6: \"char\" needs the character it draws"},
        {"bad option", header + sp + "char ? wide\n", "line 7: unknown glyph option \"wide\""},
        {"bad advance", header + sp + "char ? advance=x\n", "line 7: advance must be a whole number"},
        {"row before glyph", header + "##\n", "line 6: expected a header line (key = value) or \"char X\""},
        {"no size", "box = 4\nascent = 3\n" + sp + question, "TEST_FONT: header needs size = N"},
        {"no box", "size = 8\nascent = 3\n", "header needs box = N"},
        {"ascent below box", "size = 8\nbox = 4\nascent = 5\n", "header needs ascent = N (0 to box)"},
        {"zero line", header.substr(0, header.size() - 9) + "line = 0\n" + sp + question, "line must be 1 or more"},
        {"no space", header + question, "no ' ' glyph and no space = N"},
        {"space disagrees", header + "space = 9\n" + question + "char U+0020\n..\n..\n..\n..\n",
         "space = 9 disagrees with the ' ' glyph's advance 3"},
    };
    for (const Case& c : cases) {
        std::string msg = errorOf(c.text);
        // A text that parses gives an empty message, which contains no fragment, so it fails here
        // too.
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": got \"" << msg << "\"";
    }
}
