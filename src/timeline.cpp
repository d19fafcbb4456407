#include "picturebook/timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "node_block.h"
#include "number.h"
#include "timeline_data.h"
#include "track_kinds.h"

namespace pb {

const double Timeline::kFramesPerSecond = pb::kFramesPerSecond;
const double Timeline::kMaxLoopFrames = pb::kMaxLoopFrames;

namespace {

Value3 valueOf(const Key& key) { return {{key.v[0], key.v[1], key.v[2]}}; }

// The value at `frame` of keys [k, end) whose first key after that frame is `next`.
Value3 valueAt(const Key* k, const Key* end, int frame, const Key* next) {
  if (next == k) return valueOf(*k);
  const Key& a = *(next - 1);
  if (a.frame == frame || !a.tween || next == end) return valueOf(a);
  const Key& b = *next;
  if (!(b.frame > a.frame)) return valueOf(a);  // keys out of order (a list made by hand): hold
  // In doubles: frames at the ends of int are as far apart as int goes.
  double t = (double(frame) - a.frame) / (double(b.frame) - a.frame);
  Value3 out;
  for (int i = 0; i < 3; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
  return out;
}

const Key* firstAfter(const Key* from, const Key* to, int frame) {
  return std::upper_bound(from, to, frame, [](int f, const Key& key) { return f < key.frame; });
}

// The value of `count` keys at `frame`, as evaluate() gives it, found from `cursor` (which it
// moves): a key or two on from where it stood, as a clip plays on, or searched for where the
// frame lies before it (a loop, a replay) or far ahead. Any cursor finds the same key.
Value3 evaluateFrom(const Key* k, std::size_t count, int frame, std::uint32_t& cursor) {
  const Key* end = k + count;
  // Every key before the cursor is at or before the frame.
  const Key* next = k + std::min<std::size_t>(cursor, count);
  if (next != k && (next - 1)->frame > frame) {
    next = firstAfter(k, next, frame);
  } else {
    for (int steps = 0; next != end && next->frame <= frame; ++next)
      if (++steps == 4) {
        next = firstAfter(next, end, frame);
        break;
      }
  }
  cursor = static_cast<std::uint32_t>(next - k);
  return valueAt(k, end, frame, next);
}

}  // namespace

Value3 evaluate(const KeyList& list, int frame) {
  const Key* k = list.keys.data();
  const Key* end = k + list.keys.size();
  if (k == end) return {};
  return valueAt(k, end, frame, firstAfter(k, end, frame));
}

// Whether a value track holds one value throughout: one key, or every key the same value.
static bool holdsOneValue(const KeyList& list) {
  for (auto& k : list.keys)
    if (!std::equal(std::begin(k.v), std::end(k.v), std::begin(list.keys.front().v))) return false;
  return true;
}

void TimelineDataWriter::addTrack(TrackData t) {
  // Keys of a kind that always holds hold, whatever their flag says.
  if (t.keys && std::any_of(t.keys->keys.begin(), t.keys->keys.end(),
                            [&](const Key& k) { return tweensWhereHeld(t.kind, k); })) {
    auto held = std::make_shared<KeyList>(*t.keys);
    for (auto& k : held->keys) k.tween = false;
    t.keys = std::move(held);
  }
  auto index = static_cast<std::uint32_t>(tracks_.size());
  targets_ = std::max(targets_, t.target + 1);
  if (t.kind == TrackKind::Event)
    events_.push_back(index);
  else if (t.kind != TrackKind::Blend && t.keys && !holdsOneValue(*t.keys)) {
    changing_.push_back({t.target, t.kind, t.keys->keys.data(), t.keys->keys.size()});
  }
  tracks_.push_back(std::move(t));
}

void TimelineDataWriter::addClip(Clip c) {
  clipIndex_.emplace(c.name, static_cast<std::uint32_t>(clips_.size()));
  clips_.push_back(std::move(c));
}

const Clip* TimelineData::clip(std::string_view name) const {
  auto it = clipIndex_.find(name);
  return it == clipIndex_.end() ? nullptr : &clips_[it->second];
}

// A weak pointer that no shared pointer ever owned (not one whose node is gone).
static bool unowned(const std::weak_ptr<Node>& w) {
  return !w.owner_before(std::weak_ptr<Node>{}) && !std::weak_ptr<Node>{}.owner_before(w);
}

static std::vector<std::weak_ptr<Node>> watch(const std::vector<Node*>& nodes) {
  std::vector<std::weak_ptr<Node>> out;
  out.reserve(nodes.size());
  for (Node* n : nodes) out.push_back(n ? n->weak_from_this() : std::weak_ptr<Node>{});
  return out;
}

// What the library's data holds beside what it shows (every TimelineData is the library's).
static const TimelineDataWriter& insides(const TimelineDataPtr& d) {
  return TimelineDataWriter::of(*d);
}

static const TimelineDataPtr& emptyData() {
  static const TimelineDataPtr empty = std::make_shared<const TimelineDataWriter>();
  return empty;
}

// Bindings for every target: those not given are bound to nothing.
static std::vector<Node*> forEveryTarget(std::vector<Node*> bindings, std::uint32_t targets) {
  if (bindings.size() < targets) bindings.resize(targets, nullptr);
  return bindings;
}

Timeline::Timeline() : data_(emptyData()) {}

TimelinePtr TimelineAccess::bound(TimelineDataPtr data, std::vector<Node*> bindings, int frame,
                                  const NodePtr& tree) {
  auto t = std::make_shared<Timeline>();
  if (data) t->data_ = std::move(data);
  t->duration = t->data_->duration();
  t->timeSpeed = t->data_->timeSpeed();
  t->bindings_ = forEveryTarget(std::move(bindings), insides(t->data_).targets());
  t->alive_ = watch(t->bindings_);
  t->tree_ = tree;
  t->guarded_ = tree != nullptr;
  t->frame_ = frame;
  return t;
}

Timeline::Timeline(Made&& m)
    : duration(m.data->duration()),
      timeSpeed(m.data->timeSpeed()),
      data_(std::move(m.data)),
      block_(&m.block),
      indices_(std::move(m.indices)),
      tree_(m.tree.weak_from_this()),
      guarded_(true),
      frame_(m.frame) {}

TimelinePtr TimelineAccess::created(TimelineDataPtr data, const NodeBlock& block,
                                    std::shared_ptr<const std::vector<std::uint32_t>> indices,
                                    Node& tree, int frame) {
  return std::make_shared<Timeline>(
      Timeline::Made{std::move(data), block, std::move(indices), tree, frame});
}

const std::vector<Node*>& Timeline::bindings() const {
  answered_.resize(block_ ? indices_->size() : bindings_.size());
  for (std::size_t i = 0; i < answered_.size(); ++i)
    answered_[i] = bound(static_cast<std::uint32_t>(i));
  return answered_;
}

void Timeline::watchEach() {
  if (!block_) return;
  bindings_.resize(indices_->size());
  for (std::size_t i = 0; i < bindings_.size(); ++i) bindings_[i] = block_->node((*indices_)[i]);
  alive_ = watch(bindings_);
  block_ = nullptr;
  indices_.reset();
}

Node* Timeline::watched(std::uint32_t target) const {
  if (target >= bindings_.size()) return nullptr;
  Node* n = bindings_[target];
  if (!n) return nullptr;
  auto& w = alive_[target];
  return !w.expired() || unowned(w) ? n : nullptr;
}

Node* Timeline::bound(std::uint32_t target) const {
  if (!block_) return watched(target);
  return target < indices_->size() ? block_->node((*indices_)[target]) : nullptr;
}

TimelineDataWriter& Timeline::own() {
  // Shared data is never changed: the first track or clip added copies it into data of this
  // timeline's own (which its copies may share until they add to theirs).
  if (!(own_ && data_ == own_ && own_.use_count() == 2)) {  // held by own_ and data_ alone
    own_ = std::make_shared<TimelineDataWriter>(*data_);
    data_ = own_;
  }
  return *own_;
}

void Timeline::addTrack(Track t) {
  trackKindInfo(t.kind);  // a kind of none of the rows is refused, with nothing changed
  view_.clear();
  watchEach();
  auto& d = own();
  d.addTrack({t.kind, static_cast<std::uint32_t>(bindings_.size()), std::move(t.keys)});
  bindings_.push_back(t.node.get());
  alive_.push_back(t.node ? t.node->weak_from_this() : std::weak_ptr<Node>{});
}

void Timeline::addClip(Clip c) { own().addClip(std::move(c)); }

const std::vector<Track>& Timeline::tracks() const {
  auto& all = data_->tracks();
  if (view_.size() != all.size()) {
    view_.clear();
    view_.reserve(all.size());
    for (auto& t : all) view_.push_back({t.kind, nullptr, t.keys});
  }
  // The nodes as they are now: one gone since the view was made is gone from it.
  for (std::size_t i = 0; i < all.size(); ++i) view_[i].node = bound(all[i].target);
  return view_;
}

const Clip* Timeline::clip(std::string_view name) const { return data_->clip(name); }

// A z-order as a whole number: truncated, within int (NaN: 0).
static int zOrder(double v) {
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (!(v == v)) return 0;
  return v <= lo   ? std::numeric_limits<int>::min()
         : v >= hi ? std::numeric_limits<int>::max()
                   : static_cast<int>(v);
}

static inline void apply(TrackKind kind, Node& n, const Value3& v) {
  switch (kind) {
    case TrackKind::Visibility:
      n.visible = v.v[0] != 0;
      break;
    case TrackKind::ZOrder:
      n.localZ = zOrder(v.v[0]);
      break;
    case TrackKind::Color:
      n.color = {v.v[0], v.v[1], v.v[2]};
      break;
    case TrackKind::Alpha:
      n.opacity = std::floor(v.v[0] + 1e-9);
      break;
    case TrackKind::Position:
      n.position = {round4(v.v[0]), round4(v.v[1])};
      break;
    case TrackKind::Scale:
      n.scaleX = round4(v.v[0]);
      n.scaleY = round4(v.v[1]);
      break;
    case TrackKind::Skew:
      n.skewX = round4(v.v[0]);
      n.skewY = round4(v.v[1]);
      break;
    default:
      break;
  }
}

void applyValue(TrackKind kind, Node& n, const Value3& v) { apply(kind, n, v); }

void Timeline::gotoFrame(int frame) {
  frame_ = frame;
  if (!bound()) return;
  for (auto& t : data_->tracks()) {
    if (t.kind == TrackKind::Event || t.kind == TrackKind::Blend || !t.keys || t.keys->keys.empty())
      continue;
    if (Node* n = bound(t.target)) applyValue(t.kind, *n, evaluate(*t.keys, frame));
  }
}

void Timeline::show(int frame) {
  frame_ = frame;
  if (!bound()) return;
  auto& changing = insides(data_).changing();
  if (cursors_.size() != changing.size()) cursors_.assign(changing.size(), 0);  // tracks added
  for (std::size_t i = 0; i < changing.size(); ++i) {
    auto& c = changing[i];
    if (c.count == 0) continue;
    if (Node* n = bound(c.target))
      apply(c.kind, *n, evaluateFrom(c.keys, c.count, frame, cursors_[i]));
  }
}

bool Timeline::deliver(int frame) {
  if (!listener_) return true;
  const TimelineDataPtr data = data_;  // a listener that adds tracks or clips leaves these be
  const unsigned long plays = call_.plays, stops = call_.stops;
  for (std::uint32_t i : insides(data).events()) {
    const KeyListPtr& keys = data->tracks()[i].keys;
    if (!keys) continue;
    // The keys of this frame, found by frame: keys ascend by frame.
    auto& k = keys->keys;
    auto it = std::lower_bound(k.begin(), k.end(), frame,
                               [](const Key& key, int f) { return key.frame < f; });
    for (; it != k.end() && it->frame == frame; ++it) {
      if (!listener_) return true;  // cleared by a listener: it is called no more
      const double index = it->v[0];
      static const std::string none;
      const std::string& name = index >= 0 && index < static_cast<double>(keys->names.size())
                                    ? keys->names[static_cast<std::size_t>(index)]
                                    : none;
      auto listener = listener_;  // the listener may replace itself
      listener(name, frame);
      if (call_.plays != plays || call_.stops != stops) return false;
    }
  }
  return true;
}

int Timeline::nextEventFrame(int frame, int last) const {
  int next = last;
  for (std::uint32_t i : insides(data_).events()) {
    const KeyListPtr& keys = data_->tracks()[i].keys;
    if (!keys) continue;
    auto& k = keys->keys;
    auto it = std::upper_bound(k.begin(), k.end(), frame,
                               [](int f, const Key& key) { return f < key.frame; });
    if (it != k.end() && it->frame < next) next = it->frame;
  }
  return next;
}

namespace {
// Marks a timeline busy (its steps refused) for a scope, and puts back what it was.
class Busy {
 public:
  explicit Busy(bool& busy) : busy_(busy), was_(busy) { busy_ = true; }
  ~Busy() { busy_ = was_; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  bool& busy_;
  bool was_;
};
}  // namespace

bool Timeline::play(std::string_view name, bool loop) {
  const Clip* c = clip(name);
  if (!c) return false;
  // A listener may drop the last hold on this timeline or its tree: both stay until the end.
  const std::shared_ptr<Timeline> self = weak_from_this().lock();
  const NodePtr tree = tree_.lock();
  clip_ = *c;
  ++call_.plays;
  loop_ = loop;
  elapsed_ = 0;
  shown_ = 0;
  long length = long(clip_.endIndex) - clip_.startIndex + 1;
  playing_ = loop ? length > 0 : length > 1;
  // Room for the cursors of the running clip, made here so that the steps that show its frames
  // take no memory.
  if (cursors_.size() != insides(data_).changing().size())
    cursors_.assign(insides(data_).changing().size(), 0);
  gotoFrame(clip_.startIndex);
  Busy busy(call_.busy);
  deliver(clip_.startIndex);
  return true;
}

void Timeline::step(double seconds) {
  if (call_.busy || !playing_ || !(seconds > 0) || !(timeSpeed > 0)) return;  // also NaN
  const double frames = seconds * pb::kFramesPerSecond * timeSpeed;
  if (!(frames > 0)) return;
  // A listener may drop the last hold on this timeline or its tree: both stay until the end.
  // Without one, nothing but this step runs until then.
  std::shared_ptr<Timeline> self;
  NodePtr tree;
  if (listener_) {
    self = weak_from_this().lock();
    tree = tree_.lock();
  }
  Busy busy(call_.busy);
  const long length = long(clip_.endIndex) - clip_.startIndex + 1;
  if (!loop_) {
    elapsed_ = std::min(elapsed_ + frames, double(length - 1));  // the last frame holds
  } else {
    double ahead = elapsed_ + frames - double(shown_);
    if (!(ahead <= pb::kMaxLoopFrames))  // beyond any real step, or infinite: one pass and the rest
      ahead = double(length) + (std::isfinite(ahead) ? std::fmod(ahead, double(length)) : 0.0);
    elapsed_ = double(shown_) + ahead;
  }
  const long target = static_cast<long>(std::floor(elapsed_ + 1e-9));
  const unsigned long plays = call_.plays;
  // The frame of a count of frames since the clip's first.
  auto frameAt = [&](long count) { return static_cast<int>(clip_.startIndex + count % length); };
  // The next count to stop at: a frame with event keys, the first frame of the next pass or
  // the target; the frames between deliver nothing and show nothing.
  auto nextStop = [&]() -> long {
    if (!listener_ || insides(data_).events().empty()) return target;
    const long first = shown_ - shown_ % length;  // the count of this pass's first frame
    long stop = first + (long(nextEventFrame(frameAt(shown_), clip_.endIndex)) - clip_.startIndex);
    if (stop <= shown_) stop = shown_ + 1;  // at the pass's last frame: the next pass's first
    return std::min(stop, target);
  };
  int f = frame_;
  while (playing_ && shown_ < target) {
    shown_ = nextStop();
    f = frameAt(shown_);
    if (!deliver(f)) {
      // A listener played another clip (it shows its first frame) or stopped the timeline
      // (the playhead stays on the frame it reached).
      if (call_.plays == plays && f != frame_) show(f);
      return;
    }
    if (!loop_ && shown_ == length - 1) playing_ = false;  // the last frame holds
  }
  if (loop_) {  // keep the counters small on long loops
    long passes = shown_ / length;
    shown_ -= passes * length;
    elapsed_ -= double(passes * length);
  }
  if (f != frame_) show(f);
}

}  // namespace pb
