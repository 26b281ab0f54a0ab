// The histogram of a level's click counts and the little digit drawer under it.
#include "widgets/graph.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/pictures.h"
#include "startup/main.h"

namespace vessamire {
namespace {

using nlohmann::json;

constexpr Pixel kBlack = 0xFF000000u | Main::BLACK;
constexpr Pixel kWhite = 0xFF000000u | Main::WHITE;
constexpr Pixel kPink = 0xFF000000u | Main::PINK;
constexpr Pixel kGrey = 0xFF000000u | Main::GREY;

// The completion panel's options.
GraphOptions panel(int highlight) {
    GraphOptions o;
    o.highlight = highlight;
    o.minX = 30;
    o.maxX = 50;
    o.height = 16;
    o.extraWidth = 1;
    o.canShift = true;
    return o;
}

// A digit glyph of the sheet copied onto a black ground, as the graph draws it.
void putGlyph(Bitmap& b, int frame, int left, int top, uint32_t tint = 0xFFFFFF) {
    const Bitmap& sheet = *assets::pictureBitmap("NUMBER_FONT");
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) {
            Pixel p = sheet.get(frame * 3 + x, y);
            if (p >> 24 == 0) continue;
            if (tint != 0xFFFFFF) p = 0xFF000000u | tint;  // the marker is pure white, so the tint is its colour
            b.set(left + x, top + y, p);
        }
}

// The number under a tick pixel, centred on it.
void putTickNumber(Bitmap& b, int tickPixel, const std::string& digits, int top) {
    const int n = static_cast<int>(digits.size());
    int left = tickPixel - (2 * n - 1);
    for (char c : digits) {
        putGlyph(b, c - '0', left, top);
        left += 4;
    }
}

std::string firstDifference(const Bitmap& got, const Bitmap& want) {
    if (got.width() != want.width() || got.height() != want.height())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + ", want " +
               std::to_string(want.width()) + "x" + std::to_string(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.get(x, y) != want.get(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "pixel (%d, %d) is %08X, want %08X", x, y, got.get(x, y),
                              want.get(x, y));
                return buf;
            }
    return "";
}

// Panel geometry: bars stand on row 17, the axis is row 18, ticks row 19, numbers rows 21 to 25.
Bitmap panelGround(int width, int axisFrom, int axisTo, const std::vector<std::pair<int, std::string>>& ticks) {
    Bitmap want(width, 28, kBlack);
    want.fillRect(axisFrom, 18, axisTo - axisFrom + 1, 1, kGrey);
    for (auto& [pixel, digits] : ticks) {
        want.set(pixel, 19, kGrey);
        putTickNumber(want, pixel, digits, 21);
    }
    return want;
}

void bar(Bitmap& b, int x, int height, Pixel colour) { b.fillRect(x, 18 - height, 1, height, colour); }

TEST(Graph, WorkedExampleComesOutPixelForPixel) {
    const json stats = {{"3", 120}, {"4", 30}, {"5", 10}, {"9", 1}};
    auto g = Graph::makeGraph(&stats, panel(4));
    ASSERT_TRUE(g);
    Bitmap want = panelGround(37, 2, 31, {{11, "10"}, {21, "20"}, {31, "30"}});
    bar(want, 4, 16, kWhite);
    bar(want, 5, 4, kPink);
    bar(want, 6, 2, kWhite);
    bar(want, 10, 1, kWhite);
    EXPECT_EQ(firstDifference(*g, want), "");
    // The caller's histogram is left as it was.
    EXPECT_EQ(stats, (json{{"3", 120}, {"4", 30}, {"5", 10}, {"9", 1}}));
}

TEST(Graph, ShiftStartsAtEighteenClicksAndKeepsTheFirstTickAtElevenPixels) {
    // 17 is drawn where it stands.
    const json seventeen = {{"17", 2}};
    auto g17 = Graph::makeGraph(&seventeen, panel(17));
    ASSERT_TRUE(g17);
    Bitmap want17 = panelGround(37, 2, 31, {{11, "10"}, {21, "20"}, {31, "30"}});
    bar(want17, 18, 8, kPink);  // 4 pixels a player below a peak of 4
    EXPECT_EQ(firstDifference(*g17, want17), "");

    // 18 moves everything ten columns left: the ticks read 20 and 30 at pixels 11 and 21.
    const json eighteen = {{"18", 1}, {"25", 3}};
    auto g18 = Graph::makeGraph(&eighteen, panel(25));
    ASSERT_TRUE(g18);
    Bitmap want18 = panelGround(27, 0, 21, {{11, "20"}, {21, "30"}});
    bar(want18, 9, 4, kWhite);
    bar(want18, 16, 12, kPink);
    EXPECT_EQ(firstDifference(*g18, want18), "");
}

TEST(Graph, CountsPastTheLastColumnFoldIntoItWithTheMarker) {
    // 60 and 70 join 50: 3 players there make the peak; the player at 70 sees the last column lit.
    const json stats = {{"3", 1}, {"50", 1}, {"60", 1}, {"70", 1}};
    auto g = Graph::makeGraph(&stats, panel(70));
    ASSERT_TRUE(g);
    Bitmap want = panelGround(61, 2, 51, {{11, "10"}, {21, "20"}, {31, "30"}, {41, "40"}, {51, "50"}});
    // 16 / 3 pixels a player is more than 4, so 4 it is.
    bar(want, 4, 4, kWhite);
    bar(want, 51, 12, kPink);
    putGlyph(want, Graph::OVERFLOW_FRAME, 56, 21, Main::WHITE);
    EXPECT_EQ(firstDifference(*g, want), "");
}

TEST(Graph, EdgeCases) {
    EXPECT_FALSE(Graph::makeGraph(nullptr, panel(1)));
    const json notAnObject = json::array({1, 2});
    EXPECT_FALSE(Graph::makeGraph(&notAnObject, panel(1)));

    // An empty histogram: no shift, no bars, the least range.
    const json empty = json::object();
    auto e = Graph::makeGraph(&empty, panel(3));
    ASSERT_TRUE(e);
    EXPECT_EQ(firstDifference(*e, panelGround(37, 2, 31, {{11, "10"}, {21, "20"}, {31, "30"}})), "");

    // The entry for 0 clicks and members that are no counts are left out.
    const json noise = {{"0", 50}, {"x", 9}, {"-3", 9}, {"4.5", 9}, {"6", "many"}, {"7", -2}};
    auto n = Graph::makeGraph(&noise, panel(0));
    ASSERT_TRUE(n);
    EXPECT_EQ(firstDifference(*n, *e), "");
}

TEST(Graph, PlayerCountsNearTheLargestNumberDrawFullBars) {
    struct Case {
        const char* name;
        json stats;
        std::vector<std::pair<int, int>> bars;  // pixel, height; the player's at 3 clicks is pink
        int width;
    } cases[] = {
        {"1e307 alone", {{"3", 1e307}}, {{4, 16}}, 37},
        {"the largest double beside one player", {{"3", 1.7976931348623157e308}, {"5", 1}}, {{4, 16}, {6, 1}}, 37},
        {"two that sum past it", {{"3", 1e308}, {"03", 1e308}, {"4", 1e308}}, {{4, 16}, {5, 9}}, 37},
        {"folded past it", {{"3", 1}, {"60", 1.5e308}, {"70", 1.5e308}}, {{4, 1}, {51, 16}}, 61},
    };
    for (const Case& c : cases) {
        auto g = Graph::makeGraph(&c.stats, panel(3));
        ASSERT_TRUE(g) << c.name;
        ASSERT_EQ(g->width(), c.width) << c.name;
        for (auto [x, height] : c.bars) {
            const Pixel colour = x == 4 ? kPink : kWhite;
            for (int y = 2; y <= 17; ++y)
                EXPECT_EQ(g->get(x, y), y >= 18 - height ? colour : kBlack) << c.name << " at (" << x << ", " << y << ")";
        }
    }
}

TEST(Graph, ZeroColumnAndCustomTicks) {
    // Column 0 drawn two pixels in, the axis from pixel 1; ticks every 5 printed units at scale 1.
    GraphOptions o;
    o.show0 = true;
    o.height = 4;
    o.markers = 5;
    o.highlight = 0;
    const json stats = {{"0", 1}, {"3", 1}};
    auto g = Graph::makeGraph(&stats, o);
    ASSERT_TRUE(g);
    // R = 10, O = 2: width 10 + 0 + 2 + 6; height 4 + 12.
    ASSERT_EQ(g->width(), 18);
    ASSERT_EQ(g->height(), 16);
    EXPECT_EQ(g->get(3, 5), kPink);  // column 0, 4 pixels a player capped to the bar area
    EXPECT_EQ(g->get(3, 2), kPink);
    EXPECT_EQ(g->get(3, 1), kBlack);
    EXPECT_EQ(g->get(6, 5), kWhite);
    for (int x = 0; x < g->width(); ++x) EXPECT_EQ(g->get(x, 6), x >= 3 && x <= 13 ? kGrey : kBlack) << x;
    for (int x : {3, 8, 13}) EXPECT_EQ(g->get(x, 7), kGrey) << x;
}

TEST(DrawNumber, WidthsAndCentring) {
    auto zero = Graph::drawNumber(0);
    EXPECT_EQ(zero->width(), 3);
    EXPECT_EQ(zero->height(), 5);
    auto hundred = Graph::drawNumber(100);
    EXPECT_EQ(hundred->width(), 11);
    Bitmap want(11, 5, 0);
    putGlyph(want, 1, 0, 0);
    putGlyph(want, 0, 4, 0);
    putGlyph(want, 0, 8, 0);
    EXPECT_EQ(firstDifference(*hundred, want), "");

    // Into a target: centred on x + 2, the half pixel rounded down.
    auto target = std::make_shared<Bitmap>(20, 8, kBlack);
    EXPECT_EQ(Graph::drawNumber(7, target, Point{5, 2}).get(), target.get());
    Bitmap want7(20, 8, kBlack);
    putGlyph(want7, 7, 5, 2);  // 5 + 2 - 1.5
    EXPECT_EQ(firstDifference(*target, want7), "");
}

}  // namespace
}  // namespace vessamire
