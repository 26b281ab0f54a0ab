// The vessamire-stats program: its options, its first line, the exact queries the game sends,
// and two processes sharing one PostgreSQL database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "leveldata/md5.h"
#include "leveldata/query_escape.h"
#include "server/query.h"
#include "server/settings.h"
#include "server_process.h"
#include "server_support.h"
#include "solver/solver.h"

namespace vessamire::server::testing {
namespace {

using json = nlohmann::json;

TEST(StatsBinary, OptionsInTheGamesStyle) {
    Exit help = runStats({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* opt : {"--listen", "--db", "--pack", "--alert-salt", "--rate-address", "--rate-player",
                            "--max-connections", "--max-per-address", "--timeout-ms", "--cache-ms",
                            "--player-levels", "--max-level-code", "--document-days", "--document-levels"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;

    struct Case {
        std::vector<std::string> args;
        std::string message;
    } bad[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--listen"}, "missing value for --listen"},
        {{"--listen", "8080"}, "expected HOST:PORT"},
        {{"--listen", "127.0.0.1:70000"}, "invalid value for --listen"},
        {{"--rate-player", "-1"}, "invalid value for --rate-player"},
        {{"--root", "stats"}, "must start with /"},
        {{"--timeout-ms", "ten"}, "invalid value for --timeout-ms"},
        {{"--document-days", "32"}, "invalid value for --document-days: '32' (1 to 31)"},
        {{"--document-levels", "201"}, "invalid value for --document-levels"},
    };
    for (const Case& c : bad) {
        Exit e = runStats(c.args);
        EXPECT_EQ(e.code, 2) << c.message;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    }
    vessamire::testing::TempDir dir;
    Exit noDb = runStats({"--listen", "127.0.0.1:0", "--db", dir.file("missing/dir/stats.db")});
    EXPECT_EQ(noDb.code, 1);
    EXPECT_NE(noDb.err.find("cannot open"), std::string::npos) << noDb.err;
    Exit badPack = runStats({"--listen", "127.0.0.1:0", "--db", dir.file("s.db"), "--pack", dir.file("none.pack")});
    EXPECT_EQ(badPack.code, 1);
    EXPECT_NE(badPack.err.find("cannot read"), std::string::npos) << badPack.err;
}

// libpq quotes a URL it cannot read, and what the operator reads must not hold the password.
TEST(StatsBinary, NoPasswordInTheMessageWhenTheDatabaseCannotBeReached) {
    struct Case {
        std::string url, says;
    } cases[] = {
        {"postgresql://u:S3CRETPW@[bad/db", "\"postgresql://u:***@[bad/db\""},
        {"postgresql://u:S3CRET%50W@[bad/db", "u:***@"},
        {"postgresql://u:S3CRETPW@[bad/db?password=S3CRETPW2", "password=***"},
        {"postgresql://u:S3CRETPW@127.0.0.1:1/db", "Connection refused"},
        {"postgresql://127.0.0.1:1/db?user=u&password=S3CRETPW", "Connection refused"},
    };
    for (const Case& c : cases) {
        Exit e = runStats({"--listen", "127.0.0.1:0", "--db", c.url});
        EXPECT_EQ(e.code, 1) << c.url;
        EXPECT_EQ(e.err.find("S3CRET"), std::string::npos) << e.err;
        EXPECT_EQ(e.err.rfind("vessamire-stats: cannot connect to PostgreSQL: ", 0), 0u) << e.err;
        EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
        // One line for the log, no blank one after it.
        EXPECT_EQ(e.err.find('\n'), e.err.size() - 1) << e.err;
    }
}

// The queries exactly as the game's statistics client writes them, against the shipped pack.
TEST(StatsBinary, TheGamesQueriesFromIdToBest) {
    vessamire::testing::TempDir dir;
    ServerProcess server({"--db", dir.file("stats.db"), "--cache-ms", "0", "--root", "/stats/"});
    // The game's base URL, which ends in "/"; every query is appended to it.
    ASSERT_TRUE(std::regex_match(server.firstLine, std::regex(R"(http://127\.0\.0\.1:[1-9][0-9]*/stats/)")))
        << server.firstLine;
    const std::string db = "/stats/";

    HttpReply id = httpGet(server.port, db + "get.php?newuser=1&version=j&host=" +
                                            escapeQuery("Vessamire Devices -- Debian GNU/Linux 12"));
    ASSERT_EQ(id.status, 200);
    const std::string uid = id.body;
    ASSERT_NE(static_cast<int32_t>(std::stoll(uid)), 0) << uid;

    HttpReply first = httpGet(server.port, db + "get.php?getbest=1&version=j");
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(json::parse(first.body).is_object());

    Pack pack = readPack(vessamire::testing::readFile(VESSAMIRE_SHIPPED_PACK));
    for (int level : {0, 1, 5}) {
        Board board = Board::fromLevelData(pack.levels[level], pack.special[level]);
        SolveResult solved = solve(board);
        ASSERT_EQ(solved.clicks, pack.minClicksArray[level]);
        std::vector<CogPosition> clicks;
        for (int cog : solved.solution) clicks.push_back({board.cogs()[cog].x, board.cogs()[cog].y});
        std::string report = db + "submit.php?uid=" + uid + "&lvl=" + pack.md5[level] + "&clicks=" +
                             std::to_string(solved.clicks) + "&cogs=" + Secret2::encodeSolution(clicks) + "&version=j";
        HttpReply r = httpGet(server.port, report);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "OK\n") << "level " << level;
    }
    json doc = json::parse(httpGet(server.port, db + "get.php?getbest=1&version=j").body);
    for (int level : {0, 1, 5}) {
        EXPECT_EQ(doc[pack.md5[level]], json({{std::to_string(pack.minClicksArray[level]), 1}}));
        EXPECT_EQ(doc["best"][pack.md5[level]], pack.minClicksArray[level]);
    }

    // The record alert, as the completion panel words it, hashed with the shared constant.
    std::string message = "Completed normal level 0 (" + pack.md5[0] + ") in 0 clicks (prev best: 1)";
    HttpReply alert = httpGet(server.port, db + "include/alert.php?message=" + escapeQuery(message) + "&hash=" +
                                               escapeQuery(md5Hex(message + kDefaultAlertSalt)));
    EXPECT_EQ(alert.status, 200);
    EXPECT_EQ(httpGet(server.port, "/get.php?getbest=1&version=j").status, 404);  // outside the root
    EXPECT_EQ(server.stop(), 0);
}

TEST(StatsBinary, TwoProcessesOnOnePostgresDatabaseServeConsistently) {
    std::string why;
    bool missing = false;
    PostgresCluster* pg = PostgresCluster::get(why, missing);
    if (missing) GTEST_SKIP() << "PostgreSQL tests skipped: " << why;
    ASSERT_TRUE(pg) << why;
    std::string url = pg->freshDatabase();
    TestPack t;
    vessamire::testing::TempDir dir;
    std::string packFile = dir.file("test.pack");
    vessamire::testing::writeFile(packFile, writePack(t.pack));
    std::vector<std::string> args{"--db", url, "--pack", packFile, "--cache-ms", "0", "--rate-address", "0"};
    ServerProcess a(args), b(args);

    const std::string lvl = t.hash(0);
    auto submit = [&](uint16_t port, const std::string& uid, int clicks, const std::string& code) {
        return httpGet(port, "/submit.php?uid=" + uid + "&lvl=" + lvl + "&clicks=" + std::to_string(clicks) +
                                 "&cogs=" + code + "&version=j").body;
    };
    const std::string three = t.code({t.a, t.b, t.b});
    const std::string seven = t.code({t.a, t.a, t.a, t.a, t.a, t.b, t.b});

    // Players made on either side report on either side, in parallel.
    std::vector<std::string> uids;
    for (int i = 0; i < 20; ++i)
        uids.push_back(httpGet(i % 2 ? a.port : b.port, "/get.php?newuser=1&version=j&host=x").body);
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&, w] {
            for (int i = w; i < 20; i += 4) {
                uint16_t here = i % 3 ? a.port : b.port, there = here == a.port ? b.port : a.port;
                ok += submit(here, uids[i], i < 5 ? 3 : 7, i < 5 ? three : seven) == "OK\n";
                // The same report again, on the other process: counted once.
                ok += submit(there, uids[i], i < 5 ? 3 : 7, i < 5 ? three : seven) == "OK (already counted)\n";
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, 40);

    // Each process rebuilds from the shared database and serves the same document.
    json expected = json::parse("{\"" + lvl + "\":{\"3\":5,\"7\":15},\"best\":{\"" + lvl + "\":3}}");
    for (uint16_t port : {a.port, b.port}) {
        json doc;
        for (int tries = 0; tries < 200; ++tries) {
            doc = json::parse(httpGet(port, "/get.php?getbest=1&version=j").body);
            if (doc == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_EQ(doc, expected) << "port " << port;
    }
}

}  // namespace
}  // namespace vessamire::server::testing
