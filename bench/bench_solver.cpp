// Solver speed: the time to prove each level of a pack and the whole pack, a three-region level
// (10 + 11 + 8 = 29), and the deep single-region levels of bench/deep/ with their proven minima.
// Each reports the boards expanded and generated per second of search, table building left out
// (it is reported apart, as "tables s").
//
//   bench_solver [--pack=PATH] [--deep=DIR] [benchmark options]
// PATH defaults to $VESSAMIRE_PACK, then to the pack built in this build tree (../assets/levels/);
// DIR to bench/deep/ of the source tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "leveldata/level_source.h"
#include "leveldata/pack.h"
#include "solver/solver.h"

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

// Only registers the benchmarks; they run later, from main. A pack that can't be opened or read
// costs a message and its own benchmarks, and the rest still run.
void registerPack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "bench_solver: no pack at \"" << path << "\"; pass --pack=PATH to time its levels\n";
        return;
    }
    std::stringstream s;
    s << in.rdbuf();
    // Static because the registered lambdas use it after this function has returned.
    static Pack pack;
    try {
        pack = readPack(s.str());
    } catch (const PackError& e) {
        std::cerr << "bench_solver: " << e.what() << "\n";
        return;
    }
    for (size_t i = 0; i < pack.levels.size(); ++i) {
        // The index is captured by value, since the loop is over when the benchmark runs. The
        // board is built outside the timed loop, so only solving is timed.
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
    benchmark::RegisterBenchmark("BM_ProveWholePack", [](benchmark::State& state) {
        Work w;
        for (auto _ : state) {
            w = {};
            // Here the boards are built inside the timed loop, so the benchmark's time covers
            // reading each level's data as well as solving it. The Work sums over all levels of
            // one pass.
            for (size_t i = 0; i < pack.levels.size(); ++i) {
                SolveResult r = solve(Board::fromLevelData(pack.levels[i], pack.special[i]));
                // The count is compared only for levels the solver settled; the work on the others
                // is still added.
                if (r.status == SolveStatus::Solved && r.clicks != pack.minClicksArray[i])
                    state.SkipWithError(("level " + std::to_string(i) + ": not its count").c_str());
                w.add(r);
            }
        }
        report(state, w);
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

// One benchmark per deep level: a single region, proven to its written minimum.
void registerDeepLevels(const std::string& dir) {
    // With an error code a missing directory gives an empty listing and the message below, not an
    // exception.
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".level") files.push_back(e.path());
    if (ec || files.empty()) {
        std::cerr << "bench_solver: no deep levels in \"" << dir << "\"; pass --deep=DIR to time them\n";
        return;
    }
    // Directory order is unspecified; sorting keeps the benchmarks in the same order from run to
    // run.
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
        // Without a written minimum there is nothing to check the proof against, so the level is
        // passed over.
        if (!src.best) continue;
        const int best = *src.best;
        Board board(src.cogs, src.hearts, src.flags);
        benchmark::RegisterBenchmark(("BM_DeepLevel/" + file.stem().string()).c_str(), [board, best](benchmark::State& state) {
            Work w;
            for (auto _ : state) {
                SolveResult r = solve(board);
                // Also asks for exactly one region: a level that splits would no longer measure a
                // deep search.
                if (r.status != SolveStatus::Solved || r.clicks != best || r.regions.size() != 1)
                    state.SkipWithError(("not proven " + std::to_string(best) + " in one region").c_str());
                w = {};
                w.add(r);
            }
            state.counters["clicks"] = best;
            report(state, w);
        })->Unit(benchmark::kMillisecond)->Iterations(1);
    }
}

}  // namespace

// Both path functions must run before Initialize and the check for unknown arguments, which would
// refuse their options, and all registering must be done before the benchmarks are run.
int main(int argc, char** argv) {
    std::string path = packPath(argc, argv);
    if (!path.empty()) registerPack(path);
    std::string deep = deepPath(argc, argv);
    if (!deep.empty()) registerDeepLevels(deep);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
