// Reports of levels outside the packs, on both storage engines: a code level kept with its first
// verified report and checked without its data later, the day's level made again and checked,
// refused codes, a player's share of code levels, the document's bounds and the dashboard's days.
// Then the game binary itself playing the day's level against the server.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>

#include "leveldata/level_code.h"
#include "leveldata/md5.h"
#include "server/schema.h"
#include "server_support.h"
#include "solver/daily.h"
#include "solver/generator.h"
#include "support/dump_query.h"
#include "support/game_files.h"

namespace vessamire::server::testing {
namespace {

using json = nlohmann::json;

constexpr int64_t kDayMs = 86400000;

int64_t systemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
CivilDate dayFromToday(int offset) { return civilFromDays(daysFromCivil(utcDate(systemNowMs())) + offset); }

// A day's level as the game makes it, and its proven solution as a report's code.
struct Daily {
    explicit Daily(CivilDate d) : day(dateText(d)), level(generateLevel(dailyKnobs(d))) {
        hash = md5Hex(writeLevelData(level.cogs, level.hearts));
        for (int c : level.solution) solution.push_back({level.cogs[c].x, level.cogs[c].y});
    }
    // The solution after `turns` whole turns of the first cog, which change nothing.
    std::string code(int turns = 0) const {
        std::vector<CogPosition> clicks(4 * turns, {level.cogs[0].x, level.cogs[0].y});
        clicks.insert(clicks.end(), solution.begin(), solution.end());
        return Secret2::encodeSolution(clicks);
    }
    std::string day, hash;
    GeneratedLevel level;
    std::vector<CogPosition> solution;
};

// A level of no pack: a heart a quarter turn short at A, one three quarters short at B.
struct CodeLevelFixture {
    CogPosition a{24, 24}, b{72, 72};
    std::string data = writeLevelData(std::vector<LevelCog>{{24, 24}, {72, 72}},
                                      std::vector<LevelHeart>{{28, 28, 3}, {76, 76, 1}});
    std::string hash = md5Hex(data), code = encodeLevelCode(data);
    // A once, B three times, after `turns` whole turns of A.
    std::string solution(int turns = 0) const {
        std::vector<CogPosition> clicks(4 * turns + 1, a);
        clicks.insert(clicks.end(), 3, b);
        return Secret2::encodeSolution(clicks);
    }
};

class SharedLevelTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        databaseFor(GetParam(), m_dir, m_db);
        if (IsSkipped() || HasFatalFailure()) return;
        m_settings.cacheMs = 0;
        m_settings.rateAddress = 0;
        m_settings.ratePlayer = 0;
        m_settings.newPlayersPerHour = 0;
    }
    std::unique_ptr<RunningServer> start() { return std::make_unique<RunningServer>(m_settings, m_pack.pack, m_db); }
    static std::string newPlayer(const RunningServer& server) {
        return server.get("/get.php?newuser=1&version=j&host=Test").body;
    }
    static std::string submit(const std::string& uid, const std::string& lvl, int clicks, const std::string& cogs,
                              const std::string& extra = "") {
        return "/submit.php?uid=" + uid + "&lvl=" + lvl + "&clicks=" + std::to_string(clicks) + "&cogs=" + cogs +
               "&version=j" + extra;
    }
    static json document(const RunningServer& server) {
        return json::parse(server.get("/get.php?getbest=1&version=j").body);
    }

    vessamire::testing::TempDir m_dir;
    std::string m_db;
    Settings m_settings;
    TestPack m_pack;
    CodeLevelFixture m_level;
};

TEST_P(SharedLevelTest, ACodeLevelIsKeptWithItsFirstVerifiedReportAndCheckedWithoutItsDataLater) {
    auto server = start();
    const std::string p1 = newPlayer(*server), p2 = newPlayer(*server);
    const CodeLevelFixture& l = m_level;
    const std::string data = "&data=" + l.code;
    EXPECT_EQ(server->get(submit(p1, l.hash, 4, l.solution())).body, "rejected: unknown level\n");
    // A wrong solution keeps nothing.
    EXPECT_EQ(server->get(submit(p1, l.hash, 3, Secret2::encodeSolution(std::vector<CogPosition>{l.a, l.b, l.b}), data)).body,
              "rejected: hearts not all upright after the clicks\n");
    EXPECT_FALSE(openStorage(m_db)->codeLevel(l.hash));

    // Typed loosely, as the game reads codes; kept as the game writes them.
    std::string loose = l.code;
    for (char& c : loose) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(server->get(submit(p1, l.hash, 4, l.solution(), "&data=" + loose.insert(3, "-"))).body, "OK\n");
    EXPECT_EQ(openStorage(m_db)->codeLevel(l.hash), l.code);
    // Later reports need no data; with it, it is the same level.
    EXPECT_EQ(server->get(submit(p2, l.hash, 8, l.solution(1))).body, "OK\n");
    EXPECT_EQ(server->get(submit(p2, l.hash, 12, l.solution(2), data)).body, "OK\n");
    EXPECT_EQ(server->get(submit(p2, l.hash, 3, Secret2::encodeSolution(std::vector<CogPosition>{l.a, l.b, l.b}))).body,
              "rejected: hearts not all upright after the clicks\n");

    // No proof: the best is the lowest verified count.
    const json doc = document(*server);
    EXPECT_EQ(doc[l.hash], json::parse(R"({"4":1,"8":1})"));
    EXPECT_EQ(doc["best"][l.hash], 4);
    auto storage = openStorage(m_db);
    EXPECT_EQ(storage->codeLevelCount(), 1);
    EXPECT_EQ(storage->codeLevelsFrom(static_cast<int32_t>(std::stol(p1))), 1);
    EXPECT_EQ(storage->codeLevelsFrom(static_cast<int32_t>(std::stol(p2))), 0);
    // The rejected reports of a kept level count under it, the ones from before it was kept do not.
    std::map<std::string, int64_t> rejected;
    for (const LevelTotals& t : storage->levelTotals()) rejected[t.level] = t.rejected;
    EXPECT_EQ(rejected, (std::map<std::string, int64_t>{{"", 2}, {l.hash, 1}}));
    EXPECT_NE(server->get("/").body.find(">2 players &middot; 1 code level kept &middot;"), std::string::npos);
}

TEST_P(SharedLevelTest, CodesThatHoldNoPlayableLevelAreRefusedAndAPlayersShareIsBounded) {
    m_settings.playerLevels = 2;
    m_settings.maxLevelCode = 100;
    m_settings.documentLevels = 1;
    auto server = start();
    const std::string uid = newPlayer(*server);
    const CodeLevelFixture& l = m_level;
    std::string typo = l.code;
    typo[4] = typo[4] == 'X' ? 'Y' : 'X';
    const std::string empty = writeLevelData(std::vector<LevelCog>{{24, 24}}, std::vector<LevelHeart>{});
    const std::string big = std::string(101, '0');
    struct Case {
        std::string target;
        int status;
        std::string reply;
    } cases[] = {
        {submit(uid, l.hash, 4, l.solution(), "&data=" + typo), 400,
         "bad request: level code refused: the level code does not check out: a letter is mistyped, missing or extra\n"},
        {submit(uid, l.hash, 4, l.solution(), "&data=" + big), 413, "bad request: level code longer than 100 letters\n"},
        {submit(uid, l.hash, 4, l.solution(), "&data=" + encodeLevelCode(empty)), 400,
         "bad request: level code holds another level than the hash\n"},
        {submit(uid, md5Hex(empty), 0, "AAAA", "&data=" + encodeLevelCode(empty)), 400,
         "bad request: level code holds no level the game plays\n"},
        {submit(uid, l.hash, 4, l.solution(), "&data=" + l.code + "&daily=2027-01-10"), 400,
         "bad request: malformed: a report names data or daily, not both\n"},
        {submit(uid, l.hash, 4, l.solution(), "&daily=10.01.2027"), 400, "bad request: malformed: daily is not a date\n"},
    };
    for (const Case& c : cases) {
        HttpReply r = server->get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.body, c.reply) << c.target;
    }
    auto storage = openStorage(m_db);
    EXPECT_EQ(storage->codeLevelCount(), 0);
    EXPECT_EQ(storage->recentRejections(100).size(), std::size(cases));

    // Two levels each, then no more; the level refused is anyone else's to bring.
    auto variant = [&](int x, int y) {
        return writeLevelData(std::vector<LevelCog>{{24, 24}, {72, 72}},
                              std::vector<LevelHeart>{{28, 28, 3}, {76, 76, 1}, {x, y, 1}});
    };
    const std::string second = variant(68, 68), third = variant(68, 76);  // solved as the first one is
    EXPECT_EQ(server->get(submit(uid, l.hash, 4, l.solution(), "&data=" + l.code)).body, "OK\n");
    EXPECT_EQ(server->get(submit(uid, md5Hex(second), 4, l.solution(), "&data=" + encodeLevelCode(second))).body, "OK\n");
    const std::string bringThird = submit(uid, md5Hex(third), 4, l.solution(), "&data=" + encodeLevelCode(third));
    EXPECT_EQ(server->get(bringThird).body, "rejected: this player brought 2 code levels already\n");
    // A level already kept is no new one.
    EXPECT_EQ(server->get(submit(uid, l.hash, 8, l.solution(1), "&data=" + l.code)).body, "OK\n");
    const std::string other = newPlayer(*server);
    EXPECT_EQ(server->get(submit(other, md5Hex(third), 4, l.solution(), "&data=" + encodeLevelCode(third))).body, "OK\n");
    EXPECT_EQ(storage->codeLevelCount(), 3);

    // The document holds the most played code level only.
    EXPECT_EQ(server->get(submit(other, l.hash, 4, l.solution())).body, "OK\n");
    const json doc = document(*server);
    EXPECT_EQ(doc[l.hash], json::parse(R"({"4":2})"));
    EXPECT_FALSE(doc.contains(md5Hex(second)));
    EXPECT_FALSE(doc["best"].contains(md5Hex(third)));
}

TEST_P(SharedLevelTest, ADailyReportIsCheckedOnTheDaysLevelAndServedForTheLastDays) {
    m_settings.documentDays = 1;
    auto server = start();
    const Daily today(dayFromToday(0)), yesterday(dayFromToday(-1));
    const int best = today.level.clicks;
    const std::string p1 = newPlayer(*server), p2 = newPlayer(*server);
    EXPECT_EQ(server->get(submit(p1, today.hash, best, today.code(), "&daily=" + today.day)).body, "OK\n");
    // A longer solve: the proven count stays the best.
    EXPECT_EQ(server->get(submit(p2, today.hash, best + 4, today.code(1), "&daily=" + today.day)).body, "OK\n");
    EXPECT_EQ(server->get(submit(p2, yesterday.hash, yesterday.level.clicks, yesterday.code(), "&daily=" + yesterday.day))
                  .body,
              "OK\n");

    const Daily old(dayFromToday(-31));
    struct Case {
        std::string target, reply;
    } cases[] = {
        {submit(p1, today.hash, best, today.code(), "&daily=" + yesterday.day),
         "rejected: not the daily level of " + yesterday.day + "\n"},
        {submit(p1, old.hash, old.level.clicks, old.code(), "&daily=" + old.day),
         "rejected: daily level of " + old.day + " is outside the days accepted\n"},
        {submit(p1, today.hash, best - 1, Secret2::encodeSolution(std::vector<CogPosition>(
                                              today.solution.begin(), today.solution.end() - 1))),
         "rejected: unknown level\n"},
        {submit(p1, today.hash, best - 1,
                Secret2::encodeSolution(std::vector<CogPosition>(today.solution.begin(), today.solution.end() - 1)),
                "&daily=" + today.day),
         "rejected: hearts not all upright after the clicks\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(server->get(c.target).body, c.reply) << c.target;

    // Today's level only: yesterday's is past the document's days.
    const json doc = document(*server);
    EXPECT_EQ(doc[today.hash], (json{{std::to_string(best), 1}, {std::to_string(best + 4), 1}}));
    EXPECT_EQ(doc["best"][today.hash], best);
    EXPECT_FALSE(doc.contains(yesterday.hash));
    EXPECT_EQ(doc.size(), 2u) << doc.dump();

    // The dashboard's days, the newest first, with their players and histograms.
    const std::string page = server->get("/").body;
    const size_t section = page.find("<h2>Daily levels</h2>");
    ASSERT_NE(section, std::string::npos);
    const size_t first = page.find(today.day, section), second = page.find(yesterday.day, section);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(page.find(std::to_string(best + 4) + " clicks: 1 player</title>", section), std::string::npos);
    EXPECT_NE(page.find("daily " + today.day, section), std::string::npos) << "a rejection named by its day";
}

TEST_P(SharedLevelTest, TheDocumentFoldsALongTailOfCountsIntoItsLastBar) {
    auto server = start();
    const std::string lvl = m_pack.hash(0);
    // 3, 7, 11, ...: A once and four more times for each step, then B twice.
    for (int k = 0; k < 102; ++k) {
        std::vector<CogPosition> clicks(4 * k + 1, m_pack.a);
        clicks.insert(clicks.end(), 2, m_pack.b);
        ASSERT_EQ(server->get(submit(newPlayer(*server), lvl, 4 * k + 3, Secret2::encodeSolution(clicks))).body, "OK\n");
    }
    const json h = document(*server)[lvl];
    EXPECT_EQ(h.size(), 100u);
    EXPECT_EQ(h["3"], 1);
    EXPECT_EQ(h[std::to_string(4 * 99 + 3)], 3);
}

INSTANTIATE_TEST_SUITE_P(Storage, SharedLevelTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A database the last server version made comes up with the tables for these levels, its data kept.
TEST(SharedLevelStorage, ASqliteDatabaseOfTheLastSchemaIsMigrated) {
    vessamire::testing::TempDir dir;
    const std::string path = dir.file("stats.db");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const schema::Types types{"INTEGER PRIMARY KEY", "INTEGER", "INTEGER"};
        std::string sql = schema::metaTable(types) + ";";
        const std::vector<std::string> steps = schema::migrationsFrom(0, types);
        for (size_t i = 0; i < 2; ++i) sql += steps[i] + ";";
        sql += "INSERT INTO meta (key, value) VALUES ('schema', 2);"
               "INSERT INTO players (uid, host, created) VALUES (7, 'h', 0);";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    auto storage = openStorage(path);
    EXPECT_TRUE(storage->playerExists(7));
    storage->transaction([&] { EXPECT_TRUE(storage->addCodeLevel({"x", "CODE", 7, 0})); });
    EXPECT_EQ(storage->codeLevel("x"), "CODE");
}

// The game plays the day's level on its own clock and reports it; the server checks it, and the
// next player's panel shows the first one beside their own solve.
TEST(SharedLevelGame, TheDaysLevelPlayedInTheGameIsVerifiedAndItsPlayersServed) {
    vessamire::testing::TempDir dir;
    Settings settings;
    settings.cacheMs = 0;
    RunningServer server(settings, TestPack().pack, dir.file("stats.db"));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    const int64_t now = systemNowMs();
    const Daily today(utcDate(now));

    const std::string toMenu = "frames 1\nkey BACK\nframes 31\n";
    std::string play;
    // The default window is a 120 by 100 screen; the board sits at (12, 2).
    for (const CogPosition& c : today.solution)
        play += "click " + std::to_string(c.x + 12) + " " + std::to_string(c.y + 2) + "\nframes 18\n";
    auto player = [&](vessamire::testing::GameFiles& files) {
        files.putPack(writePack(TestPack().pack));
        files.putStory("\n");
        const std::vector<std::string> args{"--stats-url", url, "--now", std::to_string(now)};
        auto menu = files.run(toMenu + "http wait 20000\ndump\n", args);
        const json* entry = vessamire::testing::buttonWithCaption(menu.last(), "Daily level");
        if (!entry) return json();
        const std::string click = "click " + std::to_string((*entry)["x"].get<int>() + 4) + " " +
                                  std::to_string((*entry)["y"].get<int>() + 4) + "\n";
        auto r = files.run(toMenu + click + "until scene Level 100\nframes 40\n" + play + "frames 200\nhttp wait 20000\ndump\n",
                           args);
        return r.dumps.empty() ? json() : r.last();
    };

    vessamire::testing::GameFiles first, second;
    const json one = player(first);
    ASSERT_TRUE(one.is_object());
    EXPECT_EQ(one["level"]["mode"], "daily");
    EXPECT_EQ(one["level"]["clicks"], today.level.clicks);
    EXPECT_EQ(one["stats"]["httpQueue"], json::array()) << one["stats"].dump();
    json doc = json::parse(server.get("/get.php?getbest=1&version=j").body);
    EXPECT_EQ(doc[today.hash], (json{{std::to_string(today.level.clicks), 1}})) << doc.dump();
    EXPECT_EQ(doc["best"][today.hash], today.level.clicks);

    const json two = player(second);
    ASSERT_TRUE(two.is_object());
    EXPECT_EQ(two["stores"]["vessamire"]["stats"][today.hash], (json{{std::to_string(today.level.clicks), 2}}));
    EXPECT_TRUE(two["panel"]["frame"].is_object()) << two["panel"].dump();
    doc = json::parse(server.get("/get.php?getbest=1&version=j").body);
    EXPECT_EQ(doc[today.hash], (json{{std::to_string(today.level.clicks), 2}})) << doc.dump();
}

}  // namespace
}  // namespace vessamire::server::testing
