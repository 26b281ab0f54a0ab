// Start-up of the desktop game: from opening the window and the sound device
// to the first picture presented, as the program does it (SDL's dummy video
// and sound drivers, so the figure is ours, not the display's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/step.h"
#include "platform/sdl/sdl_host.h"
#include "startup/main.h"

#include "resident.h"

namespace vessamire {
namespace {


// The dummy drivers and a data directory of its own that goes with it, for a game that
// starts as a player's does but writes nowhere else.
struct BenchGame {
    HostOptions options;
    BenchGame() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        char dir[] = "/tmp/vessamire-bench-XXXXXX";
        if (!mkdtemp(dir)) return;
        options.dataDir = dir;
        options.scriptedHttp = true;
    }
    ~BenchGame() {
        std::error_code ignored;
        if (ready()) std::filesystem::remove_all(options.dataDir, ignored);
    }
    bool ready() const { return !options.dataDir.empty(); }
};

// Steps the program as the desktop loop does until the game is built, then
// once more: the game's first frame, which presents its first picture. False
// if the game never comes.
bool stepToFirstPicture(Step& step, const SdlHost&) {
    for (int i = 0; i < 10 && !step.game(); ++i) step.step();
    if (!step.game()) return false;
    step.step();
    return true;
}

// Resident memory of a game once its first picture is up and its sounds are
// decoded (a second later), in a process that has run nothing else before:
// run it on its own (--benchmark_filter=Resident).
void BM_ResidentOneSecondIn(benchmark::State& state) {
    const BenchGame game;
    if (!game.ready()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const HostOptions& o = game.options;
    for (auto _ : state) {
        SdlHost host(o);
        Step step(host);
        if (!stepToFirstPicture(step, host)) {
            state.SkipWithError("no picture");
            break;
        }
        for (int i = 0; i < 60; ++i) {
            step.step();
            usleep(16667);
        }
        state.counters["resident_MB"] = bench::residentBytes() / 1e6;
    }
}
BENCHMARK(BM_ResidentOneSecondIn)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstPicture(benchmark::State& state) {
    const BenchGame game;
    if (!game.ready()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const HostOptions& o = game.options;
    for (auto _ : state) {
        auto host = std::make_unique<SdlHost>(o);
        auto step = std::make_unique<Step>(*host);
        if (!stepToFirstPicture(*step, *host)) {
            state.SkipWithError("no picture");
            break;
        }
        state.PauseTiming();
        step.reset();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPicture)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same, once, in a process that has run nothing else before (run it on
// its own: --benchmark_filter=Fresh), as a player's start is: the repeated one
// above finds the memory of the starts before it ready to reuse.
BENCHMARK(BM_FirstPicture)->Name("BM_FirstPictureInAFreshProcess")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vessamire

BENCHMARK_MAIN();
