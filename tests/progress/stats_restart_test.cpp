// The statistics client across runs of the real binary on one data directory:
// a report queued in one run is delivered in the next, and the id query
// carries the device texts escaped.
#include <gtest/gtest.h>

#include <string>

#include "restart_harness.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

constexpr double kDay = 24.0 * 60 * 60 * 1000;
constexpr double kNow = 1800000000000.0;
const std::string kDB = "http://stats.test/";

std::string ms(double v) { return std::to_string(static_cast<long long>(v)); }

std::vector<std::string> serverAt(double now, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--stats-url", kDB, "--now", ms(now)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(StatsRestart, ReportQueuedInOneRunIsDeliveredInTheNext) {
    Restarts game;
    const std::string report = "submit.php?uid=42&lvl=" + game.pack().md5.at(0) + "&clicks=1&cogs=ABABBWBWB&version=j";
    game.put("vessamire", json{{"uid", "42"}, {"lastStatsDownload", kNow - 1000}}.dump());

    // Solved, then quit at once: long before the panel, whose flush comes only with a higher score.
    auto first = game.run("frames 5\nclick 60 50\nframes 40\ndump\n", serverAt(kNow, {"--level", "0"}));
    ASSERT_EQ(first.dumps.size(), 1u) << first.stderrText;
    EXPECT_EQ(first.last()["host"]["http"], json::array({kDB + report}));
    EXPECT_EQ(game.disk("vessamire")["httpQueue"], json::array({report}));

    // Two days on: the download first, then the waiting report.
    auto second = game.run("frames 2\ndump\nhttp reply {}\nframes 2\ndump\nhttp reply OK\nframes 2\ndump\n",
                           serverAt(kNow + 2 * kDay));
    ASSERT_EQ(second.dumps.size(), 3u) << second.stderrText;
    EXPECT_EQ(second.dumps[0]["host"]["http"], json::array({kDB + "get.php?getbest=1&version=j"}));
    EXPECT_EQ(second.dumps[1]["host"]["http"], json::array({kDB + report}));
    EXPECT_EQ(second.dumps[2]["host"]["http"], json::array());
    EXPECT_EQ(second.dumps[2]["stats"]["httpQueue"], json::array());
    // The emptied queue went to disk, and the download with it...
    EXPECT_EQ(game.disk("vessamire")["httpQueue"], json::array());
    EXPECT_GT(game.disk("vessamire")["lastStatsDownload"].get<double>(), kNow + 2 * kDay - 1);

    // ...so the next run neither downloads again nor sends the report once more.
    auto third = game.run("frames 2\ndump\n", serverAt(kNow + 2 * kDay + 5000));
    ASSERT_EQ(third.dumps.size(), 1u) << third.stderrText;
    EXPECT_EQ(third.last()["host"]["http"], json::array());
}

TEST(StatsRestart, ABusyServerIsAskedAgainWhenItSays) {
    Restarts game;
    const std::string report = "submit.php?uid=42&lvl=" + game.pack().md5.at(0) + "&clicks=1&cogs=ABABBWBWB&version=j";
    game.put("vessamire", json{{"uid", "42"}, {"lastStatsDownload", kNow - 1000}}.dump());
    auto r = game.run("frames 5\nclick 60 50\nframes 40\nhttp status 429 Retry-After=2\nframes 119\ndump\n"
                      "frames 1\ndump\nhttp reply OK\nframes 2\ndump\n",
                      serverAt(kNow, {"--level", "0"}));
    ASSERT_EQ(r.dumps.size(), 3u) << r.stderrText;
    EXPECT_EQ(r.dumps[0]["host"]["http"], json::array());
    EXPECT_EQ(r.dumps[0]["log"].back(), "logger: HTTP 429, asked again in 2 s");
    EXPECT_EQ(r.dumps[1]["host"]["http"], json::array({kDB + report}));
    EXPECT_EQ(r.dumps[2]["host"]["http"], json::array());
    EXPECT_EQ(game.disk("vessamire")["httpQueue"], json::array());
}

TEST(StatsRestart, FirstRunAsksForAnIdWithTheDeviceTextsEscaped) {
    Restarts game;
    auto r = game.run("frames 2\ndump\nhttp reply 77\nframes 2\ndump\n",
                      {"--stats-url", kDB, "--manufacturer", "Se\xC3\xB1or Heart\xE2\x84\xA2", "--os",
                       "Linux 6 \xE2\x80\x94 \xF0\x9F\x98\x80 & more"});
    ASSERT_EQ(r.dumps.size(), 2u) << r.stderrText;
    EXPECT_EQ(r.dumps[0]["host"]["http"],
              json::array({kDB + "get.php?newuser=1&version=j&host=Se%F1or%20Heart%u2122%20--%20Linux%206%20%u2014%20"
                                 "%uD83D%uDE00%20%26%20more"}));
    EXPECT_EQ(r.dumps[1]["host"]["http"], json::array({kDB + "get.php?getbest=1&version=j"}));
    EXPECT_EQ(r.dumps[1]["stats"]["uid"], "77");
    EXPECT_EQ(game.disk("vessamire")["uid"], "77");

    // Known from now on: the next start asks for no id.
    auto next = game.run("frames 2\ndump\n", {"--stats-url", kDB});
    ASSERT_EQ(next.dumps.size(), 1u);
    EXPECT_EQ(next.last()["host"]["http"], json::array({kDB + "get.php?getbest=1&version=j"}));
}

TEST(StatsRestart, WithoutAServerTheGameIsQuiet) {
    Restarts game;
    auto r = game.run("frames 5\nclick 60 50\nframes 260\ndump\n", {"--level", "0"});
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.last()["host"]["http"], json::array());
    EXPECT_EQ(r.last()["log"], json::array());
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(game.disk("vessamire")["stats"][game.pack().md5.at(0)], (json{{"1", 1}}));
}

}  // namespace
}  // namespace vessamire::testing
