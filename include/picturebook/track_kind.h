#pragma once
#include <cstddef>

#include "picturebook/export.h"

namespace pb {

// What a timeline's track drives: a property of its node, its frame events, or nothing (the
// empty blend-function track of some rigs).
enum class TrackKind { Visibility, ZOrder, Color, Alpha, Position, Scale, Skew, Event, Blend };
constexpr std::size_t kTrackKinds = 9;
// A number cast to TrackKind that is none of the kinds (below 0, or kTrackKinds and beyond) is
// refused with std::invalid_argument naming it, by the two below and by Timeline::addTrack.

// The key a description writes a track's keys under ("zorder").
PICTUREBOOK_API const char* trackKindName(TrackKind k);
// Visibility, z-order and event keys never tween: a track of such a kind holds each key until
// the next whatever the key's tween flag says (its keys are made holding as the track is
// added, so evaluation and every instance see them so).
PICTUREBOOK_API bool alwaysHolds(TrackKind k);

}  // namespace pb
