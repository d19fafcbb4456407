#pragma once
#include <nlohmann/json.hpp>

#include "picturebook/layout_check.h"
#include "picturebook/layout_error.h"
#include "picturebook/node.h"
#include "picturebook/timeline.h"

namespace pb {

// The tool's stable JSON shapes. A node: name, kind, tag, visible, position, world (its
// origin in the coordinates of its tree's root), anchor, size, scale, skew, opacity, colour,
// zorder, touch, frame (and file, for a plain file) and text where it has them, what its kind
// holds (bg, bgOpacity, titleFont, titleSize, titleColor, capInsets, font, fontSize, fixed,
// outline, textColor, direction, gravity, percent), blend and a rig's skinBlend where it has
// them, what its layout component holds beyond the placement rule (percentPos, percentSize,
// centred, pin), timeline where it carries one, and children (left out with `children`
// false). It holds every word `properties` prints of the node, under the key the word names.
nlohmann::ordered_json toJson(const Node& node, bool children = true);
// A timeline: speed, duration, tracks and keys (counts), clips [[name, start, end], ...].
nlohmann::ordered_json toJson(const Timeline& timeline);
// A finding of the check, and a layout error, in the one shape of both: file, place, reason,
// line (null where there is none).
nlohmann::ordered_json toJson(const Finding& finding);
nlohmann::ordered_json toJson(const LayoutError& error);
// A number as the shapes write it: at most four decimals, a whole number as an integer, one
// that is not finite as null.
nlohmann::ordered_json jsonNumber(double v);

}  // namespace pb
