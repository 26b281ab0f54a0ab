// What the headless host keeps of the sound it is asked to play: an hour of
// frames (216000) on a game whose turning sound was started by one turn and
// then runs, silent, for the rest of the hour, as it does in every game.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/audio.h"
#include "engine/world.h"
#include "leveldata/pack.h"
#include "platform/headless/headless_host.h"
#include "startup/main.h"

#include "resident.h"

namespace vessamire {
namespace {

void BM_HourOfTurningSoundRecorded(benchmark::State& state) {
    constexpr long kHour = 60L * 60 * 60;
    for (auto _ : state) {
        Main::settings = GameSettings{};
        Main::settings.packData = writePack(Pack{});
        HostOptions o;
        o.headless = true;
        o.scriptedHttp = true;
        HeadlessHost host(o);
        Main game(host);
        game.setStageProperties();
        game.init();
        game.switchNow(std::make_shared<World>());
        Audio::play("rotate");
        for (int i = 0; i < 600; ++i) game.frame();  // what a game allocates once is not counted
        const double before = bench::residentBytes();
        for (long i = 0; i < kHour; ++i) game.frame();
        state.counters["resident_growth_MB"] = (bench::residentBytes() - before) / 1e6;
        game.switchNow(nullptr);
    }
    Main::settings = GameSettings{};
}
BENCHMARK(BM_HourOfTurningSoundRecorded)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vessamire

BENCHMARK_MAIN();
