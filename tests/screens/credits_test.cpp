// The credits roll: sections line by line, faded out together, round again; link rows.
#include <map>

#include "screens/menu_run.h"

namespace vessamire::testing {
namespace {

class Credits : public MenuRun {
protected:
    void SetUp() override {
        auto r = run(std::string(TO_MENU) + "frames 31\ndump\n");
        ASSERT_EQ(r.dumps.size(), 1u);
        main = r.dumps[0];
        // After this the pan has run 2 of its 30 frames: frame c2 of the timeline below.
        toCredits = std::string(TO_MENU) + "frames 31\n" + clickOn(main, "Credits") + "move 0 99\n";
    }
    // Dumps at the given frames after the click on "Credits" (counting from 1).
    std::map<int, nlohmann::json> timeline(const std::vector<int>& at, const std::string& then = "") {
        std::string script = toCredits;
        int now = 2;
        for (int f : at) {
            script += "frames " + std::to_string(f - now) + "\ndump\n";
            now = f;
        }
        auto r = run(script + then);
        std::map<int, nlohmann::json> out;
        if (r.dumps.size() < at.size()) {
            ADD_FAILURE() << "missing dumps";
            return out;
        }
        for (size_t i = 0; i < at.size(); ++i) out[at[i]] = r.dumps[i];
        return out;
    }
    nlohmann::json main;
    std::string toCredits;
};

const char* const SECTION1[] = {"Created by", "The Vessamire team", "Developed with", "SDL"};

TEST_F(Credits, RollRhythmAndRestart) {
    // Arrival at c30; then a line every 60 frames, the section's fade 210 frames after
    // its last line began, the next section 60 frames after that. The whole cycle is
    // 1860 frames: sections of 4, 4, 5 and 4 lines.
    auto t = timeline({30, 89, 119, 148, 179, 358, 389, 418, 449, 1799, 1828, 1859, 1888, 1919, 1979});
    ASSERT_EQ(t.size(), 15u);

    const auto& arrived = t[30];
    EXPECT_TRUE(arrived["menu"]["creditMode"].get<bool>());
    EXPECT_EQ(arrived["menu"]["creditTimer"], 59);
    EXPECT_EQ(alphaOf(arrived, "Created by"), 1);
    EXPECT_EQ(alphaOf(arrived, "The Vessamire team"), 1);
    for (const char* s : {"Developed with", "SDL", "Music", "Libraries", "GoogleTest", "You, for playing"})
        EXPECT_EQ(alphaOf(arrived, s), 0) << s;

    EXPECT_EQ(t[89]["menu"]["creditTimer"], 60);
    EXPECT_EQ(alphaOf(t[89], "Developed with"), 0) << "its fade starts next frame";
    EXPECT_EQ(alphaOf(t[119], "Developed with"), 1);
    EXPECT_EQ(alphaOf(t[148], "SDL"), 0);
    EXPECT_EQ(alphaOf(t[179], "SDL"), 1);

    for (const char* s : SECTION1) EXPECT_EQ(alphaOf(t[358], s), 1) << s << " still up before the fade";
    for (const char* s : SECTION1) EXPECT_EQ(alphaOf(t[389], s), 0) << s << " faded together";
    EXPECT_EQ(alphaOf(t[418], "Music"), 0);
    EXPECT_EQ(alphaOf(t[449], "Music"), 1);
    EXPECT_EQ(alphaOf(t[449], "Created by"), 0);

    // After the fourth section, round again from the first heading.
    EXPECT_EQ(alphaOf(t[1799], "You, for playing"), 0);
    EXPECT_EQ(alphaOf(t[1799], "Thanks to"), 0);
    EXPECT_EQ(alphaOf(t[1828], "Created by"), 0);
    EXPECT_EQ(alphaOf(t[1859], "Created by"), 1);
    EXPECT_EQ(alphaOf(t[1888], "The Vessamire team"), 0);
    EXPECT_EQ(alphaOf(t[1919], "The Vessamire team"), 1);
    EXPECT_EQ(alphaOf(t[1919], "Developed with"), 0);
    EXPECT_EQ(alphaOf(t[1979], "Developed with"), 1);
}

TEST_F(Credits, SectionsShareThePlaceAboveBackToMenu) {
    auto t = timeline({30});
    ASSERT_EQ(t.size(), 1u);
    const auto& d = t[30];
    const double backY = (*button(d, "Back to menu"))["y"];
    EXPECT_EQ(backY, 186);
    // Every line lies on the credits page, under the title and above "Back to menu".
    for (const char* s : {"Created by", "Developed with", "Music", "Sound effects", "Libraries", "Tested with",
                          "Thanks to", "You, for playing"}) {
        const auto* line = text(d, s);
        ASSERT_NE(line, nullptr) << s;
        EXPECT_GE((*line)["y"].get<double>(), 20) << s;  // screen y, the page being at rest
        EXPECT_LE((*line)["y"].get<double>() + 13, backY - 100) << s;
        EXPECT_EQ((*line)["layer"], 0) << s;
    }
    EXPECT_EQ((*text(d, "Created by"))["y"], (*text(d, "Music"))["y"]) << "sections overlap exactly";
    // Spread evenly: one pixel more before a later heading and after the last row.
    struct Row {
        const char* line;
        int y;
    };
    for (const Row& row : {Row{"Created by", 21}, Row{"The Vessamire team", 35}, Row{"Developed with", 51},
                           Row{"SDL", 65}, Row{"Libraries", 20}, Row{"libcurl", 33}, Row{"stb", 72}}) {
        const auto* line = text(d, row.line);
        ASSERT_NE(line, nullptr) << row.line;
        EXPECT_EQ((*line)["y"], row.y) << row.line;
    }
    for (const char* link : {"The Vessamire team", "SDL", "libcurl", "nlohmann/json", "Emscripten", "stb", "GoogleTest"})
        EXPECT_NE(button(d, link), nullptr) << link;
}

// With no site set, the team is named as plain text, not as a link to nowhere.
TEST_F(Credits, NoSiteTheTeamIsPlainText) {
    auto r = run(toCredits + "frames 28\ndump\n", {"--site-url", ""});
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_NE(text(r.dumps[0], "The Vessamire team"), nullptr);
    EXPECT_EQ(button(r.dumps[0], "The Vessamire team"), nullptr);
    EXPECT_NE(button(r.dumps[0], "SDL"), nullptr) << "the other links stay";
}

TEST_F(Credits, LinkRowsOpenTheirPagesOnlyWhileShown) {
    struct Case {
        const char* row;
        int frame;
        const char* url;  // null: nothing opens
    };
    const Case cases[] = {
        {"The Vessamire team", 30, "https://site.test/"},
        {"SDL", 119, nullptr},  // not yet faded in: disabled, though it looks the same
        {"SDL", 179, "https://www.libsdl.org/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " at c" + std::to_string(c.frame));
        auto t = timeline({c.frame});
        ASSERT_EQ(t.size(), 1u);
        const auto* b = button(t[c.frame], c.row);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ((*b)["tint"], "#EEEEEE");
        EXPECT_EQ((*b)["disabled"].get<bool>(), c.url == nullptr);
        std::string script = toCredits + "frames " + std::to_string(c.frame - 2) + "\n" + clickOn(t[c.frame], c.row) +
                             "dump\n";
        auto clicked = run(script);
        ASSERT_EQ(clicked.dumps.size(), 1u);
        const auto& opened = clicked.dumps[0]["host"]["openedUrls"];
        if (c.url) EXPECT_EQ(opened, nlohmann::json::array({c.url}));
        else EXPECT_TRUE(opened.empty());
    }
}

TEST_F(Credits, LeavingHoldsTheRollAndStartedFadesFinish) {
    // At c100 "Developed with" is a third faded in; Escape at c101 leaves the page.
    const std::string away = toCredits + "frames 98\nkey Escape\n";
    auto r0 = run(away + "dump\nframes 29\ndump\nframes 300\ndump\n");
    ASSERT_EQ(r0.dumps.size(), 3u);
    EXPECT_FALSE(r0.dumps[0]["menu"]["creditMode"].get<bool>());
    const int held = r0.dumps[0]["menu"]["creditTimer"];
    EXPECT_EQ(held, 48);
    EXPECT_EQ(alphaOf(r0.dumps[1], "Developed with"), 1) << "the fade ran to its end";
    EXPECT_EQ(r0.dumps[2]["menu"]["creditTimer"], held);
    EXPECT_EQ(alphaOf(r0.dumps[2], "SDL"), 0);

    // Coming back in the same menu carries on from there.
    auto r = run(away + "frames 40\n" + clickOn(main, "Credits") + "frames 28\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_TRUE(r.dumps[0]["menu"]["creditMode"].get<bool>());
    EXPECT_EQ(r.dumps[0]["menu"]["creditTimer"], held - 1);
    EXPECT_EQ(alphaOf(r.dumps[0], "Developed with"), 1);

    // A new menu starts the roll afresh.
    auto fresh = run(away + "frames 30\n" + clickOn(main, "Play") + "key Escape\nframes 2\ndump\n");
    ASSERT_EQ(fresh.dumps.size(), 1u);
    EXPECT_EQ(fresh.dumps[0]["menu"]["creditTimer"], 60);
    EXPECT_EQ(alphaOf(fresh.dumps[0], "Developed with"), 0);
    EXPECT_EQ(alphaOf(fresh.dumps[0], "Created by"), 1);
}

}  // namespace
}  // namespace vessamire::testing
