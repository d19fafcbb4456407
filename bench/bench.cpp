// Costs that the layouts pay often: building each layout (from parsed descriptions, and from
// cold) against a plain node-by-node copy of the same built tree with its timelines (the
// least work any builder must do), advancing a scene with every timeline running, evaluating
// one frame of a component, a repeated atlas load and the lookup by name. Every benchmark
// counts heap allocations and bytes through the operator new below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>

#include "atlas.h"
#include "picturebook/layout.h"
#include "library_inner.h"
#include "registry.h"

// Every allocation of the process is counted (one thread). Memory of every form of new comes
// from malloc or aligned_alloc, so free releases it.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::size_t gAllocs = 0, gBytes = 0;

void* operator new(std::size_t n) {
  ++gAllocs;
  gBytes += n;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  ++gAllocs;
  gBytes += n;
  std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace pb;

namespace {

struct Counted {
  std::size_t allocs = 0, bytes = 0;
};
template <class F>
Counted counted(F&& f) {
  std::size_t a = gAllocs, b = gBytes;
  f();
  return {gAllocs - a, gBytes - b};
}

// A node-by-node copy of a built tree and every timeline in it: the same nodes with the same
// properties, each timeline an instance of the same shared data bound to the copied nodes.
class Clone {
 public:
  LayoutResult operator()(const LayoutResult& r) {
    map_.clear();
    timelines_.clear();
    LayoutResult out;
    out.root = node(*r.root);
    std::sort(map_.begin(), map_.end(), [](auto& a, auto& b) { return a.first < b.first; });
    out.animation = timeline(*r.animation);
    for (auto& [from, to] : timelines_) {
      auto t = timeline(*from);
      to->values["animation"] = t;
      to->runTimeline(t);
    }
    return out;
  }

 private:
  NodePtr node(const Node& n) {
    NodePtr c = n.copy();
    c->reserveChildren(n.children().size());
    map_.push_back({&n, c});
    if (auto t = n.animation()) timelines_.push_back({t.get(), c});
    for (auto& child : n.children()) c->addChild(node(*child));
    return c;
  }

  NodePtr bound(const Node* n) const {
    auto it = std::lower_bound(map_.begin(), map_.end(), n,
                               [](auto& e, const Node* k) { return e.first < k; });
    return it != map_.end() && it->first == n ? it->second : nullptr;
  }

  TimelinePtr timeline(const Timeline& t) {
    std::vector<Node*> nodes;
    nodes.reserve(t.bindings().size());
    for (Node* n : t.bindings()) nodes.push_back(bound(n).get());
    auto c = std::make_shared<Timeline>(t.data(), std::move(nodes), t.currentFrame());
    c->duration = t.duration;
    c->timeSpeed = t.timeSpeed;
    return c;
  }

  std::vector<std::pair<const Node*, NodePtr>> map_;
  std::vector<std::pair<const Timeline*, NodePtr>> timelines_;
};

void count(benchmark::State& state, Counted c) {
  double n = static_cast<double>(state.iterations());
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(c.allocs) / n);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(c.bytes) / n);
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Every timeline of a built tree: the result's and those on its inner roots.
void timelines(Node& n, std::vector<TimelinePtr>& out) {
  if (auto t = n.animation()) out.push_back(t);
  for (auto& c : n.children()) timelines(*c, out);
}

// Tracks that hold one value throughout: every key the same value.
bool constant(const Track& t) {
  auto& k = t.keys->keys;
  for (auto& key : k)
    if (!std::equal(std::begin(key.v), std::end(key.v), std::begin(k.front().v))) return false;
  return true;
}

}  // namespace

static void AtlasReload(benchmark::State& state) {
  auto& cache = Library::shared().inner().frames();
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

static void registerModule(const std::string& path, bool component) {
  // Descriptions parsed once, then each create builds a new tree and timeline. `bytes` is
  // what one more instance costs.
  benchmark::RegisterBenchmark(("Create/" + path).c_str(), [path](benchmark::State& state) {
    auto keep = create(path);
    Counted c;
    for (auto _ : state) {
      auto d = counted([&] { benchmark::DoNotOptimize(create(path)); });
      c.allocs += d.allocs;
      c.bytes += d.bytes;
    }
    count(state, c);
  });
  // The clone baseline: a copy of a built tree with its timelines.
  benchmark::RegisterBenchmark(("Clone/" + path).c_str(), [path](benchmark::State& state) {
    auto r = create(path);
    Clone clone;
    clone(r);
    Counted c;
    for (auto _ : state) {
      auto d = counted([&] { benchmark::DoNotOptimize(clone(r)); });
      c.allocs += d.allocs;
      c.bytes += d.bytes;
    }
    count(state, c);
  });
  // Both, interleaved in one loop so that the machine's noise falls on both alike:
  // `ratio` is create's time over the clone's, `allocRatio` their allocations.
  benchmark::RegisterBenchmark(("CreateOverClone/" + path).c_str(), [path](benchmark::State& state) {
    auto r = create(path);
    Clone clone;
    clone(r);
    double tCreate = 0, tClone = 0;
    Counted cCreate, cClone;
    for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      auto a = counted([&] { benchmark::DoNotOptimize(create(path)); });
      auto t1 = std::chrono::steady_clock::now();
      auto b = counted([&] { benchmark::DoNotOptimize(clone(r)); });
      auto t2 = std::chrono::steady_clock::now();
      tCreate += seconds(t1 - t0);
      tClone += seconds(t2 - t1);
      cCreate.allocs += a.allocs;
      cClone.allocs += b.allocs;
    }
    state.counters["ratio"] = tCreate / tClone;
    state.counters["allocRatio"] =
        static_cast<double>(cCreate.allocs) / static_cast<double>(std::max<std::size_t>(1, cClone.allocs));
  });
  // From cold: a new library (nothing read, resolved or cached) makes its first instance;
  // the time is that create's alone, and `overWarm` is it over the second create's.
  benchmark::RegisterBenchmark(("CreateCold/" + path).c_str(), [path](benchmark::State& state) {
    double tCold = 0, tWarm = 0;
    for (auto _ : state) {
      auto lib = std::make_unique<Library>();
      auto t0 = std::chrono::steady_clock::now();
      auto cold = lib->create(path);
      auto t1 = std::chrono::steady_clock::now();
      auto warm = lib->create(path);
      auto t2 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(cold);
      benchmark::DoNotOptimize(warm);
      state.SetIterationTime(seconds(t1 - t0));
      tCold += seconds(t1 - t0);
      tWarm += seconds(t2 - t1);
    }
    state.counters["overWarm"] = tCold / tWarm;
  })->UseManualTime();
  // One frame of a tree with every timeline in it playing its longest clip in a loop:
  // `allocs` per update, `tracks` value tracks in all, `constant` those that hold one value,
  // `evaluated` the tracks a frame evaluates.
  benchmark::RegisterBenchmark(("Update/" + path).c_str(), [path](benchmark::State& state) {
    auto r = create(path);
    std::vector<TimelinePtr> all{r.animation};
    timelines(*r.root, all);
    double tracks = 0, fixed = 0, evaluated = 0;
    for (auto& t : all) {
      evaluated += static_cast<double>(t->liveTracks());
      const Clip* longest = nullptr;
      for (auto& c : t->clips())
        if (!longest || c.endIndex - c.startIndex > longest->endIndex - longest->startIndex) longest = &c;
      if (longest) t->play(longest->name, true);
      for (auto& tr : t->tracks()) {
        if (tr.kind == TrackKind::Event || tr.kind == TrackKind::Blend || tr.keys->keys.empty()) continue;
        ++tracks;
        fixed += constant(tr);
      }
    }
    // The result's own timeline runs too (inner roots run theirs already).
    r.root->runTimeline(r.animation);
    r.root->update(1.0 / 60);
    Counted c;
    for (auto _ : state) {
      auto d = counted([&] { r.root->update(1.0 / 60); });
      c.allocs += d.allocs;
      c.bytes += d.bytes;
    }
    count(state, c);
    state.counters["tracks"] = tracks;
    state.counters["constant"] = fixed;
    state.counters["evaluated"] = evaluated;
  });
  if (component) {
    // One frame of every track, the middle one of the timeline.
    benchmark::RegisterBenchmark(("EvaluateFrame/" + path).c_str(), [path](benchmark::State& state) {
      auto r = create(path);
      int frame = r.animation->duration / 2;
      for (auto _ : state) r.animation->gotoFrame(frame);
      state.counters["tracks"] = static_cast<double>(r.animation->tracks().size());
    });
  }
}

int main(int argc, char** argv) {
  for (auto& m : Library::shared().inner().registry().modules()) {
    if (m.standin || !m.error.empty()) continue;
    registerModule(m.path, m.kind == Description::Kind::Component);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
