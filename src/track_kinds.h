#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>

#include "kind_table.h"
#include "picturebook/limits.h"
#include "picturebook/timeline.h"
#include "picturebook/track_kind.h"

namespace pb {

// Everything that is told by a track's kind, one row a kind, in the order of the enum.
struct TrackKindInfo {
  TrackKind kind;
  const char* name;       // the key a description writes its keys under ("zorder")
  const char* statement;  // its property in the check's statements ("z"); null: none
  int numbers;            // numbers of a value: x, y / r, g, b / one; 0: no value to read
  bool oneForBoth;        // a pair that one number may give for both ("scale: 2")
  double lo, hi;          // each number within (finite, and within kMaxMagnitude either way)
  const char* outside;    // why a number outside lo..hi is refused, where they are narrower
  bool whole;             // whole numbers only
  bool holds;             // keys always hold: never tweened
  const char* form;       // a value as a key list writes it
  const char* builtForm;  // a value as `built: {...}` writes it; null: not recorded there
};

inline constexpr TrackKindInfo kTrackKindInfo[kTrackKinds] = {
    {TrackKind::Visibility, "visible", "visible", 1, false, -kMaxMagnitude, kMaxMagnitude, nullptr,
     false, true, "shown or hidden", "shown or hidden"},
    {TrackKind::ZOrder, "zorder", "z", 1, false, -kMaxMagnitude, kMaxMagnitude, nullptr, true, true,
     "a whole number", "a whole number"},
    {TrackKind::Color, "color", "color", 3, false, 0, 255, "is outside 0 to 255", false, false,
     "white or (r, g, b)", nullptr},
    {TrackKind::Alpha, "alpha", "alpha", 1, false, 0, 255, "is outside 0 to 255", false, false,
     "a number, 0 to 255", "a number"},
    {TrackKind::Position, "position", "pos", 2, false, -kMaxMagnitude, kMaxMagnitude, nullptr,
     false, false, "(x, y)", "[x, y]"},
    {TrackKind::Scale, "scale", "scale", 2, true, -kMaxMagnitude, kMaxMagnitude, nullptr, false,
     false, "(x, y) or one number", "one number or [x, y]"},
    {TrackKind::Skew, "skew", "skew", 2, true, -kMaxMagnitude, kMaxMagnitude, nullptr, false, false,
     "(x, y) or one number", "one number or [x, y]"},
    {TrackKind::Event, "events", nullptr, 0, false, -kMaxMagnitude, kMaxMagnitude, nullptr, false,
     true, "a cue name, or \"\" for the empty event", nullptr},
    {TrackKind::Blend, "blend", nullptr, 0, false, -kMaxMagnitude, kMaxMagnitude, nullptr, false,
     false, "a value", nullptr},
};

static_assert(
    [] {
      for (std::size_t i = 0; i < kTrackKinds; ++i)
        if (static_cast<std::size_t>(kTrackKindInfo[i].kind) != i) return false;
      return true;
    }(),
    "kTrackKindInfo has one row a kind, in the order of TrackKind");

// The row of `k`; a number that is none of the kinds is refused with std::invalid_argument
// naming it.
inline const TrackKindInfo& trackKindInfo(TrackKind k) {
  return rowOfKind(kTrackKindInfo, k, "track kind");
}

// Whether key `k` of a track of `kind` is marked to tween where the kind's keys always hold
// (alwaysHolds): the reader takes the mark as written, a track added makes the key hold, and
// the check finds it.
inline bool tweensWhereHeld(TrackKind kind, const Key& k) {
  return trackKindInfo(kind).holds && k.tween;
}

}  // namespace pb
