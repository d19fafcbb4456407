// The lookup by name: what a layout result answers for a key, and the shallowest node of a
// name. The check's statements find their nodes by the same rule, from an index of the names
// that it makes once in the same order (lookup.h).
#include "lookup.h"

#include <string>

#include "picturebook/layout.h"

namespace pb {

// The shallowest child named `key`, in the lookup's order.
static Node* searchLevels(const Node& root, std::string_view key, NodePtr* found) {
  Node* hit = nullptr;
  visitByLevels(root, [&](const NodePtr& c) {
    if (c->name != key) return false;
    if (found) *found = c;
    hit = c.get();
    return true;
  });
  return hit;
}

const Node* search(const Node& root, std::string_view name) {
  return searchLevels(root, name, nullptr);
}

std::optional<NamedValue> lookup(Node& root, std::string_view key) {
  if (key == "animation")
    if (auto t = root.animation()) return NamedValue(std::move(t));
  std::string k(key);
  if (auto it = root.values.find(k); it != root.values.end()) return it->second;
  NodePtr hit;
  if (!searchLevels(root, key, &hit)) return std::nullopt;
  root.values.emplace(k, hit);
  return NamedValue(hit);
}

// The node of an answer, or none (no answer, or a timeline).
static NodePtr asNode(const std::optional<NamedValue>& v) {
  auto* n = v ? std::get_if<NodePtr>(&*v) : nullptr;
  return n ? *n : nullptr;
}

NodePtr findNode(Node& root, std::string_view key) { return asNode(lookup(root, key)); }

std::optional<NamedValue> LayoutResult::operator[](std::string_view key) const {
  if (key == "root") return root ? std::optional<NamedValue>(root) : std::nullopt;
  if (key == "animation") return animation ? std::optional<NamedValue>(animation) : std::nullopt;
  if (!root) return std::nullopt;  // a result that holds nothing (yet) answers nothing
  return lookup(*root, key);
}

NodePtr LayoutResult::node(std::string_view key) const { return asNode((*this)[key]); }

}  // namespace pb
