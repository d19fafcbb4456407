#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "number.h"
#include "picturebook/node.h"
#include "picturebook/timeline.h"

namespace pb {

// What the tree shows of a node, word by word: "kind name", then every property that differs
// from what a node of its kind, in its place, gets by default (a rig's tag 0, z-orders and
// skin blend among them; a layout component's values only where the placement rule does
// not give them).
std::vector<std::string> properties(const Node& n);
// The same on one line, with the summary of the timeline the node holds, if it holds one.
std::string describe(const Node& n);
// A timeline on one line, in the words the tree shows under the node that holds it:
// "timeline: duration 8, speed 0.5, 23 tracks; clips act2 0-8, act1 0".
std::string describe(const Timeline& t);
// The path of names from the tree's root to `n`, "Scene/door_1_door_2_1/bedroom_TDoor".
std::string pathOf(const Node& n);
// The whole tree, a node a line of at most 100 columns (longer ones go on under it,
// indented), indented by depth; under each node that holds a timeline, and under the root
// for `own` (the layout result's timeline, where it has clips or tracks), the timeline's
// frames, speed, tracks and clips.
void printTree(std::ostream& out, const Node& root, const Timeline* own = nullptr);

}  // namespace pb
