// The statistics download as the game takes it: the frame in which the reply arrives
// (reading it, checking it, putting it in the game store), and the next solve's frame,
// which writes the store to disk with the document in it. Documents of histograms for
// many levels, a thousand click counts each, from 1 MB (the most a document may be)
// to 12 MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "leveldata/level_data.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "platform/headless/headless_host.h"
#include "progress/solve.h"
#include "startup/main.h"

namespace vessamire {
namespace {

// As many levels as fit in `bytes`.
std::string document(size_t bytes) {
    nlohmann::json hist = nlohmann::json::object();
    for (int c = 1; c <= 1000; ++c) hist[std::to_string(c)] = 100000 + c;
    const size_t perLevel = nlohmann::json{{md5Hex("0"), hist}}.dump().size() - 1;  // a comma, no braces
    nlohmann::json doc = nlohmann::json::object();
    for (size_t level = 0; (level + 1) * perLevel + 1 <= bytes; ++level) doc[md5Hex(std::to_string(level))] = hist;
    return doc.dump();
}

struct DownloadGame {
    std::string dir;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Main> game;
    DownloadGame() {
        char tmp[] = "/tmp/vessamire-bench-XXXXXX";
        if (mkdtemp(tmp)) dir = tmp;
        Pack pack;
        addLevel(pack, writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 3}}), 0, 1);
        Main::settings = GameSettings{};
        Main::settings.packData = writePack(pack);
        Main::settings.storyData = std::string("\n");
        Main::settings.statsUrl = "http://stats.test/";
        HostOptions o;
        o.headless = true;
        o.scriptedHttp = true;
        o.dataDir = dir;
        o.nowMs = 1800000000000.0;
        host = std::make_unique<HeadlessHost>(o);
        host->store("vessamire").data = {{"uid", "7"}};
        game = std::make_unique<Main>(*host);
        game->setStageProperties();
        game->init();
        game->frame();
    }
    ~DownloadGame() {
        game->switchNow(nullptr);
        game.reset();
        host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        Main::settings = GameSettings{};
    }
};

void BM_StatisticsDownload(benchmark::State& state) {
    const std::string doc = document(static_cast<size_t>(state.range(0)) << 20);
    const bool solve = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            DownloadGame g;
            if (!solve) {
                g.host->httpReply(doc);
                state.ResumeTiming();
                g.game->frame();
                state.PauseTiming();
            } else {
                g.host->httpReply(doc);
                g.game->frame();
                state.ResumeTiming();
                recordSolve(Solve{md5Hex("x"), 3, "A", 0, false, ""});
                g.game->frame();
                state.PauseTiming();
            }
            state.counters["store_bytes"] =
                static_cast<double>(std::filesystem::exists(g.dir + "/vessamire.json")
                                        ? std::filesystem::file_size(g.dir + "/vessamire.json")
                                        : 0);
        }
        state.ResumeTiming();
    }
    state.counters["document_bytes"] = static_cast<double>(doc.size());
}
// {megabytes, 0: the reply's frame, 1: the next solve's frame}
BENCHMARK(BM_StatisticsDownload)
    ->Args({1, 0})->Args({1, 1})->Args({12, 0})->Args({12, 1})
    ->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vessamire

BENCHMARK_MAIN();
