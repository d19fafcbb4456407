#include "library_inner.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "builder.h"
#include "picturebook/layout_error.h"
#include "scoped.h"
#include "timeline_data.h"

namespace pb {

Library::Library() : inner_(std::make_unique<Inner>()) {}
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
  return instantiate(*inner_->layout(module));
}

void Library::setResourceDir(std::filesystem::path dir) { inner_->registry().setResourceDir(std::move(dir)); }
const std::filesystem::path& Library::resourceDir() const { return inner_->registry().resourceDir(); }
void Library::setStrict(bool strict) { inner_->frames().setStrict(strict); }
bool Library::strict() const { return inner_->frames().strict(); }
void Library::setArtDirectory(std::filesystem::path dir) { inner_->frames().setArtDirectory(std::move(dir)); }
const std::filesystem::path& Library::artDirectory() const { return inner_->frames().artDirectory(); }

void Library::Inner::dropStale() {
  if (registry_.generation() == registryGeneration_ && frames_.generation() == framesGeneration_)
    return;
  resolved_.clear();
  registryGeneration_ = registry_.generation();
  framesGeneration_ = frames_.generation();
}

std::string Library::Inner::resolvingChain(std::string_view next) const {
  std::string chain;
  for (auto& m : resolving_) chain += (chain.empty() ? "" : " -> ") + m;
  if (!next.empty()) chain += (chain.empty() ? "" : " -> ") + std::string(next);
  return chain;
}

LayoutDataPtr Library::Inner::embedded(std::string_view module, std::size_t depth) {
  std::lock_guard lock(mutex_);
  const std::size_t above = depthAbove_;
  depthAbove_ += depth;
  try {
    auto data = layout(module);
    depthAbove_ = above;
    return data;
  } catch (...) {
    depthAbove_ = above;
    throw;
  }
}

LayoutDataPtr Library::Inner::layout(std::string_view module) {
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
    b.bind.reserve(t.bindings().size());
    for (Node* n : t.bindings()) {
      auto it = index_.find(n);
      if (it == index_.end()) throw std::logic_error("a track bound outside its tree");
      b.bind.push_back(it->second);
    }
    return b;
  }

  LayoutData& out_;
  std::unordered_map<const Node*, std::uint32_t> index_;
  std::vector<std::pair<std::uint32_t, TimelinePtr>> inner_;
};

}  // namespace

LayoutDataPtr Library::Inner::resolve(std::string_view module) {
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
    root = buildPrototype(*this, *d, own, data->bytes);
  }
  Flattener(*data).run(root, own);
  return data;
}

LayoutResult instantiate(const LayoutData& d) {
  // The nodes made so far, by index: on the stack for layouts of up to kSmall nodes.
  constexpr std::size_t kSmall = 256;
  std::array<Node*, kSmall> small;
  std::vector<Node*> large(d.nodes.size() > kSmall ? d.nodes.size() : 0);
  Node** made = large.empty() ? small.data() : large.data();
  LayoutResult r;
  for (std::size_t i = 0; i < d.nodes.size(); ++i) {
    auto& nd = d.nodes[i];
    NodePtr n = nd.proto->copy();
    n->reserveChildren(nd.children);
    made[i] = n.get();
    if (nd.parent < 0) r.root = std::move(n);
    else made[static_cast<std::size_t>(nd.parent)]->addChild(std::move(n));
  }
  auto bind = [&](const LayoutData::TimelineBinding& b, const NodePtr& tree) {
    std::vector<Node*> nodes(b.bind.size());
    for (std::size_t i = 0; i < b.bind.size(); ++i) nodes[i] = made[b.bind[i]];
    auto t = std::make_shared<Timeline>(b.data, std::move(nodes), b.frame, tree);
    t->timeSpeed = b.timeSpeed;
    return t;
  };
  r.animation = bind(d.timeline, r.root);
  for (auto& b : d.inner) {
    auto t = bind(b, made[b.holder]->shared_from_this());
    Node& holder = *made[b.holder];
    holder.values.emplace("animation", t);
    holder.runTimeline(std::move(t));
  }
  return r;
}

}  // namespace pb
