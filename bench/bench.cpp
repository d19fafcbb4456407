// Costs that the layouts pay often: repeated atlas loads, building layouts, evaluating a
// large timeline frame by frame, and the lookup by name.
#include <benchmark/benchmark.h>

#include "atlas.h"
#include "layout.h"

using namespace pb;

static void AtlasReload(benchmark::State& state) {
  auto& cache = SpriteFrameCache::shared();
  cache.loadAtlas("common/texture/common_2.plist", "bench");
  for (auto _ : state) cache.loadAtlas("common/texture/common_2.plist", "bench");
}
BENCHMARK(AtlasReload);

static void Create(benchmark::State& state, const char* module) {
  create(module);  // parse once
  for (auto _ : state) benchmark::DoNotOptimize(create(module));
}
BENCHMARK_CAPTURE(Create, quilt, "bedroom.TBeizi");
BENCHMARK_CAPTURE(Create, gesture, "common.gesture");
BENCHMARK_CAPTURE(Create, start_screen, "MainScene");
BENCHMARK_CAPTURE(Create, bedroom, "BedRoomScene");

static void GestureEveryFrame(benchmark::State& state) {
  auto r = create("common.gesture");
  for (auto _ : state)
    for (int f = 0; f <= r.animation->duration; ++f) r.animation->gotoFrame(f);
  state.SetItemsProcessed(state.iterations() * (r.animation->duration + 1));
}
BENCHMARK(GestureEveryFrame);

static void LookupUncached(benchmark::State& state) {
  auto r = create("BedRoomScene");
  for (auto _ : state) {
    r.root->values.clear();
    benchmark::DoNotOptimize(r.node("testList1"));
  }
}
BENCHMARK(LookupUncached);

BENCHMARK_MAIN();
