// What the player sees is the palette itself: captions, marks and cogs are drawn
// white and coloured by their tint alone, so screenshot pixels carry exactly the
// palette's values, at rest and hovered. And the icons at the screen's edges keep
// clear of the title and of the edge itself.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "menu_run.h"
#include "png.h"

namespace vessamire::testing {
namespace {

constexpr uint32_t kBlack = 0x202020, kWhite = 0xEEEEEE, kPink = 0xFF3366, kGrey = 0x787878;
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0xFFFF00;

using Colours = std::set<uint32_t>;

std::string hex(const Colours& cs) {
    std::ostringstream s;
    s << std::hex;
    for (uint32_t c : cs) s << c << " ";
    return s.str();
}

class Palette : public MenuRun {
protected:
    // The colours of a button's box on the screen, as dump d places it.
    Colours coloursOf(const Png& p, const nlohmann::json& d, const nlohmann::json& b) const {
        int x0 = static_cast<int>(std::floor(b["x"].get<double>()));
        int y0 = static_cast<int>(std::floor(b["y"].get<double>()));
        if (!b["noCamera"].get<bool>()) {
            x0 -= d["camera"][0].get<int>();
            y0 -= d["camera"][1].get<int>();
        }
        return coloursIn(p, x0, y0, b["w"].get<int>(), b["h"].get<int>());
    }
    static Colours coloursIn(const Png& p, int x0, int y0, int w, int h) {
        Colours out;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, p.h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, p.w); ++x) out.insert(p.at(x, y));
        return out;
    }
    std::string shot(const std::string& name) const { return "shot " + dir.file(name) + "\n"; }
    Png png(const std::string& name) const { return readPng(dir.file(name)); }
};

TEST_F(Palette, MenuEntriesAtRestAndHovered) {
    const std::string there = std::string(TO_MENU) + "frames 31\nmove 1 99\nframes 1\n";
    auto first = run(there + "dump\n");
    const nlohmann::json& d = first.last();
    auto r = run(there + shot("rest.png") + moveTo(d, "Credits") + "frames 1\n" + shot("hover.png"));
    const nlohmann::json& b = *button(d, "Credits");
    EXPECT_EQ(coloursOf(png("rest.png"), d, b), (Colours{kBlack, kWhite}));
    EXPECT_EQ(coloursOf(png("hover.png"), d, b), (Colours{kBlack, kPink}));
}

TEST_F(Palette, LevelMarksShowGreenAndYellow) {
    saved["levels"] = {{pack.hash(0), {{"completed", true}, {"leastClicks", 3}}},
                       {pack.hash(1), {{"completed", true}, {"leastClicks", 8}}}};
    const std::string page = std::string(TO_MENU) + "frames 31\n";
    auto first = run(page + "dump\n");
    auto onPage = run(page + clickOn(first.last(), "Level Select") + "frames 30\nmove 1 99\nframes 1\ndump\n" +
                      shot("select.png"));
    const nlohmann::json& d = onPage.last();
    const Png p = png("select.png");
    ASSERT_EQ(p.w, 120);
    // Perfect: yellow on the pink badge; completed: green; not yet: white.
    EXPECT_EQ(coloursOf(p, d, *button(d, "1")), (Colours{kBlack, kPink, kYellow}));
    EXPECT_EQ(coloursOf(p, d, *button(d, "2")), (Colours{kBlack, kGreen}));
    EXPECT_EQ(coloursOf(p, d, *button(d, "3")), (Colours{kBlack, kWhite}));
}

TEST_F(Palette, CogsAtRestAndHoveredAndThePanelCaptions) {
    // Level 0 becomes one click on its cog, with the heart sitting on the cog's ring.
    pack.levels[0] = writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 3}});
    pack.best[0] = 1;
    // The cog at (48, 48) of the board is at (60, 50) on the 120 by 100 screen: its box from (52, 42).
    const std::string rest = "frames 35\nmove 1 99\nframes 1\n" + shot("cog.png");  // past the fade-in
    const std::string hovered = "move 60 50\nframes 1\n" + shot("cog-hover.png");
    auto r = run(rest + hovered + "click 60 50\nframes 240\nmove 1 99\nframes 1\ndump\n" + shot("panel.png"),
                 {"--level", "0"});
    // At rest a grey cog with a white heart on it, the heart parted from it by a rim of the board's colour.
    const Colours cog = coloursIn(png("cog.png"), 52, 42, 16, 16);
    EXPECT_EQ(cog, (Colours{kBlack, kGrey, kWhite})) << hex(cog);
    // Hovered: the cog in pink itself; the heart it would turn highlighted grey.
    const Colours over = coloursIn(png("cog-hover.png"), 52, 42, 16, 16);
    EXPECT_EQ(over, (Colours{kBlack, kPink, kGrey})) << hex(over);

    const nlohmann::json& d = r.last();
    ASSERT_FALSE(d["panel"].is_null());
    const Png panel = png("panel.png");
    for (auto* caption : {"Next level", "Retry", "Main menu"}) {
        const nlohmann::json* b = button(d, caption);
        ASSERT_NE(b, nullptr) << caption;
        EXPECT_EQ(coloursOf(panel, d, *b), (Colours{kPink, kWhite})) << caption;
    }
    auto hover = run(rest + "click 60 50\nframes 240\n" + moveTo(d, "Retry") + "frames 1\n" + shot("retry.png"),
                     {"--level", "0"});
    EXPECT_EQ(coloursOf(png("retry.png"), d, *button(d, "Retry")), (Colours{kPink, kBlack}));
}

// Columns in rows [y0, y1) holding a pixel of the colour.
std::vector<int> columnsWith(const Png& p, uint32_t colour, int y0, int y1) {
    std::vector<int> out;
    for (int x = 0; x < p.w; ++x)
        for (int y = y0; y < y1; ++y)
            if (p.at(x, y) == colour) {
                out.push_back(x);
                break;
            }
    return out;
}

TEST_F(Palette, MenuTitleStandsClearOfTheMuteIcon) {
    for (const char* window : {"720x600", "800x480"}) {
        SCOPED_TRACE(window);
        auto r = run(std::string(TO_MENU) + "frames 31\nmove 1 99\nframes 1\ndump\n" + shot("menu.png"),
                     {"--window", window});
        const Png p = png("menu.png");
        const std::vector<int> icon = columnsWith(p, kWhite, 0, 9), title = columnsWith(p, kPink, 0, 9);
        ASSERT_FALSE(icon.empty());
        ASSERT_FALSE(title.empty());
        EXPECT_GE(title.front() - icon.back() - 1, 2) << "free columns between the mute icon and the title";
    }
    // Where there is room, the title stays centred.
    auto wide = run(std::string(TO_MENU) + "frames 31\ndump\n", {"--window", "800x480"});
    const nlohmann::json* title = text(wide.last(), "Vessamire");
    ASSERT_NE(title, nullptr);
    auto narrow = run(std::string(TO_MENU) + "frames 31\ndump\n");
    const nlohmann::json* narrowTitle = text(narrow.last(), "Vessamire");
    ASSERT_NE(narrowTitle, nullptr);
    EXPECT_GT((*narrowTitle)["x"].get<double>(), 19);
    const double width = 120 - 2 * 19.0;  // centred at 120 it stood at 19
    EXPECT_DOUBLE_EQ((*title)["x"].get<double>(), (200 - width) / 2);
}

TEST_F(Palette, SkipIconKeepsOffTheScreensEdge) {
    for (const char* window : {"720x600", "800x480"}) {
        SCOPED_TRACE(window);
        auto r = run("frames 35\nmove 1 50\nframes 1\ndump\n" + shot("level.png"),
                     {"--level", "0", "--window", window});
        const Png p = png("level.png");
        const int w = r.last()["screen"]["w"], h = r.last()["screen"]["h"];
        const std::vector<int> ink = columnsWith(p, kWhite, h - 10, h);
        ASSERT_FALSE(ink.empty());
        EXPECT_EQ(ink.back(), w - 2) << "the skip icon's last column of ink, one in from the edge";
    }
}

}  // namespace
}  // namespace vessamire::testing
