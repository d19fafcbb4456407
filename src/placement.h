#pragma once
#include "picturebook/geometry.h"
#include "picturebook/node.h"

namespace pb {

// The placement rule: the margins and percents of a node at `pos` with `anchor` and `size` in
// a parent of `parent` (percents 0 where the parent has no size), unrounded. The builder and
// the check both use it.
LayoutComponent placementRule(Vec2 pos, Vec2 anchor, Size size, Size parent);
// Sets percents and margins of `node`'s layout component by the rule (four decimals);
// enabled percents keep their values.
void deriveLayout(Node& node, Size parentSize);

// The parent size a layout component's values were derived in (by deriveLayout): relayout
// derives anew those of a child whose parent has another size now.
struct LayoutAccess {
  static Size& derivedIn(LayoutComponent& lc) { return lc.derivedIn_; }
  static Size derivedIn(const LayoutComponent& lc) { return lc.derivedIn_; }
};
inline Size derivedIn(const LayoutComponent& lc) { return LayoutAccess::derivedIn(lc); }

}  // namespace pb
