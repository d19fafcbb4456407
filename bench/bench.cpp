// Costs that the layouts pay often: building each layout (from parsed descriptions, and from
// cold), evaluating one frame of every track of a component, a repeated atlas load, and the
// lookup by name.
#include <benchmark/benchmark.h>

#include "atlas.h"
#include "layout.h"
#include "registry.h"

using namespace pb;

static void AtlasReload(benchmark::State& state) {
  auto& cache = SpriteFrameCache::shared();
  cache.loadAtlas("common/texture/common_2.plist", "bench");
  for (auto _ : state) cache.loadAtlas("common/texture/common_2.plist", "bench");
}
BENCHMARK(AtlasReload);

static void LookupUncached(benchmark::State& state) {
  auto r = create("BedRoomScene");
  for (auto _ : state) {
    r.root->values.clear();
    benchmark::DoNotOptimize(r.node("testList1"));
  }
}
BENCHMARK(LookupUncached);

int main(int argc, char** argv) {
  for (auto& m : Registry::shared().modules()) {
    if (m.standin || !m.error.empty()) continue;
    std::string path = m.path;
    // Descriptions parsed once, then each create builds a new tree and timeline.
    benchmark::RegisterBenchmark(("Create/" + path).c_str(), [path](benchmark::State& state) {
      create(path);
      for (auto _ : state) benchmark::DoNotOptimize(create(path));
    });
    // From cold: every description (this one and those it embeds) read and parsed again.
    benchmark::RegisterBenchmark(("CreateCold/" + path).c_str(), [path](benchmark::State& state) {
      for (auto _ : state) {
        state.PauseTiming();
        Registry::shared().setResourceDir({});
        state.ResumeTiming();
        benchmark::DoNotOptimize(create(path));
      }
    });
    if (m.kind == Description::Kind::Component) {
      // One frame of every track, the middle one of the timeline.
      benchmark::RegisterBenchmark(("EvaluateFrame/" + path).c_str(), [path](benchmark::State& state) {
        auto r = create(path);
        int frame = r.animation->duration / 2;
        for (auto _ : state) r.animation->gotoFrame(frame);
        state.counters["tracks"] = static_cast<double>(r.animation->tracks().size());
      });
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
