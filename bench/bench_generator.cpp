// Generator speed: the time to make and prove a level (the search for every scramble step and
// the proof that every cog is needed included), for each day of the daily week and for each
// depth the click knob offers. Every iteration is another seed, so the time is an average
// over levels, not one lucky board.
#include <benchmark/benchmark.h>

#include "solver/daily.h"
#include "solver/generator.h"

namespace {

using namespace vessamire;

// Monday 2027-01-04 plus the day number; the week's first iteration is that very date.
void BM_DailyLevel(benchmark::State& state) {
    const int day = static_cast<int>(state.range(0));
    int64_t week = 0, clicks = 0, levels = 0;
    for (auto _ : state) {
        const CivilDate date = civilFromDays(daysFromCivil({2027, 1, 4}) + day + 7 * week++);
        const GeneratedLevel g = generateLevel(dailyKnobs(date));
        clicks += g.clicks;
        ++levels;
    }
    state.counters["clicks"] = static_cast<double>(clicks) / static_cast<double>(levels);
    static const char* kNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    state.SetLabel(kNames[day]);
}
BENCHMARK(BM_DailyLevel)->DenseRange(0, 6)->Iterations(12)->Unit(benchmark::kMillisecond);

// Five cogs and twelve hearts, the best count asked exactly.
void BM_LevelOfDepth(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    uint64_t seed = 1;
    for (auto _ : state) {
        GeneratorKnobs k;
        k.seed = seed++;
        k.cogs = 5;
        k.hearts = 12;
        k.minClicks = k.maxClicks = depth;
        benchmark::DoNotOptimize(generateLevel(k));
    }
}
BENCHMARK(BM_LevelOfDepth)->DenseRange(5, kGeneratorMaxClicks)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
