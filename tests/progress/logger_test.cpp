// The local half of the statistics client: where its document comes from, and
// what a solve does to it, to the store and to the report it hands on.
#include "progress/logger.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "progress/solve.h"
#include "support/in_process_game.h"
#include "support/temp_dir.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

// Two cogs at the worked example's places and a heart that keeps the board unsolved.
std::string levelBytes() {
    return writeLevelData(std::vector<LevelCog>{{40, 40}, {56, 40}}, std::vector<LevelHeart>{{36, 36, 1}});
}

class LoggerGame : public InProcessGame {
protected:
    // Starts on a data directory holding `store` as the game store, or nothing.
    void startWith(const std::optional<std::string>& store) {
        if (store) writeFile(storeFile(), *store);
        Pack p;
        addLevel(p, levelBytes(), 0, 3);
        GameSetup s;
        s.pack = writePack(p);
        s.dataDir = data.path();
        launch(s);
    }
    std::string storeFile() const { return data.file("vessamire.json"); }
    // The disk as it stands once the frame that asked for a flush has ended.
    json disk() const {
        if (host) host->writeFlushedStores();
        return json::parse(readFile(storeFile()));
    }

    // The level as the current scene, its clicks made on the cogs at these indexes.
    std::shared_ptr<Level> levelWithClicks(std::vector<int> cogIndexes) {
        level = std::make_shared<Level>(0, "normal");
        game->switchNow(level);
        auto cogs = level->cogs();
        for (int i : cogIndexes) level->history.undoStack.push_back(cogs.at(i));
        level->history.clicks = static_cast<int>(cogIndexes.size());
        return level;
    }
    void stop() override {
        level.reset();
        InProcessGame::stop();
    }

    TempDir data;
    std::shared_ptr<Level> level;
    const std::string hash = md5Hex(levelBytes());
};

TEST_F(LoggerGame, DocumentComesFromTheStoreOrElseTheBuiltInOne) {
    const json builtIn = json::parse(Logger::STATS());
    ASSERT_TRUE(builtIn.is_object());
    struct Case {
        const char* name;
        std::optional<std::string> store;
        json expected;
    } cases[] = {
        {"first run", std::nullopt, builtIn},
        {"stored document", R"({"stats": {"abc": {"3": 2}, "best": {"abc": 3}}})",
         json{{"abc", {{"3", 2}}}, {"best", {{"abc", 3}}}}},
        {"stored value that is no document", R"({"stats": [1, 2]})", builtIn},
    };
    for (const Case& c : cases) {
        startWith(c.store);
        EXPECT_EQ(Logger::clickStats, c.expected) << c.name;
        // The built-in copy is not written into the store.
        if (!c.store) {
            EXPECT_FALSE(Main::so->data.contains("stats")) << c.name;
        }
        stop();
    }
}

TEST_F(LoggerGame, SolveCountsThePlayerStoresTheDocumentAndFlushes) {
    struct Case {
        const char* name;
        json before;  // the level's histogram in the stored document, null for none
        json after;
    } cases[] = {
        {"no histogram yet", nullptr, {{"3", 1}}},
        {"others at this count", {{"3", 2}, {"4", 1}}, {{"3", 3}, {"4", 1}}},
        {"a zero entry", {{"3", 0}}, {{"3", 1}}},
        {"a damaged histogram", 7, {{"3", 1}}},
    };
    for (const Case& c : cases) {
        json stats = {{"other", {{"9", 1}}}};
        if (!c.before.is_null()) stats[hash] = c.before;
        startWith(json{{"stats", stats}}.dump());
        levelWithClicks({0, 1, 0});
        recordSolve(level->makeSolve());
        EXPECT_EQ(Logger::clickStats[hash], c.after) << c.name;
        EXPECT_EQ(Logger::clickStats["other"], (json{{"9", 1}})) << c.name;
        EXPECT_EQ(Main::so->data["stats"], Logger::clickStats) << c.name;
        EXPECT_EQ(disk()["stats"], Logger::clickStats) << c.name;
        ASSERT_NE(Logger::histogram(hash), nullptr);
        EXPECT_EQ(*Logger::histogram(hash), c.after) << c.name;
        stop();
    }
}

TEST_F(LoggerGame, SolveHandsTheReportWithItsSolutionCodeOn) {
    startWith(std::nullopt);
    std::vector<std::tuple<std::string, int, std::string>> reports;
    Logger::queueReport = [&](const std::string& h, int clicks, const std::string& cogs, const std::string&) {
        reports.emplace_back(h, clicks, cogs);
    };
    // The cog at (40, 40), then (56, 40), then the first again.
    levelWithClicks({0, 1, 0});
    EXPECT_EQ(level->history.solutionCode(), "ADABCBCOBOBECOB");
    recordSolve(level->makeSolve());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_tuple(hash, 3, std::string("ADABCBCOBOBECOB")));

    // No clicks: the empty code.
    levelWithClicks({});
    EXPECT_EQ(level->history.solutionCode(), "AAAA");
}

TEST_F(LoggerGame, WithoutAReportQueueTheSolveStaysLocal) {
    startWith(std::nullopt);
    levelWithClicks({1});
    recordSolve(level->makeSolve());
    EXPECT_EQ(Logger::clickStats[hash], (json{{"1", 1}}));
    EXPECT_EQ(disk()["httpQueue"], json::array());
}

}  // namespace
}  // namespace vessamire::testing
