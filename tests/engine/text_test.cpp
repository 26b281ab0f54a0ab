/*
 * Checks text layout by its measurements and by the ink it leaves. The test font has round
 * numbers: 6 pixels per ordinary letter, 3 per space, 9 rows per line, and a 2-pixel gutter
 * surrounds the text. Tests set options, read lines() and the sizes, then draw onto a transparent
 * bitmap and look for the first inked column of a row. Fonts, styles and defaults are static in
 * Text, so the fixture must set them up before a Text is made. The last tests feed in unknown
 * fonts, extreme numbers and a short glyph.
 */
#include "engine/text.h"

#include <gtest/gtest.h>

#include "test_font.h"

namespace vessamire {
namespace {

using test::kAdv;
using test::kLine;
using test::kSpace;

// Only the defaults are put back after a test. Registered fonts and styles outlive it, so a test
// that needs an unknown name must choose one that no other test registers.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Text::defaults;
        // Starts from the built-in defaults, whatever an earlier test in the same process left
        // there.
        Text::defaults = Text::Defaults{};
        Text::registerFont("7x5", test::makeTestFont());
        Text::setStyle("pink", 0xFF3366);
    }
    void TearDown() override { Text::defaults = saved_; }

    // The text drawn at (0, 0) onto a transparent bitmap of its own size.
    static Bitmap draw(Text& t) {
        // Asking for the size first lets the bitmap match the text exactly, with the gutter
        // included, so column 2 is where unindented text begins.
        Bitmap b(t.width(), t.height(), 0);
        t.render(b, {0, 0}, {0, 0});
        return b;
    }
    // Leftmost inked column of a row, or -1.
    static int firstInk(const Bitmap& b, int row) {
        // The top byte of a pixel is its alpha, and the bitmap starts fully transparent, so a
        // nonzero alpha means that something was drawn there.
        for (int x = 0; x < b.width(); ++x)
            if (b.get(x, row) >> 24) return x;
        return -1;
    }
    static int lastInk(const Bitmap& b, int row) {
        for (int x = b.width() - 1; x >= 0; --x)
            if (b.get(x, row) >> 24) return x;
        return -1;
    }
    // A row through the ink of line i (glyph rows start one below the line top).
    static int inkRow(int line, int leading = 0, int scale = 1) { return 2 + line * (kLine * scale + leading) + scale; }

private:
    Text::Defaults saved_;
};

struct SizeCase {
    const char* text;
    TextOptions opts;
    int width, height;
};

// The gutter adds 2 pixels on each side, so "AB" measures 2 * 6 + 4 = 16 by 9 + 4 = 13. Leading
// counts only between lines: three lines with leading 3 take 27 + 6 + 4 = 37 rows. An empty text
// still has the height of one line.
TEST_F(TextTest, MeasuredSizeIncludesTheGutter) {
    TextOptions big;
    big.size = 16;
    TextOptions odd;
    // 12 / 8 = 1.5 becomes scale 1, so the "odd" case expects the same size as plain "AB".
    odd.size = 12;  // not a whole multiple: the scale rounds down
    TextOptions lead;
    lead.leading = 3;
    TextOptions margin;
    margin.leftMargin = 5;
    TextOptions boxed;
    // A set width replaces the measured one in width(), even when the text is narrower.
    boxed.width = 50;
    const SizeCase cases[] = {
        {"AB", {}, 2 * kAdv + 4, kLine + 4},
        {"", {}, 4, kLine + 4},
        {"A B", {}, 2 * kAdv + kSpace + 4, kLine + 4},
        {"Ai", {}, kAdv + 2 + 4, kLine + 4},
        {"AB", big, 4 * kAdv + 4, 2 * kLine + 4},
        {"AB", odd, 2 * kAdv + 4, kLine + 4},
        {"A\nBB", {}, 2 * kAdv + 4, 2 * kLine + 4},
        {"A\nBB\nC", lead, 2 * kAdv + 4, 3 * kLine + 2 * 3 + 4},
        {"A\n\nB", {}, kAdv + 4, 3 * kLine + 4},
        {"AB", margin, 5 + 2 * kAdv + 4, kLine + 4},
        {"AB", boxed, 50, kLine + 4},
    };
    for (const auto& c : cases) {
        Text t(c.text, c.opts);
        EXPECT_EQ(t.width(), c.width) << '"' << c.text << '"';
        EXPECT_EQ(t.height(), c.height) << '"' << c.text << '"';
        EXPECT_EQ(t.textHeight(), c.height) << '"' << c.text << '"';
    }
    Text boxedText("AB", boxed);
    EXPECT_EQ(boxedText.textWidth(), 2 * kAdv + 4);  // what the text needs, box aside
}

struct WrapCase {
    const char* text;
    int width;
    int leftMargin, indent;
    std::vector<std::string> lines;
};

// A line fits if its start plus its length is at most width - 2. "AAAA BBBB" is 24 + 3 + 24 = 51
// long: with the hanging indent in a box of 60 the first line starts at 2 and ends at 53, within
// 58, but from column 18 the next pair would end at 69, so CCCC and DDDD are split.
TEST_F(TextTest, WordWrapKeepsEachLineWithinTheBox) {
    // Lines must end by width - 2; glyph rows start at 2 + margin (+ indent on a paragraph's first line).
    const WrapCase cases[] = {
        {"AAA BBB CCC", 40, 0, 0, {"AAA", "BBB", "CCC"}},
        {"AAA BBB CCC", 45, 0, 0, {"AAA BBB", "CCC"}},
        {"AAA BBB", 43, 0, 0, {"AAA BBB"}},  // 2 + 39 = 41 = 43 - 2: fits exactly
        {"AAA BBB", 42, 0, 0, {"AAA", "BBB"}},
        {"AAAAAAAAAA B", 30, 0, 0, {"AAAAAAAAAA", "B"}},  // a word longer than a line gets its own
        {"B AAAAAAAAAA C", 30, 0, 0, {"B", "AAAAAAAAAA", "C"}},
        {"AAA  BBB", 100, 0, 0, {"AAA  BBB"}},  // spaces inside a line stay
        {"AAA   BBB", 30, 0, 0, {"AAA", "BBB"}},  // spaces at a break go
        {"AA BB\nCC DD", 31, 0, 0, {"AA BB", "CC DD"}},
        {"AA BB CC\nDD", 31, 0, 0, {"AA BB", "CC", "DD"}},
        // Hanging indent: first line at the edge, the rest 16 in, each with its own room.
        {"AAAA BBBB CCCC DDDD", 60, 16, -16, {"AAAA BBBB", "CCCC", "DDDD"}},
        {"AAAA BBBB", 50, 10, 0, {"AAAA", "BBBB"}},
        {"AAAA BBBB", 60, 0, 10, {"AAAA", "BBBB"}},
        {"AAAA BBBB", 60, 0, 0, {"AAAA BBBB"}},
        {"", 30, 0, 0, {""}},
    };
    for (const auto& c : cases) {
        TextOptions o;
        o.width = c.width;
        o.wordWrap = true;
        o.leftMargin = c.leftMargin;
        o.indent = c.indent;
        Text t(c.text, o);
        EXPECT_EQ(t.lines(), c.lines) << '"' << c.text << "\" width " << c.width;
        // Height follows from the number of wrapped lines, here with no leading.
        EXPECT_EQ(t.height(), static_cast<int>(c.lines.size()) * kLine + 4) << c.text;
        // The box keeps its width even when a single long word runs past it.
        EXPECT_EQ(t.width(), c.width);
    }
}

// The width of 20 fixes the box but neither cuts nor breaks the first line. textWidth() reports
// the full 9 * 6 + 2 * 3 + 4 = 64 that it needs.
TEST_F(TextTest, WithoutWordWrapLinesOnlyBreakAtNewlines) {
    TextOptions o;
    o.width = 20;
    Text t("AAA BBB CCC\nD", o);
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"AAA BBB CCC", "D"}));
    EXPECT_EQ(t.width(), 20);
    EXPECT_EQ(t.textWidth(), 9 * kAdv + 2 * kSpace + 4);
}

TEST_F(TextTest, IndentPlacesFirstLinesOfParagraphs) {
    struct Case {
        const char* text;
        int leftMargin, indent;
        std::vector<int> lineStarts;
    };
    // A paragraph's first line starts at 2 + leftMargin + indent, the others at 2 + leftMargin.
    // With indent 12, three two-letter words end at 14 + 42 = 56 and a fourth would end at 71,
    // past 58; from column 2 again three fit, which leaves two for the last line.
    const Case cases[] = {
        {"AAAA BBBB CCCC DDDD", 16, -16, {2, 18, 18}},
        {"AAAA BBBB\nCCCC", 16, -16, {2, 2}},  // each paragraph is one first line
        {"AA BB CC DD EE FF GG HH", 0, 12, {14, 2, 2}},
        {"AA\nBB", 0, 6, {8, 8}},
    };
    for (const auto& c : cases) {
        TextOptions o;
        o.width = 60;
        o.wordWrap = true;
        o.leftMargin = c.leftMargin;
        o.indent = c.indent;
        Text t(c.text, o);
        // Stops the test here on a mismatch, because the loop below looks up one row for each
        // expected line and needs that line to exist.
        ASSERT_EQ(t.lines().size(), c.lineStarts.size()) << c.text;
        Bitmap b = draw(t);
        for (size_t i = 0; i < c.lineStarts.size(); ++i)
            EXPECT_EQ(firstInk(b, inkRow(static_cast<int>(i))), c.lineStarts[i]) << c.text << " line " << i;
    }
}

// In a box of 40 the room is 2 to 38, so right-aligned "AB" starts at 38 - 12 = 26 and centred at
// 2 + (36 - 12) / 2 = 14. A margin of 4 moves the left end of the room, not the right: 6 + (32 -
// 12) / 2 = 16. Width 41 leaves an odd 25 spare, and the half pixel is dropped.
TEST_F(TextTest, AlignmentWithinTheBox) {
    struct Case {
        Align align;
        int width, leftMargin;
        int start;
    };
    // "AB" is 12 wide; the room runs from 2 + margin to width - 2.
    const Case cases[] = {
        {Align::Left, 40, 0, 2},   {Align::Right, 40, 0, 26}, {Align::Center, 40, 0, 14},
        {Align::Center, 40, 4, 16}, {Align::Right, 40, 4, 26}, {Align::Center, 41, 0, 14},
    };
    for (const auto& c : cases) {
        TextOptions o;
        o.width = c.width;
        o.align = c.align;
        o.leftMargin = c.leftMargin;
        Text t("AB", o);
        Bitmap b = draw(t);
        EXPECT_EQ(firstInk(b, inkRow(0)), c.start) << static_cast<int>(c.align) << " width " << c.width;
    }
}

// With no width set, the longest line decides the box: "AAA" is 18 wide and starts at 2, and "A"
// is centred at 2 + (18 - 6) / 2 = 8.
TEST_F(TextTest, CentredLinesOfATextSizedBox) {
    TextOptions o;
    o.align = Align::Center;
    Text t("A\nAAA", o);
    EXPECT_EQ(t.width(), 3 * kAdv + 4);
    Bitmap b = draw(t);
    EXPECT_EQ(firstInk(b, inkRow(1)), 2);
    EXPECT_EQ(firstInk(b, inkRow(0)), 2 + kAdv);
}

// The first line takes rows 2 to 10 and the leading 11 to 13, so the second line begins at row 14
// with its blank row and has ink from row 15.
TEST_F(TextTest, LeadingSpacesLinesApart) {
    TextOptions o;
    o.leading = 3;
    Text t("A\nB", o);
    Bitmap b = draw(t);
    EXPECT_EQ(firstInk(b, 2 + 1), 2);
    EXPECT_EQ(firstInk(b, 2 + kLine), -1);      // the line box's last row: blank
    EXPECT_EQ(firstInk(b, 2 + kLine + 3), -1);  // leading
    EXPECT_EQ(firstInk(b, 2 + kLine + 3 + 1), 2);
}

// Size 16 over the font's native 8 gives scale 2, which doubles the blank row above the glyph too:
// ink starts at 2 + 2 = 4 instead of 3.
TEST_F(TextTest, SizeScalesGlyphsInWholePixels) {
    TextOptions o;
    o.size = 16;
    Text t("i", o);
    Bitmap b = draw(t);
    EXPECT_EQ(firstInk(b, inkRow(0, 0, 2)), 2);
    EXPECT_EQ(lastInk(b, inkRow(0, 0, 2)), 3);  // 1 pixel wide at scale 2
    EXPECT_EQ(firstInk(b, 2 + 1), -1);           // the blank top row, doubled
    EXPECT_EQ(firstInk(b, 2 + 2), 2);
}

TEST_F(TextTest, MarkupColoursSpans) {
    TextOptions o;
    o.markup = true;
    Text t("(or <pink>Ctrl+Z</pink>)", o);
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"(or Ctrl+Z)"}));
    // Tags take no room: the ten visible characters other than the space give 60, plus 3 and the
    // gutter.
    EXPECT_EQ(t.width(), 10 * kAdv + kSpace + 4);
    Bitmap b = draw(t);
    const int row = inkRow(0);
    // Characters after the space sit 3 pixels further left than an even spacing of 6 would put
    // them: index 4 is at 2 + 24 - 3 = 23.
    auto colourAt = [&](int index) {  // of the index-th character, counting the space
        int x = 2 + index * kAdv + (index > 3 ? kSpace - kAdv : 0);
        return b.get(x, row) & 0xFFFFFF;
    };
    EXPECT_EQ(colourAt(0), 0xEEEEEEu);  // '('
    EXPECT_EQ(colourAt(4), 0xFF3366u);  // 'C'
    EXPECT_EQ(colourAt(9), 0xFF3366u);  // 'Z'
    EXPECT_EQ(colourAt(10), 0xEEEEEEu); // ')'
}

TEST_F(TextTest, UnknownTagsAndMarkupOffShowAsText) {
    TextOptions on;
    on.markup = true;
    struct Case {
        const char* text;
        bool markup;
        std::string shown;
    };
    // A tag is dropped only when markup is on, its style is registered and, for a closing tag, the
    // style is open. Otherwise the characters stay, so stray angle brackets never lose text.
    const Case cases[] = {
        {"<blue>x</blue>", true, "<blue>x</blue>"},
        {"<pink>x</pink>", false, "<pink>x</pink>"},
        {"a</pink>b", true, "a</pink>b"},  // closing what is not open
        {"<pink>x", true, "x"},            // left open: coloured to the end
        {"a < b", true, "a < b"},
        {"<pink", true, "<pink"},
    };
    for (const auto& c : cases) {
        TextOptions o;
        o.markup = c.markup;
        Text t(c.text, o);
        EXPECT_EQ(t.lines(), std::vector<std::string>{c.shown}) << c.text;
    }
}

TEST_F(TextTest, MissingCharactersDrawAsQuestionMarks) {
    Text t("A\xC3\xA9", {});  // 'A' and U+00E9, which the font lacks
    // Width counts characters, not bytes: the two bytes of U+00E9 make one substitute.
    EXPECT_EQ(t.width(), 2 * kAdv + 4);
    Bitmap b = draw(t);
    // '?' inks only its top row.
    EXPECT_EQ(b.get(2 + kAdv, 2 + 1) >> 24, 0xFFu);
    // On the second ink row the substitute is blank while 'A' still has ink, which tells the two
    // apart.
    EXPECT_EQ(b.get(2 + kAdv, 2 + 2) >> 24, 0u);
    EXPECT_EQ(b.get(2, 2 + 2) >> 24, 0xFFu);
    // Each invalid byte becomes a character of its own, so two bytes take 12 pixels.
    Text bad("\xFF\xFE", {});  // not UTF-8 at all
    EXPECT_EQ(bad.width(), 2 * kAdv + 4);
}

// Pixel (2, 3) is the first with ink: 2 columns of gutter, then 2 rows of gutter and the glyph's
// blank top row.
TEST_F(TextTest, ColourOptionsAndDefaults) {
    Text def("A");
    EXPECT_EQ(def.options().font, "7x5");
    EXPECT_EQ(def.options().size, 8);
    EXPECT_EQ(def.options().color, 0xEEEEEE);
    Bitmap b = draw(def);
    EXPECT_EQ(b.get(2, 3), 0xFFEEEEEEu);
    def.setColor(0x202020);
    b = draw(def);
    EXPECT_EQ(b.get(2, 3), 0xFF202020u);
    EXPECT_EQ(def.color, 0xFFFFFFu);  // the image tint stays separate
}

// The source bitmap's identity shows whether a layout was redone: setting the same text keeps it,
// while new text must replace it.
TEST_F(TextTest, RelayoutOnlyWhenSomethingChanges) {
    Text t("AB");
    Bitmap target(40, 20, 0);
    t.render(target, {0, 0}, {0, 0});
    auto first = t.source();
    t.setText("AB");
    t.render(target, {0, 0}, {0, 0});
    EXPECT_EQ(t.source(), first);
    t.setText("ABC");
    EXPECT_EQ(t.width(), 3 * kAdv + 4);
    t.render(target, {0, 0}, {0, 0});
    EXPECT_NE(t.source(), first);
    auto second = t.source();
    t.setWidth(60);
    EXPECT_EQ(t.width(), 60);
    TextOptions o = t.options();
    o.markup = true;
    // "gold" must still be unknown here, since the first lines() expects its tags to show as text.
    Text styled("<gold>A</gold>", o);
    Bitmap b1 = draw(styled);
    EXPECT_EQ(styled.lines(), std::vector<std::string>{"<gold>A</gold>"});
    Text::setStyle("gold", 0xFFCC00);  // a style registered later applies to texts already made
    EXPECT_EQ(styled.lines(), std::vector<std::string>{"A"});
    Bitmap b2 = draw(styled);
    EXPECT_EQ(b2.get(2, 3), 0xFFFFCC00u);
    (void)second;
}

// Text passes through the same tint, alpha and angle handling as a picture: 0xEE tinted red stays
// 0xEE in the red channel, and half of it over black is 0x77.
TEST_F(TextTest, DrawnLikeAnImage) {
    Text t("A");
    t.color = 0xFF0000;  // tint
    t.alpha = 0.5;
    Bitmap b(20, 20, 0xFF000000);
    t.render(b, {3, 4}, {0, 0});
    EXPECT_EQ(b.get(3 + 2, 4 + 3), 0xFF770000u);  // 0xEE tinted red, half over black
    EXPECT_EQ(b.get(3 + 1, 4 + 3), 0xFF000000u);

    Text turned("A");
    turned.angle = 90;
    Bitmap c(40, 40, 0xFF000000);
    // The unturned ink covers columns 2 to 6 and rows 3 to 9. A quarter turn makes its rows into
    // x, 13 to 19, and its columns into y counted upwards from 20, 13 to 17.
    turned.render(c, {10, 20}, {0, 0});
    // The 5x7 block, turned anticlockwise about (0, 0): x from line rows, y up from columns.
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (c.get(x, y) != 0xFF000000u) {
                ++inked;
                EXPECT_GE(x, 10 + 3);
                EXPECT_LT(x, 10 + 10);
                EXPECT_LT(y, 20 - 2);
                EXPECT_GE(y, 20 - 7);
            }
    // 5 * 7 pixels: turning may neither leave holes nor thicken the block.
    EXPECT_EQ(inked, 35);

    Text hidden("A");
    hidden.visible = false;
    Bitmap d(20, 20, 0xFF000000);
    hidden.render(d, {0, 0}, {0, 0});
    EXPECT_EQ(d.get(2, 3), 0xFF000000u);
}

// An unregistered name is measured with the default font instead of giving an empty text. The
// second half shows that the scale depends on the font: size 8 over native size 4 is 2, so "AB"
// needs 24 + 4 by 18 + 4.
TEST_F(TextTest, UnknownFontFallsBackToTheDefault) {
    TextOptions o;
    o.font = "nope";
    Text t("AB", o);
    EXPECT_EQ(t.width(), 2 * kAdv + 4);
    Text::registerFont("big", [] {
        auto f = test::makeTestFont("big");
        f->nativeSize = 4;  // size 8 is then scale 2
        return f;
    }());
    EXPECT_TRUE(Text::hasFont("big"));
    o.font = "big";
    Text b("AB", o);
    EXPECT_EQ(b.width(), 4 * kAdv + 4);
    EXPECT_EQ(b.height(), 2 * kLine + 4);
}

// Only lower bounds are checked, as the exact limits are up to the layout. Two values of
// 2000000000 add up to more than an int can hold, and a leading of -1000000 would pull the height
// far below zero if taken as given.
TEST_F(TextTest, AbsurdOptionsStayBounded) {
    struct Case {
        const char* what;
        TextOptions opts;
    };
    TextOptions huge;
    huge.size = 1 << 30;
    TextOptions leadings;
    leadings.leading = -1000000;
    TextOptions margins;
    margins.leftMargin = 2000000000;
    margins.indent = 2000000000;
    margins.width = 50;
    margins.wordWrap = true;
    TextOptions negative;
    negative.leftMargin = -2000000000;
    negative.indent = -2000000000;
    negative.align = Align::Center;
    for (const auto& c : {Case{"huge size", huge}, Case{"negative leading", leadings}, Case{"huge margins", margins},
                          Case{"negative margins", negative}}) {
        Text t("AB CD\nEF", c.opts);
        EXPECT_GE(t.height(), 4) << c.what;
        EXPECT_GE(t.width(), 0) << c.what;
        Bitmap b(20, 20, 0);
        // Drawing must also get through these layouts; no particular pixels are expected.
        t.render(b, {0, 0}, {0, 0});
    }
}

TEST_F(TextTest, DamagedGlyphIsSkippedNotRead) {
    auto f = test::makeTestFont("damaged");
    // Reading this glyph as 5x7 would run past the end of its 3 entries. Its advance is still
    // used, so 'B' starts at 2 + 6 = 8.
    f->glyphs['A'].on.resize(3);  // fewer pixels than 5x7
    Text::registerFont("damaged", f);
    TextOptions o;
    o.font = "damaged";
    Text t("AB", o);
    Bitmap b = draw(t);
    EXPECT_EQ(firstInk(b, 3), 2 + kAdv);  // 'A' advanced but drew nothing
    // Registering null removes the name, so hasFont no longer finds it.
    Text::registerFont("damaged", nullptr);
    EXPECT_FALSE(Text::hasFont("damaged"));
}

}  // namespace
}  // namespace vessamire
