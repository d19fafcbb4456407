#pragma once
#include <cstddef>
#include <iterator>
#include <optional>

#include "picturebook/geometry.h"
#include "picturebook/node.h"

namespace pb {

// What the builder gives a node of each kind where its description says nothing, beyond the
// node class's own initial values. The builder, the reader, the stand-ins and the tool's
// print ("only what differs") read them here.
struct BuiltDefaults {
  NodeKind kind;
  bool touch = false;              // takes taps as built
  std::optional<BlendFunc> blend;  // as built (a rig's skins: the rig's skin blend)
  std::optional<int> bgOpacity;    // the recorded background opacity (`none`: the node's own)
  double titleSize = 0;            // a button's title
};

// clang-format off
inline constexpr BuiltDefaults kBuiltDefaults[] = {
    // kind                     touch  blend                 bgOpacity     titleSize
    {NodeKind::Scene,           false, std::nullopt,         std::nullopt, 0},
    {NodeKind::Layer,           false, std::nullopt,         std::nullopt, 0},
    {NodeKind::Panel,           false, std::nullopt,         102,          0},
    {NodeKind::ImageView,       false, std::nullopt,         std::nullopt, 0},
    {NodeKind::Button,          true,  std::nullopt,         std::nullopt, 14},
    {NodeKind::Text,            false, std::nullopt,         std::nullopt, 0},
    {NodeKind::ListView,        true,  std::nullopt,         102,          0},
    {NodeKind::PageView,        true,  std::nullopt,         102,          0},
    {NodeKind::ProgressBar,     false, std::nullopt,         std::nullopt, 0},
    {NodeKind::Sprite,          false, BlendFunc{1, 771},    std::nullopt, 0},
    {NodeKind::ParticleEmitter, false, BlendFunc{770, 1},    std::nullopt, 0},
    {NodeKind::Skeleton,        false, std::nullopt,         std::nullopt, 0},
    {NodeKind::Bone,            false, std::nullopt,         std::nullopt, 0},
};
// clang-format on
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(kBuiltDefaults); ++i)
        if (static_cast<std::size_t>(kBuiltDefaults[i].kind) != i) return false;
      return std::size(kBuiltDefaults) == static_cast<std::size_t>(NodeKind::Bone) + 1;
    }(),
    "kBuiltDefaults has one row a kind, in the order of NodeKind");

constexpr const BuiltDefaults& builtDefaults(NodeKind k) {
  return kBuiltDefaults[static_cast<std::size_t>(k)];
}

// What a component's rig is built with, and a component stand-in too.
struct RigDefaults {
  int tag = 0;                    // the rig, every bone and every skin
  double debugDrawLength = 20;    // the rig and its bones
  BlendFunc boneBlend{1, 771};    // every bone
  BlendFunc skinBlend{770, 771};  // every skin, unless the component's `blend` says otherwise
  double timeSpeed = 0.5;         // the component's timeline
};
inline constexpr RigDefaults kRigDefaults{};

}  // namespace pb
