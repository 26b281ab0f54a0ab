// A solve played to its panel writes the game store twice: once in the win frame
// (the record, the histogram and the report, all on disk before it is sent) and
// once for the panel's total score. Nothing else in between reaches the disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "progress/stats_protocol.h"
#include "puzzle/completion_panel.h"
#include "support/in_process_game.h"
#include "support/temp_dir.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

constexpr double kNow = 1800000000000.0;

// One cog whose one click stands its heart up.
std::string oneClickLevel() { return writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{36, 36, 3}}); }

class SolveWrites : public InProcessGame {
protected:
    void SetUp() override {
        // A player with an id and today's document: nothing is asked for at start-up.
        writeFile(data.file("vessamire.json"), json{{"uid", "7"}, {"lastStatsDownload", kNow}}.dump());
        Pack p;
        addLevel(p, oneClickLevel(), 0, 1);
        GameSetup s;
        s.pack = writePack(p);
        s.story = "";  // no story card to dismiss first
        s.dataDir = data.path();
        s.init = false;
        makeHost = [](HostOptions o) {
            o.nowMs = kNow;
            return std::make_unique<HeadlessHost>(o);
        };
        launch(s);
        Main::settings.statsUrl = "http://stats.test/";
        game->setStageProperties();
        game->init();
        level = std::make_shared<Level>(0, "normal");
        game->switchNow(level);
        frames(40);
    }
    void stop() override {
        level.reset();
        InProcessGame::stop();
    }
    long writes() { return host->store("vessamire").writes(); }
    json disk() const { return json::parse(readFile(data.file("vessamire.json"))); }

    TempDir data;
    std::shared_ptr<Level> level;
};

TEST_F(SolveWrites, TheWinFrameAndThePanelWriteTheStoreOnceEach) {
    ASSERT_TRUE(host->pendingHttpUrls().empty());
    const long before = writes();
    const std::string hash = md5Hex(oneClickLevel());

    // The cog at (48, 48) of the board, which sits at (12, 2) on the 120 by 100 screen.
    press(60, 50);
    frames(1);
    release(60, 50);
    int frame = 0;
    while (!level->gameOver && frame < 60) frames(1), ++frame;
    ASSERT_TRUE(level->gameOver);
    EXPECT_EQ(writes(), before + 1) << "the win frame";
    const json won = disk();
    EXPECT_EQ(won["levels"][hash], (json{{"completed", true}, {"leastClicks", 1}}));
    EXPECT_EQ(won["stats"][hash]["1"], 1);
    EXPECT_EQ(won["httpQueue"], json::array({stats::reportQuery("7", hash, 1, level->history.solutionCode())}));
    ASSERT_EQ(host->pendingHttpUrls().size(), 1u) << "the report is sent once it is on disk";

    while (!level->panel && frame < 400) frames(1), ++frame;
    ASSERT_TRUE(level->panel);
    EXPECT_EQ(writes(), before + 2) << "the panel";
    EXPECT_EQ(disk()["totalScore"], 25);

    frames(120);
    EXPECT_EQ(writes(), before + 2) << "nothing more while the panel stands";
}

}  // namespace
}  // namespace vessamire::testing
