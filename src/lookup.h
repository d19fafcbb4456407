#pragma once
// The order the lookup by name goes in: below a root, level by level, each level in child
// order. The lookup (lookup.cpp) stops at the first node of a name; the check indexes every
// name in the same order (check.cpp).
#include <vector>

#include "picturebook/node.h"

namespace pb {

// Calls `visit(child)` for each NodePtr below `root` in that order, until it returns true;
// true where it did.
template <class Visit>
bool visitByLevels(const Node& root, Visit&& visit) {
  std::vector<const Node*> level{&root}, next;
  while (!level.empty()) {
    next.clear();
    for (const Node* parent : level)
      for (auto& c : parent->children()) {
        if (visit(c)) return true;
        next.push_back(c.get());
      }
    level.swap(next);
  }
  return false;
}

}  // namespace pb
