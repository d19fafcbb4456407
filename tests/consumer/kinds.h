#pragma once
// Nodes across two copies of the library: a shared object (an app's native library, a plugin)
// that links a copy of the static library of its own, its names kept inside
// (-Wl,--exclude-libs,libpicturebook.a), and the program that loads it, with its own copy.
#include <memory>
#include <typeinfo>

#include <picturebook/node.h>

// What one side tells of a node: its kind as the node says it (node.kind), and whether
// dynamic_cast and typeid take it for a sprite, by the type information of that side's copy.
struct KindSeen {
  pb::NodeKind kind;
  bool cast, type;
};

// Each side's own (internal linkage: the program's would otherwise stand in for the shared
// object's).
static inline KindSeen seen(const pb::Node& node) {
  return {node.kind, dynamic_cast<const pb::Sprite*>(&node) != nullptr,
          typeid(node) == typeid(pb::Sprite)};
}

// The shared object's side: what it tells of a node of the program's, and a sprite of its own
// copy's.
KindSeen seenByTheSharedObject(const pb::Node& node);
pb::NodePtr spriteOfTheSharedObject();
