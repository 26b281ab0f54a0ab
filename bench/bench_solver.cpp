// Solver speed: the time to prove each level of a pack and the whole pack, a three-region level
// (10 + 11 + 8 = 29), and the deep single-region levels of bench/deep/ with their proven minima.
// Each reports the boards expanded and generated per second of search, table building left out
// (it is reported apart, as "tables s"). The whole pack and the deep levels run on 1, 2, 4, 8
// and every thread of the machine, in that order, one run each: "speed-up" is against the
// 1-thread run of the same benchmark, "per thread" the boards expanded a second by each
// thread. The deep levels on every thread run once more with the striped-lock table.
//
//   bench_solver [--pack=PATH] [--deep=DIR] [--threads=N,N,...] [benchmark options]
// PATH defaults to $VESSAMIRE_PACK, then to the pack built in this build tree (../assets/levels/);
// DIR to bench/deep/ of the source tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "leveldata/level_source.h"
#include "leveldata/pack.h"
#include "solver/solver.h"
#include "recorded_solution.h"

namespace {

using namespace vessamire;

// Region "10" holds the cogs with x < 32, "11" those with y < 60, "8" the rest.
constexpr const char* kThreeRegions = R"(best: 29
flags: none
board:
+   +   +   +   +   +   +   +   +   +   +   +   +
  .   .   .   .   .   .   .   .   .   .   .   .
+   +   +   +   +   +   +   +   +   +   +   +   +
  >   .   >   .   ^   .   ^   .   v   .   ^   .
+   +   +   +   +   +   +   +   +   +   +   +   +
  .   >   .   >   .   ^   .   ^   .   v   .   v
+   +   @   +   +   +   @   +   @   +   @   +   +
  .   ^   .   v   .   .   ^   .   .   >   v   .
+   +   +   +   +   +   +   +   +   +   +   +   +
  ^   .   v   .   <   ^   .   ^   >   .   <   ^
+   +   @   +   +   +   +   @   +   @   +   +   +
  .   ^   <   .   .   .   .   <   .   <   .   .
+   +   +   +   +   +   +   +   +   +   +   +   +
  ^   .   .   <   .   v   .   .   <   .   <   .
+   +   @   +   +   +   +   +   +   +   +   +   +
  .   v   <   .   .   .   .   .   <   .   <   .
+   +   +   +   +   +   +   +   +   +   +   +   +
  v   .   .   <   v   .   .   <   .   <   .   <
+   +   @   +   +   +   +   +   +   +   @   +   +
  .   ^   .   ^   .   v   <   .   <   .   <   .
+   +   +   +   +   +   @   +   @   +   +   +   +
  ^   .   ^   .   ^   .   .   <   .   <   .   <
+   +   +   +   +   +   +   +   +   +   +   +   +
  .   .   .   .   .   ^   <   .   .   ^   .   .
+   +   +   +   +   +   +   +   +   +   +   +   +
)";

// Parses the embedded level afresh on each call and builds the board with the flags written in it.
// The clicks of its three regions add up to 10 + 11 + 8 = 29, the count BM_ThreeRegions checks.
Board threeRegions() {
    LevelSource s = parseLevelSource(kThreeRegions, "three regions");
    return Board(s.cogs, s.hearts, s.flags);
}

// What one solve did; summed over the levels of a whole-pack run.
struct Work {
    uint64_t expanded = 0, generated = 0;
    // The two times never overlap: the solver's total includes its table building, which add()
    // takes out. A solve of 5 s with 2 s of tables counts as 3 s of search and 2 s of tables.
    double searchSeconds = 0, tableSeconds = 0;
    void add(const SolveResult& r) {
        expanded += r.expanded;
        generated += r.generated;
        searchSeconds += r.seconds - r.tableSeconds;
        tableSeconds += r.tableSeconds;
    }
};

// Turns one Work into the counters printed beside the time. Callers empty their Work at the start
// of each pass, so the figures describe the last pass and do not grow with the number of
// iterations.
void report(benchmark::State& state, const Work& w) {
    state.counters["boards"] = static_cast<double>(w.expanded);
    // A solve too short for the clock can leave zero seconds of search; the rates are then left
    // out instead of divided by zero.
    if (w.searchSeconds > 0) {
        state.counters["expanded/s"] = static_cast<double>(w.expanded) / w.searchSeconds;
        state.counters["generated/s"] = static_cast<double>(w.generated) / w.searchSeconds;
    }
    state.counters["tables s"] = w.tableSeconds;
}

std::vector<int> g_threads;  // the thread counts each threaded benchmark runs on
bool g_threadsGiven = false;  // --threads was on the command line

int everyCore() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::vector<int> threadCounts(int& argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            std::stringstream list(argv[i] + 10);
            for (std::string n; std::getline(list, n, ',');) counts.push_back(n == "all" ? everyCore() : std::atoi(n.c_str()));
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    g_threadsGiven = !counts.empty();
    if (counts.empty()) counts = {1, 2, 4, 8, everyCore()};
    std::vector<int> out;
    for (int n : counts)
        if (n > 0 && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
}

// One threaded run's figures beside the 1-thread run of the same benchmark, when it ran first;
// negative threads for the striped-lock table.
void reportThreads(benchmark::State& state, const std::string& name, int threads, double seconds, const Work& w) {
    static std::map<std::string, double> alone;
    report(state, w);
    const bool striped = threads < 0;
    threads = std::abs(threads);
    state.counters["threads"] = threads;
    if (w.searchSeconds > 0)
        state.counters["per thread"] = static_cast<double>(w.expanded) / w.searchSeconds / threads;
    if (threads == 1 && !striped) alone[name] = seconds;
    else if (alone.count(name) && seconds > 0) state.counters["speed-up"] = alone[name] / seconds;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_ThreeRegions(benchmark::State& state) {
    Board board = threeRegions();
    Work w;
    for (auto _ : state) {
        SolveResult r = solve(board);
        if (r.status != SolveStatus::Solved || r.clicks != 29) state.SkipWithError("three regions: not 29");
        // Emptied before adding, so that the counters hold one solve however many times the loop
        // runs.
        w = {};
        w.add(r);
    }
    report(state, w);
}
BENCHMARK(BM_ThreeRegions)->Unit(benchmark::kMillisecond);

// The same level searched without splitting it: the deepening search alone.
void BM_DeepSearchOneRegion(benchmark::State& state) {
    LevelSource s = parseLevelSource(kThreeRegions, "three regions");
    std::vector<LevelHeart> hearts;
    std::vector<LevelCog> cogs;
    // Cogs and hearts are cut by the same test, x >= 32 and y < 60, so what is left is the region
    // called "11" above. The two tests must stay alike, or hearts would be parted from the cogs
    // that turn them.
    for (const LevelCog& c : s.cogs)
        if (c.x >= 32 && c.y < 60) cogs.push_back(c);
    for (const LevelHeart& h : s.hearts)
        if (h.x >= 32 && h.y < 60) hearts.push_back(h);
    Board board(cogs, hearts, 0);
    SolveOptions o;
    // Set for this benchmark only; the others here solve with the default options.
    o.breadthFirstCap = 0;
    Work w;
    for (auto _ : state) {
        w = {};
        w.add(solve(board, o));
    }
    report(state, w);
}
BENCHMARK(BM_DeepSearchOneRegion)->Unit(benchmark::kMillisecond);

// Finds the pack by the first source that gives a non-empty path: the argument, the environment,
// the path compiled in, then a place relative to the program. A bare "--pack=" therefore falls
// through to the next source.
std::string packPath(int& argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pack=", 7) == 0) {
            path = argv[i] + 7;
            // Closes the gap so that the benchmark library, which rejects arguments it doesn't
            // know, never sees this one. With four arguments and the match at 1, those at 2 and 3
            // move to 1 and 2 and argc becomes 3.
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (path.empty() && std::getenv("VESSAMIRE_PACK")) path = std::getenv("VESSAMIRE_PACK");
#ifdef VESSAMIRE_LEVELS_PACK_PATH
    if (path.empty()) path = VESSAMIRE_LEVELS_PACK_PATH;
#endif
    if (path.empty()) {
        // build/bench/bench_solver next to build/assets/levels/normal.pack
        std::string self = argv[0];
        size_t slash = self.rfind('/');
        // Started as build/bench/bench_solver this gives build/bench/../assets/levels/normal.pack;
        // started by a bare name, the path is taken from the current directory.
        path = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/../assets/levels/normal.pack";
    }
    return path;
}

void registerPack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "bench_solver: no pack at \"" << path << "\"; pass --pack=PATH to time its levels\n";
        return;
    }
    std::stringstream s;
    s << in.rdbuf();
    static Pack pack;
    try {
        pack = readPack(s.str());
    } catch (const PackError& e) {
        std::cerr << "bench_solver: " << e.what() << "\n";
        return;
    }
    for (size_t i = 0; i < pack.levels.size(); ++i) {
        benchmark::RegisterBenchmark(("BM_ProveLevel/" + std::to_string(i)).c_str(), [i](benchmark::State& state) {
            Board board = Board::fromLevelData(pack.levels[i], pack.special[i]);
            Work w;
            for (auto _ : state) {
                w = {};
                w.add(solve(board));
            }
            report(state, w);
        })->Unit(benchmark::kMillisecond);
    }
    for (int threads : g_threads)
        benchmark::RegisterBenchmark(("BM_ProveWholePack/threads:" + std::to_string(threads)).c_str(), [threads](benchmark::State& state) {
            SolveOptions o;
            o.threads = threads;
            Work w;
            double seconds = 0;
            for (auto _ : state) {
                w = {};
                const auto from = std::chrono::steady_clock::now();
                for (size_t i = 0; i < pack.levels.size(); ++i) {
                    SolveResult r = solve(Board::fromLevelData(pack.levels[i], pack.special[i]), o);
                    if (r.status == SolveStatus::Solved && r.clicks != pack.minClicksArray[i])
                        state.SkipWithError(("level " + std::to_string(i) + ": not its count").c_str());
                    w.add(r);
                }
                seconds = secondsSince(from);
            }
            reportThreads(state, "pack", threads, seconds, w);
        })->Unit(benchmark::kMillisecond);
}

// Takes its argument out of argv as packPath does, but returns an empty "--deep=" as it stands,
// and main then registers no deep levels.
std::string deepPath(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--deep=", 7) == 0) {
            std::string path = argv[i] + 7;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return path;
        }
    }
#ifdef VESSAMIRE_DEEP_LEVELS
    return VESSAMIRE_DEEP_LEVELS;
#else
    return {};
#endif
}

// One benchmark per deep level: a single region, proven to its written minimum, and with the
// solution one thread finds where the file records it. The hard ones (in hard/) take minutes on
// one thread, so they run on every core alone unless --threads asks for more.
void registerDeepLevels(const std::string& dir, bool hard) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".level") files.push_back(e.path());
    if (ec || files.empty()) {
        if (!hard) std::cerr << "bench_solver: no deep levels in \"" << dir << "\"; pass --deep=DIR to time them\n";
        return;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        LevelSource src;
        try {
            src = parseLevelSource(text.str(), file.string());
        } catch (const SourceError& e) {
            std::cerr << "bench_solver: " << e.what() << "\n";
            continue;
        }
        if (!src.best) continue;
        const int best = *src.best;
        Board board(src.cogs, src.hearts, src.flags);
        const std::optional<std::vector<int>> alone = recordedSolution(text.str(), board);
        const std::string name = file.stem().string();
        std::vector<int> counts = g_threads;
        if (hard && !g_threadsGiven) counts = {everyCore()};
        std::vector<std::pair<int, bool>> runs;  // threads, striped
        for (int threads : counts) runs.push_back({threads, false});
        if (!hard) runs.push_back({counts.back(), true});
        for (auto [threads, striped] : runs)
            benchmark::RegisterBenchmark(("BM_DeepLevel/" + name + "/threads:" + std::to_string(threads) + (striped ? "/striped" : "")).c_str(),
                                         [board, best, alone, name, threads, striped](benchmark::State& state) {
                SolveOptions o;
                o.threads = threads;
                o.stripedTable = striped;
                Work w;
                double seconds = 0;
                for (auto _ : state) {
                    const auto from = std::chrono::steady_clock::now();
                    SolveResult r = solve(board, o);
                    seconds = secondsSince(from);
                    if (r.status != SolveStatus::Solved || r.clicks != best || r.regions.size() != 1)
                        state.SkipWithError(("not proven " + std::to_string(best) + " in one region").c_str());
                    else if (alone && r.solution != *alone)
                        state.SkipWithError("not the solution one thread finds");
                    w = {};
                    w.add(r);
                }
                state.counters["clicks"] = best;
                reportThreads(state, name, striped ? -threads : threads, seconds, w);
            })->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_threads = threadCounts(argc, argv);
    std::string path = packPath(argc, argv);
    if (!path.empty()) registerPack(path);
    std::string deep = deepPath(argc, argv);
    if (!deep.empty()) {
        registerDeepLevels(deep, false);
        registerDeepLevels(deep + "/hard", true);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
