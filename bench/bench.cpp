// Costs that the layouts pay often, each against an honest baseline measured in the same loop:
// building each layout (from parsed descriptions, from cold, and in a new process up to its
// first frame) against a node-by-node clone of the same built tree with its timelines, against
// placement-new copies of the same node objects into one buffer (the least any create must do
// to make those nodes) and against a memcpy of the bytes a create allocates; a deep chain of
// nodes against a flat fan of as many; advancing a scene with every timeline running;
// evaluating one frame of a component, a repeated atlas load and the lookup by name; checking
// descriptions of many names misspelt against the same checks without suggestions, and folders
// of embeds and frames misspelt against the same spelt right. Every benchmark counts heap
// allocations and bytes through the operator new below.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string_view>

#include "atlas.h"
#include "library_inner.h"
#include "picturebook/layout.h"
#include "picturebook/layout_check.h"
#include "registry.h"
#include "timeline_data.h"

extern char** environ;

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
  Counted& operator+=(Counted o) {
    allocs += o.allocs;
    bytes += o.bytes;
    return *this;
  }
};
template <class F>
Counted counted(F&& f) {
  std::size_t a = gAllocs, b = gBytes;
  f();
  return {gAllocs - a, gBytes - b};
}

// A node-by-node clone of a built tree and every timeline in it, as a builder without resolved
// data would make it: each node copied with all its properties and added to its copied parent
// at once (top-down, as create adds them), then each timeline an instance of the same shared
// data, rebound to the copied nodes and guarded by the copied tree, the inner roots' held and
// run by their copies.
class Clone {
 public:
  LayoutResult operator()(const LayoutResult& r) {
    map_.clear();
    inner_.clear();
    LayoutResult out;
    out.root = r.root->copy();
    node(*r.root, *out.root);
    std::sort(map_.begin(), map_.end(), [](auto& a, auto& b) { return a.first < b.first; });
    out.animation = timeline(*r.animation, out.root);
    for (auto& [from, to] : inner_) {
      auto t = timeline(*from, to->shared_from_this());
      to->setAnimation(std::move(t));
    }
    return out;
  }

 private:
  // Copies the children of `from` under `to`, which is its copy.
  void node(const Node& from, Node& to) {
    to.reserveChildren(from.children().size());
    map_.push_back({&from, &to});
    if (auto t = from.animation()) inner_.push_back({t.get(), &to});
    for (auto& child : from.children()) {
      NodePtr c = child->copy();
      Node& copy = *c;
      to.addChild(std::move(c));
      node(*child, copy);
    }
  }

  Node* bound(const Node* n) const {
    auto it = std::lower_bound(map_.begin(), map_.end(), n,
                               [](auto& e, const Node* k) { return e.first < k; });
    return it != map_.end() && it->first == n ? it->second : nullptr;
  }

  TimelinePtr timeline(const Timeline& t, const NodePtr& tree) {
    std::vector<Node*> nodes;
    nodes.reserve(t.bindings().size());
    for (Node* n : t.bindings()) nodes.push_back(bound(n));
    auto c = TimelineAccess::bound(t.data(), std::move(nodes), t.currentFrame(), tree);
    c->duration = t.duration;
    c->timeSpeed = t.timeSpeed;
    return c;
  }

  std::vector<std::pair<const Node*, Node*>> map_;
  std::vector<std::pair<const Timeline*, Node*>> inner_;
};

// The floor: copies of the node objects of a built tree, made in place one after another in
// one buffer and destroyed again. Each copy is the node's own copy constructor (a plain node
// is made as Node::copy makes it; its strings and artwork handles copied as well), with no
// tree, no timeline and no allocation of its own.
class Floor {
 public:
  explicit Floor(const Node& root) {
    collect(root);
    buffer_.reset(static_cast<std::byte*>(
        ::operator new (size_, std::align_val_t{alignof(std::max_align_t)})));
  }

  void operator()() {
    make();
    drop();
  }
  void make() {
    for (auto& e : nodes_) e.copy(buffer_.get() + e.at, *e.from);
  }
  void drop() {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
      std::launder(reinterpret_cast<Node*>(buffer_.get() + it->at))->~Node();
  }

 private:
  struct Entry {
    const Node* from;
    std::size_t at;
    void (*copy)(std::byte*, const Node&);
  };
  template <class T>
  static Entry entry(const Node& n) {
    return {&n, sizeof(T),
            [](std::byte* at, const Node& from) { new (at) T(static_cast<const T&>(from)); }};
  }
  // A plain node, made of its kind and given the node's properties, as Node::copy makes it
  // (the copy constructor is the kind classes').
  static Entry plain(const Node& n) {
    return {&n, sizeof(Node), [](std::byte* at, const Node& from) {
              static_cast<NodeProps&>(*new (at) Node(from.kind)) = from;
            }};
  }
  static Entry entryOf(const Node& n) {
    switch (n.kind) {
      case NodeKind::Scene:
      case NodeKind::Layer:
        return plain(n);
      case NodeKind::Panel:
        return entry<Panel>(n);
      case NodeKind::ImageView:
        return entry<ImageView>(n);
      case NodeKind::Button:
        return entry<Button>(n);
      case NodeKind::Text:
        return entry<Text>(n);
      case NodeKind::ListView:
        return entry<ListView>(n);
      case NodeKind::PageView:
        return entry<PageView>(n);
      case NodeKind::ProgressBar:
        return entry<ProgressBar>(n);
      case NodeKind::Sprite:
        return entry<Sprite>(n);
      case NodeKind::ParticleEmitter:
        return entry<ParticleEmitter>(n);
      case NodeKind::Skeleton:
        return entry<Skeleton>(n);
      case NodeKind::Bone:
        return entry<Bone>(n);
    }
    std::abort();
  }
  void collect(const Node& n) {
    Entry e = entryOf(n);
    const std::size_t size = e.at;
    e.at = size_;
    size_ += (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
             alignof(std::max_align_t);
    nodes_.push_back(e);
    for (auto& c : n.children()) collect(*c);
  }
  struct Free {
    void operator()(std::byte* p) const {
      ::operator delete (p, std::align_val_t{alignof(std::max_align_t)});
    }
  };

  std::vector<Entry> nodes_;
  std::size_t size_ = 0;
  std::unique_ptr<std::byte[], Free> buffer_;
};

void count(benchmark::State& state, Counted c) {
  double n = static_cast<double>(state.iterations());
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(c.allocs) / n);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(c.bytes) / n);
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The processor time of this thread that `f` takes: on a loaded machine the wall clock also
// counts the time others take.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
template <class F>
double timed(F&& f) {
  const double t0 = threadSeconds();
  f();
  return threadSeconds() - t0;
}

// Every timeline of a built tree: the result's and those on its inner roots.
void timelines(Node& n, std::vector<TimelinePtr>& out) {
  if (auto t = n.animation()) out.push_back(t);
  for (auto& c : n.children()) timelines(*c, out);
}

std::size_t nodeCount(const Node& n) {
  std::size_t k = 1;
  for (auto& c : n.children()) k += nodeCount(*c);
  return k;
}

// Tracks that hold one value throughout: every key the same value.
bool constant(const Track& t) {
  auto& k = t.keys->keys;
  for (auto& key : k)
    if (!std::equal(std::begin(key.v), std::end(key.v), std::begin(k.front().v))) return false;
  return true;
}

// A new process of this program that makes `module`, shows its first frame and says so on
// its standard output (see firstFrame).
constexpr std::string_view kFirstFrame = "--first-frame";

int firstFrame(const char* module) {
  auto r = create(module);
  r.root->runTimeline(r.animation);
  r.root->update(1.0 / 60);
  return std::fputs("1", stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

// The seconds from starting a new process of this program to its first frame of `module`.
double startToFirstFrame(const std::string& module) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe", flag(kFirstFrame), name = module;
  char* argv[] = {self.data(), flag.data(), name.data(), nullptr};
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char c = 0;
  ssize_t got = spawned == 0 ? read(out[0], &c, 1) : -1;
  double t = seconds(std::chrono::steady_clock::now() - t0);
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  if (got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("no first frame of " + module);
  return t;
}

// The layouts of the chain and the fan: 257 panels and roots each, one chain nested 256 levels
// deep (three layouts, as one description nests at most 100 levels), one fan of 256 children
// of its root (two of them roots of empty views, so that both make three timelines).
void writeChainAndFan(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "bench");
  auto write = [&](const std::string& file, const std::string& text) {
    std::ofstream(dir / "bench" / file) << text;
  };
  auto chain = [](const char* kind, int depth, const char* inner) {
    std::string text = std::string("kind: ") + kind +
                       (std::string_view(kind) == "view" ? "\nsize: [10, 10]" : "") + "\nnodes:\n";
    std::string indent = "  ";
    for (int i = 1; i <= depth; ++i) {
      text += indent + "- panel: p" + std::to_string(i) + "\n";
      if (i < depth || inner) text += indent + "  children:\n";
      indent += "    ";
    }
    if (inner) text += indent + "- embed: " + inner + "\n";
    return text;
  };
  write("Chain.yaml", chain("scene", 99, "bench.ChainB"));
  write("ChainB.yaml", chain("view", 99, "bench.ChainC"));
  write("ChainC.yaml", chain("view", 56, nullptr));
  std::string fan = "kind: scene\nnodes:\n";
  for (int i = 1; i <= 254; ++i) fan += "  - panel: p" + std::to_string(i) + "\n";
  fan += "  - embed: bench.Empty\n  - embed: bench.Empty\n";
  write("Fan.yaml", fan);
  write("Empty.yaml", "kind: view\nsize: [10, 10]\nnodes: []\n");
}

}  // namespace

static void AtlasReload(benchmark::State& state) {
  auto& cache = innerOf(Library::shared()).frames();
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

// A tap on a chain of touch panels made through the API, each inside its parent, that none of
// them takes, so that every one is tried: the cost grows with the depth, one transform a panel.
static void HitTestDeepChain(benchmark::State& state) {
  auto top = std::make_shared<Panel>();
  Node* at = top.get();
  for (std::int64_t i = 0;; ++i) {
    at->touch = true;
    at->size = {10, 10};
    if (i + 1 == state.range(0)) break;
    auto c = std::make_shared<Panel>();
    c->position = {1, 0};
    at->addChild(c);
    at = c.get();
  }
  for (auto _ : state) benchmark::DoNotOptimize(hitTest(*top, {-5, 5}));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(HitTestDeepChain)->Arg(1000)->Arg(25000)->Arg(40000)->Complexity(benchmark::oN);

static void registerModule(const std::string& path, Description::Kind kind) {
  // Descriptions parsed once, then each create builds a new tree and timeline. `bytes` is
  // what one more instance costs.
  benchmark::RegisterBenchmark(("Create/" + path).c_str(), [path](benchmark::State& state) {
    auto keep = create(path);
    Counted c;
    for (auto _ : state) c += counted([&] { benchmark::DoNotOptimize(create(path)); });
    count(state, c);
  });
  // The clone baseline: a copy of a built tree with its timelines.
  benchmark::RegisterBenchmark(("Clone/" + path).c_str(), [path](benchmark::State& state) {
    auto r = create(path);
    Clone clone;
    clone(r);
    Counted c;
    for (auto _ : state) c += counted([&] { benchmark::DoNotOptimize(clone(r)); });
    count(state, c);
  });
  // The floor: the same node objects copied into one buffer.
  benchmark::RegisterBenchmark(("Floor/" + path).c_str(), [path](benchmark::State& state) {
    auto r = create(path);
    Floor floor(*r.root);
    Counted c;
    for (auto _ : state) c += counted(floor);
    count(state, c);
    state.counters["nodes"] = static_cast<double>(nodeCount(*r.root));
  });
  // All of them, interleaved in one loop so that the machine's noise falls on all alike: create's
  // time (making the instance and dropping it again) over the clone's (`overClone`), over the
  // floor's (`overFloor`; `madeOverFloor` the making alone, without the dropping) and over a
  // memcpy of the bytes a create allocates (`overMemcpy`); `allocsOverClone` is their
  // allocations.
  benchmark::RegisterBenchmark(("CreateOver/" + path).c_str(), [path](benchmark::State& state) {
    auto r = create(path);
    Clone clone;
    Floor floor(*r.root);
    const std::size_t bytes = counted([&] { benchmark::DoNotOptimize(create(path)); }).bytes;
    std::vector<std::byte> from(bytes, std::byte{1}), to(bytes);
    double tMade = 0, tCreate = 0, tClone = 0, tFloorMade = 0, tFloor = 0, tMemcpy = 0;
    Counted cCreate, cClone;
    for (auto _ : state) {
      LayoutResult made;
      const double m = timed([&] { cCreate += counted([&] { made = create(path); }); });
      tMade += m;
      tCreate += m + timed([&] { made = {}; });
      tClone += timed([&] { cClone += counted([&] { benchmark::DoNotOptimize(clone(r)); }); });
      const double f = timed([&] { floor.make(); });
      tFloorMade += f;
      tFloor += f + timed([&] { floor.drop(); });
      tMemcpy += timed([&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      });
    }
    state.counters["overClone"] = tCreate / tClone;
    state.counters["overFloor"] = tCreate / tFloor;
    state.counters["madeOverFloor"] = tMade / tFloorMade;
    state.counters["overMemcpy"] = tCreate / tMemcpy;
    state.counters["allocsOverClone"] =
        static_cast<double>(cCreate.allocs) /
        static_cast<double>(std::max<std::size_t>(1, cClone.allocs));
  });
  // From cold: a new library (nothing read, resolved or cached) makes its first instance;
  // the time is that create's alone, and `overWarm` is it over the second create's.
  benchmark::RegisterBenchmark(("CreateCold/" + path).c_str(), [path](benchmark::State& state) {
    double tCold = 0, tWarm = 0;
    for (auto _ : state) {
      auto lib = std::make_unique<Library>();
      LayoutResult cold, warm;
      const double t = timed([&] { cold = lib->create(path); });
      tWarm += timed([&] { warm = lib->create(path); });
      benchmark::DoNotOptimize(cold);
      benchmark::DoNotOptimize(warm);
      state.SetIterationTime(t);
      tCold += t;
    }
    state.counters["overWarm"] = tCold / tWarm;
  })->UseManualTime();
  // From a new process: starting it, its first create and one update, up to the first frame.
  if (kind == Description::Kind::Scene)
    benchmark::RegisterBenchmark(("FirstFrame/" + path).c_str(),
                                 [path](benchmark::State& state) {
                                   for (auto _ : state)
                                     state.SetIterationTime(startToFirstFrame(path));
                                 })
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
  // One frame of a tree with every timeline in it playing its longest clip in a loop:
  // `allocs` per update, `tracks` value tracks in all, `constant` those that hold one value,
  // `evaluated` the tracks a frame evaluates.
  benchmark::RegisterBenchmark(("Update/" + path).c_str(), [path](benchmark::State& state) {
    auto r = create(path);
    std::vector<TimelinePtr> all{r.animation};
    timelines(*r.root, all);
    double tracks = 0, fixed = 0, evaluated = 0;
    for (auto& t : all) {
      evaluated += static_cast<double>(TimelineAccess::liveTracks(*t));
      const Clip* longest = nullptr;
      for (auto& c : t->clips())
        if (!longest || c.endIndex - c.startIndex > longest->endIndex - longest->startIndex)
          longest = &c;
      if (longest) t->play(longest->name, true);
      for (auto& tr : t->tracks()) {
        if (tr.kind == TrackKind::Event || tr.kind == TrackKind::Blend || tr.keys->keys.empty())
          continue;
        ++tracks;
        fixed += constant(tr);
      }
    }
    // The result's own timeline runs too (inner roots run theirs already).
    r.root->runTimeline(r.animation);
    r.root->update(1.0 / 60);
    Counted c;
    for (auto _ : state) c += counted([&] { r.root->update(1.0 / 60); });
    count(state, c);
    state.counters["tracks"] = tracks;
    state.counters["constant"] = fixed;
    state.counters["evaluated"] = evaluated;
  });
  if (kind == Description::Kind::Component) {
    // One frame of every track, the middle one of the timeline.
    benchmark::RegisterBenchmark(
        ("EvaluateFrame/" + path).c_str(), [path](benchmark::State& state) {
          auto r = create(path);
          int frame = r.animation->duration / 2;
          for (auto _ : state) r.animation->gotoFrame(frame);
          state.counters["tracks"] = static_cast<double>(r.animation->tracks().size());
        });
  }
}

// A chain of 257 nodes against a fan of as many: `perNode` is the chain's time per node over
// the fan's, measured in one loop.
static void registerChainAndFan(const std::filesystem::path& dir) {
  writeChainAndFan(dir);
  static Library lib;
  lib.setResourceDir(dir);
  for (const char* m : {"bench.Chain", "bench.Fan"})
    benchmark::RegisterBenchmark(
        (std::string("Create/") + m).c_str(), [m](benchmark::State& state) {
          auto keep = lib.create(m);
          Counted c;
          for (auto _ : state) c += counted([&] { benchmark::DoNotOptimize(lib.create(m)); });
          count(state, c);
          state.counters["nodes"] = static_cast<double>(nodeCount(*keep.root));
        });
  benchmark::RegisterBenchmark("ChainOverFan", [](benchmark::State& state) {
    const double nodes = static_cast<double>(nodeCount(*lib.create("bench.Chain").root)) /
                         static_cast<double>(nodeCount(*lib.create("bench.Fan").root));
    double tChain = 0, tFan = 0;
    for (auto _ : state) {
      tChain += timed([] { benchmark::DoNotOptimize(lib.create("bench.Chain")); });
      tFan += timed([] { benchmark::DoNotOptimize(lib.create("bench.Fan")); });
    }
    state.counters["perNode"] = tChain / tFan / nodes;
  });
}

// The check of a chain of `count` views (a.V0 embeds a.V1, ... the last one a panel, in a folder
// of their own), each named, bottom-up, as `picturebook check` takes them, in a new library
// (nothing read or resolved) each time; `overOne` is its time over that of naming a.V0 alone,
// which checks the same views, measured in one loop. All but the last 16 embed past the limit:
// each is a finding.
static void registerCheckNamed(const std::filesystem::path& dir) {
  for (int count : {1001, 2001, 4001}) {
    const std::filesystem::path res = dir / ("check" + std::to_string(count));
    std::filesystem::create_directories(res / "a");
    std::vector<std::string> bottomUp;
    for (int i = count - 1; i >= 0; --i) {
      std::string name = "V";  // appended, not prefixed: GCC's -Wrestrict then finds nothing
      name += std::to_string(i);
      std::ofstream view(res / "a" / (name + ".yaml"));
      view << "kind: view\nsize: [10, 10]\nnodes: [";
      if (i + 1 < count)
        view << "{embed: a.V" << i + 1 << "}]\n";
      else
        view << "{panel: p}]\n";
      bottomUp.push_back("a." + name);
    }
    benchmark::RegisterBenchmark(
        ("CheckNamedBottomUp/" + std::to_string(count)).c_str(),
        [res, bottomUp](benchmark::State& state) {
          auto checked = [&](const std::vector<std::string>& named) {
            Library lib;
            lib.setResourceDir(res);
            return timed([&] { benchmark::DoNotOptimize(checkModules(lib, named)); });
          };
          double tNamed = 0, tOne = 0;
          for (auto _ : state) {
            const double t = checked(bottomUp);
            state.SetIterationTime(t);
            tNamed += t;
            tOne += checked({bottomUp.back()});
          }
          state.counters["overOne"] = tNamed / tOne;
        })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

// The check of a component whose names misspelt are each compared with many long names, in a
// new library each time: `plays`, 6,000 clips of 100-byte names and 5,945 `expect plays` keys
// of none of them (1.3 MB), and `at`, 4,000 skins of 256-byte names and 300 statements of none
// (1.4 MB). The names are one run of letters, each with its own letters in upper case, and each
// name misspelt is that run in lower case with two letters of it replaced by a digit: every
// name is a few edits and many slips of case from each other, the most that a search can work
// on. `overNone` is the check's time over that of the same check without suggestions, measured
// in one loop.
static void registerCheckSuggestions(const std::filesystem::path& dir) {
  // The run of `size` letters with the letters at the bits of i + 1 (every 7th) in upper case,
  // and the run in lower case with the i-th pair of its letters both made a digit.
  auto named = [](std::size_t i, std::size_t size) {
    std::string name;
    std::uint32_t r = 7;
    for (std::size_t k = 0; k < size; ++k) {
      r = r * 1103515245u + 12345u;
      name += static_cast<char>('a' + (r >> 16) % 26);
    }
    for (std::size_t bits = i + 1, at = 0; bits; bits >>= 1, at += 7)
      if (bits & 1) name[at % size] = static_cast<char>(name[at % size] - 'a' + 'A');
    return name;
  };
  auto misspelt = [&](std::size_t i, std::size_t size) {
    std::string word = named(i, size);
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::size_t pairs = size * (size - 1) / 2, pair = i * 7919 % pairs;
    std::size_t a = 0, left = pair;
    while (left >= size - 1 - a) left -= size - 1 - a++;
    const char digit = static_cast<char>('0' + i / pairs);
    word[a] = word[a + 1 + left] = digit;
    return word;
  };
  const std::string rig =
      "kind: component\natlas: t_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
      "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n";
  auto skin = [](const std::string& name) {
    return "      - {skin: " + name +
           ", frame: f, size: [1, 1], visible: \"0: shown\", alpha: \"0: 255\"}\n";
  };
  const std::filesystem::path res = dir / "suggestions";
  std::filesystem::create_directories(res / "b");
  {
    std::ofstream plays(res / "b" / "Plays.yaml");
    plays << rig << skin("s") << "clips:\n  - [act1, 0, 0]\n";
    for (std::size_t i = 0; i < 6000; ++i) plays << "  - [" << named(i, 100) << ", 0, 0]\n";
    plays << "expect:\n  plays:\n";
    for (std::size_t i = 0; i < 5945; ++i) plays << "    " << misspelt(i, 100) << ": \"0 x\"\n";
  }
  {
    std::ofstream at(res / "b" / "At.yaml");
    at << rig;
    for (std::size_t i = 0; i < 4000; ++i) at << skin(named(i, 256));
    at << "clips: [[act1, 0, 0]]\nexpect:\n  at:\n";
    for (std::size_t i = 0; i < 300; ++i)
      at << "    - \"0: " << misspelt(i, 256) << " alpha 255\"\n";
  }
  for (const char* module : {"b.Plays", "b.At"})
    benchmark::RegisterBenchmark(
        (std::string("CheckSuggestions/") + module).c_str(),
        [res, module](benchmark::State& state) {
          auto checked = [&](bool suggesting) {
            Library lib;
            lib.setResourceDir(res);
            innerOf(lib).setSuggesting(suggesting);
            return timed([&] { benchmark::DoNotOptimize(checkModules(lib, {module})); });
          };
          double tWith = 0, tWithout = 0;
          for (auto _ : state) {
            const double t = checked(true);
            state.SetIterationTime(t);
            tWith += t;
            tWithout += checked(false);
          }
          state.counters["overNone"] = tWith / tWithout;
        })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Of the folders {spelt right, misspelt}, the check of every description of the misspelt one
// (or of the modules `named`, as the tool's `check` names them), in a new library each time
// (`setUp` sets it up), its time over that of the one spelt right measured in one loop
// (`overSpeltRight`).
static void registerSpeltRightAndNot(const std::string& name,
                                     const std::array<std::filesystem::path, 2>& folders,
                                     const std::function<void(Library&)>& setUp,
                                     const std::vector<std::string>& named = {}) {
  auto run = [folders, setUp, named](benchmark::State& state) {
    auto checked = [&](const std::filesystem::path& res) {
      Library lib;
      lib.setResourceDir(res);
      setUp(lib);
      return timed([&] {
        benchmark::DoNotOptimize(named.empty() ? checkAll(lib) : checkModules(lib, named));
      });
    };
    double tMisspelt = 0, tRight = 0;
    for (auto _ : state) {
      const double t = checked(folders[1]);
      state.SetIterationTime(t);
      tMisspelt += t;
      tRight += checked(folders[0]);
    }
    state.counters["overSpeltRight"] = tMisspelt / tRight;
  };
  benchmark::RegisterBenchmark(name.c_str(), run)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Each of N views (about 150 bytes) embedding one of N leaf views, its path misspelt by two
// letters swapped, against the same spelt right.
static void registerCheckMisspeltEmbeds(const std::filesystem::path& dir) {
  for (int count : {1000, 2000, 4000}) {
    std::array<std::filesystem::path, 2> folders;
    for (int misspelt = 0; misspelt < 2; ++misspelt) {
      const std::filesystem::path res =
          dir / ("embeds" + std::to_string(count) + (misspelt ? "-misspelt" : "-right"));
      folders[misspelt] = res;
      std::filesystem::create_directories(res / "a");
      for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        std::ofstream(res / "a" / ("LeafViewOfTheEmbeds" + n + ".yaml"))
            << "kind: view\nsize: [10, 10]\nnodes: [{panel: p}]\n";
        std::ofstream(res / "a" / ("View" + n + ".yaml"))
            << "kind: view\nsize: [200, 100]\nnodes:\n  - {panel: back, pos: [10, 10]}\n"
               "  - {embed: a."
            << (misspelt ? "Laef" : "Leaf") << "ViewOfTheEmbeds" << n
            << ", pos: [20, 30]}\n  - {panel: front, pos: [5, 5]}\n";
      }
    }
    registerSpeltRightAndNot("CheckMisspeltEmbeds/" + std::to_string(count), folders,
                             [](Library&) {});
  }
}

// Inserts of fragments of 101-byte names, misspelt by two letters swapped, against the same
// spelt right, the modules named: each of N views inserting one of N fragments
// (`CheckMisspeltInserts/N`), and one view inserting each of 4,000
// (`CheckMisspeltInsertsOneView/4000`).
static void registerCheckMisspeltInserts(const std::filesystem::path& dir) {
  auto fragment = [](int i, bool misspelt) {
    std::string name = "FragmentOfTheInserts" + std::to_string(10000 + i);
    name.resize(99, 'x');  // with `a.`, 101 bytes
    if (misspelt) std::swap(name[1], name[2]);
    return name;
  };
  auto folders = [&](const std::string& shape, int count, auto&& views) {
    std::array<std::filesystem::path, 2> out;
    for (int misspelt = 0; misspelt < 2; ++misspelt) {
      const std::filesystem::path res =
          dir / (shape + std::to_string(count) + (misspelt ? "-misspelt" : "-right"));
      out[misspelt] = res;
      std::filesystem::create_directories(res / "a");
      for (int i = 0; i < count; ++i)
        std::ofstream(res / "a" / (fragment(i, false) + ".yaml"))
            << "kind: fragment\nnodes: [{panel: p, pos: [1, 2]}]\n";
      views(res, misspelt);
    }
    return out;
  };
  for (int count : {500, 1000, 2000, 4000}) {
    std::vector<std::string> named;
    for (int i = 0; i < count; ++i) named.push_back("a.View" + std::to_string(i));
    auto views = [&](const std::filesystem::path& res, bool misspelt) {
      for (int i = 0; i < count; ++i)
        std::ofstream(res / "a" / ("View" + std::to_string(i) + ".yaml"))
            << "kind: view\nsize: [200, 100]\nnodes:\n  - {panel: back, pos: [10, 10]}\n"
               "  - insert: a."
            << fragment(i, misspelt) << "\n  - {panel: front, pos: [5, 5]}\n";
    };
    registerSpeltRightAndNot(
        "CheckMisspeltInserts/" + std::to_string(count), folders("inserts", count, views),
        [](Library&) {}, named);
  }
  auto oneView = [&](const std::filesystem::path& res, bool misspelt) {
    std::ofstream view(res / "a" / "View.yaml");
    view << "kind: view\nsize: [200, 100]\nnodes:\n";
    for (int i = 0; i < 4000; ++i) view << "  - insert: a." << fragment(i, misspelt) << "\n";
  };
  registerSpeltRightAndNot("CheckMisspeltInsertsOneView/4000",
                           folders("inserts-one-view", 4000, oneView), [](Library&) {}, {"a.View"});
}

// 300 components under strict art, each naming another frame of one atlas of 20,000 frames (a
// property list of 43 MB, each frame's entry written out as a sprite sheet writes it), the
// frame misspelt by a letter, against the same spelt right.
static void registerCheckMisspeltFrames(const std::filesystem::path& dir) {
  const std::filesystem::path art = dir / "frames-art";
  std::filesystem::create_directories(art / "big" / "texture");
  {
    std::ofstream plist(art / "big" / "texture" / "big_1.plist");
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "  <key>frames</key>\n  <dict>\n";
    const std::string filler(1900, 'A');
    for (int i = 0; i < 20000; ++i)
      plist << "    <key>frame_of_the_sheet_" << 100000 + i
            << ".png</key>\n    <dict>\n      <key>frame</key><string>{{" << i % 64 << "," << i / 64
            << "},{64,64}}</string>\n      <key>offset</key><string>{0,0}</string>\n"
            << "      <key>rotated</key><false/>\n      <key>sourceColorRect</key><string>{{0,0},"
            << "{64,64}}</string>\n      <key>sourceSize</key><string>{64,64}</string>\n"
            << "      <key>userData</key><data>" << filler << "</data>\n    </dict>\n";
    plist << "  </dict>\n  <key>metadata</key>\n  <dict><key>format</key><integer>2</integer>"
             "</dict>\n</dict>\n</plist>\n";
  }
  std::array<std::filesystem::path, 2> folders;
  for (int misspelt = 0; misspelt < 2; ++misspelt) {
    const std::filesystem::path res = dir / (misspelt ? "frames-misspelt" : "frames-right");
    folders[misspelt] = res;
    std::filesystem::create_directories(res / "c");
    for (int i = 0; i < 300; ++i)
      std::ofstream(res / "c" / ("Rig" + std::to_string(i) + ".yaml"))
          << "kind: component\natlas: big_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: "
             "(0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n      - {skin: s, "
             "frame: "
          << (misspelt ? "farme" : "frame") << "_of_the_sheet_" << 100000 + 66 * i
          << ", size: [1, 1], visible: \"0: shown\", alpha: \"0: 255\"}\nclips: [[act1, 0, 0]]\n";
  }
  registerSpeltRightAndNot("CheckMisspeltFrames/300", folders, [art](Library& lib) {
    lib.setArtDirectory(art);
    lib.setStrict(true);
  });
}

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == kFirstFrame) return firstFrame(argv[2]);
  for (auto& m : innerOf(Library::shared()).registry().modules()) {
    if (m.standin || !m.error.empty()) continue;
    registerModule(m.path, m.kind);
  }
  char tmp[] = "/tmp/picturebook-bench-XXXXXX";
  if (!mkdtemp(tmp)) return 1;
  const std::filesystem::path dir = tmp;
  registerChainAndFan(dir);
  registerCheckNamed(dir);
  registerCheckSuggestions(dir);
  registerCheckMisspeltEmbeds(dir);
  registerCheckMisspeltInserts(dir);
  registerCheckMisspeltFrames(dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
