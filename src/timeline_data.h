#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picturebook/node.h"
#include "picturebook/timeline.h"

namespace pb {

class NodeBlock;

// The library's side of shared timeline data: what follows from the tracks (which change
// value over the timeline, the others holding one value that the builder has set already, and
// which deliver events), and its writing: a timeline adding tracks or clips to data of its own,
// and the resolution of a layout setting the duration and time speed that its timeline starts
// with. Once shared, the data is only read. Every TimelineData is one of these: only the
// library makes them.
struct TimelineDataWriter : TimelineData {
  TimelineDataWriter() = default;
  TimelineDataWriter(const TimelineDataWriter&) = default;
  // A copy of `d` to add to.
  explicit TimelineDataWriter(const TimelineData& d) : TimelineDataWriter(of(d)) {}
  static const TimelineDataWriter& of(const TimelineData& d) {
    return static_cast<const TimelineDataWriter&>(d);
  }

  void setDuration(int frames) { duration_ = frames; }
  void setTimeSpeed(double speed) { timeSpeed_ = speed; }
  void addTrack(TrackData t);
  void addClip(Clip c);

  std::uint32_t targets() const { return targets_; }  // bindings an instance holds
  // The value tracks whose value changes, in the order they were added, as a running clip
  // reads them: the binding, the kind and the keys (those of the track's key list, which the
  // data holds).
  struct Changing {
    std::uint32_t target;
    TrackKind kind;
    const Key* keys;
    std::size_t count;
  };
  const std::vector<Changing>& changing() const { return changing_; }
  const std::vector<std::uint32_t>& events() const { return events_; }  // event tracks

 private:
  std::uint32_t targets_ = 0;
  std::vector<Changing> changing_;
  std::vector<std::uint32_t> events_;
};

// Sets a node to a value of a track of `kind` (opacity rounded down to a whole number;
// positions, scales and skews to four decimals). Events and blend tracks set nothing.
void applyValue(TrackKind kind, Node& node, const Value3& value);

// What create makes a timeline of: an instance of `data` whose tracks drive the nodes of
// `block` at `indices` (one per target), standing at `frame`. `tree`, a node of the block,
// holds every binding; once it is gone the timeline sets nothing. The block tells the bound
// nodes gone.
struct Timeline::Made {
  TimelineDataPtr data;
  const NodeBlock& block;
  std::shared_ptr<const std::vector<std::uint32_t>> indices;
  Node& tree;
  int frame;
};

// The timelines the library makes, and what it reads of them.
struct TimelineAccess {
  // What create makes: an instance of `data` whose tracks drive the nodes of `block` at
  // `indices` (one per target), standing at `frame`. `tree`, a node of the block, holds every
  // binding; once it is gone the timeline sets nothing. The block tells the bound nodes gone.
  static TimelinePtr created(TimelineDataPtr data, const NodeBlock& block,
                             std::shared_ptr<const std::vector<std::uint32_t>> indices, Node& tree,
                             int frame);
  // An instance of `data` (none: empty data) whose tracks drive `bindings` (one per target;
  // targets beyond them are bound to nothing), standing at `frame`, whose values the nodes
  // hold already. `tree`, where given, is the node whose subtree holds every binding: once
  // it is gone the timeline sets nothing. A binding does not own its node: a bound node that
  // is gone (removed from its tree and dropped) is no longer set; one that no shared pointer
  // owns is set as long as the timeline is used.
  static TimelinePtr bound(TimelineDataPtr data, std::vector<Node*> bindings, int frame,
                           const NodePtr& tree = nullptr);
  // The tracks that take part in a frame shown by a running clip: those whose value changes.
  static std::size_t liveTracks(const Timeline& t) {
    return TimelineDataWriter::of(*t.data_).changing().size();
  }
};

}  // namespace pb
