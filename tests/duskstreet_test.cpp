// The dusk street and the dusk boy: clips and cues through the runtime, the slot shift's
// drawing order, the standing and idle poses, and the scene's lookups, timelines and taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "support.h"

using namespace pb;

namespace {

// What a track can change on a node.
struct State {
  Vec2 pos, scale, skew;
  double opacity;
  bool visible;
  int z;
};
using Snapshot = std::map<std::string, State>;  // by name: the rig's names are all distinct

Snapshot snap(const Node& root) {
  Snapshot s;
  for (auto& bone : root.children()) {
    auto put = [&](const Node& n) {
      s[n.name] = {n.position, {n.scaleX, n.scaleY}, {n.skewX, n.skewY}, n.opacity, n.visible,
                   n.localZ};
    };
    put(*bone);
    for (auto& skin : bone->children()) put(*skin);
  }
  return s;
}

// "node.property" for every difference beyond the tolerances, in name order.
std::vector<std::string> diff(const Snapshot& a, const Snapshot& b, double tol = 1e-9,
                              double scaleTol = 1e-9) {
  std::vector<std::string> out;
  auto far = [](Vec2 p, Vec2 q, double t) {
    return std::fabs(p.x - q.x) > t || std::fabs(p.y - q.y) > t;
  };
  for (auto& [name, s] : a) {
    const State& t = b.at(name);
    if (far(s.pos, t.pos, tol)) out.push_back(name + ".pos");
    if (far(s.scale, t.scale, scaleTol)) out.push_back(name + ".scale");
    if (far(s.skew, t.skew, tol)) out.push_back(name + ".skew");
    if (s.opacity != t.opacity) out.push_back(name + ".opacity");
    if (s.visible != t.visible) out.push_back(name + ".visible");
    if (s.z != t.z) out.push_back(name + ".z");
  }
  return out;
}

using pbtest::hitName;
using pbtest::joined;

// The rig as it shows at a frame of its own timeline, from a fresh instance.
Snapshot atFrame(int frame) {
  auto r = create("common.duskstreetBoy");
  r.animation->gotoFrame(frame);
  return snap(*r.root);
}

// Plays a clip once at 60 frames a second, one frame a step, until it stops.
void playThrough(Timeline& tl, const char* clip) {
  ASSERT_TRUE(tl.play(clip)) << clip;
  for (int i = 0; i < 400 && tl.playing(); ++i) tl.step(1.0 / 60);
  EXPECT_FALSE(tl.playing()) << clip;
}

// The shown skins, top of the drawing order first.
std::vector<std::string> shownTopDown(const Node& rig) {
  std::vector<std::string> out;
  auto bones = rig.drawOrder();
  for (auto b = bones.rbegin(); b != bones.rend(); ++b)
    for (auto& skin : (*b)->children())
      if (skin->visible) out.push_back(skin->name);
  return out;
}

struct ClipRow {
  const char* name;
  int first, last;
  const char* before;  // the clip played just before, so it starts from elsewhere
};
const ClipRow kClips[] = {
    {"act2", 0, 29, "act8"},   {"act3", 30, 50, "act5"},   {"act4", 51, 79, "act7"},
    {"act5", 80, 103, "act2"}, {"act6", 104, 124, "act4"}, {"act7", 125, 145, "act3"},
    {"act1", 0, 0, "act6"},    {"act8", 146, 220, "act5"},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The dusk boy

TEST(DuskStreet, DuskBoyAPlayedClipJumpsToItsFirstFrameAndHoldsItsLast) {
  for (auto& c : kClips) {
    SCOPED_TRACE(c.name);
    auto r = create("common.duskstreetBoy");
    auto& tl = *r.animation;
    tl.timeSpeed = 1.0;  // as in the dusk street
    playThrough(tl, c.before);
    ASSERT_TRUE(tl.play(c.name));
    EXPECT_EQ(joined(diff(snap(*r.root), atFrame(c.first))), "") << "first frame";
    int last = tl.currentFrame();
    for (int i = 0; i < 400 && tl.playing(); ++i) {
      tl.step(1.0 / 60);
      EXPECT_GE(tl.currentFrame(), last);
      EXPECT_LE(tl.currentFrame(), c.last);
      last = tl.currentFrame();
    }
    EXPECT_EQ(tl.currentFrame(), c.last);
    tl.step(2.0);  // long after the end: the last frame stays
    EXPECT_EQ(tl.currentFrame(), c.last);
    EXPECT_EQ(joined(diff(snap(*r.root), atFrame(c.last))), "") << "last frame";
  }
}

TEST(DuskStreet, DuskBoyTheWalkSoundsTwoFootstepsAPass) {
  auto r = create("common.duskstreetBoy");
  auto& tl = *r.animation;
  tl.timeSpeed = 1.0;
  std::vector<std::pair<std::string, int>> got;
  tl.setEventListener([&](std::string_view n, int f) { got.emplace_back(std::string(n), f); });

  const std::vector<std::pair<std::string, int>> pass = {{"music_footstep", 3},
                                                         {"music_footstep", 21}};
  playThrough(tl, "act2");
  EXPECT_EQ(got, pass);

  // Looping, every pass sounds both; the walk jumps back to frame 0 between passes.
  got.clear();
  ASSERT_TRUE(tl.play("act2", true));
  for (int i = 0; i < 60; ++i) tl.step(1.0 / 60);  // two passes of 30 frames
  auto twice = pass;
  twice.insert(twice.end(), pass.begin(), pass.end());
  EXPECT_EQ(got, twice);
  EXPECT_EQ(tl.currentFrame(), 0);
  tl.stop();

  // Played at the timeline's own time speed 0.5 the walk takes twice as long, same cues.
  got.clear();
  tl.timeSpeed = 0.5;
  ASSERT_TRUE(tl.play("act2"));
  for (int i = 0; i < 20; ++i) tl.step(1.0 / 60);  // ten frames
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"music_footstep", 3}}));
  for (int i = 0; i < 100 && tl.playing(); ++i) tl.step(1.0 / 60);
  EXPECT_EQ(got, pass);
}

TEST(DuskStreet, DuskBoyTheBubbleCarriesOnFromAct6IntoAct7AndHidesAfterAct3) {
  auto r = create("common.duskstreetBoy");
  auto& tl = *r.animation;
  tl.timeSpeed = 1.0;
  auto bubble = r.node("streetgirl_f1_1"), bone = r.node("streetgirl_f1");
  ASSERT_TRUE(bubble && bone);

  playThrough(tl, "act6");
  Vec2 end = bone->position;
  ASSERT_TRUE(tl.play("act7"));
  EXPECT_TRUE(bubble->visible);
  EXPECT_EQ(bone->position, end);  // no jump across the two clips
  for (int i = 0; i < 30 && tl.playing(); ++i) {
    tl.step(1.0 / 60);
    EXPECT_TRUE(bubble->visible) << "frame " << tl.currentFrame();
  }

  playThrough(tl, "act3");
  EXPECT_TRUE(bubble->visible);
  ASSERT_TRUE(tl.play("act4"));
  EXPECT_FALSE(bubble->visible);
  EXPECT_EQ(bone->position, (Vec2{0, 0}));
}

TEST(DuskStreet, DuskBoyTheSlotShiftDrawsTheNearArmAboveTheHead) {
  auto r = create("common.duskstreetBoy");
  const std::vector<std::string> standing = {
      "qo_flank_mouth_1", "qo_flank_face_1", "qo_flank_head_1", "c_left_h1_1", "c_left_h2_1",
      "c_body_1",         "c_left_l_1",      "c_left_f_2",      "c_right_l_1", "c_right_f_1",
      "c_right_h2_1",     "c_right_h1_1",    "c_b_y_1"};
  EXPECT_EQ(shownTopDown(*r.root), standing);  // as built, nothing on the effect slots

  r.animation->timeSpeed = 1.0;
  ASSERT_TRUE(r.animation->play("act7"));
  // Upper arm, hand, mouth, face, head, then the body and the rest as they stand.
  const std::vector<std::string> shifted = {
      "streetgirl_f1_1", "qo_flank_mouth_6", "qo_flank_face_3", "qo_flank_head_2", "c_left_h1_2",
      "c_left_h2_2",     "c_body_1",         "c_left_l_1",      "c_left_f_2",      "c_right_l_1",
      "c_right_f_1",     "c_right_h2_1",     "c_right_h1_1",    "c_b_y_1"};
  EXPECT_EQ(shownTopDown(*r.root), shifted);
  // The face picture on the upper-arm bone is drawn over the head picture on the hand bone.
  auto face = r.node("c_left_h1_2"), head = r.node("c_left_h2_2");
  EXPECT_GT(face->parent()->localZ, head->parent()->localZ);
}

TEST(DuskStreet, DuskBoyTheStandingPoseRecursAndOnlyFrame160IsTheBuiltPose) {
  auto r = create("common.duskstreetBoy");
  const Snapshot built = snap(*r.root);

  // The standing pose: every track alike, scales to within 0.0001.
  const Snapshot standing = atFrame(51);
  for (int f : {79, 103, 146, 183, 220})
    EXPECT_EQ(joined(diff(atFrame(f), standing, 1e-9, 1.0001e-4)), "") << "frame " << f;
  // The two breaths' lows differ only in the face's height.
  EXPECT_EQ(joined(diff(atFrame(165), atFrame(202), 1e-9, 1.0001e-4)), "c_face.pos");

  // The builder keeps four decimals; only frame 160 gives the built values.
  std::vector<int> matching;
  for (int f = 0; f <= 220; ++f) {
    r.animation->gotoFrame(f);
    if (diff(snap(*r.root), built, 5.1e-5, 5.1e-5).empty()) matching.push_back(f);
  }
  EXPECT_EQ(matching, std::vector<int>{160});
}

// The whole-timeline counts that the check does not record: keys by kind, and the tracks
// and keys of the slots whose totals are stated.
TEST(DuskStreet, DuskBoyKeysByKindAndBySlot) {
  auto r = create("common.duskstreetBoy");
  std::map<TrackKind, int> byKind;
  std::map<std::string, std::pair<int, int>> byBone;  // tracks, keys; a skin's go to its bone
  for (auto& t : r.animation->tracks()) {
    int keys = static_cast<int>(t.keys->keys.size());
    byKind[t.kind] += keys;
    const Node* bone = t.node->parent() == r.root.get() ? t.node.get() : t.node->parent();
    byBone[bone->name].first += 1;
    byBone[bone->name].second += keys;
  }
  const std::pair<TrackKind, int> kinds[] = {{TrackKind::Visibility, 144}, {TrackKind::ZOrder, 36},
                                             {TrackKind::Color, 65},       {TrackKind::Alpha, 65},
                                             {TrackKind::Position, 373},   {TrackKind::Scale, 197},
                                             {TrackKind::Skew, 300},       {TrackKind::Event, 2}};
  for (auto [kind, keys] : kinds) EXPECT_EQ(byKind[kind], keys) << trackKindName(kind);
  EXPECT_EQ(byKind.count(TrackKind::Blend), 0u);

  struct Slot {
    const char* name;
    std::vector<const char*> bones;
    int tracks, keys;
  };
  const Slot slots[] = {
      {"near arm", {"c_left_h1", "c_left_h2"}, 22, 198},
      {"body and near leg", {"c_body", "c_left_l", "c_left_f"}, 25, 177},
      {"far arm", {"c_right_h2", "c_right_h1"}, 18, 191},
  };
  for (auto& s : slots) {
    int tracks = 0, keys = 0;
    for (auto b : s.bones) tracks += byBone[b].first, keys += byBone[b].second;
    EXPECT_EQ(tracks, s.tracks) << s.name;
    EXPECT_EQ(keys, s.keys) << s.name;
  }
}

TEST(DuskStreet, DuskBoyEveryNodeIsFoundByItsOwnNameAndSomeShowOtherPictures) {
  auto r = create("common.duskstreetBoy");
  auto found = pbtest::rigNamesFound(r);
  std::set<std::string> names(found.begin(), found.end());
  EXPECT_EQ(found.size(), 53u);  // with the root, the rig's 54 names
  EXPECT_EQ(names.size(), 53u);
  EXPECT_FALSE(names.count("duskstreetBoy"));

  // Skins named after one picture or bone that show another part's picture.
  const std::tuple<const char*, const char*, const char*> others[] = {
      {"qo_flank_face_2", "c_face", "common/texture/qo_flank_face_8.png"},
      {"qo_flank_face_3", "c_face", "common/texture/qo_flank_left_h2.png"},
      {"qo_flank_head_2", "c_head", "common/texture/qo_flank_mouth_1.png"},
      {"qo_flank_mouth_6", "c_mouth", "common/texture/qo_flank_left_h1.png"},
      {"c_left_h1_2", "c_left_h1", "common/texture/qo_flank_face_6.png"},
      {"c_left_h2_2", "c_left_h2", "common/texture/qo_flank_head.png"},
      {"c_left_f_1", "c_left_f", "common/texture/qo_flank_right_f_1.png"},
      {"c_right_h2_1", "c_right_h2", "common/texture/qo_flank_right_h1.png"},
      {"c_right_h1_2", "c_right_h1", "common/texture/qo_flank_left_h5.png"},
      {"streetgirl_f1_1", "streetgirl_f1", "common/texture/qo_words.png"},
  };
  for (auto [skin, bone, frame] : others) {
    auto n = std::dynamic_pointer_cast<Sprite>(r.node(skin));
    ASSERT_TRUE(n) << skin;
    EXPECT_EQ(n->parent()->name, bone) << skin;
    ASSERT_TRUE(n->frame);
    EXPECT_EQ(n->frame->name, frame) << skin;
  }
}

// ---------------------------------------------------------------------------------------
// The dusk street

TEST(DuskStreet, RepeatedNamesFindTheFirstInChildOrder) {
  auto r = create("DuskStreetScene");
  ASSERT_EQ(r.root->name, "Scene");
  std::vector<std::string> children;
  for (auto& c : r.root->children()) children.push_back(c->name);
  const std::vector<std::string> order = {
      "bg",           "light", "nanna_1",   "portal_1_portal_1_0",
      "portalEffect", "boy_0", "boy1_0",    "yellow_0",
      "blue_0",       "red_0", "flyZhiren", "arrow_1",
      "click_0",      "mask",  "map",       "zhiren",
      "street",       "gate",  "woods",     "sweetGame",
      "candy1",       "lake",  "candy2"};
  EXPECT_EQ(children, order);

  // Seven place figures under one name: the lookup gives the street's.
  auto first = r.node("common_mapZhiren1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tag, 11631);
  EXPECT_EQ(first->parent()->name, "street");
  const std::pair<const char*, int> places[] = {
      {"street", 11631}, {"gate", 11639}, {"woods", 11646}, {"sweetGame", 11653},
      {"candy1", 11660}, {"lake", 11667}, {"candy2", 11674}};
  std::set<const Node*> roots;
  std::set<const Timeline*> timelines;
  for (auto [panel, tag] : places) {
    auto p = r.node(panel);
    ASSERT_TRUE(p) << panel;
    ASSERT_EQ(p->children().size(), 1u) << panel;
    auto& figure = p->children()[0];
    EXPECT_EQ(figure->name, "common_mapZhiren1") << panel;
    EXPECT_EQ(figure->tag, tag) << panel;
    roots.insert(figure.get());
    timelines.insert(figure->animation().get());
  }
  EXPECT_EQ(roots.size(), 7u);  // a new root and timeline on each call
  EXPECT_EQ(timelines.size(), 7u);
  EXPECT_EQ(r.node("common_mapZhiren1"), first);  // cached, still the first

  // Inner roots answer to the scene's names, not to their own layouts'.
  for (const char* own :
       {"duskstreetBoy", "gesture", "gateYellow", "gateBlue", "gateRed", "duskstreetZhiren"})
    EXPECT_FALSE(r.node(own)) << own;
  // The dusk boy's nodes are reached by name: his holder comes before the street boy's.
  auto boy = r.node("common_duskstreetBoy");
  ASSERT_TRUE(boy);
  for (const char* name : {"c_mouth", "qo_flank_face_1", "c_b_y_1", "streetgirl_f1_1"}) {
    auto n = r.node(name);
    ASSERT_TRUE(n) << name;
    Node* up = n.get();
    while (up && up != boy.get()) up = up->parent();
    EXPECT_EQ(up, boy.get()) << name;
  }
}

TEST(DuskStreet, EmbeddedTimelinesRunAtTheSceneSpeedsAndNoClipStarts) {
  auto r = create("DuskStreetScene");
  EXPECT_EQ(r.animation->duration, 0);
  EXPECT_EQ(r.animation->timeSpeed, 1.0);
  EXPECT_TRUE(r.animation->clips().empty());
  EXPECT_FALSE(r.root->runningTimeline());

  const std::tuple<const char*, const char*, double> inner[] = {
      {"street_duskstreetLight", "light", 1.0},
      {"street_streetNanna", "nanna_1", 1.0},
      {"common_streetPortal", "portal_1_portal_1_0", 0.5},
      {"common_duskstreetBoy", "boy_0", 1.0},
      {"common_streetBoy", "boy1_0", 1.0},
      {"common_gateYellow", "yellow_0", 1.0},
      {"common_gateBlue", "blue_0", 1.0},
      {"common_gateRed", "red_0", 1.0},
      {"common_duskstreetZhiren", "flyZhiren", 1.0},
      {"common_gesture", "click_0", 1.0},
      {"street_duskstreetCompass", "map", 1.0},
      {"common_mapZhiren2", "zhiren", 1.0},
      {"common_mapZhiren1", "street", 1.0}};
  for (auto [name, holder, speed] : inner) {
    SCOPED_TRACE(name);
    auto n = r.node(name);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->parent()->name, holder);
    EXPECT_EQ(n->parent()->children().size(), 1u);
    auto tl = n->runningTimeline();
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl, n->animation());
    EXPECT_EQ(tl->timeSpeed, speed);
    EXPECT_FALSE(tl->playing());
  }
  // The boy's own layout builds his timeline at 0.5; the street runs it at 1.0.
  EXPECT_EQ(create("common.duskstreetBoy").animation->timeSpeed, 0.5);
}

TEST(DuskStreet, TheBoyWalksInTheStreetFacingRight) {
  auto r = create("DuskStreetScene");
  auto boy = r.node("common_duskstreetBoy");
  ASSERT_TRUE(boy);
  EXPECT_EQ(boy->scaleX, -0.5);
  EXPECT_EQ(boy->scaleY, 0.5);
  // Mouth and face lie towards -x in his rig, so on screen they lie right of his origin.
  Vec2 origin = boy->worldTransform().apply({0, 0});
  Vec2 mouth = findNode(*boy, "c_mouth")->worldTransform().apply({0, 0});
  EXPECT_GT(mouth.x, origin.x);
  EXPECT_NEAR(mouth.x - origin.x, 15.5, 1e-6);

  // Played by name on his inner root and advanced with the scene, the walk sounds its cues.
  auto tl = boy->animation();
  ASSERT_TRUE(tl);
  std::vector<int> frames;
  tl->setEventListener([&](std::string_view n, int f) {
    EXPECT_EQ(n, "music_footstep");
    frames.push_back(f);
  });
  ASSERT_TRUE(tl->play("act2"));
  for (int i = 0; i < 40; ++i) r.root->update(1.0 / 60);
  EXPECT_EQ(frames, (std::vector<int>{3, 21}));
  EXPECT_FALSE(tl->playing());
  EXPECT_TRUE(findNode(*boy, "c_left_f_1")->visible);  // the walk's last frame holds
}

TEST(DuskStreet, OnlyTheGrannyThePortalAndTheArrowTakeTaps) {
  auto r = create("DuskStreetScene");
  std::vector<std::string> touch;
  std::vector<const Node*> stack{r.root.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->touch) touch.push_back(n->name);
    for (auto& c : n->children()) stack.push_back(c.get());
  }
  std::sort(touch.begin(), touch.end());
  EXPECT_EQ(touch, (std::vector<std::string>{"arrow_1", "nanna_1", "portal_1_portal_1_0"}));

  // The mask and the whole map layer lie over the street and let every tap through.
  struct Tap {
    double x, y;
    const char* want;  // "" where nothing takes it
  };
  const Tap taps[] = {
      {862.4, 214.4, "nanna_1"},              // the granny, under the mask
      {862.4, 333.0, "nanna_1"},              // near her holder's top edge
      {862.4, 335.0, ""},                     // just above it
      {303.1, 316.4, "portal_1_portal_1_0"},  // the portal, with its sparkles over it
      {304.4, 313.6, "portal_1_portal_1_0"},  // on the particle emitter's origin
      {885.6, 62.4, "arrow_1"},               // the arrow, mirrored in place
      {825.0, 20.0, "arrow_1"},
      {110.7, 170.2, ""},  // the two boys
      {500.0, 100.0, ""},  // the gate sprites
      {736.4, 403.0, ""},  // the paper figure and the compass
      {123.7, 400.3, ""},  // a place panel
      {30.0, 30.0, ""},    // the gesture hint's panel
  };
  for (auto& t : taps)
    EXPECT_EQ(hitName(*r.root, {t.x, t.y}), t.want) << "(" << t.x << ", " << t.y << ")";
}
