#include "picturebook/timeline.h"

#include <algorithm>
#include <cmath>

namespace pb {

const char* trackKindName(TrackKind k) {
  switch (k) {
    case TrackKind::Visibility: return "visible";
    case TrackKind::ZOrder: return "zorder";
    case TrackKind::Color: return "color";
    case TrackKind::Alpha: return "alpha";
    case TrackKind::Position: return "position";
    case TrackKind::Scale: return "scale";
    case TrackKind::Skew: return "skew";
    case TrackKind::Event: return "events";
    case TrackKind::Blend: return "blend";
  }
  return "?";
}

Value3 evaluate(const KeyList& list, int frame) {
  const auto& k = list.keys;
  Value3 out;
  if (k.empty()) return out;
  auto next = std::upper_bound(k.begin(), k.end(), frame,
                               [](int f, const Key& key) { return f < key.frame; });
  if (next == k.begin()) {
    std::copy(std::begin(k.front().v), std::end(k.front().v), out.v);
    return out;
  }
  const Key& a = *(next - 1);
  if (a.frame == frame || !a.tween || next == k.end()) {
    std::copy(std::begin(a.v), std::end(a.v), out.v);
    return out;
  }
  const Key& b = *next;
  double t = double(frame - a.frame) / double(b.frame - a.frame);
  for (int i = 0; i < 3; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
  return out;
}

// Whether a value track holds one value throughout: one key, or every key the same value.
static bool holdsOneValue(const KeyList& list) {
  for (auto& k : list.keys)
    if (!std::equal(std::begin(k.v), std::end(k.v), std::begin(list.keys.front().v))) return false;
  return true;
}

void TimelineData::addTrack(TrackData t) {
  auto index = static_cast<std::uint32_t>(tracks.size());
  targets = std::max(targets, t.target + 1);
  if (t.kind == TrackKind::Event) events.push_back(index);
  else if (t.kind != TrackKind::Blend && t.keys && !holdsOneValue(*t.keys)) varying.push_back(index);
  tracks.push_back(std::move(t));
}

static const TimelineDataPtr& emptyData() {
  static const TimelineDataPtr empty = std::make_shared<const TimelineData>();
  return empty;
}

Timeline::Timeline() : data_(emptyData()) {}

Timeline::Timeline(TimelineDataPtr data, std::vector<Node*> bindings, int frame,
                   const NodePtr& tree)
    : duration(data->duration), timeSpeed(data->timeSpeed), data_(std::move(data)),
      bindings_(std::move(bindings)), tree_(tree), guarded_(tree != nullptr), frame_(frame) {}

TimelineData& Timeline::own() {
  // Shared data is never changed: the first track or clip added copies it into data of this
  // timeline's own (which its copies may share until they add to theirs).
  if (!(own_ && data_ == own_ && own_.use_count() == 2)) {  // held by own_ and data_ alone
    own_ = std::make_shared<TimelineData>(*data_);
    data_ = own_;
  }
  return *own_;
}

void Timeline::addTrack(Track t) {
  view_.clear();
  auto& d = own();
  d.addTrack({t.kind, static_cast<std::uint32_t>(bindings_.size()), std::move(t.keys)});
  bindings_.push_back(t.node.get());
}

void Timeline::addClip(Clip c) { own().clips.push_back(std::move(c)); }

const std::vector<Track>& Timeline::tracks() const {
  if (view_.size() != data_->tracks.size()) {
    view_.clear();
    view_.reserve(data_->tracks.size());
    for (auto& t : data_->tracks) view_.push_back({t.kind, bindings_[t.target], t.keys});
  }
  return view_;
}

const Clip* Timeline::clip(std::string_view name) const {
  for (auto& c : data_->clips)
    if (c.name == name) return &c;
  return nullptr;
}

void applyValue(TrackKind kind, Node& n, const Value3& v) {
  switch (kind) {
    case TrackKind::Visibility: n.visible = v.v[0] != 0; break;
    case TrackKind::ZOrder: n.localZ = static_cast<int>(v.v[0]); break;
    case TrackKind::Color: n.color = {v.v[0], v.v[1], v.v[2]}; break;
    case TrackKind::Alpha: n.opacity = std::floor(v.v[0] + 1e-9); break;
    case TrackKind::Position: n.position = {round4(v.v[0]), round4(v.v[1])}; break;
    case TrackKind::Scale: n.scaleX = round4(v.v[0]); n.scaleY = round4(v.v[1]); break;
    case TrackKind::Skew: n.skewX = round4(v.v[0]); n.skewY = round4(v.v[1]); break;
    default: break;
  }
}

void Timeline::gotoFrame(int frame) {
  frame_ = frame;
  if (!bound()) return;
  for (auto& t : data_->tracks) {
    if (t.kind == TrackKind::Event || t.kind == TrackKind::Blend || t.keys->keys.empty()) continue;
    applyValue(t.kind, *bindings_[t.target], evaluate(*t.keys, frame));
  }
}

void Timeline::show(int frame) {
  frame_ = frame;
  if (!bound()) return;
  auto& tracks = data_->tracks;
  for (std::uint32_t i : data_->varying) {
    auto& t = tracks[i];
    applyValue(t.kind, *bindings_[t.target], evaluate(*t.keys, frame));
  }
}

bool Timeline::deliver(int frame) {
  if (!listener_) return true;
  const unsigned long plays = plays_, stops = stops_;
  for (std::uint32_t i : data_->events) {
    auto& t = data_->tracks[i];
    for (auto& k : t.keys->keys) {
      if (k.frame != frame) continue;
      auto listener = listener_;  // the listener may replace itself
      listener(t.keys->names[static_cast<std::size_t>(k.v[0])], frame);
      if (plays_ != plays || stops_ != stops) return false;
    }
  }
  return true;
}

bool Timeline::play(std::string_view name, bool loop) {
  const Clip* c = clip(name);
  if (!c) return false;
  clip_ = *c;
  ++plays_;
  loop_ = loop;
  elapsed_ = 0;
  shown_ = 0;
  long length = long(clip_.endIndex) - clip_.startIndex + 1;
  playing_ = loop ? length > 0 : length > 1;
  gotoFrame(clip_.startIndex);
  deliver(clip_.startIndex);
  return true;
}

void Timeline::step(double seconds) {
  const double frames = seconds * kFramesPerSecond * timeSpeed;
  if (!playing_ || !(frames > 0)) return;  // also NaN
  const long length = long(clip_.endIndex) - clip_.startIndex + 1;
  if (!loop_) {
    elapsed_ = std::min(elapsed_ + frames, double(length - 1));  // the last frame holds
  } else {
    double ahead = elapsed_ + frames - double(shown_);
    if (!(ahead <= kMaxLoopFrames))  // beyond any real step, or infinite: one pass and the rest
      ahead = double(length) + (std::isfinite(ahead) ? std::fmod(ahead, double(length)) : 0.0);
    elapsed_ = double(shown_) + ahead;
  }
  const long target = static_cast<long>(std::floor(elapsed_ + 1e-9));
  const unsigned long plays = plays_;
  int f = frame_;
  while (playing_ && shown_ < target) {
    ++shown_;
    f = clip_.startIndex + static_cast<int>(shown_ % length);
    if (!deliver(f)) {
      // A listener played another clip (it shows its first frame) or stopped the timeline
      // (the playhead stays on the frame it reached).
      if (plays_ == plays && f != frame_) show(f);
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
