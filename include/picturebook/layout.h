#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "picturebook/export.h"
#include "picturebook/layout_error.h"
#include "picturebook/node.h"
#include "picturebook/timeline.h"

namespace pb {

// Given a layout file name, a node and a callback name, gives a callback to register on the
// node. Layouts only hand it on to the layouts they embed.
using Callback = std::function<void()>;
using CallbackProvider =
    std::function<Callback(const std::string& file, Node& node, const std::string& name)>;

// Finds a node by name from `root`: the root's own timeline for `animation` where it has
// one, else a value held on the root under the key, else the shallowest node of that name,
// level by level in child order. A node found is cached on the root for good; a miss is not
// cached. What it answers is shared (the tree and the cache own it too): keeping it keeps
// it alive past the tree, and with it the memory of its whole instance (see node.h).
PICTUREBOOK_API std::optional<NamedValue> lookup(Node& root, std::string_view key);
// The shallowest node named `name` below `root`, level by level in child order; nothing is
// cached. It only points: the node is the tree's, valid while the tree keeps it.
PICTUREBOOK_API const Node* search(const Node& root, std::string_view name);
// The node lookup() answers for `key`; null for none, or for a timeline.
PICTUREBOOK_API NodePtr findNode(Node& root, std::string_view key);

// What `create` returns: the root, the timeline, and the lookup by name for any other key.
// `animation` is the layout's own timeline: a scene's or a view's is empty (each inner root
// runs the timeline of the component it holds, so the root's update() advances them); a
// component's is its rig's, which the root does not run: root->runTimeline(animation) makes
// root->update() advance it, or the caller steps it itself.
// A result that holds nothing (made empty, or moved from) answers nothing.
// The result owns: `root` owns the tree (each node its children and the timeline it runs),
// `animation` the layout's own timeline. What the lookup answers is shared in the same way,
// so `pb::NodePtr door = result.node("door")` may be kept past the result; a `pb::Node*`
// is no such pointer (hitTest, parent() and search() answer those: they only point).
struct PICTUREBOOK_API LayoutResult {
  NodePtr root;
  TimelinePtr animation;

  // `root`, `animation`, or what lookup(*root, key) answers.
  std::optional<NamedValue> operator[](std::string_view key) const;
  // The node the lookup answers for `key`; null where no node has that name (nothing
  // throws: check before use), and for `animation`, a timeline (operator[] answers it).
  NodePtr node(std::string_view key) const;
};

// kDesignArea (960 x 640) comes with node.h.

// Builds a new, independent tree and timeline of a layout module. Throws LayoutError for
// an unknown module or a malformed description (and, in strict mode, missing artwork).
PICTUREBOOK_API LayoutResult create(std::string_view module, const CallbackProvider& provider = {});

}  // namespace pb
