#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "number.h"
#include "picturebook/node.h"
#include "picturebook/timeline.h"

namespace pb {

// A word of what the tool prints of a node, and the key of the node's JSON (toJson) that
// holds what the word shows: "pos=(1, 2)" under "position", "hidden" under "visible".
struct Word {
  std::string text;
  const char* key;
};
// What `find` and `tap` print of a node, word by word: its line in the tree, "kind name" then
// every property that differs from what a node of its kind, in its place, gets by default
// (a rig's tag 0, z-orders and skin blend among them; a layout component's values only where
// the placement rule does not give them); then the summary of the timeline it holds, if it
// holds one.
std::vector<Word> properties(const Node& n);
// The same on one line.
std::string describe(const Node& n);
// A timeline on one line, in the words the tree shows under the node that holds it:
// "timeline: duration 8, speed 0.5, 23 tracks; clips act2 0-8, act1 0".
std::string describe(const Timeline& t);
// The blend every skin of a rig shares, where they share one.
std::optional<BlendFunc> sharedSkinBlend(const Node& rig);
// A value a node's layout component stores that the placement rule does not give it (a
// margin, or a percent that does not follow the parent), by the name `pin` gives it.
struct StoredPin {
  const char* name;
  double value;
};
// Those of `n`, in the order of kPins; none for a root or a list's item, which nothing
// places by the rule.
std::vector<StoredPin> storedPins(const Node& n);
// The path of names from the tree's root to `n`, "Scene/door_1_door_2_1/bedroom_TDoor".
std::string pathOf(const Node& n);
// The whole tree, a node a line of at most 100 columns (longer ones go on under it,
// indented), indented by depth; under each node that holds a timeline, and under the root
// for `own` (the layout result's timeline, where it has clips or tracks), the timeline's
// frames, speed, tracks and clips.
void printTree(std::ostream& out, const Node& root, const Timeline* own = nullptr);

}  // namespace pb
