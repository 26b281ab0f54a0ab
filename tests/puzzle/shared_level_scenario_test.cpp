// Levels from outside the pack, through the game binary: the day's level from the menu with its
// record, streak and copy-a-code button; a level code from the command line, the page's address
// and the clipboard; damaged codes refused with a word on the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "leveldata/level_code.h"
#include "leveldata/md5.h"
#include "scenario.h"
#include "solver/daily.h"
#include "solver/generator.h"

namespace vessamire::testing {
namespace {

using Json = nlohmann::json;

constexpr int64_t kDayMs = 86400000;
int64_t noonOf(CivilDate d) { return daysFromCivil(d) * kDayMs + kDayMs / 2; }

const std::string kToMenu = "frames 1\nkey BACK\nframes 31\n";

std::string centre(const Json& b) {
    std::ostringstream s;
    s << std::floor(b["x"].get<double>() + b["w"].get<double>() / 2) << " "
      << std::floor(b["y"].get<double>() + b["h"].get<double>() / 2);
    return s.str();
}

std::string clickCentre(const Json* b) {
    std::ostringstream s;
    s << "click " << (*b)["x"].get<double>() + 4 << " " << (*b)["y"].get<double>() + 4 << "\n";
    return s.str();
}

const Json* panelButton(const Json& d, const std::string& caption) {
    if (d.contains("panel") && d["panel"].is_object())
        for (auto& b : d["panel"]["buttons"])
            if (b["caption"] == caption) return &b;
    return nullptr;
}

// The clicks of a solution, each turn left to end.
std::string playSolution(const std::vector<LevelCog>& cogs, const std::vector<int>& solution) {
    std::string s;
    for (int c : solution) s += "click " + at(static_cast<double>(cogs[c].x), static_cast<double>(cogs[c].y)) + "\nframes 18\n";
    return s;
}

bool showsText(const Json& d, const std::string& words) {
    for (const auto& t : d["texts"])
        if (t.dump().find(words) != std::string::npos) return true;
    return false;
}

TEST_F(Scenario, TheDailyLevelFromTheMenuKeepsItsRecordAndStreak) {
    const CivilDate day{2027, 1, 10};
    const GeneratedLevel g = generateLevel(dailyKnobs(day));
    const std::string data = writeLevelData(g.cogs, g.hearts), hash = md5Hex(data);
    const std::vector<std::string> now = {"--now", std::to_string(noonOf(day))};

    auto menu = run(kToMenu + "dump\n", now);
    ASSERT_EQ(menu.exitCode, 0) << menu.stderrText;
    const Json* entry = buttonWithCaption(menu.last(), "Daily level");
    ASSERT_NE(entry, nullptr);

    auto r = run(kToMenu + clickCentre(entry) + "until scene Level 100\nframes 40\ndump\n" + playSolution(g.cogs, g.solution) +
                     "frames 200\ndump\n",
                 now);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Json& start = r.dumps[0];
    EXPECT_EQ(start["level"]["mode"], "daily");
    EXPECT_EQ(start["level"]["minClicks"], g.clicks);
    EXPECT_TRUE(showsText(start, "Daily 01-10")) << start["texts"].dump();
    const Json& won = r.last();
    EXPECT_EQ(won["level"]["clicks"], g.clicks);
    const Json so = storeOnDisk();
    EXPECT_EQ(so["levels"][hash]["leastClicks"], g.clicks) << so.dump();
    EXPECT_EQ(so["dailyDays"], Json::array({"2027-01-10"}));
    EXPECT_NE(won["panel"]["result"]["lines"].dump().find("Streak: 1 day"), std::string::npos) << won["panel"].dump();
    // Three lines of text on the smallest screen: the frame stays below the label (11 pixels with
    // its descenders) and above the buttons.
    const Json& frame = won["panel"]["frame"];
    ASSERT_TRUE(frame.is_object()) << won["panel"].dump();
    EXPECT_GE(frame["y"].get<double>(), 11);
    EXPECT_LE(frame["y"].get<double>() + frame["h"].get<double>(), (*panelButton(won, "Retry"))["y"].get<double>());
    // The pack's place to resume is left alone.
    EXPECT_FALSE(so.contains("lastPlayed") && so["lastPlayed"].is_string()) << so.dump();

    // Its code goes to the clipboard.
    const Json* copy = panelButton(won, "Copy code");
    ASSERT_NE(copy, nullptr) << won["panel"].dump();
    EXPECT_EQ(panelButton(won, "Next level"), nullptr);
    auto copied = run(kToMenu + clickCentre(entry) + "until scene Level 100\nframes 40\n" + playSolution(g.cogs, g.solution) +
                          "frames 200\nclick " + centre(*copy) + "\nframes 2\ndump\n",
                      now);
    EXPECT_EQ(copied.last()["host"]["clipboard"], encodeLevelCode(data)) << copied.last()["host"].dump();

    // The next day's level, solved too: two days in a row.
    const CivilDate next{2027, 1, 11};
    const GeneratedLevel h = generateLevel(dailyKnobs(next));
    auto second = run(kToMenu + clickCentre(entry) + "until scene Level 100\nframes 40\n" + playSolution(h.cogs, h.solution) +
                          "frames 200\ndump\n",
                      {"--now", std::to_string(noonOf(next))});
    EXPECT_NE(second.last()["panel"]["result"]["lines"].dump().find("Streak: 2 days"), std::string::npos);
    EXPECT_EQ(storeOnDisk()["dailyDays"], Json::array({"2027-01-10", "2027-01-11"}));
}

TEST_F(Scenario, ALevelCodeOpensItsLevelFromTheCommandLineTheAddressAndTheClipboard) {
    const std::string data = pack.levels[0], code = encodeLevelCode(data);
    const std::string kA = at(24, 48), kB = at(72, 48);
    const std::string solve = "click " + kA + "\nframes 18\nclick " + kA + "\nframes 18\nclick " + kB +
                              "\nframes 18\nclick " + kB + "\nframes 18\nframes 200\ndump\n";

    // No pack holds its best count: the level proves it, and shows it once proven.
    auto cmd = run("frames 40\nwait proof 120000\nframes 1\ndump\n" + solve, {"--code", code});
    ASSERT_EQ(cmd.exitCode, 0) << cmd.stderrText;
    EXPECT_EQ(cmd.dumps[0]["scene"], "Level");
    EXPECT_EQ(cmd.dumps[0]["level"]["mode"], "code");
    EXPECT_EQ(cmd.dumps[0]["proof"]["state"], "proven") << cmd.dumps[0]["proof"];
    EXPECT_EQ(cmd.dumps[0]["level"]["minClicks"], 4);
    EXPECT_EQ(cmd.dumps[0]["level"]["counter"], "Clicks: 0/4");
    EXPECT_TRUE(showsText(cmd.dumps[0], "Shared level"));
    EXPECT_EQ(storeOnDisk()["levels"][md5Hex(data)]["leastClicks"], 4);
    EXPECT_NE(panelButton(cmd.last(), "Copy code"), nullptr);
    EXPECT_NE(cmd.last()["panel"]["result"]["lines"].dump().find("Best possible!"), std::string::npos)
        << cmd.last()["panel"].dump();

    // A board solved from the start is proven at 0: its panel stands against that too.
    const std::string upright = encodeLevelCode(writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 0}}));
    auto zero = run("wait proof 120000\nframes 260\ndump\n", {"--code", upright});
    EXPECT_EQ(zero.last()["level"]["gameOver"], true);
    EXPECT_NE(zero.last()["panel"]["result"]["lines"].dump().find("Best possible!"), std::string::npos)
        << zero.last()["panel"].dump();

    auto address = run("frames 2\ndump\n", {"--load-address", "https://game.example/play/#level=" + code});
    EXPECT_EQ(address.last()["level"]["mode"], "code");

    // Pasted on the menu: the code, lower case and dashes as typed too.
    std::string loose = code;
    for (char& c : loose) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    loose.insert(5, "-");
    for (const std::string& text : {code, loose}) {
        auto pasted = run(kToMenu + "clipboard " + text + "\nkey ctrl+V\nframes 3\ndump\n");
        EXPECT_EQ(pasted.last()["scene"], "Level") << text;
        EXPECT_EQ(pasted.last()["level"]["mode"], "code") << text;
    }

    // Ctrl+C in a level: the board as it stands, as a code.
    auto board = run("frames 40\nkey ctrl+C\nframes 1\ndump\n", {"--level", "1"});
    EXPECT_EQ(board.last()["host"]["clipboard"], encodeLevelCode(pack.levels[1]));
}

// A recorded game's replay hears the proof only at its job line: long after the proof is over,
// the level still counts without a best, and shows it the frame after; an answer other than the
// recording's, or a tell that never comes, stops the replay.
TEST_F(Scenario, AReplayHearsAProofOnlyWhereTheRecordingHeardIt) {
    const std::string code = encodeLevelCode(pack.levels[0]);
    auto held = run("jobs scripted 60000\nframes 120\ndump\njob 1 done proven 4\nframes 1\ndump\n", {"--code", code});
    ASSERT_EQ(held.exitCode, 0) << held.stderrText;
    ASSERT_EQ(held.dumps.size(), 2u);
    EXPECT_EQ(held.dumps[0]["proof"]["state"], "searching") << held.dumps[0]["proof"];
    EXPECT_EQ(held.dumps[0]["level"]["counter"], "Clicks: 0");
    EXPECT_EQ(held.dumps[1]["proof"]["state"], "proven") << held.dumps[1]["proof"];
    EXPECT_EQ(held.dumps[1]["level"]["counter"], "Clicks: 0/4");

    const struct {
        const char* line;
        const char* message;
    } differs[] = {
        {"job 1 done proven 5", "script line 3: job 1 answered 'proven 4', where the recording says done 'proven 5'"},
        {"job 1 failed out of room", "script line 3: job 1 answered 'proven 4', where the recording says failed 'out of room'"},
        {"job 1 told searching 99", "script line 3: job 1 does not tell 'searching 99' here"},
        {"job 2 done proven 4", "script line 3: no job 2 runs"},
    };
    for (const auto& d : differs) {
        auto r = runGame({"--pack", packPath(), "--story", storyPath(), "--code", code},
                         std::string("jobs scripted 60000\nframes 1\n") + d.line + "\nframes 1\n");
        EXPECT_EQ(r.exitCode, 3) << d.line;
        EXPECT_NE(r.stderrText.find(d.message), std::string::npos) << r.stderrText;
    }
}

TEST_F(Scenario, DamagedCodesAreRefusedAndTheGameRunsOn) {
    std::string typo = encodeLevelCode(pack.levels[0]);
    typo[3] = typo[3] == 'Z' ? 'Y' : 'Z';
    auto start = run("frames 2\ndump\n", {"--code", typo});
    ASSERT_EQ(start.exitCode, 0) << start.stderrText;
    EXPECT_EQ(start.last()["scene"], "Intro");
    EXPECT_NE(start.last()["log"].dump().find("level code: the level code does not check out"), std::string::npos)
        << start.last()["log"].dump();

    for (const std::string& text : {typo, std::string("hello there")}) {
        auto pasted = run(kToMenu + "clipboard " + text + "\nkey ctrl+V\nframes 3\ndump\nframes 200\ndump\n");
        EXPECT_EQ(pasted.dumps[0]["scene"], "Menu");
        EXPECT_TRUE(showsText(pasted.dumps[0], "That level code is damaged")) << pasted.dumps[0]["texts"].dump();
        EXPECT_FALSE(showsText(pasted.last(), "That level code is damaged"));
    }
    auto empty = run(kToMenu + "key ctrl+V\nframes 3\ndump\n");
    EXPECT_TRUE(showsText(empty.last(), "The clipboard holds no level code"));
}

}  // namespace
}  // namespace vessamire::testing
