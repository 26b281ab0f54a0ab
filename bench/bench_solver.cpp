// Solver speed: boards expanded per second, the time to prove each level of a pack, and a
// three-region level (10 + 11 + 8 = 29) that must be proven in under a second.
//
//   bench_solver [--pack=PATH] [benchmark options]
// PATH defaults to $VESSAMIRE_PACK, then to the pack built in this build tree (../assets/levels/).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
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

Board threeRegions() {
    LevelSource s = parseLevelSource(kThreeRegions, "three regions");
    return Board(s.cogs, s.hearts, s.flags);
}

void report(benchmark::State& state, uint64_t expanded) {
    state.counters["boards"] = static_cast<double>(expanded);
    state.counters["boards/s"] =
        benchmark::Counter(static_cast<double>(expanded) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_ThreeRegions(benchmark::State& state) {
    Board board = threeRegions();
    uint64_t expanded = 0;
    for (auto _ : state) {
        SolveResult r = solve(board);
        if (r.status != SolveStatus::Solved || r.clicks != 29) state.SkipWithError("three regions: not 29");
        expanded = r.expanded;
    }
    report(state, expanded);
}
BENCHMARK(BM_ThreeRegions)->Unit(benchmark::kMillisecond);

// The same level searched without splitting it: the deepening search alone.
void BM_DeepSearchOneRegion(benchmark::State& state) {
    LevelSource s = parseLevelSource(kThreeRegions, "three regions");
    std::vector<LevelHeart> hearts;
    std::vector<LevelCog> cogs;
    for (const LevelCog& c : s.cogs)
        if (c.x >= 32 && c.y < 60) cogs.push_back(c);
    for (const LevelHeart& h : s.hearts)
        if (h.x >= 32 && h.y < 60) hearts.push_back(h);
    Board board(cogs, hearts, 0);
    SolveOptions o;
    o.breadthFirstCap = 0;
    uint64_t expanded = 0;
    for (auto _ : state) expanded = solve(board, o).expanded;
    report(state, expanded);
}
BENCHMARK(BM_DeepSearchOneRegion)->Unit(benchmark::kMillisecond);

std::string packPath(int& argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pack=", 7) == 0) {
            path = argv[i] + 7;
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
            uint64_t expanded = 0;
            for (auto _ : state) expanded = solve(board).expanded;
            report(state, expanded);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_ProveWholePack", [](benchmark::State& state) {
        uint64_t expanded = 0;
        for (auto _ : state) {
            expanded = 0;
            for (size_t i = 0; i < pack.levels.size(); ++i)
                expanded += solve(Board::fromLevelData(pack.levels[i], pack.special[i])).expanded;
        }
        report(state, expanded);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = packPath(argc, argv);
    if (!path.empty()) registerPack(path);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
