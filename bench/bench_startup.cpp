// Start-up of the desktop game: from opening the window and the sound device
// to the first picture presented, as the program does it (SDL's dummy video
// and sound drivers, so the figure is ours, not the display's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/sdl/sdl_host.h"
#include "startup/main.h"
#include "startup/preloader.h"

namespace vessamire {
namespace {

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

std::unique_ptr<Main> startGame(Host& host) {
    Preloader preloader(host);
    for (;;) {
        if (auto game = preloader.frame()) return std::unique_ptr<Main>(static_cast<Main*>(game.release()));
        if (preloader.done()) return nullptr;
    }
}

// Resident memory of a game once its first picture is up and its sounds are
// decoded (a second later), in a process that has run nothing else before:
// run it on its own (--benchmark_filter=Resident).
void BM_ResidentOneSecondIn(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char dir[] = "/tmp/vessamire-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    HostOptions o;
    o.dataDir = dir;
    o.scriptedHttp = true;
    for (auto _ : state) {
        SdlHost host(o);
        auto game = startGame(host);
        if (!game) {
            state.SkipWithError("no game");
            break;
        }
        for (int i = 0; i < 60; ++i) {
            game->frame();
            usleep(16667);
        }
        state.counters["resident_MB"] = residentMB();
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}
BENCHMARK(BM_ResidentOneSecondIn)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstPicture(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char dir[] = "/tmp/vessamire-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    HostOptions o;
    o.dataDir = dir;
    o.scriptedHttp = true;
    for (auto _ : state) {
        auto host = std::make_unique<SdlHost>(o);
        auto game = startGame(*host);
        if (!game) {
            state.SkipWithError("no game");
            break;
        }
        game->frame();  // updates, draws and presents the first picture
        state.PauseTiming();
        game.reset();
        host.reset();
        state.ResumeTiming();
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}
BENCHMARK(BM_FirstPicture)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vessamire

BENCHMARK_MAIN();
