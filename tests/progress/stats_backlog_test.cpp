// A long backlog of reports against the real statistics server, over the network:
// the server's per-player limit is reached, and the game waits as the server asks
// and goes on by itself until every report is in, each counted once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "leveldata/solution_code.h"
#include "progress/logger.h"
#include "progress/solve.h"
#include "progress/stats_protocol.h"
#include "server/server_process.h"
#include "support/in_process_game.h"
#include "support/temp_dir.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// One level: the cog at (24, 24) mends its heart with one click; the cogs at (72, 72)
// and (72, 24) carry no heart, so any clicks of theirs before it make another
// solution, and none solves the level early.
const CogPosition kMend{24, 24}, kB{72, 72}, kC{72, 24};
std::string levelBytes() {
    return writeLevelData(std::vector<LevelCog>{{24, 24}, {72, 72}, {72, 24}},
                          std::vector<LevelHeart>{{20, 20, 3}});
}

// The n-th solution: n's binary digits (after its leading 1) as clicks of B and C, then the mend.
std::vector<CogPosition> solution(int n) {
    std::vector<CogPosition> clicks;
    int top = 0;
    while ((n + 1) >> (top + 1)) ++top;
    for (int bit = top - 1; bit >= 0; --bit) clicks.push_back(((n + 1) >> bit) & 1 ? kC : kB);
    clicks.push_back(kMend);
    return clicks;
}

// The headless host with real HTTP, noting what was sent and how the server answered.
class WatchedHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    struct Wait {
        Clock::time_point at;
        int seconds;
    };
    void httpGet(const std::string& url, std::function<void(const HttpResult&)> done) override {
        // The first request after a wait comes no sooner than the server asked.
        const Clock::time_point now = Clock::now();
        if (!waits.empty() && waits.back().at > lastSend &&
            now < waits.back().at + std::chrono::seconds(waits.back().seconds))
            ++earlyResends;
        lastSend = now;
        ++sent[url];
        HeadlessHost::httpGet(url, [this, url, done = std::move(done)](const HttpResult& r) {
            if (r.ok) ++answered[url];
            if (r.ok && r.body != "OK\n" && url.find("submit.php") != std::string::npos) unexpected.push_back(r.body);
            if (r.status == 429) waits.push_back({Clock::now(), stats::retrySeconds(r.header("Retry-After"))});
            done(r);
        });
    }
    std::map<std::string, int> sent, answered;
    std::vector<std::string> unexpected;  // a report's reply other than a first count ("OK (already counted)")
    std::vector<Wait> waits;
    Clock::time_point lastSend;
    int earlyResends = 0;
};

class StatsBacklog : public InProcessGame {
protected:
    // Frames as the host would run them: while a request is in flight, as soon as the
    // network moves; otherwise at the frame rate, so the game's waits are real seconds.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) return false;
            if (host->pendingHttpUrls().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(18));
            else host->waitForHttp(5);
            frames();
        }
        return true;
    }
    TempDir data, db;
};

TEST_F(StatsBacklog, TenThousandReportsDrainWithinThePlayerLimitEachCountedOnce) {
    Pack pack;
    addLevel(pack, levelBytes(), 0, 1);
    const std::string packFile = db.file("pack.dat");
    writeFile(packFile, writePack(pack));
    // 100 reports a second, 6,000 at once: the backlog runs into the limit, and out of it.
    // The database in memory where the machine has a place for it: a commit a report, each
    // synced, would otherwise set the pace rather than the client.
    std::optional<TempDir> shm;
    if (std::filesystem::is_directory("/dev/shm")) shm.emplace("/dev/shm");
    const std::string dbFile = shm ? shm->file("stats.db") : db.file("stats.db");
    server::testing::ServerProcess server({"--db", dbFile, "--pack", packFile, "--cache-ms", "0",
                                           "--rate-player", "6000", "--rate-address", "0"});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";

    WatchedHost* watched = nullptr;
    makeHost = [&watched](HostOptions o) {
        o.scriptedHttp = false;
        auto h = std::make_unique<WatchedHost>(o);
        watched = h.get();
        return h;
    };
    GameSetup s;
    s.pack = writePack(pack);
    s.dataDir = data.path();
    s.init = false;
    launch(s);
    Main::settings.statsUrl = url;
    game->setStageProperties();
    game->init();
    // No scene: the frames are the client's, so that it asks faster than the server allows
    // even on a loaded machine.
    game->switchNow(nullptr);
    ASSERT_TRUE(runUntil([] { return !Logger::uid.empty() && !Logger::httpActive; }, std::chrono::seconds(30)));

    // A backlog left by earlier runs, and this run's solve behind it.
    const std::string hash = md5Hex(levelBytes());
    constexpr int kReports = 10000;
    json backlog = json::array();
    for (int n = 0; n + 1 < kReports; ++n) {
        const auto clicks = solution(n);
        backlog.push_back(stats::reportQuery(Logger::uid, hash, static_cast<int>(clicks.size()), Secret2::encodeSolution(clicks)));
    }
    Main::so->data["httpQueue"] = backlog;
    const auto last = solution(kReports - 1);
    recordSolve(Solve{hash, static_cast<int>(last.size()), Secret2::encodeSolution(last), 0, false, ""});

    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(runUntil([] { return Main::so->data["httpQueue"].empty() && !Logger::httpActive; },
                         std::chrono::seconds(120)));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::cerr << kReports << " reports in " << seconds << " s, " << watched->waits.size() << " waits, the first after "
              << (watched->waits.empty() ? 0.0 : std::chrono::duration<double>(watched->waits.front().at - started).count())
              << " s\n";

    // The limit was met, each wait was kept, and no report was answered twice.
    EXPECT_GE(watched->waits.size(), 1u);
    EXPECT_EQ(watched->earlyResends, 0);
    EXPECT_TRUE(watched->unexpected.empty()) << watched->unexpected.size() << " like " << watched->unexpected.front();
    int reports = 0;
    for (const auto& [u, n] : watched->answered) {
        if (u.find("submit.php") == std::string::npos) continue;
        ++reports;
        EXPECT_EQ(n, 1) << u;
    }
    EXPECT_EQ(reports, kReports);
    // And the disk knows it: a restart sends none of them again.
    host->writeFlushedStores();
    EXPECT_EQ(json::parse(readFile(data.file("vessamire.json")))["httpQueue"], json::array());
}

}  // namespace
}  // namespace vessamire::testing
