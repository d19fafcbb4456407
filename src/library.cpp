#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "builder.h"
#include "library_inner.h"
#include "node_block.h"
#include "picturebook/layout_error.h"
#include "scoped.h"
#include "timeline_data.h"

namespace pb {

Library::Library() : state_(std::make_unique<State>()) {}
Library::~Library() = default;

Library& Library::shared() {
  static Library library;
  return library;
}

LayoutResult create(std::string_view module, const CallbackProvider& provider) {
  return Library::shared().create(module, provider);
}

// The provider is only handed on to embedded layouts, and no layout calls it: the resolved
// data needs none of it.
LayoutResult Library::create(std::string_view module, const CallbackProvider&) {
  return instantiate(*state_->layout(module));
}

void Library::setResourceDir(std::filesystem::path dir) {
  state_->registry().setResourceDir(std::move(dir));
}
const std::filesystem::path& Library::resourceDir() const {
  return state_->registry().resourceDir();
}
void Library::setStrict(bool strict) { state_->frames().setStrict(strict); }
bool Library::strict() const { return state_->frames().strict(); }
void Library::setArtDirectory(std::filesystem::path dir) {
  state_->frames().setArtDirectory(std::move(dir));
}
const std::filesystem::path& Library::artDirectory() const {
  return state_->frames().artDirectory();
}

void LibraryInner::dropStale() {
  if (registry_.generation() == registryGeneration_ && frames_.generation() == framesGeneration_)
    return;
  resolved_.clear();
  registryGeneration_ = registry_.generation();
  framesGeneration_ = frames_.generation();
}

// A fragment's nodes are built by itself (its check) and in the layouts that insert it:
// whichever asks first, its own check's searches come first (the embeds of no module it
// writes, in tree order), so that what a build asks after them (a frame its atlas lacks)
// cannot take the bound they would have had.
Suggestions& LibraryInner::suggestions(const Description& d, const NodeDesc& n) {
  if (n.fromModule.empty() && d.kind != Description::Kind::Fragment) return suggestions(d);
  // The fragment was read with the description that inserts it, and is kept with it.
  const DescriptionPtr inserted =
      n.fromModule.empty() ? nullptr : registry_.description(n.fromModule);
  const Description& fragment = inserted ? *inserted : d;
  Suggestions& s = suggestions(fragment);
  if (s.open()) {
    auto search = [&](auto& self, const std::vector<NodeDesc>& nodes) -> void {
      for (auto& m : nodes) {
        if (!m.fromModule.empty()) continue;  // a fragment's it inserts, searched in its own
        if (m.entry == NodeDesc::Entry::Embed && !registry_.exists(m.module))
          registry_.nearestModules(m.module, &s);
        self(self, m.children);
      }
    };
    search(search, fragment.nodes);
  }
  return s;
}

namespace {
// Thrown where a fragment built by itself meets a mistake told with the chain of layouts.
struct ChainUnknown {};
}  // namespace

std::string LibraryInner::resolvingChain(std::string_view next) const {
  if (fragmentAlone_) throw ChainUnknown{};
  return chainText(resolving_.begin(), resolving_.end(), next);
}

// The root's place in the chain is the inserting layout's, held by a name no module has (so
// that no embed closes a cycle through it); the fragment itself is not on the chain.
void LibraryInner::buildFragment(const Description& fragment) {
  std::lock_guard lock(mutex_);
  dropStale();
  ScopedPush<std::string> layout(resolving_, std::string());
  const bool before = std::exchange(fragmentAlone_, true);
  LayoutData data;
  data.bytes = fragment.bytes;
  data.values = fragment.values;
  Timeline own;
  try {
    buildPrototype(*this, fragment, own, data);
  } catch (const ChainUnknown&) {
  } catch (...) {
    fragmentAlone_ = before;
    throw;
  }
  fragmentAlone_ = before;
}

// A layout resolved before is embedded as it is where it keeps within the limits of this create.
// Where its embeds or its nodes would pass one, it is resolved again, here, and not kept: so that
// the create is refused at the embed or the node that passes the limit, with the chain of layouts
// down to it, as by a library that had resolved nothing before. (A layout resolved here that
// passes one is refused as it is resolved, or by the builder that embeds it.)
LayoutDataPtr LibraryInner::embedded(std::string_view module, std::size_t depth) {
  std::lock_guard lock(mutex_);
  dropStale();
  auto it = resolved_.find(module);
  const bool before = it != resolved_.end();
  if (before && embedsFit(*it->second) && nodesFit(*it->second, depth)) return it->second;
  const std::size_t above = depthAbove_;
  depthAbove_ += depth;
  try {
    auto data = before ? resolve(module) : layout(module);
    depthAbove_ = above;
    return data;
  } catch (...) {
    depthAbove_ = above;
    throw;
  }
}

LayoutDataPtr LibraryInner::layout(std::string_view module) {
  // One resolution at a time: the registry's first load, its parsed descriptions, the frame
  // cache and the resolved layouts are the library's, shared by every thread that creates.
  // The builder comes back here for the layouts it embeds, on the same thread.
  std::lock_guard lock(mutex_);
  dropStale();
  if (auto it = resolved_.find(module); it != resolved_.end()) return it->second;
  auto data = resolve(module);
  resolved_.emplace(std::string(module), data);
  return data;
}

namespace {

// Lays a prototype tree out flat: nodes in tree order, each timeline in it bound by index.
class Flattener {
 public:
  explicit Flattener(LayoutData& out) : out_(out) {}

  void run(const NodePtr& root, const Timeline& own) {
    out_.prototype = root;
    node(*root, -1);
    // The layout's own timeline: its tracks as built, its duration and speed as set.
    auto data = std::make_shared<TimelineDataWriter>(*own.data());
    data->setDuration(own.duration);
    data->setTimeSpeed(own.timeSpeed);
    out_.timeline = binding(own, data);
    for (auto& [holder, t] : inner_) {
      auto b = binding(*t, t->data());
      b.holder = holder;
      out_.inner.push_back(std::move(b));
    }
  }

 private:
  void node(const Node& n, std::int32_t parent, std::size_t depth = 0) {
    out_.depth = std::max(out_.depth, depth);
    auto index = static_cast<std::uint32_t>(out_.nodes.size());
    out_.nodes.push_back({&n, parent, static_cast<std::uint32_t>(n.children().size())});
    index_.emplace(&n, index);
    if (auto t = n.animation()) inner_.push_back({index, t});
    for (auto& c : n.children()) node(*c, static_cast<std::int32_t>(index), depth + 1);
  }

  LayoutData::TimelineBinding binding(const Timeline& t, TimelineDataPtr data) {
    LayoutData::TimelineBinding b;
    b.data = std::move(data);
    b.timeSpeed = t.timeSpeed;
    b.frame = t.currentFrame();
    std::vector<std::uint32_t> bind;
    auto& nodes = t.bindings();
    bind.reserve(nodes.size());
    for (Node* n : nodes) {
      auto it = index_.find(n);
      if (it == index_.end()) throw std::logic_error("a track bound outside its tree");
      bind.push_back(it->second);
    }
    b.bind = std::make_shared<const std::vector<std::uint32_t>>(std::move(bind));
    return b;
  }

  LayoutData& out_;
  std::unordered_map<const Node*, std::uint32_t> index_;
  std::vector<std::pair<std::uint32_t, TimelinePtr>> inner_;
};

}  // namespace

LayoutDataPtr LibraryInner::resolve(std::string_view module) {
  auto data = std::make_shared<LayoutData>();
  data->module = std::string(module);
  Timeline own;
  NodePtr root;
  if (auto kind = registry_.standin(module)) {
    data->kind = *kind;
    root = buildStandin(module, *kind, own);
  } else {
    auto d = registry_.description(module);
    if (d->kind == Description::Kind::Fragment)
      throw LayoutError(d->file, "", "a fragment is inserted into layouts, not created");
    // A layout that embeds itself, directly or through others, would never finish.
    if (auto cycle = cycleThrough(resolving_, module))
      throw LayoutError(d->file, "", "embeds itself: " + *cycle);
    ScopedPush<std::string> inProgress(resolving_, std::string(module));
    data->kind = d->kind;
    data->description = d;
    data->bytes = d->bytes;
    data->values = d->values;
    root = buildPrototype(*this, *d, own, *data);
  }
  Flattener(*data).run(root, own);
  return data;
}

LayoutResult instantiate(const LayoutData& d) {
  // Every node in one block, made in tree order (parents first): node i of the block is node
  // i of the layout. The block takes what the first instance's nodes asked for; that one has
  // them on the heap.
  const std::size_t bytes = d.blockBytes.load(std::memory_order_relaxed);
  NodeBlock::Hold block(NodeBlock::make(bytes, static_cast<std::uint32_t>(d.nodes.size())));
  LayoutResult r;
  for (auto& nd : d.nodes) {
    NodePtr n = copyInto(*block, *nd.proto);
    n->reserveChildren(nd.children);
    if (nd.parent < 0)
      r.root = std::move(n);
    else
      block->node(static_cast<std::uint32_t>(nd.parent))->addChild(std::move(n));
  }
  auto bind = [&](const LayoutData::TimelineBinding& b, std::uint32_t tree) {
    auto t = TimelineAccess::created(b.data, *block, b.bind, *block->node(tree), b.frame);
    t->timeSpeed = b.timeSpeed;
    return t;
  };
  r.animation = bind(d.timeline, 0);
  for (auto& b : d.inner) block->node(b.holder)->setAnimation(bind(b, b.holder));
  if (bytes == 0) d.blockBytes.store(block->sized(), std::memory_order_relaxed);
  return r;
}

}  // namespace pb
