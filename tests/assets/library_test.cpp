// The embedded art as the game uses it: names, sheet layouts and the rules the
// drawing code relies on (tints, rotations, overlays, glyph coverage).
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/library.h"

namespace a = vessamire::assets;

namespace {

// One frame of a sheet as ink flags (any alpha), row-major.
using Frame = std::vector<bool>;

Frame frame(const a::Picture& p, int index, int fw, int fh) {
    Frame f;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) f.push_back((p.at(index * fw + x, y) >> 24) != 0);
    return f;
}

// A quarter turn clockwise of a square frame.
Frame turned(const Frame& f, int n) {
    Frame out(f.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) out[y * n + x] = f[(n - 1 - x) * n + y];
    return out;
}

int inkCount(const Frame& f) {
    int c = 0;
    for (bool b : f) c += b;
    return c;
}

bool whiteOnClear(const a::Picture& p) {
    for (uint32_t c : p.argb)
        if (c != 0 && c != 0xFFFFFFFFu) return false;
    return true;
}

// One opaque neutral grey on a clear ground: tints then colour it evenly.
bool greyOnClear(const a::Picture& p) {
    uint32_t ink = 0;
    for (uint32_t c : p.argb) {
        if (c == 0) continue;
        uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if ((c >> 24) != 0xFF || r != g || g != b || (ink && c != ink)) return false;
        ink = c;
    }
    return ink != 0;
}

const std::vector<std::string> icons = {"MENU", "AUDIO", "AUDIO_MUTE", "RESET", "UNDO", "REDO", "SKIP"};

}  // namespace

TEST(Library, EveryPictureAndFontParses) {
    for (const std::string& name : a::pictureNames()) {
        SCOPED_TRACE(name);
        const a::Picture* p = nullptr;
        ASSERT_NO_THROW(p = &a::picture(name));
        EXPECT_GT(p->w, 0);
        EXPECT_GT(p->h, 0);
        EXPECT_EQ(p->argb.size(), static_cast<size_t>(p->w) * p->h);
    }
    for (const std::string& name : a::fontNames()) {
        SCOPED_TRACE(name);
        ASSERT_NO_THROW(a::font(name));
        EXPECT_EQ(a::font(name).name, name);
    }
}

TEST(Library, ParsesOnceAndReportsMissingAssets) {
    EXPECT_EQ(&a::picture("HEART"), &a::picture("HEART"));
    EXPECT_EQ(&a::font("7x5"), &a::font("7x5"));
    try {
        a::picture("NO_SUCH_PICTURE");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "missing asset NO_SUCH_PICTURE");
    }
    EXPECT_THROW(a::font("no such font"), std::runtime_error);
}

TEST(Heart, EightFramesOfEightWithExactQuarterTurns) {
    const a::Picture& p = a::picture("HEART");
    ASSERT_EQ(p.h, 8);
    ASSERT_EQ(p.w % 8, 0);
    ASSERT_GE(p.w / 8, 8);
    EXPECT_TRUE(whiteOnClear(p));
    for (int pose : {0, 4}) {
        Frame up = frame(p, pose, 8, 8);
        for (int k = 1; k < 4; ++k) {
            Frame want = up;
            for (int i = 0; i < k; ++i) want = turned(want, 8);
            EXPECT_EQ(frame(p, pose + k, 8, 8), want) << "frame " << pose + k << " is not frame " << pose
                                                       << " turned " << k << " quarter turns clockwise";
            // Each orientation must look different, or a turned heart could pass for upright.
            EXPECT_NE(frame(p, pose + k, 8, 8), up) << "frame " << pose + k;
        }
    }
}

TEST(Heart, BeatPoseIsTheHeartPuffedUp) {
    const a::Picture& p = a::picture("HEART");
    Frame rest = frame(p, 0, 8, 8), beat = frame(p, 4, 8, 8);
    EXPECT_GT(inkCount(beat), inkCount(rest));
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_TRUE(!rest[i] || beat[i]) << "the beat pose drops pixel " << i % 8 << "," << i / 8;
}

TEST(Cog, FrameInUseLooksTheSameAfterEveryQuarterTurn) {
    const a::Picture& p = a::picture("COG");
    ASSERT_EQ(p.h, 16);
    ASSERT_EQ(p.w % 16, 0);
    ASSERT_GE(p.w / 16, 5);
    // Grey, not white, so white hearts read in front of it.
    EXPECT_TRUE(greyOnClear(p));
    for (int i = 0; i < p.w / 16; ++i) {
        Frame f = frame(p, i, 16, 16);
        EXPECT_EQ(turned(f, 16), f) << "frame " << i;
        EXPECT_GT(inkCount(f), 0) << "frame " << i;
    }
    // Hollow in the middle, where the hearts around it meet.
    Frame used = frame(p, 4, 16, 16);
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) EXPECT_FALSE(used[y * 16 + x]) << x << "," << y;
}

TEST(NumberFont, TenDigitsAndTheOverflowMarkerInThreeByFive) {
    const a::Picture& p = a::picture("NUMBER_FONT");
    ASSERT_EQ(p.h, 5);
    ASSERT_EQ(p.w, 11 * 3);
    std::set<Frame> seen;
    for (int i = 0; i < 11; ++i) {
        Frame f = frame(p, i, 3, 5);
        EXPECT_GT(inkCount(f), 0) << "frame " << i;
        EXPECT_TRUE(seen.insert(f).second) << "frame " << i << " repeats an earlier one";
    }
    // Digits are drawn as they stand, so they carry the game's white; blanks are clear.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 30; ++x) {
            uint32_t c = p.at(x, y);
            EXPECT_TRUE(c == 0 || c == 0xFFEEEEEEu) << x << "," << y;
        }
    // The marker is tinted white, so its art must be pure white for the tint to land exactly.
    for (int y = 0; y < 5; ++y)
        for (int x = 30; x < 33; ++x) EXPECT_TRUE(p.at(x, y) == 0 || p.at(x, y) == 0xFFFFFFFFu);
}

TEST(Icons, WhiteOnClearAndSizedForTheToolbar) {
    const a::Picture& audio = a::picture("AUDIO");
    for (const std::string& name : icons) {
        SCOPED_TRACE(name);
        const a::Picture& p = a::picture(name);
        EXPECT_TRUE(whiteOnClear(p));
        // The toolbar and the skip button sit in rows of text about ten pixels tall.
        EXPECT_LE(p.w, 10);
        EXPECT_LE(p.h, 10);
        EXPECT_EQ(p.h, audio.h);
    }
    const a::Picture& mute = a::picture("AUDIO_MUTE");
    EXPECT_EQ(mute.w, audio.w);
    EXPECT_EQ(mute.h, audio.h);
}

TEST(Icons, MuteOverlayMarksTheSpeaker) {
    // Drawn over AUDIO, the overlay must cross the speaker itself to read as "off".
    const a::Picture& audio = a::picture("AUDIO");
    const a::Picture& mute = a::picture("AUDIO_MUTE");
    int shared = 0, own = 0;
    for (size_t i = 0; i < mute.argb.size(); ++i) {
        if (!mute.argb[i]) continue;
        (audio.argb[i] ? shared : own)++;
    }
    EXPECT_GT(shared, 0);
    EXPECT_GT(own, 0);
}

TEST(Icons, RedoMirrorsUndo) {
    const a::Picture& undo = a::picture("UNDO");
    const a::Picture& redo = a::picture("REDO");
    ASSERT_EQ(undo.w, redo.w);
    ASSERT_EQ(undo.h, redo.h);
    for (int y = 0; y < undo.h; ++y)
        for (int x = 0; x < undo.w; ++x) EXPECT_EQ(redo.at(x, y), undo.at(undo.w - 1 - x, y)) << x << "," << y;
}

TEST(Icons, SkipStaysOnScreenAtTheRightEdge) {
    // The skip button puts its icon 8 pixels from the screen's right edge.
    const a::Picture& p = a::picture("SKIP");
    for (int y = 0; y < p.h; ++y)
        for (int x = 8; x < p.w; ++x) EXPECT_EQ(p.at(x, y), 0u) << x << "," << y;
}

TEST(HintPictures, FitTheBoardInTheGamesColours) {
    for (const char* name : {"R_RESETS_TEXT", "UNDO_HINT_TEXT"}) {
        SCOPED_TRACE(name);
        const a::Picture& p = a::picture(name);
        EXPECT_LE(p.w, 96);  // centred under the 96-pixel board
        EXPECT_LE(p.h, 10);  // one line of text above the next hint line
        bool white = false, pink = false;
        for (uint32_t c : p.argb) {
            EXPECT_TRUE(c == 0 || c == 0xFFEEEEEEu || c == 0xFFFF3366u) << std::hex << c;
            white |= c == 0xFFEEEEEEu;
            pink |= c == 0xFFFF3366u;
        }
        EXPECT_TRUE(white);
        EXPECT_TRUE(pink);
    }
}

TEST(Fonts, TextFontsCoverPrintableAscii) {
    for (const char* name : {"7x5", "default"}) {
        const a::FontArt& f = a::font(name);
        for (uint32_t c = 32; c < 127; ++c) EXPECT_TRUE(f.glyphs.count(c)) << name << " lacks '" << char(c) << "'";
    }
    const a::FontArt& romance = a::font("romance");
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?'-()&"))
        EXPECT_TRUE(romance.glyphs.count(static_cast<unsigned char>(c))) << "romance lacks '" << c << "'";
}

TEST(Fonts, NativeSizesAndMetrics) {
    EXPECT_EQ(a::font("7x5").nativeSize, 8);
    EXPECT_EQ(a::font("default").nativeSize, 16);
    EXPECT_EQ(a::font("romance").nativeSize, 16);
    for (const std::string& name : a::fontNames()) {
        const a::FontArt& f = a::font(name);
        SCOPED_TRACE(name);
        EXPECT_GT(f.lineHeight, 0);
        EXPECT_GT(f.spaceAdvance, 0);
        EXPECT_TRUE(f.glyphs.count('?'));
        for (const auto& [c, g] : f.glyphs) {
            // Ink stays inside the line box; every drawn glyph moves the pen on.
            EXPECT_LE(g.yOffset + g.h, f.lineHeight) << "U+" << std::hex << c;
            EXPECT_TRUE(g.h == 0 || g.advance > 0) << "U+" << std::hex << c;
            EXPECT_EQ(g.on.size(), static_cast<size_t>(g.w) * g.h);
        }
    }
}

TEST(Fonts, TextFontsSpaceEveryGlyphEvenly) {
    // Text code steps by the advance alone, so it must hold the letter spacing.
    for (auto [name, spacing] : {std::pair<const char*, int>{"7x5", 1}, {"default", 2}}) {
        for (const auto& [c, g] : a::font(name).glyphs)
            EXPECT_EQ(g.advance, g.w + spacing) << name << " U+" << std::hex << c;
    }
}

TEST(Fonts, SevenByFiveShapes) {
    const a::FontArt& f = a::font("7x5");
    EXPECT_EQ(f.ascent, 7);
    for (char c : std::string("ABHMZ0123456789")) {
        const a::Glyph& g = f.glyphs.at(static_cast<unsigned char>(c));
        EXPECT_EQ(g.w, 5) << c;
        EXPECT_EQ(g.h, 7) << c;
        EXPECT_EQ(g.yOffset, 0) << c;
        EXPECT_EQ(g.advance, 6) << c;  // one blank column between letters
    }
    for (char c : std::string("gjpqy")) {
        const a::Glyph& g = f.glyphs.at(static_cast<unsigned char>(c));
        EXPECT_GT(g.yOffset + g.h, f.ascent) << c << " has no descender";
    }
    for (char c : std::string("acemnorsuvwxz")) {
        const a::Glyph& g = f.glyphs.at(static_cast<unsigned char>(c));
        EXPECT_EQ(g.yOffset + g.h, f.ascent) << c << " does not sit on the baseline";
        EXPECT_LT(g.h, 7) << c;
    }
    // Every glyph is a distinct shape, so no two characters can be confused.
    // Keyed by string: GCC 12 misreads the memcmp of a set of byte vectors (-Wstringop-overread).
    std::set<std::string> shapes;
    for (uint32_t c = 33; c < 127; ++c) {
        const a::Glyph& g = f.glyphs.at(c);
        std::string key(g.on.begin(), g.on.end());
        key.push_back(static_cast<char>(g.w));
        key.push_back(static_cast<char>(g.yOffset));
        EXPECT_TRUE(shapes.insert(key).second) << "'" << char(c) << "' repeats another glyph";
    }
}

TEST(Fonts, TitleFitsTheSmallestScreen) {
    // The menu title, in the measure the text code uses: advances plus a 2-pixel gutter each side.
    const a::FontArt& f = a::font("romance");
    int w = 4;
    for (char c : std::string("Vessamire")) w += f.glyphs.at(static_cast<unsigned char>(c)).advance;
    EXPECT_LE(w, 120);
}
