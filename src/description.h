#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "node.h"
#include "timeline.h"

namespace pb {

// Values a description records for a node as built, for the check to compare.
struct Built {
  std::optional<bool> visible;
  std::optional<double> opacity;
  std::optional<Vec2> pos, scale, skew;
  std::optional<int> z;
  bool any() const { return visible || opacity || pos || scale || skew || z; }
};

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
};

struct NodeDesc {
  enum class Kind { Panel, Image, Button, Text, List, Pages, Progress, Sprite, Particle, Embed };
  Kind kind = Kind::Panel;
  std::string name;    // the node's name; for an embed, its inner name
  std::string module;  // embeds
  double speed = 1.0;  // embeds: the time-speed override
  int line = 0;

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
  double titleSize = 14;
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
};

// The node kind a description entry builds (an embed's root counts as a plain node).
NodeKind nodeKind(NodeDesc::Kind k);

struct Statement {
  int line = 0;
  std::string text;
};

struct Expect {
  std::optional<int> tracks, keys, holds, duration;
  std::vector<Statement> at;
  std::vector<std::pair<std::string, Statement>> plays;  // clip, "FRAME NAME; ..."
};

struct Description {
  enum class Kind { Scene, View, Component, Fragment };
  std::string module;  // "bedroom.TBeizi"
  std::string file;    // "res/bedroom/TBeizi.yaml"
  Kind kind = Kind::Scene;
  Size size;  // views
  std::vector<NodeDesc> nodes;
  // Components.
  BlendFunc skinBlend{770, 771};
  int pose = 0;
  bool boneTracks = false;
  std::vector<BoneDesc> bones;
  std::vector<Clip> clips;
  int duration = 0;  // the largest clip end
  Expect expect;

  std::string rootName() const;
};
using DescriptionPtr = std::shared_ptr<const Description>;

const char* kindName(Description::Kind k);

// Finds the fragment that an `insert` names.
using FragmentSource = std::function<DescriptionPtr(const std::string& module)>;

// Thrown by a FragmentSource asked for a fragment that is being read already (it inserts
// itself, directly or through others); reason(): "inserts itself: a -> b -> a". The reader
// that asked turns it into a LayoutError naming its own file and the `insert`.
class InsertCycle : public LayoutError {
 public:
  InsertCycle(std::string file, const std::string& chain)
      : LayoutError(std::move(file), "", "inserts itself: " + chain) {}
};

// Reads one description. Every error is a LayoutError naming the file, the place and why.
DescriptionPtr parseDescription(const std::string& module, std::string_view yaml,
                                const FragmentSource& fragments);

// "common_1" -> "common/texture/common_1.plist"; a full path stays as it is.
std::string resolveAtlas(std::string_view atlas);
// "t_beizi_2" with atlas "bedroom/texture/bedroom_4.plist" -> "bedroom/texture/t_beizi_2.png".
std::string resolveFrame(std::string_view frame, std::string_view atlas);
// The file of a module path: "bedroom.TDoor" -> "bedroom/TDoor.yaml".
std::string moduleFile(std::string_view module);
// Module paths: a name, or folder.name, each of letters, digits and underscores.
bool validModulePath(std::string_view module);

}  // namespace pb
