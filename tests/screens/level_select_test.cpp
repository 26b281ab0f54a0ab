// The level-select page: the grid, the hidden end game, progress marks and tooltips.
#include "screens/menu_run.h"
#include "screens/png.h"

namespace vessamire::testing {
namespace {

// Checks the level-select page by reading where the menu put its entry, then replaying the same
// script with a click on that spot. page() does both runs, returns the dump of the settled page
// and leaves the way there in toPage, so a test calls it before building a longer script on
// toPage. Packs and records have to be set before that call, since run() writes them out each
// time. The page lies one screen to the right of the menu, so button positions include that
// offset.
class LevelSelect : public MenuRun {
protected:
    // The level-select page at rest (its buttons are in the scene only there).
    nlohmann::json page(std::vector<std::string> extra = {}, const std::string& after = "") {
        // 31 frames outlast the menu's 30-frame cross-fade, so the entry is read and later clicked
        // at rest.
        auto main = run(std::string(TO_MENU) + "frames 31\ndump\n", extra);
        // A run without its dump is recorded as a failure and gives a null value; ADD_FAILURE
        // doesn't end the test by itself.
        if (main.dumps.size() != 1) {
            ADD_FAILURE() << "no menu";
            return {};
        }
        // Holds neither the start options nor the steps in after. A test that gave page() options
        // must pass them again with toPage, or the positions may not fit.
        toPage = std::string(TO_MENU) + "frames 31\n" + clickOn(main.dumps[0], "Level Select") + "frames 30\n";
        auto r = run(toPage + after + "dump\n", extra);
        if (r.dumps.size() != 1) {
            ADD_FAILURE() << "no level select";
            return {};
        }
        return r.dumps[0];
    }
    std::string toPage;
};

TEST_F(LevelSelect, GridKeepsSixPerRowUnlessTheRowsDoNotFit) {
    struct Case {
        const char* name;
        const char* window;
        int levels;
        bool endGameLast;
        int hiddenAlso;  // another hidden level, or -1
        // Scene position of the first cell. With 13 levels on a 120 by 100 screen 12 count, in 2
        // rows: x is 120 + (120 - 6 * 17) / 2 = 129 and y is 20 + (80 - 2 * 13) / 2 = 47. With 8
        // per row the grid is 136 wide, so it starts 8 pixels left of the page, at 112.
        int perRow, startX, startY;
    };
    // The title is 20 pixels high; a level button 17 by 13.
    const Case cases[] = {
        {"two rows", "720x600", 13, true, -1, 6, 129, 47},
        {"wide screen", "800x480", 13, true, -1, 6, 249, 57},
        // 43 levels in 80 pixels: 8 rows of 6 and 7 rows of 7 are too tall; 6 rows of 8 fit.
        {"short screen", "720x600", 44, true, -1, 8, 112, 21},
        // 7 rows are 91 pixels in 90: a spare of -1/2 truncates to 0 and is accepted.
        {"one pixel short", "1024x768", 43, true, -1, 6, 169, 20},
        // The count leaves out one level even when none is hidden.
        {"no end game", "720x600", 7, false, -1, 6, 129, 53},
        {"a hidden level keeps its cell empty", "720x600", 9, true, 2, 6, 129, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pack also drops the flags set for the case before.
        pack = MenuPack(c.levels, c.endGameLast);
        // 16 is the bit that hides a level; MenuPack sets it on the end game too.
        if (c.hiddenAlso >= 0) pack.flags[c.hiddenAlso] = 16;
        const auto d = page({"--window", c.window});
        EXPECT_EQ(d["camera"][0], d["screen"]["w"]);
        for (int i = 0; i < c.levels; ++i) {
            const std::string n = std::to_string(i + 1);
            const bool hidden = pack.flags[i] & 16;
            ASSERT_EQ(countCaption(d, n), hidden ? 0 : 1) << n;
            if (hidden) continue;
            const auto& b = *button(d, n);
            // The cell follows from the level's index, not from a count of visible buttons. With
            // index 2 hidden, index 3 still stands at 129 + 3 * 17 = 180.
            EXPECT_EQ(b["x"], c.startX + (i % c.perRow) * 17) << n;
            EXPECT_EQ(b["y"], c.startY + (i / c.perRow) * 13) << n;
            EXPECT_EQ(b["w"], 17);
            EXPECT_EQ(b["h"], 13);
            EXPECT_FALSE(b["noCamera"].get<bool>());
        }
    }
}

TEST_F(LevelSelect, MarksAndTooltipsFollowTheSavedRecords) {
    pack = MenuPack(10);  // best possible 3 + i; level 9 is the end game
    struct Case {
        const char* name;
        nlohmann::json record;  // null: none
        const char* tint;
        const char* tooltip;
    };
    // Row i is the record of level i, so the order of the rows matters: the second is measured
    // against 3 + 1 = 4, the third against 5. Nine rows fill the nine visible levels.
    const Case cases[] = {
        {"solved in the best possible", {{"completed", true}, {"leastClicks", 3}}, "#FFFF00", "Completed\n3/3 clicks"},
        {"better than the best possible", {{"completed", true}, {"leastClicks", 2}}, "#FFFF00",
         "Completed\n2/4 clicks"},
        {"solved in more", {{"completed", true}, {"leastClicks", 9}}, "#00FF00", "Completed\n9/5 clicks"},
        {"a best of 0 is no best", {{"completed", true}, {"leastClicks", 0}}, "#00FF00", "Completed"},
        {"no best stored", {{"completed", true}}, "#00FF00", "Completed"},
        {"a record not completed", {{"completed", false}, {"leastClicks", 3}}, "#EEEEEE", "Not completed"},
        {"no record", nullptr, "#EEEEEE", "Not completed"},
        {"a damaged record", "garbage", "#EEEEEE", "Not completed"},
        {"a negative best is no best", {{"completed", true}, {"leastClicks", -5}}, "#00FF00", "Completed"},
    };
    saved["levels"] = nlohmann::json::object();
    for (size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].record.is_null()) saved["levels"][pack.hash(i)] = cases[i].record;
    // Away from every button.
    const auto d = page({}, "move 60 99\nframes 1\n");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto* b = button(d, std::to_string(i + 1));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ((*b)["tint"], cases[i].tint);
        EXPECT_EQ((*b)["tooltip"], cases[i].tooltip);
    }
}

TEST_F(LevelSelect, TouchModeCountsTaps) {
    saved["levels"] = {{pack.hash(0), {{"completed", true}, {"leastClicks", 5}}}};
    const auto d = page({"--manufacturer", "Android Linux"});
    // The record's 5 stands against the first level's best possible, 3.
    EXPECT_EQ((*button(d, "1"))["tooltip"], "Completed\n5/3 taps");
}

TEST_F(LevelSelect, PerfectLevelShowsItsNumberOnAPinkBadge) {
    // Level 1 equals its best possible of 3 and is perfect; level 2, with 8 against 4, is merely
    // completed and serves as the contrast.
    saved["levels"] = {{pack.hash(0), {{"completed", true}, {"leastClicks", 3}}},
                       {pack.hash(1), {{"completed", true}, {"leastClicks", 8}}}};
    const auto rest = page({}, "move 60 99\nframes 1\n");
    const auto* one = button(rest, "1");
    ASSERT_NE(one, nullptr);
    // A screenshot shows the screen, not the scene, so the camera's 120 comes off x. The page
    // isn't shifted in y.
    const int bx = (*one)["x"].get<int>() - 120, by = (*one)["y"].get<int>();

    // Hovered: black on the badge, where a merely completed level turns pink.
    auto r = run(toPage + moveTo(rest, "1") + "frames 1\ndump\nshot " + dir.file("hover.png") + "\n" +
                 moveTo(rest, "2") + "frames 1\ndump\nmove 60 99\nframes 1\nshot " + dir.file("rest.png") + "\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ((*button(r.dumps[0], "1"))["tint"], "#202020");
    EXPECT_EQ((*button(r.dumps[0], "1"))["layer"], -6);
    EXPECT_EQ((*button(r.dumps[1], "2"))["tint"], "#FF3366");

    for (const char* shot : {"rest.png", "hover.png"}) {
        SCOPED_TRACE(shot);
        Png p = readPng(dir.file(shot));
        // At this width one picture pixel is one screen pixel, which the offsets below count on.
        ASSERT_EQ(p.w, 120);
        // The badge is 15 by 10 at (0, 1) in the button, its corners cut.
        EXPECT_EQ(p.at(bx - 1, by + 5), 0x202020u) << "left of the badge";
        // The badge covers x from bx to bx + 14 and y from by + 1 to by + 10, so this is the first
        // column outside it.
        EXPECT_EQ(p.at(bx + 15, by + 5), 0x202020u) << "right of the badge";
        EXPECT_EQ(p.at(bx + 7, by), 0x202020u) << "above the badge";
        EXPECT_EQ(p.at(bx + 7, by + 11), 0x202020u) << "below the badge";
        EXPECT_EQ(p.at(bx, by + 1), 0x202020u) << "top-left corner";
        EXPECT_EQ(p.at(bx + 14, by + 1), 0x202020u) << "top-right corner";
        EXPECT_EQ(p.at(bx, by + 10), 0x202020u) << "bottom-left corner";
        EXPECT_EQ(p.at(bx + 14, by + 10), 0x202020u) << "bottom-right corner";
        for (auto [x, y] : {std::pair{bx + 1, by + 1}, {bx, by + 2}, {bx + 13, by + 1}, {bx + 14, by + 2},
                            {bx + 1, by + 10}, {bx + 13, by + 10}, {bx + 14, by + 9}})
            EXPECT_EQ(p.at(x, y), 0xFF3366u) << x - bx << "," << y - by;
        // Somewhere on the badge the number is drawn over it.
        int notPink = 0;
        // Leaves out the outermost rows and columns, whose cut corners would count as not pink
        // even without a number.
        for (int y = by + 2; y < by + 10; ++y)
            for (int x = bx + 1; x < bx + 14; ++x) notPink += p.at(x, y) != 0xFF3366u;
        EXPECT_GT(notPink, 0);
    }
}

TEST_F(LevelSelect, AButtonStartsItsLevel) {
    const auto d = page();
    // Captions count from 1 and ids from 0, so button 3 starts level 2. The click's own frames are
    // enough for the scene to change.
    auto r = run(toPage + clickOn(d, "3") + "dump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0]["scene"], "Level");
    EXPECT_EQ(r.dumps[0]["level"]["id"], 2);
    EXPECT_EQ(r.dumps[0]["stores"]["vessamire"]["lastPlayed"], pack.hash(2));
}

}  // namespace
}  // namespace vessamire::testing
