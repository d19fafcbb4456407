#pragma once
// The parsed description of a layout: what the reader (reader.h) makes of its YAML, or what is
// loaded from its ready form (compiled.h); the builder and the check read it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "defaults.h"
#include "nearest.h"
#include "node_kinds.h"
#include "picturebook/limits.h"
#include "picturebook/node.h"
#include "picturebook/timeline.h"

namespace pb {

// The line of each key a map of the description writes ("frame", "built scale", "pin left"),
// for the findings and errors about it.
using KeyLines = std::vector<std::pair<std::string, int>>;
// The line of `key` in `lines`; `otherwise` where it is not written.
int lineOf(const KeyLines& lines, std::string_view key, int otherwise = 0);

// A pair of numbers recorded as built, and each as the description writes it (`+1.50` so), for
// a finding to quote.
struct BuiltPair {
  Vec2 v;
  std::string x, y;
  friend bool operator==(const BuiltPair&, const BuiltPair&) = default;
};

// Values a description records for a node as built, for the check to compare.
struct Built {
  std::optional<bool> visible;
  std::optional<double> opacity;
  std::optional<BuiltPair> pos, scale, skew;
  std::optional<int> z;
  bool any() const { return visible || opacity || pos || scale || skew || z; }
  friend bool operator==(const Built&, const Built&) = default;
};

// Where a bone's or skin's key list is written, for the check's findings: the line of its key
// (`alpha:`) and, for each of its keys, the line of the entry that writes it.
struct KeyListLines {
  TrackKind kind = TrackKind::Position;
  int line = 0;
  std::vector<int> keys;
  friend bool operator==(const KeyListLines&, const KeyListLines&) = default;
};
// The lines of the key list of `kind` among `lines`; null where the list is not written (a
// skin's colour that follows from its alpha, a z-order the reader derives).
const KeyListLines* linesOf(const std::vector<KeyListLines>& lines, TrackKind kind);

struct SkinDesc {
  std::string name, frame, atlas;
  Size size;
  std::optional<Vec2> anchor, scale, skew;
  KeyListPtr visible, alpha, color;
  KeyListPtr zorder;  // derived: one key at frame 0 with the skin's z-order
  int z = 0;          // derived: its bone's z-order (0 in rigs whose bones carry the tracks)
  Built built;
  bool repeatsName = false;  // bears the name of a skin on an earlier bone
  int line = 0;
  std::vector<KeyListLines> keyLines;  // of the key lists written
  // Of its `frame`, of the `atlas` that gives it its atlas (the file's, where it writes none)
  // and of the keys of `built` ("built scale").
  KeyLines lines;
};

struct BoneDesc {
  std::string name;
  std::vector<SkinDesc> skins;
  KeyListPtr position, scale, skew, events;
  KeyListPtr zorder, color, alpha;  // rigs whose bones carry the skin tracks
  bool blendTrack = false;
  int z = 0;  // derived: N down to 1 in creation order
  Built built;
  int line = 0;
  std::vector<KeyListLines> keyLines;  // of the key lists written
  KeyLines lines;                      // of `blendTrack` and the keys of `built`
};

struct NodeDesc {
  // What the entry is: a node of `kind`, a layout embedded (its inner root counts as a
  // `Layer`: anchored at its origin), or, until inserts are expanded, a fragment's insert.
  enum class Entry { Node, Embed, Insert };
  Entry entry = Entry::Node;
  NodeKind kind = NodeKind::Panel;  // embeds and inserts: Layer
  std::string name;                 // the node's name; for an embed, its inner name
  std::string module;               // embeds; inserts: the fragment
  // Inserts, until they are expanded: where the insert stands ("nodes[3]") and the tags it
  // gives the fragment's nodes.
  std::string place;
  struct Tag {
    std::string name;
    int tag = 0;
    int line = 0;
    friend bool operator==(const Tag&, const Tag&) = default;
  };
  std::vector<Tag> tags;
  double speed = 1.0;  // embeds: the time-speed override
  int line = 0;
  // Of the keys findings and errors of the build are about, in the file it is written in: its
  // `frame`, `file` and the `atlas` that gives it its atlas (the file's, where it writes none),
  // an embed's `size`, the keys of `pin` ("pin left").
  KeyLines lines;
  // A node that a fragment brings: the fragment's module and file (its line is `line`), and
  // where it was inserted, "res/S.yaml:12" (fragments inserting fragments: the innermost
  // insert first, "res/fragments/a.yaml:3, res/S.yaml:12"). All empty for the layout's own
  // nodes. A mistake written in the node is the fragment's: the suggestions made about it are
  // the fragment's (LibraryInner::suggestions), wherever it is inserted.
  std::string fromModule, fromFile, insertedAt;

  std::optional<int> tag, z;
  std::optional<Vec2> anchor, pos, scale, skew;
  std::optional<bool> visible, touch;
  std::optional<double> opacity;
  std::optional<Color> color;
  std::optional<Size> size;
  bool percentPos = false, percentSize = false, centreEdges = false;
  std::map<std::string, double> pins;

  std::optional<Color> bgColor;
  std::optional<int> bgOpacity;
  std::string frame, atlas, file;
  std::optional<std::string> titleFont;
  double titleSize = ButtonProps{}.titleSize;
  std::string title;
  std::optional<Color> titleColor;
  std::optional<std::array<double, 4>> capInsets;
  std::optional<std::string> font;
  double fontSize = 0;
  std::string string;
  std::optional<Text::Outline> outline;
  std::optional<Color> textColor;
  bool fixed = false;
  int direction = 1, gravity = 0;
  std::optional<double> percent;
  std::optional<BlendFunc> blend;
  std::vector<NodeDesc> children;  // or a list's items
  // Every field, as the compiler lists them (the ready form's test compares by it).
  friend bool operator==(const NodeDesc&, const NodeDesc&) = default;
};

struct Statement {
  int line = 0;
  std::string text;
  friend bool operator==(const Statement&, const Statement&) = default;
};

struct Expect {
  std::optional<int> tracks, keys, holds, duration;
  std::vector<Statement> at;
  std::vector<std::pair<std::string, Statement>> plays;  // clip, "FRAME NAME; ..."
  friend bool operator==(const Expect&, const Expect&) = default;
};

struct Description {
  enum class Kind { Scene, View, Component, Fragment };
  std::string module;  // "bedroom.TBeizi"
  std::string file;    // "res/bedroom/TBeizi.yaml"
  Kind kind = Kind::Scene;
  Size size;  // views
  std::vector<NodeDesc> nodes;
  // Components.
  BlendFunc skinBlend = kRigDefaults.skinBlend;
  int pose = 0;
  bool boneTracks = false;
  std::vector<BoneDesc> bones;
  std::vector<Clip> clips;
  std::vector<int> clipLines;  // the line of each clip
  int duration = 0;            // the largest clip end
  Expect expect;
  // The nodes of the tree it builds: its root (a fragment has none), nodes, bones and skins,
  // aliases and inserts expanded.
  std::size_t nodeCount = 0;
  // Bytes of its YAML (its text, or its expansion where aliases make that longer) and YAML
  // values read for it, the fragments it inserts included: what reading it cost.
  std::uint64_t bytes = 0;
  std::size_t values = 0;
  // The longest chain of fragments below it, each inserting the next (empty: it inserts
  // none), so that a fragment read once counts its depth wherever it is inserted.
  std::vector<std::string> inserts;
  // The lines of the top-level keys a component writes and of `expect`'s counts ("clips",
  // "pose", "expect tracks"), for the check's findings.
  KeyLines lines;
  // The suggestions made about it (LibraryInner::suggestions): as long as it lives, and no
  // longer.
  mutable Suggestions suggestions;

  std::string rootName() const;  // see pb::rootName
  // The line of a key in `lines`; 0 where it is not written.
  int lineOf(std::string_view key) const;
};
using DescriptionPtr = std::shared_ptr<const Description>;

const char* kindName(Description::Kind k);
// The name of the root of a layout of the kind: `Scene`, `Layer`, and for a component (a
// component stand-in too) its rig's name, the last part of its module path.
std::string rootName(Description::Kind kind, std::string_view module);

// What only the check reads of two readings of one description (its ready form and its
// YAML): the stated counts, statements and plays, each bone's and skin's built values and the
// lines findings name. The first that differs ("expect", "bone `b` built", ...), or empty.
std::string recordsDiffer(const Description& a, const Description& b);

// The key list of the empty blend-function tracks.
const KeyListPtr& emptyKeys();

// One track a rig's description gives (keys set) or owes (`required`, keys unset).
struct RigTrack {
  TrackKind kind;
  std::size_t bone;
  const SkinDesc* skin;  // none: the bone's own track
  const KeyListPtr& keys;
  bool required;
};
// The set and order of a rig's tracks, for the builder and the check alike: bone by bone in
// creation order, each skin's visibility, z-order, colour and alpha, then the bone's
// position, scale and rotation-skew (in rigs whose bones carry them, also z-order, colour,
// alpha and the empty blend-function track), and after the first bone's tracks its events.
template <class F>
void forEachRigTrack(const Description& d, F&& f) {
  static const KeyListPtr none;
  for (std::size_t i = 0; i < d.bones.size(); ++i) {
    auto& b = d.bones[i];
    for (auto& s : b.skins) {
      f(RigTrack{TrackKind::Visibility, i, &s, s.visible, true});
      f(RigTrack{TrackKind::ZOrder, i, &s, s.zorder, false});
      f(RigTrack{TrackKind::Color, i, &s, s.color, !d.boneTracks});
      f(RigTrack{TrackKind::Alpha, i, &s, s.alpha, !d.boneTracks});
    }
    f(RigTrack{TrackKind::Position, i, nullptr, b.position, true});
    f(RigTrack{TrackKind::Scale, i, nullptr, b.scale, true});
    f(RigTrack{TrackKind::Skew, i, nullptr, b.skew, true});
    f(RigTrack{TrackKind::ZOrder, i, nullptr, b.zorder, d.boneTracks});
    f(RigTrack{TrackKind::Color, i, nullptr, b.color, d.boneTracks});
    f(RigTrack{TrackKind::Alpha, i, nullptr, b.alpha, d.boneTracks});
    f(RigTrack{TrackKind::Blend, i, nullptr, b.blendTrack ? emptyKeys() : none, d.boneTracks});
    if (i == 0) f(RigTrack{TrackKind::Event, i, nullptr, b.events, false});
  }
}

}  // namespace pb
