// Cost of adding and removing many entities in one world, as opening a level
// file of many pieces does: each add and each removal should cost the same
// however many entities the world already holds (time per entity stays flat
// as the count grows).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/world.h"

namespace vessamire {
namespace {

std::vector<std::shared_ptr<Entity>> makeEntities(size_t n) {
    std::vector<std::shared_ptr<Entity>> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(std::make_shared<Entity>(static_cast<double>(i % 96), static_cast<double>(i / 96)));
        out.back()->type = i % 2 ? "heart" : "cog";
    }
    return out;
}

// N adds, pending together, then one updateLists.
void BM_AddMany(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto entities = makeEntities(n);
        World w;
        state.ResumeTiming();
        for (auto& e : entities) w.add(e);
        w.updateLists();
        state.PauseTiming();
        w.end();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddMany)->RangeMultiplier(10)->Range(1000, 500000)->Unit(benchmark::kMillisecond);

// A world of N; every entity removed, then the lists applied once.
void BM_RemoveMany(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto entities = makeEntities(n);
        World w;
        for (auto& e : entities) w.add(e);
        w.updateLists();
        state.ResumeTiming();
        for (auto& e : entities) w.remove(e.get());
        w.updateLists();
        state.PauseTiming();
        w.end();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveMany)->RangeMultiplier(10)->Range(1000, 500000)->Unit(benchmark::kMillisecond);

// The editor's pattern: one removal and one add applied a frame, in a world of N.
void BM_ReplaceOneAFrame(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    auto entities = makeEntities(n);
    World w;
    for (auto& e : entities) w.add(e);
    w.updateLists();
    size_t next = 0;
    for (auto _ : state) {
        auto& e = entities[next];
        w.remove(e.get());
        w.updateLists();
        w.add(e);
        w.updateLists();
        next = (next + 1) % n;
    }
    w.end();
}
BENCHMARK(BM_ReplaceOneAFrame)->RangeMultiplier(10)->Range(1000, 100000);

}  // namespace
}  // namespace vessamire

BENCHMARK_MAIN();
