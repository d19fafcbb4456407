#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "node.h"

namespace pb {

enum class TrackKind { Visibility, ZOrder, Color, Alpha, Position, Scale, Skew, Event, Blend };
const char* trackKindName(TrackKind k);
// Visibility, z-order and event keys never tween.
inline bool alwaysHolds(TrackKind k) {
  return k == TrackKind::Visibility || k == TrackKind::ZOrder || k == TrackKind::Event;
}

struct Key {
  int frame = 0;
  bool tween = false;      // tween type 0 (linear) when on
  double v[3] = {0, 0, 0};  // x,y / r,g,b / alpha / shown / z / index of the event name
};

// An immutable key list, shared by every track (and every instance) that uses it.
struct KeyList {
  std::vector<Key> keys;
  std::vector<std::string> names;  // event names, indexed by v[0]
};
using KeyListPtr = std::shared_ptr<const KeyList>;

struct Value3 {
  double v[3] = {0, 0, 0};
};
// The value of a key list at `frame`: the last key at or before it, tweened linearly to the
// next key where its flag is on; the first key's value before it, the last key's after it.
Value3 evaluate(const KeyList& list, int frame);

struct Track {
  TrackKind kind;
  NodePtr node;  // bound to the node object itself, not to its name
  KeyListPtr keys;
};

struct Clip {
  std::string name;
  int startIndex = 0, endIndex = 0;
};

class Timeline {
 public:
  using EventListener = std::function<void(std::string_view name, int frame)>;

  int duration = 0;
  double timeSpeed = 1.0;
  static constexpr double kFramesPerSecond = 60.0;
  static constexpr double kMaxLoopFrames = 1e6;  // over four hours at 60 frames a second

  void addTrack(Track t) { tracks_.push_back(std::move(t)); }
  void addClip(Clip c) { clips_.push_back(std::move(c)); }
  const std::vector<Track>& tracks() const { return tracks_; }
  const std::vector<Clip>& clips() const { return clips_; }
  const Clip* clip(std::string_view name) const;

  void setEventListener(EventListener l) { listener_ = std::move(l); }

  // Sets every bound node to its value at `frame`.
  void gotoFrame(int frame);
  // Starts a clip at its first frame, whatever was shown before, delivering that frame's
  // events. It plays to its last frame once and holds it, or repeats with `loop`.
  // False where the timeline has no such clip.
  bool play(std::string_view clip, bool loop = false);
  void stop() {
    playing_ = false;
    ++stops_;
  }
  // Advances the playhead by seconds x 60 frames x time speed, delivering every event key
  // it reaches, once per pass and in order, and showing the whole frame it lands on.
  // A step of no frames, a negative one or NaN does nothing. A clip that plays once stops
  // at its last frame however long the step (infinity included). A looping clip delivers
  // every pass of a step of up to kMaxLoopFrames frames; a longer step runs one pass and its
  // remainder (it lands on the same frame), and an infinite one exactly one pass.
  // A listener that plays a clip or stops the timeline ends the step there: the rest of
  // the step is dropped, and a new clip shows its first frame and advances from the next step.
  void step(double seconds);

  bool playing() const { return playing_; }
  int currentFrame() const { return frame_; }

 private:
  // Delivers the events of `frame`; false as soon as a listener plays a clip or stops.
  bool deliver(int frame);

  std::vector<Track> tracks_;
  std::vector<Clip> clips_;
  EventListener listener_;
  Clip clip_;
  bool playing_ = false, loop_ = false;
  int frame_ = 0;
  double elapsed_ = 0;  // frames since the clip's first frame
  long shown_ = 0;      // whole frames of `elapsed_` already shown
  unsigned long plays_ = 0, stops_ = 0;  // to tell when a listener played or stopped
};

}  // namespace pb
