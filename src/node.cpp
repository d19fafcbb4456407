#include "picturebook/node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "node_block.h"
#include "node_kinds.h"
#include "number.h"
#include "picturebook/timeline.h"
#include "placement.h"

namespace pb {

// The kinds of a plain Node: those that have no class of their own (a number that is no kind
// is refused by kindName as such).
static NodeKind plainKind(NodeKind k) {
  if (k == NodeKind::Scene || k == NodeKind::Layer) return k;
  throw std::invalid_argument(std::string("a plain Node is a scene or a layer: a node of kind `") +
                              kindName(k) + "` is made as the class of its kind");
}

Node::Node(NodeKind k) : Node(OwnClass{plainKind(k)}) {}
Node::Node(OwnClass own) : kind(own.kind) {
  anchor = kindRow(kind).anchor;
  touch = kindRow(kind).touch;
}

NodePtr Node::copy() const {
  // A plain node made anew with this one's properties: its copy constructor is the kind
  // classes' alone.
  NodePtr n = std::make_shared<Node>(kind);
  static_cast<NodeProps&>(*n) = *this;
  return n;
}
NodePtr Panel::copy() const { return std::make_shared<Panel>(*this); }
NodePtr ImageView::copy() const { return std::make_shared<ImageView>(*this); }
NodePtr Button::copy() const { return std::make_shared<Button>(*this); }
NodePtr Text::copy() const { return std::make_shared<Text>(*this); }
NodePtr ListView::copy() const { return std::make_shared<ListView>(*this); }
NodePtr PageView::copy() const { return std::make_shared<PageView>(*this); }
NodePtr ProgressBar::copy() const { return std::make_shared<ProgressBar>(*this); }
NodePtr Sprite::copy() const { return std::make_shared<Sprite>(*this); }
NodePtr ParticleEmitter::copy() const { return std::make_shared<ParticleEmitter>(*this); }
NodePtr Skeleton::copy() const { return std::make_shared<Skeleton>(*this); }
NodePtr Bone::copy() const { return std::make_shared<Bone>(*this); }

namespace {
// What the node destructors running on this thread let go, each thing in turn: the nodes and
// timelines that nodes destroyed held. The outermost of them owns it; null while none runs.
thread_local std::vector<NamedValue>* tLettingGo = nullptr;
}  // namespace

Node::~Node() {
  // What dies with this node is let go a thing at a time, so that a tree of any depth is freed
  // without recursion: its timelines, named values and children are handed to the outermost
  // node destructor running on this thread, which lets each go in turn. A node that goes as
  // one of them goes (its last hold let go, or one captured by a listener let go with its
  // timeline) hands on what it holds in turn and returns. Those held elsewhere live on,
  // children without a parent.
  std::vector<NamedValue> mine;
  std::vector<NamedValue>& held = tLettingGo ? *tLettingGo : mine;
  // Last in, first let go: the nodes before the timelines, as they went before.
  for (TimelinePtr* t : {&own_, &running_})
    if (*t) held.emplace_back(std::move(*t));
  for (auto& [_, v] : values)
    if (std::visit([](auto& p) { return p != nullptr; }, v)) held.push_back(std::move(v));
  for (auto& c : children_) {
    c->parent_ = nullptr;
    held.emplace_back(std::move(c));
  }
  if (&held != &mine) return;  // the outermost lets them go
  tLettingGo = &mine;
  while (!mine.empty()) {
    NamedValue v = std::move(mine.back());
    mine.pop_back();
  }  // `v` goes here, and whatever goes with it hands on what it held
  tLettingGo = nullptr;
}

// Whether `target` is among the nodes that `from` keeps alive: its children and the nodes its
// lookup cache holds, and theirs, all the way down.
static bool keepsAlive(const Node& from, const Node* target) {
  std::vector<const Node*> todo{&from};
  std::unordered_set<const Node*> seen;
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    if (n == target) return true;
    if (n->children().empty() && n->values.empty()) continue;
    if (!seen.insert(n).second) continue;
    for (auto& c : n->children()) todo.push_back(c.get());
    for (auto& [_, v] : n->values)
      if (auto* held = std::get_if<NodePtr>(&v); held && *held) todo.push_back(held->get());
  }
  return false;
}

bool Node::canAdopt(const Node& child) const {
  if (&child == this) return false;
  // No node becomes its own ancestor. A node without children is no one's ancestor: adding
  // fresh nodes one below the other walks nothing.
  if (!child.children_.empty())
    for (const Node* p = parent_; p; p = p->parent_)
      if (p == &child) return false;
  // Nor may the child keep this node alive through a lookup cache: the two would own each
  // other. A fresh node (no children, nothing cached) is the common case and costs nothing.
  if (child.children_.empty() && child.values.empty()) return true;
  return !keepsAlive(child, this);
}

void Node::countRunners(long d) {
  for (Node* n = this; n; n = n->parent_) n->runners_ += d;
}

void Node::addChild(NodePtr child) {
  if (!child || !canAdopt(*child)) return;
  if (child->parent_) child->removeFromParent();
  child->parent_ = this;
  if (child->runners_) countRunners(child->runners_);
  children_.push_back(std::move(child));
}

void Node::removeChild(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const NodePtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  if (child->runners_) countRunners(-child->runners_);
  (*it)->parent_ = nullptr;
  children_.erase(it);  // the node lives on while anyone else holds it
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

std::vector<Node*> Node::drawOrder() const {
  std::vector<Node*> order;
  order.reserve(children_.size());
  for (auto& c : children_) order.push_back(c.get());
  std::stable_sort(order.begin(), order.end(),
                   [](Node* a, Node* b) { return a->localZ < b->localZ; });
  return order;
}

void Node::runTimeline(TimelinePtr t) {
  const bool ran = running_ != nullptr;
  if (runsOwn_ && t != running_) {  // its own steps aside
    own_ = std::move(running_);
    runsOwn_ = false;
  } else if (own_ && t == own_) {  // and comes back
    own_.reset();
    runsOwn_ = true;
  }
  if (ran != (t != nullptr)) countRunners(t ? 1 : -1);
  running_ = std::move(t);
}

void Node::setAnimation(TimelinePtr t) {
  own_.reset();
  runsOwn_ = t != nullptr;
  if (!running_ != !t) countRunners(t ? 1 : -1);
  running_ = std::move(t);
}

NodePtr Node::childNamed(std::string_view n) const {
  for (auto& c : children_)
    if (c->name == n) return c;
  return nullptr;
}

void Node::update(double seconds) {
  // A listener may drop the last hold on this node or its timeline (the layout result, the
  // timeline itself): both stay alive until the update ends.
  NodePtr self = weak_from_this().lock();
  advance(seconds);
}

namespace {

// A stack whose first entries stay in place: a walk of a tree of an ordinary depth takes no
// heap memory.
template <class T, std::size_t N>
class ShortStack {
 public:
  bool empty() const { return size_ == 0; }
  T& back() { return size_ <= N ? shallow_[size_ - 1] : deep_.back(); }
  void push(T v) {
    if (size_ < N)
      shallow_[size_] = std::move(v);
    else
      deep_.push_back(std::move(v));
    ++size_;
  }
  void pop() {
    if (size_ > N)
      deep_.pop_back();
    else
      shallow_[size_ - 1] = T{};
    --size_;
  }

 private:
  std::array<T, N> shallow_{};
  std::vector<T> deep_;
  std::size_t size_ = 0;
};

}  // namespace

void Node::advance(double seconds) {
  auto stepOwn = [seconds](Node& n) {
    if (!n.running_) return;
    TimelinePtr running = n.running_;
    running->step(seconds);
  };
  // Whether a node below `n` runs a timeline.
  auto runsBelow = [](const Node& n) { return n.runners_ > (n.running_ ? 1 : 0); };
  stepOwn(*this);
  // Each node's timeline, then its children's subtrees in order, walked without recursion,
  // and only into subtrees where some node runs a timeline (a walk of the rest would do
  // nothing). A listener may change the tree while timelines run: each child is held while
  // its subtree runs, and where the list changed under it the walk goes on after that child,
  // or, had it been removed, at the one now in its place.
  struct Level {
    Node* node;        // held by the level above (or by the caller)
    std::size_t next;  // the index of the child to run next
    NodePtr child;     // the child whose subtree runs, if one does
  };
  if (!runsBelow(*this)) return;
  ShortStack<Level, 32> levels;
  levels.push({this, 0, nullptr});
  while (!levels.empty()) {
    Level& at = levels.back();
    auto& children = at.node->children_;
    if (at.child) {  // its subtree has run
      std::size_t i = at.next - 1;
      if (!(i < children.size() && children[i] == at.child)) {
        auto it = std::find(children.begin(), children.end(), at.child);
        at.next = it != children.end() ? static_cast<std::size_t>(it - children.begin()) + 1 : i;
      }
      at.child = nullptr;
    }
    if (at.next >= children.size()) {
      levels.pop();
      continue;
    }
    if (!children[at.next++]->runners_) continue;  // nothing runs in its subtree
    NodePtr c = children[at.next - 1];
    at.child = c;
    stepOwn(*c);
    if (runsBelow(*c)) levels.push({c.get(), 0, nullptr});
  }
}

Affine Node::localTransform() const {
  constexpr double rad = std::numbers::pi / 180.0;
  // Clockwise angles in a y-up space: the horizontal axis turns by Y, the vertical by X.
  double ry = skewY * rad, rx = skewX * rad;
  Affine m;
  m.a = scaleX * std::cos(ry);
  m.b = -scaleX * std::sin(ry);
  m.c = scaleY * std::sin(rx);
  m.d = scaleY * std::cos(rx);
  double px = anchor.x * size.w, py = anchor.y * size.h;
  m.tx = position.x - (m.a * px + m.c * py);
  m.ty = position.y - (m.b * px + m.d * py);
  return m;
}

Affine Node::worldTransform() const {
  Affine m = localTransform();
  for (const Node* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

// A bone passes its colour and opacity to its skins without a cascade flag.
static bool passesDown(const Node& n) { return n.kind == NodeKind::Bone; }

double Node::displayedOpacity() const {
  double o = opacity;
  for (const Node* p = parent_; p; p = p->parent_) {
    if (!(p->cascadeOpacity || passesDown(*p))) break;
    o = o * p->opacity / 255.0;
  }
  return o;
}

Color Node::displayedColor() const {
  Color c = color;
  for (const Node* p = parent_; p; p = p->parent_) {
    if (!(p->cascadeColor || passesDown(*p))) break;
    c = {c.r * p->color.r / 255.0, c.g * p->color.g / 255.0, c.b * p->color.b / 255.0};
  }
  return c;
}

bool Node::visibleInTree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible) return false;
  return true;
}

void ListView::pushBackItem(NodePtr item) {
  if (!item || !canAdopt(*item)) return;
  item->localZ = itemZOrder(children().size());
  addChild(std::move(item));
  arrangeItems();
}

void ListView::arrangeItems() {
  double offset = 0;
  for (auto& item : children()) {
    if (direction == 1) {  // vertical, from the top down
      double x = gravity == 0 ? item->anchor.x * item->size.w
                              : size.w - (1 - item->anchor.x) * item->size.w;
      item->position = {x, size.h - offset - (1 - item->anchor.y) * item->size.h};
      offset += item->size.h;
    } else {  // horizontal, left to right
      item->position = {offset + item->anchor.x * item->size.w,
                        size.h - (1 - item->anchor.y) * item->size.h};
      offset += item->size.w;
    }
  }
}

namespace {

// Whether `n` clips what it holds to its box: a panel, list or page with clipping on.
bool clipsChildren(const Node& n) {
  switch (n.kind) {
    case NodeKind::Panel:
      return static_cast<const Panel&>(n).clipping;
    case NodeKind::ListView:
      return static_cast<const ListView&>(n).clipping;
    case NodeKind::PageView:
      return static_cast<const PageView&>(n).clipping;
    default:
      return false;
  }
}

// Whether `point` lies in the box of `n` (its own space's 0..size), `world` its world
// transform; never where that is singular.
bool holds(const Node& n, const Affine& world, Vec2 point) {
  Vec2 local;
  if (!world.invert(point, local)) return false;
  return local.x >= 0 && local.x <= n.size.w && local.y >= 0 && local.y <= n.size.h;
}

// Whether an ancestor of `root` clips `point` away: the world transforms above it are worked
// out from the top down, once each, and only where one of them clips.
bool clippedAbove(const Node& root, Vec2 point) {
  std::vector<const Node*> above;
  bool clips = false;
  for (const Node* p = root.parent(); p; p = p->parent()) {
    above.push_back(p);
    clips = clips || clipsChildren(*p);
  }
  if (!clips) return false;
  Affine world;
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    world = world * (*it)->localTransform();
    if (clipsChildren(**it) && !holds(**it, world, point)) return true;
  }
  return false;
}

// The nodes of a tree that a tap at `point` may reach, in drawing order (children below zero,
// the node, the rest): the shown ones, less what a clipping node holds where its box does not
// hold the point. Found without recursion, so that a tree of any depth is; and the world
// transform of each, worked out from its parent's when first asked for: each costs one
// product, whatever the depth.
class Drawn {
 public:
  Drawn(Node& root, Vec2 point) {
    struct Todo {
      Node* node;
      std::size_t at;  // to place: its parent's entry; to draw: its own, its children placed
      bool draw;
    };
    std::vector<Todo> todo{{&root, kNone, false}};
    while (!todo.empty()) {
      Todo t = todo.back();
      todo.pop_back();
      if (t.draw) {
        order_.push_back(t.at);
        continue;
      }
      if (!t.node->visible) continue;
      const std::size_t at = entries_.size();
      entries_.push_back({t.node, t.at, false, Affine{}});
      if (clipsChildren(*t.node) && !holds(*t.node, worldOf(at), point)) {
        todo.push_back({t.node, at, true});
        continue;
      }
      auto order = t.node->drawOrder();
      auto above = std::find_if(order.begin(), order.end(), [](Node* c) { return c->localZ >= 0; });
      // Last out first: the children above, the node, the children below, in reverse.
      for (auto it = order.rbegin(); it != std::make_reverse_iterator(above); ++it)
        todo.push_back({*it, at, false});
      todo.push_back({t.node, at, true});
      for (auto it = std::make_reverse_iterator(above); it != order.rend(); ++it)
        todo.push_back({*it, at, false});
    }
  }
  std::size_t size() const { return order_.size(); }
  // The `i`-th node drawn.
  Node& node(std::size_t i) const { return *entries_[order_[i]].node; }
  // The world transform of the `i`-th node drawn.
  const Affine& world(std::size_t i) { return worldOf(order_[i]); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The world transform of entry `at`: the root's own (with what lies above it), every other
  // node's its parent's after its local one.
  const Affine& worldOf(std::size_t at) {
    for (std::size_t e = at; e != kNone && !entries_[e].known; e = entries_[e].parent)
      unknown_.push_back(e);
    for (; !unknown_.empty(); unknown_.pop_back()) {
      Entry& e = entries_[unknown_.back()];
      e.world = e.parent == kNone ? e.node->worldTransform()
                                  : entries_[e.parent].world * e.node->localTransform();
      e.known = true;
    }
    return entries_[at].world;
  }

  struct Entry {
    Node* node;
    std::size_t parent;  // its parent's entry; kNone for the root
    bool known = false;  // whether `world` is worked out
    Affine world;
  };
  std::vector<Entry> entries_;        // each node entered, parents before their children
  std::vector<std::size_t> order_;    // the entries in drawing order
  std::vector<std::size_t> unknown_;  // entries whose transform is being worked out
};

}  // namespace

Node* hitTest(Node& root, Vec2 point) {
  if (!root.visibleInTree() || clippedAbove(root, point)) return nullptr;
  Drawn drawn(root, point);
  for (std::size_t i = drawn.size(); i-- > 0;) {
    Node& n = drawn.node(i);
    if (n.touch && takesTaps(n.kind) && holds(n, drawn.world(i), point)) return &n;
  }
  return nullptr;
}

LayoutComponent placementRule(Vec2 p, Vec2 a, Size s, Size parent) {
  LayoutComponent lc;
  lc.percentPos = {parent.w > 0 ? p.x / parent.w : 0, parent.h > 0 ? p.y / parent.h : 0};
  lc.percentSize = {parent.w > 0 ? s.w / parent.w : 0, parent.h > 0 ? s.h / parent.h : 0};
  lc.left = p.x - a.x * s.w;
  lc.right = parent.w - p.x - (1 - a.x) * s.w;
  lc.bottom = p.y - a.y * s.h;
  lc.top = parent.h - p.y - (1 - a.y) * s.h;
  return lc;
}

void deriveLayout(Node& n, Size parent) {
  if (!n.layout) return;
  auto& lc = *n.layout;
  auto rule = placementRule(n.position, n.anchor, n.size, parent);
  if (!lc.percentPosXEnabled) lc.percentPos.x = round4(rule.percentPos.x);
  if (!lc.percentPosYEnabled) lc.percentPos.y = round4(rule.percentPos.y);
  if (!lc.percentWidthEnabled) lc.percentSize.x = round4(rule.percentSize.x);
  if (!lc.percentHeightEnabled) lc.percentSize.y = round4(rule.percentSize.y);
  lc.left = round4(rule.left);
  lc.right = round4(rule.right);
  lc.bottom = round4(rule.bottom);
  lc.top = round4(rule.top);
  LayoutAccess::derivedIn(lc) = parent;
}

// Places the children of `node` by their layout components (see relayout).
static void placeChildren(Node& node) {
  Size parent = node.size;
  if (node.kind == NodeKind::Scene && parent.w == 0 && parent.h == 0) parent = kDesignArea;
  // A list places its items itself, stacked from its top: their layout components stay.
  auto* list = node.kind == NodeKind::ListView ? static_cast<ListView*>(&node) : nullptr;
  if (list) list->arrangeItems();
  for (auto& c : node.children()) {
    if (c->layout && !list) {
      auto& lc = *c->layout;
      const Vec2 pos = c->position;
      const Size size = c->size;
      if (lc.percentWidthEnabled) c->size.w = lc.percentSize.x * parent.w;
      if (lc.percentHeightEnabled) c->size.h = lc.percentSize.y * parent.h;
      if (lc.hasSize) lc.size = c->size;
      if (lc.percentPosXEnabled) {
        c->position.x = lc.percentPos.x * parent.w;
      } else if (lc.horizontalEdge == LayoutComponent::kCentre) {
        // Keep the centre's offset from the parent's centre, (left - right) / 2.
        c->position.x = parent.w / 2 + (lc.left - lc.right) / 2 + (c->anchor.x - 0.5) * c->size.w;
      }
      if (lc.percentPosYEnabled) {
        c->position.y = lc.percentPos.y * parent.h;
      } else if (lc.verticalEdge == LayoutComponent::kCentre) {
        c->position.y = parent.h / 2 + (lc.bottom - lc.top) / 2 + (c->anchor.y - 0.5) * c->size.h;
      }
      if (c->position != pos || c->size != size || derivedIn(lc) != parent)
        deriveLayout(*c, parent);
    }
  }
}

void relayout(Node& root) {
  // Parents first, each placing its children, walked without recursion (what a node places
  // depends on its own size alone).
  std::vector<Node*> todo{&root};
  while (!todo.empty()) {
    Node& node = *todo.back();
    todo.pop_back();
    placeChildren(node);
    for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
      todo.push_back(it->get());
  }
}

}  // namespace pb
