#pragma once
#include <ostream>
#include <string>

#include "node.h"
#include "number.h"

namespace pb {

// One line about a node: kind, name and every property that differs from its default.
std::string describe(const Node& n);
// The path of names from the tree's root to `n`, "Scene/door_1_door_2_1/bedroom_TDoor".
std::string pathOf(const Node& n);
// The whole tree, a node a line, indented by depth.
void printTree(std::ostream& out, const Node& root);

}  // namespace pb
