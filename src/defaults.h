#pragma once
#include "picturebook/geometry.h"

namespace pb {

// What the builder gives a node of each kind is its row in node_kinds.h.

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
