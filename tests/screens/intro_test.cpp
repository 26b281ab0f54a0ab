// The intro verse and the outro epitaph: layout, fades, input rules, the way to the menu.
#include <cmath>

#include "screens/menu_run.h"
#include "screens/png.h"

namespace vessamire::testing {
namespace {

// Drives the game binary with short scripts of input and frame counts, then checks the JSON dumps
// and screenshots that come back. The opening verse and the closing epitaph are one scene,
// "Intro", told apart by its outro flag. The frame counts are exact: a fade-in shuts input out,
// then the first input starts a 90-frame fade-out that ends in the menu. A changed duration
// therefore breaks the sums in several scripts.
class IntroRun : public MenuRun {
protected:
    // Keeps the texts that don't begin with "- ", which drops the author's line, in the order of
    // the dump. The pointers lead into d, so the run result that holds it must outlive them.
    static std::vector<const nlohmann::json*> lines(const nlohmann::json& d) {
        std::vector<const nlohmann::json*> out;
        for (auto& t : d["texts"])
            if (t["text"].get<std::string>().rfind("- ", 0) != 0) out.push_back(&t);
        return out;
    }
    // Reaches the outro through the end-game level (level 4 of the pack): five clicks on its cog.
    std::string toOutro() const {
        // Works only in a run started with --level 4; the point 60, 50 is the middle of the 120 by
        // 100 screen.
        return "frames 2\n" + repeat("click 60 50\nframes 20\n", 5) + "until scene Intro 600\n";
    }
};

TEST_F(IntroRun, VerseLinesStackWithAHangingIndent) {
    struct Case {
        const char* window;
        int h;
        std::vector<int> ys;  // the first line wraps on the narrow screen only
    };
    // The plain step between lines is 17 pixels. In the narrow window the wrapped first line adds
    // a row of 9, so the second line starts at 1 + 17 + 9 = 27; in the wide one it starts at 1 +
    // 17 = 18.
    const Case cases[] = {{"720x600", 100, {1, 27, 44, 61}}, {"800x480", 120, {1, 18, 35, 52}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        auto r = run("frames 30\ndump\nshot " + dir.file("intro.png") + "\n", {"--window", c.window});
        ASSERT_EQ(r.dumps.size(), 1u);
        const auto& d = r.dumps[0];
        EXPECT_EQ(d["scene"], "Intro");
        auto verse = lines(d);
        ASSERT_EQ(verse.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ((*verse[i])["x"], 1);
            EXPECT_EQ((*verse[i])["y"], c.ys[i]) << i;
            EXPECT_EQ((*verse[i])["text"].get<std::string>().find('\n'), std::string::npos) << "breaks become spaces";
        }
        const auto* by = text(d, "- Anonymous");
        ASSERT_NE(by, nullptr);
        EXPECT_EQ((*by)["y"], c.h - 13) << "bottom right";
        EXPECT_EQ(text(d, "- Anonymous epitaph"), nullptr);

        // Only the narrow case gets in: 27 - 1 = 26 is more than 17, while 18 - 1 is not.
        if (c.ys[1] - c.ys[0] > 17) {
            // The wrapped part of the first line starts 16 pixels further in.
            Png p = readPng(dir.file("intro.png"));
            ASSERT_GT(p.w, 0);
            // Goes column by column from the left, so the first pixel off the background colour
            // gives the smallest x in rows y0 to y1 - 1. An empty band gives -1, which matches
            // neither expected edge.
            auto leftmost = [&](int y0, int y1) {
                for (int x = 0; x < p.w; ++x)
                    for (int y = y0; y < y1; ++y)
                        if (p.at(x, y) != 0x202020u) return x;
                return -1;
            };
            EXPECT_EQ(leftmost(3, 12), 3) << "first row: the text's edge, past its 2-pixel gutter";
            // The first row's 3 plus the 16-pixel indent.
            EXPECT_EQ(leftmost(12, 21), 19) << "continuation row";
        }
    }
}

TEST_F(IntroRun, FadesInWithCubeInAndIgnoresInputMeanwhile) {
    // The fade-in lasts 30 frames. Space and the click come after frame 20 and run 1 and 2 frames
    // themselves, so the third dump stands at 20 + 3 + 8 = 31, just past the end.
    auto r = run("dump\nframes 15\ndump\nframes 5\nkey Space\nclick 5 5\nframes 8\ndump\nframes 100\ndump\n");
    ASSERT_EQ(r.dumps.size(), 4u);
    EXPECT_EQ(r.dumps[0]["intro"]["overlayAlpha"], 1);
    // The flag is up during the fade-in as well as on the way out, so it marks a running fade, not
    // only a departure.
    EXPECT_TRUE(r.dumps[0]["intro"]["leaving"].get<bool>());
    EXPECT_FALSE(r.dumps[0]["intro"]["outro"].get<bool>());
    // Half-way through: 1 - 0.5 cubed.
    EXPECT_NEAR(r.dumps[1]["intro"]["overlayAlpha"].get<double>(), 0.875, 1e-9);
    EXPECT_EQ(r.dumps[2]["intro"]["overlayAlpha"], 0);
    EXPECT_FALSE(r.dumps[2]["intro"]["leaving"].get<bool>());
    // What came during the fade is not kept for later.
    EXPECT_EQ(r.dumps[3]["scene"], "Intro");
    // The 100 frames before this dump are more than the 90 a departure takes, so a remembered
    // input would have reached the menu by now.
    EXPECT_FALSE(r.dumps[3]["intro"]["leaving"].get<bool>());
}

TEST_F(IntroRun, AnyInputLeavesForTheMenuNinetyFramesLater) {
    struct Case {
        const char* name;
        std::string input;  // ends with the frame that sees the input
        int framesAfter;    // frames the input command ran past that one
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a key", "key Space\n", 0, {}},
        {"a letter", "key A\n", 0, {}},
        {"a click", "click 60 50\n", 1, {}},
        {"a tap", "touch down 60 50\nframes 1\n", 0, {"--manufacturer", "Android Linux"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A click runs one frame past the one that sees it, so it waits 88 where a key waits 89.
        // The 20 frames, the second key (1) and the second click (2) use up 23 of these, which
        // leaves 66 after a key and 65 after a click.
        const int wait = 89 - c.framesAfter;
        // More input while the screen fades out changes nothing.
        auto r = run("frames 30\n" + c.input + "dump\nframes 20\nkey Space\nclick 5 5\nframes " +
                         std::to_string(wait - 23) + "\ndump\nframes 1\ndump\n",
                     c.args);
        ASSERT_EQ(r.dumps.size(), 3u);
        EXPECT_EQ(r.dumps[0]["scene"], "Intro");
        EXPECT_TRUE(r.dumps[0]["intro"]["leaving"].get<bool>());
        EXPECT_EQ(r.dumps[1]["scene"], "Intro");
        // Had the later input restarted the fade, the value would be well below this.
        EXPECT_NEAR(r.dumps[1]["intro"]["overlayAlpha"].get<double>(), 89.0 / 90, 1e-9) << "linear";
        EXPECT_EQ(r.dumps[2]["scene"], "Menu");
        EXPECT_EQ(r.dumps[2]["menu"]["page"], "main");
    }
}

TEST_F(IntroRun, TheMenuRisesFromBlack) {
    auto r = run("frames 30\nkey Space\nframes 89\nshot " + dir.file("last.png") + "\nframes 1\nshot " +
                 dir.file("first.png") + "\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    ASSERT_EQ(r.dumps[0]["scene"], "Menu");
    Png last = readPng(dir.file("last.png"));
    Png first = readPng(dir.file("first.png"));
    ASSERT_GT(last.w, 0);
    ASSERT_GT(first.w, 0);
    int faint = 0;
    // Counts the pixels that differ from 0x202020, the black used here. At step 89 of 90 the
    // overlay is not yet solid.
    for (uint32_t px : last.px) faint += px != 0x202020u;
    EXPECT_GT(faint, 0) << "the verse still glimmers through the fade's last step";
    int lit = 0;
    for (uint32_t px : first.px) lit += px != 0x202020u;
    EXPECT_EQ(lit, 0) << "the menu's first picture is its copy of a solid black screen";
}

TEST_F(IntroRun, TheOutroFollowsTheEndGameAndIgnoresInputLonger) {
    const std::vector<std::string> args{"--level", "4"};
    // This fade-in takes 150 frames. The second Space falls after frame 100, and with the 3 frames
    // of key and click the third dump stands at 75 + 25 + 3 + 48 = 151. The next Space is heard
    // and brings the menu after the usual 90.
    auto r = run(toOutro() + "dump\nframes 75\ndump\nframes 25\nkey Space\nclick 5 5\nframes 48\ndump\n" +
                     "key Space\nframes 89\ndump\nframes 1\ndump\n",
                 args);
    ASSERT_EQ(r.dumps.size(), 5u);
    const auto& begin = r.dumps[0];
    EXPECT_EQ(begin["scene"], "Intro");
    EXPECT_TRUE(begin["intro"]["outro"].get<bool>());
    EXPECT_TRUE(begin["intro"]["leaving"].get<bool>());
    EXPECT_EQ(begin["intro"]["overlayAlpha"], 1);
    EXPECT_NE(text(begin, "- Anonymous epitaph"), nullptr);
    // Holds only because text() doesn't match on a mere beginning: the epitaph's line starts with
    // these very words.
    EXPECT_EQ(text(begin, "- Anonymous"), nullptr);
    EXPECT_EQ(lines(begin).size(), 4u);
    // 150 frames, cube-in.
    EXPECT_NEAR(r.dumps[1]["intro"]["overlayAlpha"].get<double>(), 0.875, 1e-9);
    EXPECT_EQ(r.dumps[2]["intro"]["overlayAlpha"], 0);
    EXPECT_FALSE(r.dumps[2]["intro"]["leaving"].get<bool>()) << "the input at frame 100 was ignored";
    EXPECT_EQ(r.dumps[3]["scene"], "Intro");
    EXPECT_EQ(r.dumps[4]["scene"], "Menu");
}

}  // namespace
}  // namespace vessamire::testing
