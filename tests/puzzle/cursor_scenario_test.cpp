// A level played without a pointer, through the game binary: the keys' and the
// pad's cursor on the cogs, its clicks through the same queue as the pointer's, the
// pad's undo, redo, reset and menu, and how the cursor shares the screen and the keys
// with the pointer, the story, the panel and the editor.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "scenario.h"

namespace vessamire::testing {
namespace {

using Json = nlohmann::json;

const std::string kA = at(24, 48), kB = at(72, 48);
const Json kCogA = {24.0, 48.0}, kCogB = {72.0, 48.0};

std::string pad(const std::string& name) { return "pad down " + name + "\nframes 1\npad up " + name + "\nframes 1\n"; }

// Which cogs are lit, as their positions.
std::vector<Json> lit(const Json& d) {
    std::vector<Json> out;
    for (auto& c : d["cogs"])
        if (c["over"]) out.push_back({c["x"], c["y"]});
    return out;
}

std::string bytesOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The record of level 0 solved in its best 4 is the same however it was clicked.
void expectSolvedInFour(const RunResult& r, const Json& store, const std::string& hash) {
    ASSERT_FALSE(r.dumps.empty()) << r.stderrText;
    const Json& d = r.last();
    EXPECT_TRUE(d["level"]["gameOver"]);
    EXPECT_EQ(d["level"]["clicks"], 4);
    EXPECT_EQ(d["level"]["undo"], Json::array({kCogA, kCogA, kCogB, kCogB}));
    EXPECT_EQ(store["levels"][hash]["leastClicks"], 4);
    EXPECT_EQ(store["stats"][hash], (Json{{"4", 1}}));
}

TEST_F(Scenario, ALevelSolvedWithTheKeyboardAlone) {
    // The pointer never moves: it rests on the menu button, and still a key dismisses the story.
    std::string s = "frames 2\nkey Space\nframes 1\ndump\nkey Right\ndump\n";
    // Held, a key moves again with each repeat the system sends: to B, and round to A.
    s += "keydown D\nframes 1\ndump\nframes 3\nkeyrepeat D\nframes 1\ndump\nkeyup D\n";
    s += "key Enter\nframes 18\nkey Space\nframes 18\nkey D\nkey Space\nframes 18\nkey Enter\nframes 18\ndump\n";
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 5u) << r.stderrText;
    // Space dismissed the story and did nothing else.
    EXPECT_FALSE(r.dumps[0]["level"]["storyUp"]);
    EXPECT_EQ(r.dumps[0]["level"]["cursor"], (Json{{"shown", false}, {"cog", nullptr}}));
    EXPECT_EQ(r.dumps[0]["level"]["clicks"], 0);
    // The first push shows the cursor on the cog nearest the centre (of two as near, the first),
    // lit as a hovered cog is, and clicks nothing.
    EXPECT_EQ(r.dumps[1]["level"]["cursor"], (Json{{"shown", true}, {"cog", kCogA}}));
    EXPECT_EQ(lit(r.dumps[1]), std::vector<Json>{kCogA});
    EXPECT_EQ(r.dumps[1]["level"]["queue"], 0);
    EXPECT_EQ(r.dumps[2]["level"]["cursor"]["cog"], kCogB);
    EXPECT_EQ(r.dumps[3]["level"]["cursor"]["cog"], kCogA);
    expectSolvedInFour(r, storeOnDisk(), pack.hash(0));
}

TEST_F(Scenario, ALevelSolvedWithTheGameControllerAlone) {
    std::string s = "frames 2\n" + pad("a") + "dump\n" + pad("dpright") + pad("a") + "frames 18\n";
    // B undoes, X redoes, Y resets (and every move can be redone after it).
    s += pad("b") + "frames 10\ndump\n" + pad("x") + "frames 10\ndump\n" + pad("y") + "frames 40\ndump\n";
    s += pad("a") + "frames 18\n" + pad("a") + "frames 18\n";
    // The stick to the right, back to rest, and on to B.
    s += "pad axis leftx 0.9\nframes 1\npad axis leftx 0\nframes 1\ndump\n";
    s += pad("a") + "frames 18\n" + pad("a") + "frames 18\ndump\n";
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 6u) << r.stderrText;
    EXPECT_FALSE(r.dumps[0]["level"]["storyUp"]);
    EXPECT_EQ(r.dumps[0]["level"]["clicks"], 0);
    EXPECT_EQ(r.dumps[1]["level"]["clicks"], 0);
    EXPECT_EQ(r.dumps[1]["level"]["redo"], Json::array({kCogA}));
    EXPECT_EQ(r.dumps[2]["level"]["clicks"], 1);
    EXPECT_EQ(r.dumps[2]["level"]["undo"], Json::array({kCogA}));
    EXPECT_EQ(r.dumps[3]["level"]["clicks"], 0);
    EXPECT_FALSE(r.dumps[3]["level"]["reseting"]);
    EXPECT_EQ(r.dumps[3]["level"]["redo"], Json::array({kCogA}));
    EXPECT_EQ(r.dumps[4]["level"]["cursor"], (Json{{"shown", true}, {"cog", kCogB}}));
    expectSolvedInFour(r, storeOnDisk(), pack.hash(0));

    // Start goes to the menu, from the story as from play.
    auto story = play(0, "frames 2\n" + pad("start") + "dump\n");
    EXPECT_EQ(story.last()["scene"], "Menu");
}

TEST_F(Scenario, TheCursorsClicksAreThePointersClicks) {
    // The same solve by the pointer and by the keys: the same store, sounds and panel.
    const std::string panel = "frames 200\ndump\n";
    // A click command takes two frames and a key one: the clicks 20 frames apart in both.
    std::string byPointer = "move 100 60\nkey Space\nframes 1\n";
    for (auto* c : {&kA, &kA, &kB, &kB}) byPointer += "click " + *c + "\nframes 18\n";
    auto pointer = play(0, byPointer + "move 100 60\n" + panel);
    const Json pointerStore = storeOnDisk();
    std::filesystem::remove(storePath("vessamire"));
    const std::string click = "key Space\nframes 19\n";
    auto keys = play(0, "move 100 60\nkey Space\nkey Up\n" + click + "key Space\nframes 18\nkey D\n" + click + click + panel);
    ASSERT_FALSE(pointer.dumps.empty()) << pointer.stderrText;
    ASSERT_FALSE(keys.dumps.empty()) << keys.stderrText;
    EXPECT_EQ(storeOnDisk(), pointerStore);
    EXPECT_EQ(keys.last()["stores"], pointer.last()["stores"]);
    EXPECT_EQ(keys.last()["panel"], pointer.last()["panel"]);
    EXPECT_EQ(keys.last()["sound"], pointer.last()["sound"]);
    EXPECT_EQ(keys.last()["host"]["channels"], pointer.last()["host"]["channels"]);
    EXPECT_EQ(keys.last()["level"]["undo"], pointer.last()["level"]["undo"]);
    ASSERT_TRUE(keys.last()["panel"].is_object());
    // Up from the panel's screen is no push: the cursor went with the win.
    EXPECT_FALSE(keys.last()["level"]["cursor"]["shown"]);
}

TEST_F(Scenario, ThePointerAndTheCursorNeverLightACogTogether) {
    std::string s = "key Space\nmove " + kB + "\nframes 1\ndump\n";  // the pointer on B
    s += "key Left\ndump\n";                                          // the cursor shows on A
    s += "move " + at(73, 48) + "\nframes 1\ndump\n";                 // the pointer moves: gone
    s += "key D\ndump\n";                                             // back where it was
    s += "key D\ndump\n";                                             // on to B, under the pointer
    s += "key A\ndump\n";
    s += "press\nframes 1\nrelease\nframes 1\ndump\n";  // a press where the pointer rests is the pointer's
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 7u) << r.stderrText;
    struct Seen {
        bool shown;
        Json cog;
        std::vector<Json> lit;
        const char* pointer;
    };
    const Seen seen[] = {
        {false, nullptr, {kCogB}, "button"}, {true, kCogA, {kCogA}, "auto"}, {false, kCogA, {kCogB}, "button"},
        {true, kCogA, {kCogA}, "auto"},      {true, kCogB, {kCogB}, "auto"}, {true, kCogA, {kCogA}, "auto"},
        {false, kCogA, {kCogB}, "button"},
    };
    for (size_t i = 0; i < r.dumps.size(); ++i) {
        const Json& d = r.dumps[i];
        SCOPED_TRACE("dump " + std::to_string(i));
        EXPECT_EQ(d["level"]["cursor"]["shown"], seen[i].shown);
        EXPECT_EQ(d["level"]["cursor"]["cog"], seen[i].cog);
        EXPECT_EQ(lit(d), seen[i].lit);
        EXPECT_EQ(d["cursor"], seen[i].pointer);
    }
    EXPECT_EQ(r.last()["level"]["undo"], Json::array({kCogB}));
}

// The pointer starts at the window's corner, on the Menu button: while the cursor shows, it
// lights no button there (no hover colour, no tooltip); once it moves, it lights them again.
TEST_F(Scenario, ThePointerOnTheToolbarLightsNothingWhileTheCursorShows) {
    auto menuButton = [](const Json& d) {
        for (auto& b : d["buttons"])
            if (b["icon"] == "MENU") return b;
        return Json();
    };
    std::string s = "key Space\nmove 1 1\nframes 30\ndump\n";  // the pointer rests on Menu
    s += "key Left\nframes 30\ndump\n";                     // the cursor shows
    s += "move 2 1\nframes 30\ndump\n";                     // the pointer moves: its hover is back
    auto r = play(0, s);
    ASSERT_EQ(r.dumps.size(), 3u) << r.stderrText;
    const bool lit[] = {true, false, true};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("dump " + std::to_string(i));
        const Json b = menuButton(r.dumps[i]);
        ASSERT_FALSE(b.is_null());
        EXPECT_EQ(b["tooltipShown"], lit[i]);
        EXPECT_EQ(b["tint"] == "#FF3366", lit[i]) << b["tint"];
    }
}

TEST_F(Scenario, TheCursorIsDrawnAsTheHoveredCogIs) {
    // On each screen, the cursor on A and the pointer on A give the very same picture;
    // with neither, A is drawn otherwise.
    struct Screen {
        const char* name;
        std::vector<std::string> args;
    };
    const Screen screens[] = {
        {"120x100", {}},
        {"200x120", {"--window", "200x120"}},
        {"touch", {"--manufacturer", "Android"}},
    };
    for (const Screen& sc : screens) {
        SCOPED_TRACE(sc.name);
        const std::string name = sc.name;
        // The board centred: its top-left corner on the screen.
        auto probe = play(0, "frames 1\ndump\n", sc.args);
        ASSERT_FALSE(probe.dumps.empty()) << probe.stderrText;
        const double cx = -probe.last()["camera"][0].get<double>(), cy = -probe.last()["camera"][1].get<double>();
        const std::string onA = std::to_string(24 + cx) + " " + std::to_string(48 + cy);
        const std::string hover =
            name == "touch" ? "touch down " + onA + "\nframes 1\n" : "move " + onA + "\nframes 1\n";
        const std::string away = name == "touch" ? "" : "move 100 60\n";
        const std::string start = "frames 2\n" + (name == "touch" ? std::string("key Space\n") : away + "key Space\n");
        const std::string cursorShot = dir.file(name + "-cursor.png"), hoverShot = dir.file(name + "-hover.png"),
                          plainShot = dir.file(name + "-plain.png");
        // The same frames in each, so the hearts beat alike.
        auto c = play(0, start + "frames 40\nkey Down\nshot " + cursorShot + "\ndump\n", sc.args);
        auto h = play(0, start + "frames 40\n" + hover + "shot " + hoverShot + "\ndump\n", sc.args);
        auto p = play(0, start + "frames 40\nframes 1\nshot " + plainShot + "\ndump\n", sc.args);
        ASSERT_FALSE(c.dumps.empty() || h.dumps.empty() || p.dumps.empty()) << c.stderrText << h.stderrText;
        EXPECT_TRUE(c.last()["level"]["cursor"]["shown"]);
        EXPECT_EQ(lit(c.last()), std::vector<Json>{kCogA});
        EXPECT_EQ(lit(h.last()), std::vector<Json>{kCogA});
        EXPECT_EQ(c.last()["frame"], h.last()["frame"]);
        EXPECT_EQ(bytesOf(cursorShot), bytesOf(hoverShot));
        EXPECT_NE(bytesOf(cursorShot), bytesOf(plainShot));
    }
}

TEST_F(Scenario, TheStoryThePanelAndTheEditorKeepTheirKeys) {
    // On the story, Space and the arrows only dismiss it.
    auto story = play(0, "move 100 60\nkey Down\ndump\nkey Space\ndump\n");
    ASSERT_EQ(story.dumps.size(), 2u) << story.stderrText;
    EXPECT_FALSE(story.dumps[0]["level"]["storyUp"]);
    EXPECT_FALSE(story.dumps[0]["level"]["cursor"]["shown"]);
    EXPECT_TRUE(story.dumps[1]["level"]["cursor"]["shown"]);
    EXPECT_EQ(story.dumps[1]["level"]["queue"], 0);

    // With the panel up the cursor does not act: the pad's pushes leave the board be.
    std::string toPanel = "move 100 60\nkey Space\nkey Up\n";
    for (const char* k : {"Space", "Space", "D", "Space", "Space"}) toPanel += std::string("key ") + k + "\nframes 18\n";
    toPanel += "frames 200\n" + pad("dpleft") + pad("dpdown") + "frames 2\ndump\n";
    auto panel = play(0, toPanel);
    ASSERT_FALSE(panel.dumps.empty()) << panel.stderrText;
    EXPECT_TRUE(panel.last()["panel"].is_object());
    EXPECT_FALSE(panel.last()["level"]["cursor"]["shown"]);
    EXPECT_EQ(panel.last()["level"]["clicks"], 4);
    EXPECT_EQ(panel.last()["scene"], "Level");

    // A developer's run: in the editor the arrows paint hearts and Space places a cog, as
    // ever, with no cursor; out of it Left and Right still jump, while A and D move the cursor.
    const std::vector<std::string> local{"--load-address", "file:///games/vessamire.swf"};
    std::string edit = "move 100 60\nkey E\nmove " + at(36, 20) + "\nkeydown Down\nframes 2\nkeyup Down\n";
    edit += "move " + at(48, 80) + "\nkey Space\nframes 1\ndump\nkey E\nkey D\ndump\nkey D\ndump\nkey Left\nframes 1\ndump\n";
    auto e = play(1, edit, local);
    ASSERT_EQ(e.dumps.size(), 4u) << e.stderrText;
    const Json& editing = e.dumps[0];
    EXPECT_TRUE(editing["level"]["editing"]);
    EXPECT_FALSE(editing["level"]["cursor"]["shown"]);
    bool painted = false;
    for (auto& hh : editing["hearts"]) painted = painted || (hh["x"] == 36 && hh["y"] == 20 && hh["rot"] == 0);
    EXPECT_TRUE(painted);
    EXPECT_EQ(editing["cogs"].size(), 2u);
    EXPECT_EQ(editing["cogs"][1]["x"], 48);
    EXPECT_EQ(editing["cogs"][1]["y"], 80);
    EXPECT_EQ(e.dumps[1]["level"]["cursor"], (Json{{"shown", true}, {"cog", {48.0, 48.0}}}));
    EXPECT_EQ(e.dumps[2]["level"]["cursor"], (Json{{"shown", true}, {"cog", {48.0, 80.0}}}));
    EXPECT_EQ(e.dumps[3]["level"]["id"], 0);
}

}  // namespace
}  // namespace vessamire::testing
