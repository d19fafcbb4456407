#pragma once
#include <memory>
#include <string>

#include "picturebook/geometry.h"

namespace pb {

// The artwork a node draws, as the library's frame cache hands it out: a frame of an atlas,
// or a plain image file; shared by every node that draws it. No artwork is read: a frame
// records its name, the atlas that holds it and the size the layout asks for.
struct SpriteFrame {
  std::string name;   // "bedroom/texture/t_beizi_2.png"
  std::string atlas;  // the atlas that holds it, or the file itself for plain images
  Size size;
  bool placeholder = false;
};
using FramePtr = std::shared_ptr<const SpriteFrame>;

}  // namespace pb
