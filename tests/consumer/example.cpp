#include <iostream>
#include <string_view>

#include <picturebook/picturebook.h>

int main() {
  pb::LayoutResult scene = pb::create("BedRoomScene");  // a new, independent tree and timeline,
                                                        // owned by the result (pb::Library lib;
                                                        // lib.create(...): a library of one's own)
  for (const char* name : {"photo1", "photo2", "testList", "testList1", "testBtn"})
    scene.node(name)->visible = false;                  // lookup by name (cached on the root): a
                                                        // shared pointer; what the scene builds
                                                        // shown over the room (the photo frames,
                                                        // the test panel over the door): driving
                                                        // code hides them till it opens one (below)
  pb::Node* hit = pb::hitTest(*scene.root, {650, 300}); // only points: the tree owns the node
  if (!hit) return 1;
  std::cout << "a tap at (650, 300) reaches " << hit->name << "\n";
  // A tap reaches a hit area, here the door's (door_1_door_2_1), which runs no timeline: the
  // inner root it holds, its child (bedroom_TDoor), runs the embedded component's timeline and
  // owns it (by name: scene.node("bedroom_TDoor")->runningTimeline()).
  pb::TimelinePtr tl;
  for (const pb::NodePtr& child : hit->children())
    if (child->runningTimeline()) tl = child->runningTimeline();
  if (!tl) return 1;
  tl->setEventListener([](std::string_view cue, int frame) {
    std::cout << "frame " << frame << ": " << cue << "\n";  // play the sound `cue`
  });
  tl->play("act2");
  scene.root->update(1.0 / 60);                         // advances every attached timeline
  scene.root->size = {1136, 768};                       // a screen larger than the design area:
  pb::relayout(*scene.root);                            // re-place by the layout components

  pb::LayoutResult prop = pb::create("bedroom.TDoor");  // a component on its own: its timeline
  prop.root->runTimeline(prop.animation);               // comes in the result, and runs only once
  prop.animation->setEventListener([](std::string_view cue, int frame) {  // its root runs it
    std::cout << "on its own, frame " << frame << ": " << cue << "\n";
  });
  prop.animation->play("act2");
  prop.root->update(2.0 / 60);                          // at its time speed 0.5: one frame

  try {
    pb::create("bedroom.TDor");
  } catch (const pb::LayoutError& e) {                  // FILE:LINE: place: reason (here the reason
                                                        // alone: no file was read)
    std::cout << e.what() << "\n";
  }
}
