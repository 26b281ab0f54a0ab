/*
 * Tests the text form of a level: parseLevelSource turns key lines, a diagram of 25 by 25 points
 * and listed cog and heart lines into a LevelSource, and writeLevelSource turns that back into
 * text. Hand-written text is parsed first, then errors are checked for file and line, and last a
 * sample goes through writer and reader. The board helper supplies the diagram without which a
 * parse fails.
 */
#include "leveldata/level_source.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <tuple>

namespace vessamire {
namespace {

// An empty diagram, row by row, with the given rows replaced.
std::string board(std::vector<std::pair<int, std::string>> rows = {}) {
    std::string out = "board:\n";
    for (int r = 0; r < kDiagramPoints; ++r) {
        std::string line;
        for (int c = 0; c < kDiagramPoints; ++c) {
            // Row and column both even gives '+', both odd gives '.', and mixed gives a blank. The
            // space between points is part of the format: "+x+" is rejected below.
            line += (r % 2 == 0 && c % 2 == 0) ? '+' : (r % 2 == 1 && c % 2 == 1) ? '.' : ' ';
            if (c + 1 < kDiagramPoints) line += ' ';
        }
        // A replacement row is used as given, without padding, so tests can pass short, overlong
        // or broken rows.
        for (auto& [row, text] : rows)
            if (row == r) line = text;
        out += line + "\n";
    }
    return out;
}

TEST(LevelSource, DiagramPiecesAndListedPieces) {
    // Row 9 is y = 36, row 12 is y = 48; column c is x = 4c, drawn at character 2c.
    std::string text = "# the worked turn\n"
                       "best: 4   # a comment\n"
                       "flags: mirrorX halfSlowHack\n"
                       "story: One heart. / # not a comment\n" +
                       board({{9, "+ . + . + . + . + ^ + > + . +"},
                              {12, "+   +   +   +   +   +   @"},
                              {15, "+ . + . + . + . + < + v"}}) +
                       "cog 100 -8\n"
                       "heart 3 5 ?\n"
                       "heart 0 0 -1  # random, as ? writes it\n";
    // The marks ^ > v < are rotations 0 to 3. In row 9, ^ is in column 9, so x = 36, and > is in
    // column 11, so x = 44. Diagram pieces come first, in reading order, then the listed ones,
    // which may lie off the grid, such as (3, 5).
    LevelSource s = parseLevelSource(text, "worked.level");
    EXPECT_EQ(s.best, 4);
    EXPECT_FALSE(s.unsolvable);
    EXPECT_EQ(s.flags, kMirrorX | kHalfSlowHack);
    EXPECT_EQ(s.story, "One heart. / # not a comment");
    EXPECT_EQ(s.cogs, (std::vector<LevelCog>{{48, 48}, {100, -8}}));
    EXPECT_EQ(s.hearts, (std::vector<LevelHeart>{
                            {36, 36, 0}, {44, 36, 1}, {36, 60, 3}, {44, 60, 2}, {3, 5, -1}, {0, 0, -1}}));
}

TEST(LevelSource, FlagsByNameOrNumber) {
    struct Case {
        std::string value;
        int32_t flags;
    };
    // Names and numbers are combined as bits: "stopSpinHack 32" gives 4 | 32 = 36, and a repeated
    // mirrorX stays 1 where adding would give 2.
    for (const Case& c : {Case{"none", 0}, {"", 0}, {"mirrorY endGameHack", 18}, {"stopSpinHack 32", 36},
                          {"mirrorX mirrorX", 1}}) {
        LevelSource s = parseLevelSource("flags: " + c.value + "\n" + board(), "f.level");
        EXPECT_EQ(s.flags, c.flags) << c.value;
        EXPECT_EQ(parseFlagNames(c.value, "--flags"), c.flags) << c.value;
    }
    EXPECT_EQ(flagsText(0), "none");
    EXPECT_EQ(flagsText(kMirrorX | kMirrorY | 64), "mirrorX mirrorY 64");
    // Bits without a name are written as a number, so even -1, with every bit set, must survive
    // the trip.
    EXPECT_EQ(parseLevelSource("flags: " + flagsText(-1) + "\n" + board(), "f").flags, -1);
    EXPECT_THROW(parseFlagNames("mirrorZ", "--flags"), SourceError);
}

TEST(LevelSource, BestAndUnsolvable) {
    LevelSource u = parseLevelSource("best: unsolvable\n" + board(), "end.level");
    EXPECT_TRUE(u.unsolvable);
    EXPECT_EQ(packCount(u), 0);
    EXPECT_EQ(packCount(parseLevelSource("best: 29\n" + board(), "x")), 29);
    // The parser accepts a missing best; only packCount refuses it, since 0 already stands for
    // unsolvable.
    EXPECT_THROW(packCount(parseLevelSource("flags: none\n" + board(), "x")), std::runtime_error);
}

TEST(LevelSource, ErrorsNameTheFileAndLine) {
    struct Case {
        std::string text;
        int line;
        std::string words;
    };
    std::string row = "+ . + . + . + . + . + . + . + . + . + . + . + . +";
    std::vector<Case> cases{
        {"best: seven\n", 1, "whole number"},
        {"\nbest: -1\n", 2, "negative"},
        {"best: 1\nbest: 2\n", 2, "given twice"},
        {"flags: mirrorZ\n", 1, "unknown flag \"mirrorZ\""},
        {"colour: pink\n", 1, "unknown key \"colour\""},
        {"just words\n", 1, "key: value"},
        {"cog 1\n", 1, "cog X Y"},
        {"heart 1 2\n", 1, "heart X Y ROT"},
        {"heart 1 2 up\n", 1, "orientation"},
        {"cog 1 99999999999\n", 1, "whole number for y"},
        {"board:\n+ + +\n", 2, "needs 25 rows"},
        {"board: now\n", 1, "line after"},
        {"\n" + board({{3, row.substr(0, 10) + "x"}}), 6, "unknown piece 'x'"},
        {board({{0, "+x+"}}), 2, "expected a space"},
        {board({{24, row + " +"}}), 26, "at most 50"},
        {board() + board(), 27, "\"board:\" given twice"},
        // The format's orientations are 0 to 3 or ?; the game has no meaning for others.
        {"heart 4 4 7\n", 1, "orientation is 0 to 3, or ? for random, not 7"},
        {board() + "heart 4 4 4\n", 27, "not 4"},
        {"\nheart 4 4 -3\n", 2, "not -3"},
        {"heart 4 4 -2147483648\n", 1, "not -2147483648"},
        // Without a board the build would make an empty level.
        {"", 1, "the file is empty"},
        {"\n  \n", 2, "the file is empty"},
        {"best: 3\nflags: none\ncog 48 48\n", 3, "the board is missing"},
        {"# only a comment\n", 1, "the board is missing"},
        // A byte that is not printable ASCII is shown as its code, never echoed raw.
        {board({{3, "+ \xC3\xA9"}}), 5, "unknown piece byte 0xC3"},
        {board({{3, "+ \x01"}}), 5, "unknown piece byte 0x01"},
        {board({{0, "+\xFF+"}}), 2, "found byte 0xFF"},
        {"fl\xFF" "ags: none\n", 1, "unknown key \"fl\\xFFags\""},
        {"flags: mirror\xC3\xA9\n", 1, "unknown flag \"mirror\\xC3\\xA9\""},
        {"best: \xC3\n", 1, "found \"\\xC3\""},
    };
    for (const Case& c : cases) {
        try {
            parseLevelSource(c.text, "levels/bad.level");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const SourceError& e) {
            std::string what = e.what();
            EXPECT_EQ(e.line(), c.line) << what;
            EXPECT_EQ(what.rfind("levels/bad.level:" + std::to_string(c.line) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.words), std::string::npos) << what;
            for (unsigned char ch : what) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << what;
        }
    }
}

LevelSource sample() {
    LevelSource s;
    s.best = 3;
    s.flags = kMirrorY;
    s.story = "Mend me.";
    // These strain the diagram: (16, 16) and (44, 44) are taken twice, a heart shares (48, 48)
    // with a cog, (-8, 0) and (200, 4) lie outside 0 to 96, and (6, 6) falls between points.
    s.cogs = {{48, 48}, {16, 16}, {-8, 0}, {16, 16}, {96, 96}};
    s.hearts = {{44, 44, 1}, {12, 12, -1}, {48, 48, 2}, {20, 4, 0}, {6, 6, 3}, {44, 44, 0}, {200, 4, 3}};
    return s;
}

TEST(LevelSource, ExactOrderRoundTripKeepsTheData) {
    LevelSource s = sample();
    std::string text = writeLevelSource(s, PieceOrder::Exact);
    LevelSource back = parseLevelSource(text, "round.level");
    EXPECT_EQ(back.cogs, s.cogs);
    EXPECT_EQ(back.hearts, s.hearts);
    EXPECT_EQ(back.best, s.best);
    EXPECT_EQ(back.flags, s.flags);
    EXPECT_EQ(back.story, s.story);
    // The binary block depends on piece order, and so does its MD5.
    EXPECT_EQ(writeLevelData(back.cogs, back.hearts), writeLevelData(s.cogs, s.hearts));
}

TEST(LevelSource, WriterRefusesOrientationsTheReaderWouldRefuse) {
    // The reader takes 0 to 3, and ? for -1. A binary block can hold other rotations, so the
    // writer has to refuse them in both orders.
    for (int32_t rot : {4, 17, -2, std::numeric_limits<int32_t>::min()}) {
        LevelSource s = sample();
        s.hearts.push_back({4, 4, rot});
        EXPECT_THROW(writeLevelSource(s, PieceOrder::Exact), std::invalid_argument) << rot;
        EXPECT_THROW(writeLevelSource(s, PieceOrder::Diagram), std::invalid_argument) << rot;
    }
}

TEST(LevelSource, DiagramOrderKeepsEveryPiece) {
    LevelSource s = sample();
    s.unsolvable = true;
    s.best.reset();
    s.comments = {"imported"};
    std::string text = writeLevelSource(s, PieceOrder::Diagram);
    EXPECT_EQ(text.rfind("# imported\nbest: unsolvable\n", 0), 0u) << text;
    LevelSource back = parseLevelSource(text, "diagram.level");
    // Diagram order may rearrange pieces, so only the contents are compared; a multiset, unlike a
    // set, still notices when one of two equal cogs is lost.
    auto cogKeys = [](const std::vector<LevelCog>& v) {
        std::multiset<std::tuple<int64_t, int64_t>> k;
        for (const LevelCog& c : v) k.insert({c.x, c.y});
        return k;
    };
    auto heartKeys = [](const std::vector<LevelHeart>& v) {
        std::multiset<std::tuple<int64_t, int64_t, int32_t>> k;
        for (const LevelHeart& h : v) k.insert({h.x, h.y, h.rot});
        return k;
    };
    EXPECT_EQ(cogKeys(back.cogs), cogKeys(s.cogs));
    EXPECT_EQ(heartKeys(back.hearts), heartKeys(s.hearts));
    EXPECT_TRUE(back.unsolvable);
    // A cog at the board centre is drawn in the diagram.
    EXPECT_NE(text.find("+   +   +   +   +   +   @"), std::string::npos) << text;
}

}  // namespace
}  // namespace vessamire
