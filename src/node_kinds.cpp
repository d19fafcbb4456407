/*
 * Holds one constant row for each node kind and answers questions about a kind from it, by enum
 * value or by the key a description writes. The rows carry function pointers that make a node,
 * copy it into a block, set its artwork from an ArtSource and tell that artwork's name. These cast
 * the plain Node to their row's class without a check, so they may only be called on a node of
 * that row's kind. The enum value is the index of the row, which a compile-time check keeps true.
 */
#include "node_kinds.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>

#include "kind_table.h"
#include "node_block.h"

namespace pb {

namespace {

template <class T>
NodePtr made() {
  return std::make_shared<T>();
}

// T has to be the very class `n` was made as: the cast picks the copy constructor that runs and
// the size that is taken from the block.
template <class T>
NodePtr copiedInto(NodeBlock& block, const Node& n) {
  return block.copy(static_cast<const T&>(n));
}
// A scene or a layer, a plain Node, made anew with the properties of `n`: its copy constructor
// is the kind classes' alone.
NodePtr plainCopiedInto(NodeBlock& block, const Node& n) {
  // The kind goes in through the constructor and the assignment below brings over the NodeProps
  // part; what Node holds beside that stays as constructed.
  NodePtr c = block.make<Node>(n.kind);
  static_cast<NodeProps&>(*c) = n;
  return c;
}

template <class T>
T& as(Node& n) {
  return static_cast<T&>(n);
}
template <class T>
const T& as(const Node& n) {
  return static_cast<const T&>(n);
}

// An image shows a plain file where its entry names one, else a frame of an atlas.
void imageArt(Node& n, ArtSource& art) {
  auto& p = as<ImageView>(n);
  EntryArt d = art.entry();
  // A file wins where an entry names both. The 0 in `source` is what imageName reads back to print
  // the name under `file`; the other branch leaves `source` as the class set it.
  if (!d.file.empty()) {
    p.source = 0;
    p.texture = d.file;
    p.frame = art.file(d.size);
  } else {
    p.texture = d.frame;
    p.frame = art.atlasFrame();
  }
}
ArtName imageName(const Node& n) {
  auto& p = as<ImageView>(n);
  return {p.source == 0 ? "file" : "frame", &p.texture};
}

// A button shows one frame in all three states.
void buttonArt(Node& n, ArtSource& art) {
  auto& p = as<Button>(n);
  // The three names are set alike, which is why buttonName can read the normal one for the whole
  // button.
  p.normalImage = p.pressedImage = p.disabledImage = art.entry().frame;
  p.normalFrame = art.atlasFrame();
  p.pressedFrame = art.atlasFrame();
  p.disabledFrame = art.atlasFrame();
}
ArtName buttonName(const Node& n) { return {"frame", &as<Button>(n).normalImage}; }

void progressArt(Node& n, ArtSource& art) {
  auto& p = as<ProgressBar>(n);
  p.texture = art.entry().frame;
  p.frame = art.atlasFrame();
}
ArtName progressName(const Node& n) { return {"frame", &as<ProgressBar>(n).texture}; }

void spriteArt(Node& n, ArtSource& art) { as<Sprite>(n).frame = art.atlasFrame(); }
ArtName spriteName(const Node& n) {
  // A sprite stores no name beside its frame, so without a frame there is none to print and the
  // name is null.
  auto& f = as<Sprite>(n).frame;
  return {"frame", f ? &f->name : nullptr};
}

// A particle emitter keeps its file's name; the file is asked for so that a missing one is
// found as any missing artwork is.
void particleArt(Node& n, ArtSource& art) {
  as<ParticleEmitter>(n).file = art.entry().file;
  art.file({});
}
ArtName particleName(const Node& n) { return {"file", &as<ParticleEmitter>(n).file}; }

constexpr Vec2 kCorner{0, 0}, kCentre{0.5, 0.5};
constexpr std::nullopt_t none = std::nullopt;

// clang-format off
constexpr NodeKindRow kNodeKinds[] = {
    // kind                     name        written anchor   taps   touch  blend              bgOpacity make                   copyInto                     resolve      art
    {NodeKind::Scene,           "scene",    false,  kCorner, false, false, none,              none,     nullptr,               plainCopiedInto,             nullptr,     nullptr},
    {NodeKind::Layer,           "layer",    false,  kCorner, false, false, none,              none,     nullptr,               plainCopiedInto,             nullptr,     nullptr},
    {NodeKind::Panel,           "panel",    true,   kCorner, true,  false, none,              102,      made<Panel>,           copiedInto<Panel>,           nullptr,     nullptr},
    {NodeKind::ImageView,       "image",    true,   kCentre, true,  false, none,              none,     made<ImageView>,       copiedInto<ImageView>,       imageArt,    imageName},
    {NodeKind::Button,          "button",   true,   kCentre, true,  true,  none,              none,     made<Button>,          copiedInto<Button>,          buttonArt,   buttonName},
    {NodeKind::Text,            "text",     true,   kCentre, true,  false, none,              none,     made<Text>,            copiedInto<Text>,            nullptr,     nullptr},
    {NodeKind::ListView,        "list",     true,   kCorner, true,  true,  none,              102,      made<ListView>,        copiedInto<ListView>,        nullptr,     nullptr},
    {NodeKind::PageView,        "page",     true,   kCorner, true,  true,  none,              102,      made<PageView>,        copiedInto<PageView>,        nullptr,     nullptr},
    {NodeKind::ProgressBar,     "progress", true,   kCentre, true,  false, none,              none,     made<ProgressBar>,     copiedInto<ProgressBar>,     progressArt, progressName},
    {NodeKind::Sprite,          "sprite",   true,   kCentre, true,  false, BlendFunc{1, 771}, none,     made<Sprite>,          copiedInto<Sprite>,          spriteArt,   spriteName},
    {NodeKind::ParticleEmitter, "particle", true,   kCentre, true,  false, BlendFunc{770, 1}, none,     made<ParticleEmitter>, copiedInto<ParticleEmitter>, particleArt, particleName},
    {NodeKind::Skeleton,        "skeleton", false,  kCorner, false, false, none,              none,     nullptr,               copiedInto<Skeleton>,        nullptr,     nullptr},
    {NodeKind::Bone,            "bone",     false,  kCorner, true,  false, none,              none,     nullptr,               copiedInto<Bone>,            nullptr,     nullptr},
};
// clang-format on

constexpr bool inOrder() {
  // A row out of place would answer for another kind. With the rows of Panel (2) and ImageView (3)
  // swapped, index 2 would hold kind 3 and this returns false.
  for (std::size_t i = 0; i < std::size(kNodeKinds); ++i)
    if (static_cast<std::size_t>(kNodeKinds[i].kind) != i) return false;
  // The loop alone would pass a table that ends early; the count catches a kind added to the enum
  // without a row.
  return std::size(kNodeKinds) == kNodeKindCount;
}
static_assert(inOrder(), "kNodeKinds has one row a kind, in the order of NodeKind");

}  // namespace

const NodeKindRow& kindRow(NodeKind k) { return rowOfKind(kNodeKinds, k, "node kind"); }

// Beside the table, so that create's copy of each node reaches its row's copy in one step.
NodePtr copyInto(NodeBlock& block, const Node& n) {
  // No range check here: `n.kind` must be a value of the enum, and inOrder has made sure that the
  // row at that index is the kind's own.
  return kNodeKinds[static_cast<std::size_t>(n.kind)].copyInto(block, n);
}

// Kinds that are not written are passed over even where the name matches, so `scene` or `bone`
// gives null like an unknown key. The pointer stays good for the whole run, as the table is
// static.
const NodeKindRow* writtenKind(std::string_view key) {
  for (auto& row : kNodeKinds)
    if (row.written && key == row.name) return &row;
  return nullptr;
}

// This is called while other files' globals are still being set up (kWidgets in the property
// table). That works because kNodeKinds is constexpr and so filled in before any such code runs.
std::vector<const NodeKindRow*> writtenKinds() {
  std::vector<const NodeKindRow*> rows;
  for (auto& row : kNodeKinds)
    if (row.written) rows.push_back(&row);
  return rows;
}

const char* kindName(NodeKind k) { return kindRow(k).name; }
bool takesTaps(NodeKind k) { return kindRow(k).takesTaps; }
Vec2 defaultAnchor(NodeKind k) { return kindRow(k).anchor; }

}  // namespace pb
