#pragma once
// The node kinds, one row each: what every kind decides (its name, its anchor, whether it
// takes taps, its touch, what the builder gives it, its artwork), read by the node classes,
// the reader, the builder, the check and the tool's printing.
#include <cstddef>
#include <optional>
#include <string>

#include "picturebook/geometry.h"
#include "picturebook/node.h"
#include "picturebook/sprite_frame.h"

namespace pb {

class NodeBlock;

// What an entry says of its node's artwork: the names it writes under `frame` and `file`
// (empty where it writes none), and its size (zero where it gives none).
struct EntryArt {
  const std::string& frame;
  const std::string& file;
  Size size;
};

// What the builder hands a node's row for its artwork, on behalf of the entry that names it:
// what the entry says of it, and the frame cache's answers (an error names the entry).
class ArtSource {
 public:
  virtual EntryArt entry() const = 0;
  virtual FramePtr atlasFrame() = 0;     // the entry's `frame` in its `atlas`, at its size
  virtual FramePtr file(Size size) = 0;  // the entry's plain image `file`
 protected:
  ~ArtSource() = default;
};

// A node's artwork as printed: under `frame` or `file`, and its name (none: nothing shown).
struct ArtName {
  const char* key;
  const std::string* name;
};

struct NodeKindRow {
  NodeKind kind;
  // What the tree and the tool call it; where `written`, the key that opens a node of the
  // kind in a description (roots, rigs and bones come of their layout's kind instead).
  const char* name;
  bool written;
  Vec2 anchor;     // as made
  bool takesTaps;  // whether it can take a tap where its touch is on
  bool touch;      // as made, by hand or built
  // Built nodes only, beyond their class's initial values: the blend (a rig's skins take the
  // rig's skin blend instead), and the background opacity a description records where it
  // says nothing. A panel, list or page made by hand keeps its class's 255; a built one has
  // this row's 102 unless its description says otherwise (`bgOpacity: none`: the 255).
  std::optional<BlendFunc> blend;
  std::optional<int> bgOpacity;
  // A new node of the kind's class, for the builder (none: the layout makes it, not an entry).
  NodePtr (*make)();
  // A copy of `n`, a node of the kind's class, made in `block` (the memory of one instance's
  // nodes), as create makes every node from the builder's.
  NodePtr (*copyInto)(NodeBlock& block, const Node& n);
  // Sets its artwork from what the builder hands it (none: it has none).
  void (*resolve)(Node& n, ArtSource& art);
  // Its artwork as the tool prints it (none: it has none).
  ArtName (*art)(const Node& n);
};

// One past the last kind of NodeKind (`Bone` stays last): the table holds one row a kind, in
// the enum's order, and fails to compile where it holds another number.
inline constexpr std::size_t kNodeKindCount = static_cast<std::size_t>(NodeKind::Bone) + 1;

const NodeKindRow& kindRow(NodeKind k);

// The z-orders a place gives: a rig's bones N down to 1 in creation order (`index` from 0 of
// `bones`), and a list view's item k the z-order k.
constexpr int boneZOrder(std::size_t index, std::size_t bones) {
  return static_cast<int>(bones - index);
}
constexpr int itemZOrder(std::size_t index) { return static_cast<int>(index); }
// The kind a description writes under `key`, or none.
const NodeKindRow* writtenKind(std::string_view key);
// Every kind a description writes, in the order of NodeKind.
std::vector<const NodeKindRow*> writtenKinds();

}  // namespace pb
