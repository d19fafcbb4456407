#include <iostream>
#include <string_view>

#include <picturebook/picturebook.h>

int main() {
  auto scene = pb::create("BedRoomScene");          // a new, independent tree and timeline
                                                    // (pb::Library lib; lib.create(...) for a
                                                    // library of one's own)
  auto door = scene.node("bedroom_TDoor");          // lookup by name (cached on the root)
  auto& tl = *door->runningTimeline();              // the embedded component's timeline
  tl.setEventListener([](std::string_view cue, int frame) {
    std::cout << "frame " << frame << ": " << cue << "\n";  // play the sound `cue`
  });
  tl.play("act2");
  scene.root->update(1.0 / 60);                     // advances every attached timeline
  pb::Node* hit = pb::hitTest(*scene.root, {600, 300});
  std::cout << "a tap at (600, 300) reaches " << (hit ? hit->name : "nothing") << "\n";
  scene.root->size = {1136, 768};                   // a screen larger than the design area:
  pb::relayout(*scene.root);                        // re-place by the layout components

  try {
    pb::create("bedroom.TDor");
  } catch (const pb::LayoutError& e) {              // the file, the place and the reason
    std::cout << e.what() << "\n";
  }
}
