// The game binary against HTTP servers on this machine, over the network with
// the host's real HTTP: a small stand-in speaking the protocol, and the real
// statistics server when it is part of the build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/stats_protocol.h"
#include "restart_harness.h"
#include "support/local_server.h"
#ifdef VESSAMIRE_STATS_BIN
#include "server/server_process.h"
#endif

namespace vessamire::testing {
namespace {

using nlohmann::json;

// Runs of the one-click pack on one data directory, with real HTTP.
class NetworkRuns {
public:
    NetworkRuns() {
        files.putPack(writePack(pack));
        files.putStory("\n");
    }
    RunResult run(const std::string& script, const std::string& statsUrl, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--stats-url", statsUrl};
        args.insert(args.end(), more.begin(), more.end());
        return files.run(script, args);
    }
    std::string hash() const { return pack.md5.at(0); }

    Pack pack = oneClickPack();
    GameFiles files;
};

// Solves the level with its one click, then lets every request finish.
const char* kSolveAndWait = "http wait 20000\ndump\nclick 60 50\nframes 40\nhttp wait 20000\ndump\n";

TEST(StatsNetwork, RequestsArriveInOrderAtAStandInServer) {
    NetworkRuns game;
    const std::string h = game.hash();
    const json doc = {{"best", {{h, 4}}}, {h, {{"1", 3}}}};
    LocalServer server([&](const std::string& target) -> LocalServer::Reply {
        if (target.rfind("/get.php?newuser=1&", 0) == 0) return {"HTTP/1.0 200 OK", "31337"};
        if (target == "/get.php?getbest=1&version=j") return {"HTTP/1.0 200 OK\r\nContent-Type: application/json", doc.dump()};
        if (target.rfind("/submit.php?", 0) == 0) return {"HTTP/1.0 200 OK", "OK"};
        return {"HTTP/1.0 404 Not Found", ""};
    });
    ASSERT_NE(server.port(), 0);

    auto first = game.run(kSolveAndWait, server.url("/"), {"--level", "0"});
    ASSERT_EQ(first.dumps.size(), 2u) << first.stderrText;
    EXPECT_EQ(server.targets(), (std::vector<std::string>{
                                    "/get.php?newuser=1&version=j&host=Headless%20--%20Linux",
                                    "/get.php?getbest=1&version=j",
                                    "/submit.php?uid=31337&lvl=" + h + "&clicks=1&cogs=ABABBWBWB&version=j",
                                }));
    const json& stats = first.last()["stats"];
    EXPECT_EQ(stats["uid"], "31337");
    EXPECT_EQ(stats["httpQueue"], json::array());
    EXPECT_EQ(stats["httpActive"], false);
    // The downloaded histogram with the player's own solve added.
    EXPECT_EQ(first.last()["stores"]["vessamire"]["stats"][h], (json{{"1", 4}}));
    // The scene open during the download kept the built-in count.
    EXPECT_EQ(first.dumps[0]["level"]["minClicks"], 1);

    // Next time: id and download are fresh, nothing is asked; the best count stands.
    auto second = game.run("frames 2\ndump\n", server.url("/"), {"--level", "0"});
    ASSERT_EQ(second.dumps.size(), 1u) << second.stderrText;
    EXPECT_EQ(server.targets().size(), 3u);
    EXPECT_EQ(second.last()["level"]["minClicks"], 4);
}

TEST(StatsNetwork, ServerErrorsStopTheQueueWithItsHeadKept) {
    NetworkRuns game;
    LocalServer server([](const std::string& target) -> LocalServer::Reply {
        if (target.rfind("/get.php?newuser=1&", 0) == 0) return {"HTTP/1.0 200 OK", "5"};
        if (target.rfind("/get.php?getbest=1&", 0) == 0) return {"HTTP/1.0 200 OK", "{}"};
        return {"HTTP/1.0 500 Internal Server Error", "later"};
    });
    auto r = game.run(kSolveAndWait, server.url("/"), {"--level", "0"});
    ASSERT_EQ(r.dumps.size(), 2u) << r.stderrText;
    const std::string report = "submit.php?uid=5&lvl=" + game.hash() + "&clicks=1&cogs=ABABBWBWB&version=j";
    EXPECT_EQ(server.targets().size(), 3u);
    EXPECT_EQ(r.last()["stats"]["httpQueue"], json::array({report}));
    EXPECT_EQ(r.last()["stats"]["httpActive"], false);
    EXPECT_EQ(r.last()["log"].back(), "logger: HTTP 500");
}

#ifdef VESSAMIRE_STATS_BIN
TEST(StatsNetwork, RealServerIssuesAnIdCountsTheSolveAndServesItsBest) {
    NetworkRuns game;
    const std::string h = game.hash();
    TempDir db;
    // The server checks each report against the levels it knows: it is given the test's pack.
    server::testing::ServerProcess server({"--db", db.file("stats.db"), "--cache-ms", "0", "--pack", game.files.packPath()});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";

    auto first = game.run(kSolveAndWait, url, {"--level", "0"});
    ASSERT_EQ(first.dumps.size(), 2u) << first.stderrText;
    const json& client = first.last()["stats"];
    ASSERT_TRUE(client["uid"].is_string()) << client.dump();
    EXPECT_NE(stats::toInt32(client["uid"].get<std::string>()), 0);
    EXPECT_EQ(client["httpQueue"], json::array());
    EXPECT_EQ(first.last()["log"], json::array());

    // Two days on, the download holds the reported solve and its best.
    const double later = first.last()["stores"]["vessamire"]["lastStatsDownload"].get<double>() + 2 * 86400000.0;
    auto second = game.run("http wait 20000\ndump\n", url, {"--now", std::to_string(static_cast<long long>(later))});
    ASSERT_EQ(second.dumps.size(), 1u) << second.stderrText;
    const json& doc = second.last()["stores"]["vessamire"]["stats"];
    EXPECT_EQ(doc[h], (json{{"1", 1}})) << doc.dump();
    EXPECT_EQ(stats::bestCount(doc["best"][h]), 1) << doc.dump();
    EXPECT_EQ(second.last()["stats"]["bestApplied"], true);
}
#endif

}  // namespace
}  // namespace vessamire::testing
