// The end of a level played through the game binary: from the menu to the
// panel and on by its buttons, on a desktop and by taps; the total across
// replays; and the panel built for a level that was left before it came.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenario.h"

namespace vessamire::testing {
namespace {

using Json = nlohmann::json;

const std::string kDismiss = "move 100 60\nkey Space\n";
const std::string kA = at(24, 48), kB = at(72, 48);
const std::vector<std::string> kTouch = {"--manufacturer", "Android"};

std::string tap(const std::string& xy) { return "touch down " + xy + "\nframes 1\ntouch up\nframes 1\n"; }

// Level 0 of the test pack in its best possible 4, each click's turn left to end.
std::string fourClicks(bool touch) {
    std::string s;
    for (auto* c : {&kA, &kA, &kB, &kB}) s += (touch ? tap(*c) : "click " + *c + "\n") + "frames 18\n";
    return s;
}

// Level 0 in 8: four extra turns of B bring its heart round once more.
std::string eightClicks() {
    std::string s;
    for (int i = 0; i < 4; ++i) s += "click " + kB + "\nframes 18\n";
    return s + fourClicks(false);
}

// After the win: the pause, the gathering and the panel are up.
const std::string kToPanel = "frames 200\n";

const Json& panelButton(const Json& d, const std::string& caption) {
    if (d.contains("panel") && d["panel"].is_object())
        for (auto& b : d["panel"]["buttons"])
            if (b["caption"] == caption) return b;
    static const Json none;
    ADD_FAILURE() << "no panel button " << caption;
    return none;
}

std::string centre(const Json& b) {
    std::ostringstream s;
    s << std::floor(b["x"].get<double>() + b["w"].get<double>() / 2) << " "
      << std::floor(b["y"].get<double>() + b["h"].get<double>() / 2);
    return s.str();
}

TEST_F(Scenario, LevelPlayedFromTheMenuEndsOnThePanelWithItsHistogram) {
    const std::string toMenu = "frames 1\nkey BACK\nframes 31\n";
    auto menu = run(toMenu + "dump\n");
    const Json* playEntry = buttonWithCaption(menu.last(), "Play");
    ASSERT_NE(playEntry, nullptr);
    const std::string played = toMenu + "click " + centre(*playEntry) + "\nframes 31\n" + kDismiss + fourClicks(false);
    auto r = run(played + "dump\n" + kToPanel + "frames 30\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    const Json& won = r.dumps[0];
    ASSERT_EQ(won["scene"], "Level");
    EXPECT_TRUE(won["level"]["gameOver"]);
    EXPECT_TRUE(won["panel"].is_null());

    const Json& d = r.dumps[1];
    EXPECT_TRUE(d["level"]["clickThrough"]);
    const Json& p = d["panel"];
    EXPECT_EQ(p["result"]["lines"], (Json{"Clicks: 4", "Best possible!"}));
    EXPECT_EQ(p["frame"]["w"], 90);
    EXPECT_EQ(p["frame"]["h"], 28 + 24);
    EXPECT_EQ(p["tally"], 25);
    // The player's count is in the level's histogram, stored and on disk.
    EXPECT_EQ(d["stores"]["vessamire"]["stats"][pack.hash(0)], (Json{{"4", 1}}));
    EXPECT_EQ(storeOnDisk()["stats"][pack.hash(0)], (Json{{"4", 1}}));
    EXPECT_EQ(storeOnDisk()["totalScore"], 25);
    // The panel's buttons are among the scene's, drawn over the pink.
    for (auto* caption : {"Next level", "Retry", "Main menu"}) {
        const Json* b = buttonWithCaption(d, caption);
        ASSERT_NE(b, nullptr) << caption;
        EXPECT_FALSE((*b)["disabled"]) << caption;
        EXPECT_EQ((*b)["layer"], -15) << caption;
    }
    EXPECT_EQ(buttonWithCaption(d, "High scores"), nullptr);
}

TEST_F(Scenario, PanelButtonsWorkByClickOnADesktop) {
    const std::string won = kDismiss + fourClicks(false) + kToPanel;
    auto r = play(0, won + "dump\n");
    const Json& d = r.last();
    struct Case {
        const char* caption;
        const char* scene;
        int id;
    } cases[] = {{"Next level", "Level", 1}, {"Retry", "Level", 0}, {"Main menu", "Menu", -1}};
    for (const Case& c : cases) {
        auto after = play(0, won + "click " + centre(panelButton(d, c.caption)) + "\nframes 2\ndump\n");
        EXPECT_EQ(after.last()["scene"], c.scene) << c.caption;
        if (c.id >= 0) {
            EXPECT_EQ(after.last()["level"]["id"], c.id) << c.caption;
            EXPECT_FALSE(after.last()["level"]["gameOver"]) << c.caption;
        }
    }
}

TEST_F(Scenario, PanelButtonsWorkByTapOnATouchDevice) {
    const std::string won = tap("100 60") + fourClicks(true) + kToPanel;
    auto r = play(0, won + "dump\n", kTouch);
    const Json& d = r.last();
    ASSERT_TRUE(d["main"]["touchscreen"]);
    ASSERT_TRUE(d["level"]["gameOver"]);
    // The two on the bottom row, no Main menu (the toolbar's menu icon stays).
    EXPECT_EQ(panelButton(d, "Next level")["y"], 100 - 2 - 13);
    EXPECT_EQ(panelButton(d, "Retry")["y"], 100 - 2 - 13);
    EXPECT_FALSE(panelButton(d, "Main menu")["added"]);
    EXPECT_EQ(buttonWithCaption(d, "Main menu"), nullptr);
    EXPECT_NE(buttonWithIcon(d, "MENU"), nullptr);
    EXPECT_EQ(d["panel"]["result"]["lines"], (Json{"Taps: 4", "Best possible!"}));

    auto next = play(0, won + tap(centre(panelButton(d, "Next level"))) + "dump\n", kTouch);
    EXPECT_EQ(next.last()["level"]["id"], 1);
    auto retry = play(0, won + tap(centre(panelButton(d, "Retry"))) + "dump\n", kTouch);
    EXPECT_EQ(retry.last()["level"]["id"], 0);
    EXPECT_FALSE(retry.last()["level"]["gameOver"]);
}

TEST_F(Scenario, TotalScoreAfterFirstCompletionsAndBetterWorseAndEqualReplays) {
    struct Step {
        const char* name;
        int level;
        std::string clicks;
        std::string scoreLine;
        long long total;
        int leastClicks;
    } steps[] = {
        {"first completion, 4 over", 0, eightClicks(), "Score: 16", 16, 8},
        {"first completion of another level", 1, "click " + at(48, 48) + "\nframes 18\n", "Score: 25", 41, 1},
        {"better replay", 0, fourClicks(false), "Score: 25 (+9)", 50, 4},
        {"worse replay", 0, eightClicks(), "Score: 16 (-9)", 50, 4},
        {"equal replay", 0, fourClicks(false), "Score: 25 (your best)", 50, 4},
        {"a level with nothing to turn", 2, "", "Score: 25", 75, 0},
        {"the same level again, scored once only", 2, "", "Score: 25 (your best)", 75, 0},
    };
    for (const Step& s : steps) {
        auto r = play(s.level, kDismiss + s.clicks + kToPanel + "frames 30\ndump\n");
        const Json& d = r.last();
        ASSERT_FALSE(d["panel"].is_null()) << s.name;
        EXPECT_EQ(d["panel"]["score"]["text"], s.scoreLine + "\nTotal score: " + std::to_string(s.total)) << s.name;
        EXPECT_EQ(d["panel"]["tally"], s.total) << s.name;
        EXPECT_EQ(d["stores"]["vessamire"]["totalScore"], s.total) << s.name;
        EXPECT_EQ(storeOnDisk()["totalScore"], s.total) << s.name;
        EXPECT_EQ(storeOnDisk()["levels"][pack.hash(s.level)]["leastClicks"], s.leastClicks) << s.name;
    }
}

TEST_F(Scenario, PanelIsBuiltForALevelLeftBeforeItCame) {
    // Solved, then off to the menu before the panel: its effects still reach the store.
    auto r = play(1, "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 30\nkey Escape\nframes 5\ndump\n" +
                         kToPanel + "dump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["scene"], "Menu");
    EXPECT_EQ(r.dumps[0]["stores"]["vessamire"]["totalScore"], 0);
    const Json& later = r.dumps[1];
    EXPECT_EQ(later["scene"], "Menu");
    EXPECT_EQ(later["stores"]["vessamire"]["totalScore"], 25);
    EXPECT_EQ(later["stores"]["vessamire"]["lastPlayed"], pack.hash(2));
    EXPECT_EQ(storeOnDisk()["totalScore"], 25);
    EXPECT_EQ(storeOnDisk()["lastPlayed"], pack.hash(2));
    // Nothing of it shows on the menu.
    EXPECT_EQ(buttonWithCaption(later, "Next level"), nullptr);
}

TEST_F(Scenario, NewRecordIsAllPinkAndAlerted) {
    // The pack claims 2 for level 1, which one click solves.
    pack.best[1] = 2;
    rewrite();
    auto r = play(1, "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 18\n" + kToPanel +
                         "frames 30\ndump\n",
                  {"--scripted-http", "--alert-url", "https://site.test/"});
    const Json& d = r.last();
    EXPECT_EQ(d["panel"]["result"]["lines"], (Json{"Clicks: 1", "New record!"}));
    EXPECT_EQ(d["panel"]["score"]["text"], "Score: 26\nTotal score: 26");
    // "Completed normal level 1 (HASH) in 1 clicks (prev best: 2)", escaped, then its hash.
    const std::string alert = "https://site.test/include/alert.php?message=Completed%20normal%20level%201%20%28" +
                              pack.hash(1) + "%29%20in%201%20clicks%20%28prev%20best%3A%202%29&hash=";
    bool alerted = false;
    for (auto& u : d["host"]["http"]) alerted = alerted || u.get<std::string>().rfind(alert, 0) == 0;
    EXPECT_TRUE(alerted) << d["host"]["http"].dump();
}

}  // namespace
}  // namespace vessamire::testing

namespace vessamire::testing {
namespace {

// A win called off before its panel (a file opened, or editing begun on a local run)
// still happened: its record was saved, and its score reaches the total once.
TEST_F(Scenario, AWinCalledOffBeforeItsPanelStillCountsItsScore) {
    const std::string other = writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 1}});
    std::ofstream(dir.file("other.lvl"), std::ios::binary) << other;
    const std::string solve = "move 100 60\nframes 2\nclick " + at(48, 48) + "\nframes 16\n";
    const std::vector<std::string> local = {"--load-address", "file:///games/vessamire.swf"};
    struct Case {
        const char* what;
        std::string callOff;
        bool local;
    } cases[] = {
        {"file opened in the pause", "frames 10\nkey ctrl+O\nfile pick " + dir.file("other.lvl") + "\n", false},
        {"file opened as the hearts gather", "frames 170\nkey ctrl+O\nfile pick " + dir.file("other.lvl") + "\n",
         false},
        {"editing begun in the pause", "frames 10\nkey E\n", true},
        {"editing begun under the panel", "frames 230\nkey E\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(storePath("vessamire"));  // each case a first completion
        auto r = play(1, solve + c.callOff + "frames 1\ndump\nframes 300\ndump\n",
                      c.local ? local : std::vector<std::string>{});
        ASSERT_EQ(r.dumps.size(), 2u);
        EXPECT_EQ(r.dumps[0]["stores"]["vessamire"]["totalScore"], 25);
        EXPECT_TRUE(r.dumps[1]["panel"].is_null());
        EXPECT_EQ(r.dumps[1]["stores"]["vessamire"]["totalScore"], 25);
        EXPECT_EQ(storeOnDisk()["totalScore"], 25);
        EXPECT_EQ(storeOnDisk()["levels"][pack.hash(1)]["leastClicks"], 1);
    }
}

}  // namespace
}  // namespace vessamire::testing
