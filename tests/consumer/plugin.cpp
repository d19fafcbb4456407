// A shared object that links the library, as an app's native library or a plugin does: built
// against the static library, its code is in the shared object's.
#include "plugin.h"

#include <picturebook/picturebook.h>

std::string tapOnTheBedroom() {
  pb::LayoutResult scene = pb::create("BedRoomScene");
  for (const char* name : {"photo1", "photo2", "testList", "testList1", "testBtn"})
    scene.node(name)->visible = false;
  pb::Node* hit = pb::hitTest(*scene.root, {600, 300});
  return hit ? hit->name : "nothing";
}
