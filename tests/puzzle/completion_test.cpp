// The completion panel built on a real level scene: the result text for every
// case, the score and the total, the buttons' places and the histogram frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "widgets/button.h"
#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "progress/logger.h"
#include "widgets/number_string.h"
#include "progress/secret.h"
#include "progress/stats_protocol.h"
#include "puzzle/completion_panel.h"
#include "support/in_process_game.h"
#include "support/temp_dir.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

std::string level(int heartX) {
    return writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{heartX, 44, 1}});
}

class Panel : public InProcessGame {
protected:
    // A two-level pack on a 120 by 100 screen (480 by 400 at scale 4), or a touch device.
    void start(bool touch, int windowW = 480, int windowH = 400) {
        Pack p;
        addLevel(p, level(44), 0, 7);
        addLevel(p, level(52), 0, 3);
        GameSetup s;
        s.pack = writePack(p);
        s.dataDir = data.path();
        s.windowWidth = windowW;
        s.windowHeight = windowH;
        if (touch) s.manufacturer = "Android";
        launch(s);
        scene = std::make_shared<Level>(0, "normal");
        game->switchNow(scene);
    }
    // The panel after a solve in `clicks` against a best possible of `best`; the
    // player's count is in the statistics, as the win puts it there.
    const CompletionPanel& solve(int clicks, int best, int previousBest, long long total = 0, bool counted = true) {
        if (counted) Logger::clickStats[md5Hex(*scene->data)][std::to_string(clicks)] = 1;
        scene->history.clicks = clicks;
        scene->minClicks = best;
        Main::so->data["totalScore"] = total;
        scene->addCompletionUI(previousBest);
        return *scene->panel;
    }
    // Null while nothing has been flushed; as it stands once the flushing frame has ended.
    json disk() const {
        if (host) host->writeFlushedStores();
        const std::string bytes = readFile(data.file("vessamire.json"));
        return bytes.empty() ? json() : json::parse(bytes);
    }
    void stop() override {
        scene.reset();
        InProcessGame::stop();
    }

    TempDir data;
    std::shared_ptr<Level> scene;
};

TEST_F(Panel, ResultTextForEveryCase) {
    struct Case {
        const char* name;
        bool touch;
        int clicks, best, previous;
        Lines lines;
    } cases[] = {
        {"best possible", false, 7, 7, 0, {"Clicks: 7", "Best possible!"}},
        {"over, first time", false, 10, 7, 0, {"Clicks: 10", "Best possible: 7"}},
        {"over, desktop shows no previous best", false, 10, 7, 9, {"Clicks: 10", "Best possible: 7"}},
        {"below the best possible", false, 6, 7, 7, {"Clicks: 6", "New record!"}},
        {"touch, best possible", true, 7, 7, 9, {"Taps: 7", "Best possible!"}},
        {"touch, first time", true, 10, 7, 0, {"Taps: 10", "Best possible: 7"}},
        {"touch, worse than before", true, 10, 7, 9, {"Taps: 10", "Previous best: 9", "Best possible: 7"}},
        {"touch, as before", true, 9, 7, 9, {"Taps: 9", "Best possible: 7"}},
        {"touch, before was the best possible", true, 8, 7, 7, {"Taps: 8", "Previous best: 7", "(Best possible)"}},
        {"touch, below the best possible", true, 5, 7, 7, {"Taps: 5", "New record!"}},
    };
    for (const Case& c : cases) {
        start(c.touch);
        const CompletionPanel& p = solve(c.clicks, c.best, c.previous);
        EXPECT_EQ(p.resultText->lines(), c.lines) << c.name;
        // The count in pink; a new record is pink throughout.
        const std::string& raw = p.resultText->text();
        const std::string count = c.lines[0];
        if (c.clicks < c.best)
            EXPECT_EQ(raw, "<pink>" + count + "\nNew record!</pink>") << c.name;
        else
            EXPECT_EQ(raw.rfind("<pink>" + count + "</pink>\n", 0), 0u) << c.name << ": " << raw;
        stop();
    }
}

TEST_F(Panel, NewRecordSendsTheAlertWithTheLevelAndItsHash) {
    const std::string endpoint = "https://site.test/include/alert.php";
    start(false);
    Main::settings.alertUrl = endpoint;
    solve(5, 7, 7);
    const std::string hash = md5Hex(level(44));
    const std::string message = "Completed normal level 0 (" + hash + ") in 5 clicks (prev best: 7)";
    EXPECT_EQ(host->pendingHttpUrls(), std::vector<std::string>{endpoint + stats::alertQuery(message, Secret::SALT)});
    stop();

    start(false);
    Main::settings.alertUrl = endpoint;
    solve(7, 7, 0);
    EXPECT_TRUE(host->pendingHttpUrls().empty());
}

TEST_F(Panel, ScoreOfAClickCount) {
    start(false);
    scene->minClicks = 7;
    const std::pair<int, int> cases[] = {{0, 32}, {5, 27}, {6, 26}, {7, 25}, {8, 19}, {10, 17},
                                         {16, 11}, {17, 10}, {18, 10}, {500, 10}};
    for (auto [clicks, score] : cases) EXPECT_EQ(scene->getScore(clicks), score) << clicks << " clicks";
}

TEST_F(Panel, ScoreTextAndTheTotal) {
    struct Case {
        const char* name;
        int clicks, best, previous;
        long long totalBefore;
        std::string score;
        long long totalAfter;
    } cases[] = {
        {"first completion at the best possible", 7, 7, 0, 0, "Score: 25", 25},
        {"first completion one below", 6, 7, 0, 40, "Score: 26", 66},
        {"first completion three over", 10, 7, 0, 40, "Score: 17", 57},
        {"worse replay", 10, 7, 7, 100, "Score: 17 (-8)", 100},
        {"better replay", 8, 7, 10, 100, "Score: 19 (+2)", 102},
        {"equal replay", 9, 7, 9, 100, "Score: 18 (your best)", 100},
    };
    for (const Case& c : cases) {
        start(false);
        const json before = disk();
        const CompletionPanel& p = solve(c.clicks, c.best, c.previous, c.totalBefore);
        EXPECT_EQ(p.scoreText->text(), c.score + "\nTotal score: " + std::to_string(c.totalBefore)) << c.name;
        EXPECT_EQ(Main::so->data["totalScore"], c.totalAfter) << c.name;
        // Flushed only when the total rose.
        if (c.totalAfter != c.totalBefore)
            EXPECT_EQ(disk()["totalScore"], c.totalAfter) << c.name;
        else
            EXPECT_EQ(disk(), before) << c.name;
        // Counted up in whole numbers over 30 frames, though nobody sees it.
        frames(15);
        const long long mid = p.total->value();
        EXPECT_TRUE(mid >= c.totalBefore && mid <= c.totalAfter) << c.name;
        if (c.totalAfter - c.totalBefore >= 4) {
            EXPECT_TRUE(mid > c.totalBefore && mid < c.totalAfter) << c.name;
        }
        frames(15);
        EXPECT_EQ(p.total->value(), c.totalAfter) << c.name;
        EXPECT_EQ(p.scoreText->text(), c.score + "\nTotal score: " + std::to_string(c.totalAfter)) << c.name;
        EXPECT_FALSE(p.scoreShown) << c.name;
        stop();
    }
}

TEST_F(Panel, MissingOrDamagedTotalCountsAsZero) {
    for (json total : {json(), json("lots"), json::array({3})}) {
        start(false);
        scene->history.clicks = 7;
        scene->minClicks = 7;
        if (total.is_null())
            Main::so->data.erase("totalScore");
        else
            Main::so->data["totalScore"] = total;
        scene->addCompletionUI(0);
        EXPECT_EQ(Main::so->data["totalScore"], 25) << total.dump();
        stop();
    }
}

const json* buttonIn(const json& panel, const std::string& caption) {
    for (auto& b : panel["buttons"])
        if (b["caption"] == caption) return &b;
    return nullptr;
}

TEST_F(Panel, DesktopPlacesTheFrameBetweenTheTopAndTheButtons) {
    start(false);
    const json p = solve(7, 7, 0).dump();
    // Captions are one text line: 13 pixels with the gutter. Main menu at H - 2 - 13, the row above 2 higher.
    const json& next = *buttonIn(p, "Next level");
    const json& retry = *buttonIn(p, "Retry");
    const json& menu = *buttonIn(p, "Main menu");
    const json& scores = *buttonIn(p, "High scores");
    EXPECT_EQ(menu["h"], 13);
    EXPECT_EQ(menu["y"], 85);
    EXPECT_EQ(next["y"], 70);
    EXPECT_EQ(retry["y"], 70);
    // Centred on 60 + 30 and 60 - 30; Main menu centred on the screen, as there is no scoreboard.
    EXPECT_DOUBLE_EQ(next["x"].get<double>() + next["w"].get<double>() / 2, 90);
    EXPECT_DOUBLE_EQ(retry["x"].get<double>() + retry["w"].get<double>() / 2, 30);
    EXPECT_DOUBLE_EQ(menu["x"].get<double>(), (120 - menu["w"].get<double>()) / 2);
    EXPECT_TRUE(next["added"]);
    EXPECT_TRUE(retry["added"]);
    EXPECT_TRUE(menu["added"]);
    EXPECT_FALSE(scores["added"]);
    // The frame: 90 wide, the 28-pixel graph under the two-line result text (24), centred
    // between y = 8 and the button row; the result text 2 pixels into it.
    const json& frame = p["frame"];
    EXPECT_EQ(frame, (json{{"x", 15}, {"y", 13}, {"w", 90}, {"h", 52}}));
    EXPECT_EQ(p["result"]["y"], 15);
    EXPECT_EQ(p["result"]["x"], 1);
    EXPECT_EQ(p["result"]["w"], 119);
    // The hidden score text stands midway between the frame and the buttons.
    EXPECT_DOUBLE_EQ(p["score"]["y"].get<double>(), 13 + 52 + (70 - 24 - 52 - 13) / 2.0);
    // Panel pieces on layer -15, the buttons white and black when hovered.
    for (auto* b : {scene->panel->next.get(), scene->panel->retry.get(), scene->panel->mainMenu.get()}) {
        EXPECT_EQ(b->normalColor, Main::WHITE);
        EXPECT_EQ(b->hoverColor, Main::BLACK);
        EXPECT_EQ(b->normalLayer, -15);
        EXPECT_EQ(b->hoverLayer, -15);
        EXPECT_TRUE(b->helpText().empty());
    }
    EXPECT_EQ(scene->panel->frame->layer(), -15);
    EXPECT_EQ(scene->panel->result->layer(), -15);
}

TEST_F(Panel, TouchPutsTheFrameMidScreenAndTheTwoButtonsOnTheBottomRow) {
    start(true);
    const json p = solve(10, 7, 9).dump();  // three lines of result text
    const json& next = *buttonIn(p, "Next level");
    const json& menu = *buttonIn(p, "Main menu");
    EXPECT_EQ(menu["y"], 100);
    EXPECT_FALSE(menu["added"]);
    EXPECT_FALSE((*buttonIn(p, "High scores"))["added"]);
    EXPECT_EQ(next["y"], 100 - 2 - 13);
    EXPECT_EQ((*buttonIn(p, "Retry"))["y"], 85);
    // 28 + 35 high, centred on the screen (the half pixel is drawn rounded down).
    EXPECT_EQ(p["frame"]["h"], 63);
    EXPECT_DOUBLE_EQ(p["frame"]["y"].get<double>(), (100 - 63) / 2.0);
    EXPECT_DOUBLE_EQ(p["result"]["y"].get<double>(), (100 - 63) / 2.0 + 2);
}

TEST_F(Panel, NextLevelToResumeIsSetButNotFlushed) {
    start(false);
    const json before = disk();
    solve(10, 7, 7);  // a worse replay: nothing rises, nothing is flushed
    EXPECT_EQ(Main::so->data["lastPlayed"], md5Hex(level(52)));
    EXPECT_EQ(disk(), before);
    stop();

    // After the pack's last level there is nothing to resume.
    start(false);
    scene = std::make_shared<Level>(1, "normal");
    game->switchNow(scene);
    solve(3, 3, 0);
    EXPECT_FALSE(Main::so->data.contains("lastPlayed"));
}

TEST_F(Panel, NoStatisticsNoFrame) {
    start(false);
    Logger::clickStats = json::object();
    const CompletionPanel& p = solve(7, 7, 0, 0, false);
    EXPECT_EQ(p.frame, nullptr);
    const json d = p.dump();
    EXPECT_TRUE(d["frame"].is_null());
    // The text is still placed, as for a frame of no height.
    EXPECT_EQ(d["result"]["y"], (70 - 8) / 2 + 8 + 2);
}

}  // namespace
}  // namespace vessamire::testing
