#pragma once
#include "picturebook/timeline.h"

namespace pb {

// The library's writer of shared timeline data: a timeline adding tracks or clips to data of
// its own, and the resolution of a layout setting the duration and time speed that its
// timeline starts with. Once shared, the data is only read.
struct TimelineDataWriter : TimelineData {
  TimelineDataWriter() = default;
  explicit TimelineDataWriter(const TimelineData& d) : TimelineData(d) {}

  void setDuration(int frames) { duration_ = frames; }
  void setTimeSpeed(double speed) { timeSpeed_ = speed; }
  void addTrack(TrackData t);
  void addClip(Clip c);
};

}  // namespace pb
