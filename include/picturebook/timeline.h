#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "picturebook/export.h"
#include "picturebook/limits.h"
#include "picturebook/node.h"
#include "picturebook/track_kind.h"

namespace pb {

// Keys of a list ascend by frame, one key per frame (as the reader makes them); any int is a
// frame.
struct Key {
  int frame = 0;
  bool tween = false;       // tween type 0 (linear) when on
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
PICTUREBOOK_API Value3 evaluate(const KeyList& list, int frame);

struct Clip {
  std::string name;
  int startIndex = 0, endIndex = 0;
};

// One track of a timeline's shared data: its kind, the binding it drives (an index into an
// instance's bindings) and its keys. A track of a kind that always holds gets keys that hold.
struct TrackData {
  TrackKind kind;
  std::uint32_t target = 0;
  KeyListPtr keys;
};

// What every instance of a timeline shares, immutable once made: the duration and time speed
// it starts with, the tracks in the order they were added and the clips in declared order.
// Only the library makes it (a timeline's tracks and clips, the resolution of a layout).
class PICTUREBOOK_API TimelineData {
 public:
  int duration() const { return duration_; }
  double timeSpeed() const { return timeSpeed_; }
  const std::vector<TrackData>& tracks() const { return tracks_; }
  const std::vector<Clip>& clips() const { return clips_; }
  // The first clip of that name, or null.
  const Clip* clip(std::string_view name) const;

 protected:
  TimelineData() = default;
  TimelineData(const TimelineData&) = default;
  TimelineData& operator=(const TimelineData&) = default;
  ~TimelineData() = default;

  int duration_ = 0;
  double timeSpeed_ = 1.0;
  std::vector<TrackData> tracks_;
  std::vector<Clip> clips_;
  std::map<std::string, std::uint32_t, std::less<>> clipIndex_;  // the first clip of each name
};
using TimelineDataPtr = std::shared_ptr<const TimelineData>;

// Inside the library: what a timeline's private members below point to.
class NodeBlock;
struct TimelineDataWriter;

// A track as the timeline shows it: its kind, the node it is bound to and its keys.
struct Track {
  TrackKind kind;
  NodeRef node;  // bound to the node object itself, not to its name; not owned (null: gone)
  KeyListPtr keys;
};

// The frames of a timeline in a second of the clock, at time speed 1 (Timeline::step).
constexpr double kFramesPerSecond = 60.0;

// An instance of a timeline: shared data, the nodes its tracks drive and its playhead.
//
// Owned by a shared pointer (as `create` makes them), a timeline keeps itself and the tree it
// drives alive while `play` and `step` run: a listener may drop the last hold on either (the
// layout result, the node that runs it). A timeline owned otherwise is the driving code's to
// keep alive through its own calls.
class PICTUREBOOK_API Timeline : public std::enable_shared_from_this<Timeline> {
 public:
  using EventListener = std::function<void(std::string_view name, int frame)>;

  // An empty timeline: duration 0, time speed 1.0, no tracks, no clips.
  Timeline();
  // What create makes, of what only the library holds.
  struct Made;
  explicit Timeline(Made&& made);
  // Copied, not moved: a created timeline's block lives as long as its hold on the tree.
  // A copy takes the timeline's state (its tracks, clips, listener and playhead), not the
  // call it may be in: one made while the timeline delivers events (in its own listener)
  // starts idle and steps as any other. A timeline assigned to while it delivers takes the
  // other's state and ends its own call there, as a listener's `play` ends it.
  Timeline(const Timeline&) = default;
  Timeline& operator=(const Timeline&) = default;

  int duration = 0;
  // Frames per frame of the clock; a step plays only where it is positive (a negative, zero or
  // NaN time speed holds the playhead, whatever the sign of the step).
  double timeSpeed = 1.0;
  // pb::kFramesPerSecond and pb::kMaxLoopFrames, as the class has always named them: defined in
  // the library, so that code taking their address holds no copy of its own.
  static const double kFramesPerSecond;
  static const double kMaxLoopFrames;

  // Tracks and clips added to one timeline are its own (shared data is copied first). A track
  // whose kind is a number that is none of TrackKind is refused with std::invalid_argument
  // naming it, nothing changed.
  void addTrack(Track t);
  void addClip(Clip c);
  // The tracks in order, each with the node it is bound to as bound() tells it at the call
  // (null where that node is gone): a view made when first asked for (and again after a track
  // is added), its nodes brought up to date at each call; creating and playing never make it.
  // A node read from an earlier answer may be gone since: ask again.
  const std::vector<Track>& tracks() const;
  const std::vector<Clip>& clips() const { return data_->clips(); }
  const TimelineDataPtr& data() const { return data_; }
  // The node of each binding, one per target, as bound() tells it at the call: null where
  // it is gone. The vector is made again at each call.
  const std::vector<Node*>& bindings() const;
  // The node of a binding, or null where it is gone (removed from its tree and dropped). A
  // node that no shared pointer owns is never told gone: one dropped while the timeline is
  // used is the driving code's to avoid.
  Node* bound(std::uint32_t target) const;
  const Clip* clip(std::string_view name) const;

  // The listener of frame events; an empty one delivers nothing. A listener cleared or
  // replaced during a call is never called again, not even for the rest of that frame.
  // Every event key is delivered, one of an empty name too (bedroom.ToyRobot's `act1` has
  // one at frame 0): a listener that plays a sound by name skips those itself. `frame` is
  // the event's frame; inside a step, currentFrame() and the nodes are still at the frame
  // shown before the step until it ends (in play's delivery of the first frame, at that
  // frame, shown already).
  void setEventListener(EventListener l) { listener_ = std::move(l); }

  // Sets every bound node to its value at `frame`.
  void gotoFrame(int frame);
  // Starts a clip at its first frame, whatever was shown before, delivering that frame's
  // events. It plays to its last frame once and holds it, or repeats with `loop`.
  // False, with nothing changed, where the timeline has no such clip (nothing throws: a
  // clip name misspelt plays nothing). A listener may play a clip in turn; one that
  // does so at every first frame that cues, without end, is the driving code's to avoid.
  bool play(std::string_view clip, bool loop = false);
  void stop() {
    playing_ = false;
    ++call_.stops;
  }
  // Advances the playhead by seconds x kFramesPerSecond x time speed, delivering every event key
  // it reaches, once per pass and in order, and showing the frame it lands on: the tracks
  // whose value changes (the others hold the one value that `play` set).
  // A step of no frames, a negative one or NaN does nothing. The work a step does grows with
  // the event keys it reaches, not with the frames it passes. A clip that plays once stops
  // at its last frame however long the step (infinity included). A looping clip delivers
  // every pass of a step of up to kMaxLoopFrames frames; a longer step runs one pass and its
  // remainder (it lands on the same frame), and an infinite one exactly one pass.
  // A listener that plays a clip or stops the timeline ends the step there: the rest of
  // the step is dropped, and a new clip shows its first frame and advances from the next step.
  // A step called while this timeline delivers events (by its own listener, directly or
  // through Node::update of its tree) does nothing: a timeline is never stepped inside its
  // own step or `play`, so what it delivers and where it ends are those of the outer call.
  void step(double seconds);

  bool playing() const { return playing_; }
  int currentFrame() const { return frame_; }

 private:
  friend struct TimelineAccess;  // what the library makes timelines of (src/timeline_data.h)

  // Delivers the events of `frame`; false as soon as a listener plays a clip or stops.
  bool deliver(int frame);
  // The first frame after `frame` and at most `last` that has an event key, or `last`.
  int nextEventFrame(int frame, int last) const;
  // Shows a frame of a running clip: only the tracks whose value changes.
  void show(int frame);
  TimelineDataWriter& own();
  // Watches each bound node itself from now on, not through a block.
  void watchEach();
  // A binding's node watched by the timeline itself (not through a block), or null.
  Node* watched(std::uint32_t target) const;

  // Whether the bound nodes are there still.
  bool bound() const { return !guarded_ || !tree_.expired(); }

  TimelineDataPtr data_;
  std::shared_ptr<TimelineDataWriter> own_;  // data_, where this timeline made it
  // The bound nodes: a created timeline finds them in the block of its instance by index, and
  // the block tells when one is gone (it lives as long as `tree_`, a node of it, is watched);
  // another timeline has them here, each watched.
  const NodeBlock* block_ = nullptr;
  std::shared_ptr<const std::vector<std::uint32_t>> indices_;
  std::vector<Node*> bindings_;             // watched each: the nodes as they were bound
  std::vector<std::weak_ptr<Node>> alive_;  // of each binding, to tell when it is gone
  mutable std::vector<Node*> answered_;     // what bindings() gives, made when asked for
  mutable std::vector<Track> view_;         // the view tracks() gives, made on demand
  std::weak_ptr<Node> tree_;
  bool guarded_ = false;
  EventListener listener_;
  Clip clip_;
  bool playing_ = false, loop_ = false;
  int frame_ = 0;
  double elapsed_ = 0;                  // frames since the clip's first frame
  long shown_ = 0;                      // whole frames of `elapsed_` already shown
  std::vector<std::uint32_t> cursors_;  // of each changing track: where its next key was found
  // The call under way (a step, or the delivery of `play`), which no copy takes: a copy starts
  // idle, and a timeline assigned to keeps its own, counted as a play (see the copy above).
  struct Call {
    bool busy = false;                   // while stepping or delivering: a step is refused
    unsigned long plays = 0, stops = 0;  // to tell when a listener played or stopped
    Call() = default;
    Call(const Call&) {}
    Call& operator=(const Call&) {
      ++plays;
      return *this;
    }
  };
  Call call_;
};

}  // namespace pb
