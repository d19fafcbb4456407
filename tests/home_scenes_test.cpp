#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "support.h"

using namespace pb;

namespace {

using pbtest::hitName;
using pbtest::under;

using Events = std::vector<std::pair<std::string, int>>;

// What each track has set on its node: the node's name and the values.
using Look = std::vector<std::pair<std::string, std::vector<double>>>;

Look lookAt(Timeline& tl, int frame) {
  tl.gotoFrame(frame);
  Look out;
  for (auto& t : tl.tracks()) {
    auto& n = *t.node;
    std::vector<double> v;
    switch (t.kind) {
      case TrackKind::Visibility:
        v = {double(n.visible)};
        break;
      case TrackKind::ZOrder:
        v = {double(n.localZ)};
        break;
      case TrackKind::Color:
        v = {n.color.r, n.color.g, n.color.b};
        break;
      case TrackKind::Alpha:
        v = {n.opacity};
        break;
      case TrackKind::Position:
        v = {n.position.x, n.position.y};
        break;
      case TrackKind::Scale:
        v = {n.scaleX, n.scaleY};
        break;
      case TrackKind::Skew:
        v = {n.skewX, n.skewY};
        break;
      default:
        continue;
    }
    out.emplace_back(n.name, v);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The boy at the table.

TEST(HomeScenes, DinnigBoyEachSlotShowsAtMostOneSkinAndEmptiesOnlyWhereItShould) {
  auto r = create("common.dinnigBoy");
  for (int f = 0; f <= 131; ++f) {
    r.animation->gotoFrame(f);
    for (auto& bone : r.root->children()) {
      int shown = 0;
      for (auto& skin : bone->children()) shown += skin->visible;
      // Slots that empty: the bubble and both lower arms in act4, the face at 118.
      bool empties = (f >= 115 && (bone->name == "qo_eff" || bone->name == "left_l" ||
                                   bone->name == "left_f")) ||
                     (f == 118 && bone->name == "face");
      EXPECT_EQ(shown, empties ? 0 : 1) << bone->name << " at frame " << f;
    }
  }
  // Every skin shows in some frame.
  std::set<std::string> seen;
  for (int f = 0; f <= 131; ++f) {
    r.animation->gotoFrame(f);
    for (auto& bone : r.root->children())
      for (auto& skin : bone->children())
        if (skin->visible) seen.insert(skin->name);
  }
  EXPECT_EQ(seen.size(), 25u);
}

TEST(HomeScenes, DinnigBoySeamsOfTheRepeatingClips) {
  auto r = create("common.dinnigBoy");
  auto& tl = *r.animation;
  // act3 and act4 end on their first pose; act2 ends on another face only.
  EXPECT_EQ(lookAt(tl, 62), lookAt(tl, 114));
  EXPECT_EQ(lookAt(tl, 115), lookAt(tl, 131));
  auto first = lookAt(tl, 0), last = lookAt(tl, 61);
  ASSERT_EQ(first.size(), last.size());
  std::set<std::string> differ;
  for (std::size_t i = 0; i < first.size(); ++i)
    if (first[i] != last[i]) differ.insert(first[i].first);
  EXPECT_EQ(differ, (std::set<std::string>{"face", "qo_front_face_1", "qo_front_face_4"}));
}

TEST(HomeScenes, DinnigBoyNamesOfSharedFramesAndOfTheSlots) {
  auto r = create("common.dinnigBoy");
  std::set<std::string> names{r.root->name};
  for (auto& bone : r.root->children()) {
    names.insert(bone->name);
    for (auto& skin : bone->children()) names.insert(skin->name);
  }
  EXPECT_EQ(names.size(), 40u);  // all distinct
  for (const char* frame : {"qo_front_hand_4", "qo_front_hand_2", "qo_right_f"}) {
    EXPECT_FALSE(r.node(frame)) << frame;
    EXPECT_FALSE(r.root->values.count(frame)) << frame << " cached";
  }
  // The slot named body carries a shoulder piece; the torso hangs on left_h1.
  EXPECT_EQ(r.node("body")->children().front()->name, "qo_front_hand_22");
  EXPECT_EQ(r.node("qo_front_body")->parent()->name, "left_h1");
}

TEST(HomeScenes, DinnigBoySkinMarginsFollowTheFrameNotTheSkinsOwnScale) {
  auto r = create("common.dinnigBoy");
  auto hand = r.node("qo_front_hand_7");
  ASSERT_TRUE(hand && hand->layout);
  EXPECT_DOUBLE_EQ(hand->layout->left, -28.8512);
  EXPECT_DOUBLE_EQ(hand->layout->right, -17.1488);
  EXPECT_DOUBLE_EQ(hand->layout->top, -30.5478);
  EXPECT_DOUBLE_EQ(hand->layout->bottom, -23.4522);
  // The mirrored foot keeps the margins of the unmirrored one.
  auto mirrored = r.node("qo_right_f2"), plain = r.node("qo_right_f1");
  EXPECT_EQ(mirrored->scaleX, -1);
  EXPECT_EQ(plain->scaleX, 1);
  EXPECT_EQ(mirrored->layout->left, plain->layout->left);
  EXPECT_EQ(mirrored->layout->right, plain->layout->right);
  EXPECT_EQ(mirrored->layout->top, plain->layout->top);
  EXPECT_EQ(mirrored->layout->bottom, plain->layout->bottom);
}

TEST(HomeScenes, DinnigBoyClipsPlayedInTheDiningRoomDeliverTheCueOncePerPass) {
  EXPECT_EQ(create("common.dinnigBoy").animation->timeSpeed, 0.5);

  auto scene = create("DinnigScene");
  auto boy = scene.node("common_dinnigBoy");
  ASSERT_TRUE(boy);
  auto tl = boy->runningTimeline();
  ASSERT_TRUE(tl);
  EXPECT_EQ(tl, boy->animation());
  EXPECT_EQ(tl->timeSpeed, 1.0);
  Events got;
  tl->setEventListener([&](std::string_view n, int f) { got.emplace_back(std::string(n), f); });

  struct Row {
    const char* clip;
    bool loop;
    double seconds;  // at 60 frames a second
    Events want;
    int endsOn;
  };
  const Row rows[] = {
      {"act4", false, 1.0, {{"music_s2Chopsticks", 117}}, 131},
      // looping: 45 frames, through frame 117 on three passes of 17 frames
      {"act4",
       true,
       45.0 / 60,
       {{"music_s2Chopsticks", 117}, {"music_s2Chopsticks", 117}, {"music_s2Chopsticks", 117}},
       126},
      {"act2", false, 2.0, {}, 61},
      {"act3", false, 2.0, {}, 114},
      {"act1", false, 1.0, {}, 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.clip) + (row.loop ? " looping" : ""));
    got.clear();
    ASSERT_TRUE(tl->play(row.clip, row.loop));
    for (int i = 0; i < 4; ++i) scene.root->update(row.seconds / 4);
    EXPECT_EQ(got, row.want);
    EXPECT_EQ(tl->currentFrame(), row.endsOn);
    tl->stop();
  }

  // Two frames into act4 the cue sounds, on the frame the boy was built in.
  got.clear();
  tl->play("act4");
  scene.root->update(1.0 / 60);
  EXPECT_TRUE(got.empty());
  scene.root->update(1.0 / 60);
  EXPECT_EQ(got, (Events{{"music_s2Chopsticks", 117}}));
  EXPECT_TRUE(findNode(*boy, "qo_front_eat_1")->visible);
  EXPECT_FALSE(findNode(*boy, "qo_words")->visible);

  // act1 brings back the bubble and the talk mouth; nothing else in the room moved.
  tl->play("act1");
  scene.root->update(1.0 / 60);
  EXPECT_TRUE(findNode(*boy, "qo_words")->visible);
  EXPECT_TRUE(findNode(*boy, "qo_front_mouth_1")->visible);
  EXPECT_FALSE(scene.node("common_gesture")->runningTimeline()->playing());
}

// ---------------------------------------------------------------------------------------
// The countdown clock and the closing card.

TEST(HomeScenes, CountdownClockTheTurnEndsOnThePictureItStartsFrom) {
  auto r = create("common.countdownclock");
  auto marker = r.node("c2");
  auto matrix = [&](int frame) {
    r.animation->gotoFrame(frame);
    Affine m = marker->localTransform();
    return std::vector<double>{m.a, m.b, m.c, m.d, m.tx, m.ty};
  };
  auto start = matrix(0), end = matrix(199);
  EXPECT_EQ(marker->skewX, -135.0006);  // a full turn further, never reduced
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(start[i], end[i], 1e-9) << i;
}

// ---------------------------------------------------------------------------------------
// Lookups of names that repeat in the scenes.

TEST(HomeScenes, RepeatedNamesFindTheScenesOwnNodesFirst) {
  {
    SCOPED_TRACE("DinnigScene");
    auto r = create("DinnigScene");
    auto photo1 = r.node("photo1"), photo2 = r.node("photo2");
    ASSERT_TRUE(photo1 && photo2);
    auto mask = r.node("mask"), bg = r.node("bg");
    ASSERT_TRUE(mask && bg);
    EXPECT_EQ(mask->tag, 1830);
    EXPECT_EQ(bg->tag, 482);
    EXPECT_EQ(mask->parent(), r.root.get());
    EXPECT_EQ(bg->parent(), r.root.get());
    EXPECT_NE(mask, findNode(*photo1, "mask"));
    EXPECT_NE(bg, findNode(*photo1, "bg"));
    // The frames' own nodes: photo1's first, each frame its own.
    for (const char* name : {"panel", "grid", "photoPanel", "okBtn"}) {
      auto n = r.node(name), second = findNode(*photo2, name);
      ASSERT_TRUE(n && second) << name;
      EXPECT_TRUE(under(n.get(), photo1.get())) << name;
      EXPECT_TRUE(under(second.get(), photo2.get())) << name;
      EXPECT_NE(n, second) << name;
    }
    findNode(*photo1, "okBtn")->visible = false;
    EXPECT_TRUE(findNode(*photo2, "okBtn")->visible);
    // The boy's generic bone names reach his own bones.
    auto boy = r.node("common_dinnigBoy");
    for (const char* name : {"mouth", "body", "y", "face", "head"})
      EXPECT_EQ(r.node(name)->parent(), boy.get()) << name;
    EXPECT_FALSE(r.node("qo_front_hand_4"));
  }
  {
    SCOPED_TRACE("GoodNightScene");
    auto r = create("GoodNightScene");
    auto alarm = r.node("bedroom_TClock"), clock = r.node("common_countdownclock");
    auto card = r.node("bedroom_goodnightOver");
    ASSERT_TRUE(alarm && clock && card);
    // The alarm clock's holder comes before the countdown clock's.
    for (const char* name : {"c1", "c2", "c3"}) {
      auto n = r.node(name);
      ASSERT_TRUE(n) << name;
      EXPECT_EQ(n->parent(), alarm.get()) << name;
      auto own = findNode(*clock, name);
      ASSERT_TRUE(own) << name;
      EXPECT_EQ(own->parent(), clock.get()) << name;
      EXPECT_NE(n, own) << name;
    }
    EXPECT_EQ(findNode(*clock, "c2")->skewX, -495.0006);
    auto bg = r.node("bg"), mask = r.node("mask");
    EXPECT_EQ(bg->tag, 243);
    EXPECT_EQ(mask->tag, 2119);
    EXPECT_EQ(bg->parent(), r.root.get());
    EXPECT_EQ(mask->parent(), r.root.get());
    auto cardBg = findNode(*card, "bg");
    ASSERT_TRUE(cardBg);
    EXPECT_EQ(cardBg->kind, NodeKind::Bone);
    EXPECT_EQ(findNode(*r.node("photo2"), "mask")->parent(), r.node("photo2").get());
  }
  {
    SCOPED_TRACE("WashRoomScene");
    auto r = create("WashRoomScene");
    std::vector<std::string> order;
    for (auto& c : r.root->children()) order.push_back(c->name);
    EXPECT_EQ(order, (std::vector<std::string>{"bg", "door_1_door_2_1", "boy_1", "waterTap_1",
                                               "click_0"}));
    EXPECT_TRUE(r.node("waterTap_1")->children().empty());
    for (const char* holder : {"door_1_door_2_1", "boy_1", "click_0"})
      EXPECT_EQ(r.node(holder)->children().size(), 1u) << holder;
  }
}

// ---------------------------------------------------------------------------------------
// Inner roots: where they stand on screen, and their timelines.

TEST(HomeScenes, InnerRootsStandWhereTheirHoldersPutThem) {
  struct Inner {
    const char* scene;
    const char* name;
    const char* holder;
    Vec2 onScreen;
  };
  const Inner inner[] = {
      {"DinnigScene", "common_dinnigBoy", "boy_1", {320.0684, 351.0674}},
      {"DinnigScene", "common_goodnightBoy", "boy1_0", {319.9995, 320.0668}},
      {"DinnigScene", "common_gesture", "click_0", {48.2137, 48.5227}},
      {"DinnigScene", "food", "Scene", {79.3304, 49.7144}},
      {"WashRoomScene", "washroom_WDoor", "door_1_door_2_1", {100.2159, 308.3182}},
      {"WashRoomScene", "common_goodnightBoy", "boy_1", {134.6280, 152.6356}},
      {"WashRoomScene", "common_gesture", "click_0", {48.2137, 48.5227}},
      {"GoodNightScene", "common_goodnightBoy", "boy_1_boy_7_1", {526.7776, 267.0093}},
      {"GoodNightScene", "common_duskstreetZhiren", "zhiren_1_zhiren_5_1", {357.6055, 383.1982}},
      {"GoodNightScene", "bedroom_goodnightBubble", "bubble_0", {535.8502, 403.2523}},
      {"GoodNightScene", "bedroom_goodnightOver", "over_0", {499.7433, 298.0825}},
      {"GoodNightScene", "common_countdownclock", "downClock_0", {104.1472, 541.4625}},
      {"GoodNightScene", "common_startTooth", "tooth_1_tooth_2_1", {525.6771, 505.0811}},
      {"GoodNightScene", "common_gesture", "click_0", {48.2137, 48.5227}},
  };
  for (auto& i : inner) {
    SCOPED_TRACE(std::string(i.scene) + " " + i.name);
    auto r = create(i.scene);
    auto n = r.node(i.name);
    ASSERT_TRUE(n && n->parent());
    EXPECT_EQ(n->parent()->name, i.holder);
    auto origin = n->worldTransform().apply({0, 0});
    EXPECT_NEAR(origin.x, i.onScreen.x, 1e-4);
    EXPECT_NEAR(origin.y, i.onScreen.y, 1e-4);
    auto tl = n->runningTimeline();
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl, n->animation());
    EXPECT_EQ(tl->timeSpeed, 1.0);
    EXPECT_FALSE(tl->playing());
  }
  for (const char* scene : {"DinnigScene", "WashRoomScene", "GoodNightScene"}) {
    auto r = create(scene);
    EXPECT_EQ(r.animation->duration, 0) << scene;
    EXPECT_TRUE(r.animation->clips().empty()) << scene;
    EXPECT_TRUE(r.animation->tracks().empty()) << scene;
  }
}

// ---------------------------------------------------------------------------------------
// Taps where hit areas overlap.

TEST(HomeScenes, OverlappingHitAreasGiveTheTapToTheLaterOne) {
  struct Tap {
    double x, y;
    const char* want;  // "" where nothing takes it
  };
  struct Case {
    const char* scene;
    std::vector<const char*> hide;  // what the driving code has hidden
    std::vector<Tap> taps;
  };
  const Case cases[] = {
      {"WashRoomScene",
       {},
       {{130, 200, "boy_1"},            // the boy over the door
        {130, 400, "door_1_door_2_1"},  // above the boy: the door
        {130, 60, "boy_1"},             // the boy's lowest strip, under the door's bottom
        {130, 71.2, "boy_1"},
        {130, 308.9, "door_1_door_2_1"},  // just above the boy's top edge
        {230, 200, "door_1_door_2_1"},    // right of the boy
        {773, 288, "waterTap_1"},
        {30, 60, ""},  // the gesture hint's panel takes nothing
        {600, 500, ""}}},
      {"DinnigScene",
       {"photo1", "photo2", "food"},
       {{300, 350, "boy1_0"},  // the home boy over the boy at the table
        {403, 300, "boy_1"},   // right of the home boy's holder
        {300, 270, "boy_1"},   // below it
        {100, 400, "mom_1"},   // the mother over the door
        {200, 600, "door_1_door_2_1"},
        {600, 280, "pot_1_pot_2_1"},  // the pot over the father
        {700, 400, "father_1"},
        {830, 300, "vase_1_vase_2_1"},  // the vase over the father
        {550, 100, ""},                 // a plate spot on the table takes nothing
        {500, 380, ""}}},               // the sweet takes nothing
      {"DinnigScene", {"photo1", "photo2", "food", "boy1_0"}, {{300, 350, "boy_1"}}},
      // As built the tooth, above the mask and the photo frames, still takes its taps.
      {"GoodNightScene", {}, {{525, 505, "tooth_1_tooth_2_1"}}},
      {"GoodNightScene",
       {"photo1", "photo2"},
       {{580, 300, "boy_1_boy_7_1"},      // the boy over the door
        {500, 380, "boy_1_boy_7_1"},      // the boy over the switch
        {600, 450, "tooth_1_tooth_2_1"},  // the tooth over the door
        {500, 420, "tooth_1_tooth_2_1"},  // the tooth over the switch
        {700, 300, "door_1_door_2_1"},
        {800, 100, "box_1_box_2_1_3_1"},  // the toy box over the rocking horse
        {700, 100, "muma_1_muma_2_1"},
        {150, 100, "beizi_1_beizi_2_1"},  // the quilt over the pillow
        {170, 230, "clock_1_clock_2_1"},
        {170, 203.49, ""},  // between the quilt and the clock
        {0, 100, ""},       // the pillow takes nothing here
        {411, 600, ""},     // nor the lamp
        {357, 390, ""},     // nor the paper figure
        {104, 541, ""}}},   // nor the countdown clock
  };
  for (auto& c : cases) {
    auto r = create(c.scene);
    for (auto name : c.hide) r.node(name)->visible = false;
    for (auto& t : c.taps)
      EXPECT_EQ(hitName(r, t.x, t.y), t.want) << c.scene << " (" << t.x << ", " << t.y << ")";
  }
  // As built the top photo frame takes every tap under the mask: its mask, its picture,
  // its button.
  for (const char* scene : {"DinnigScene", "GoodNightScene"}) {
    auto r = create(scene);
    auto photo2 = r.node("photo2");
    for (Vec2 p : {Vec2{700, 100}, Vec2{300, 350}, Vec2{580, 300}, Vec2{277.1, 104.4}})
      EXPECT_TRUE(under(hitTest(*r.root, p), photo2.get()))
          << scene << " (" << p.x << ", " << p.y << ")";
  }
}
