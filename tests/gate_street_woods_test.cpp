// The gate, the street and the woods, and the boy who comes through the gate: what the layout
// check does not see. The arrival's cue through the runtime, in the rig and in the gate; the
// rules his frames keep (one face and one mouth at a time, the face and mouth riding on the
// head); lookups where names repeat or sit at different levels; taps where hit areas overlap
// or lie inside a panel that moves; inner roots placed, scaled and mirrored in the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "support.h"

using namespace pb;

namespace {

using Events = std::vector<std::pair<int, std::string>>;

using pbtest::hitName;
using pbtest::recordCues;

// Plays a clip once, one frame a step at time speed 1.0, until it stops.
void playThrough(Timeline& tl, const char* clip) {
  tl.timeSpeed = 1.0;
  ASSERT_TRUE(tl.play(clip)) << clip;
  for (int i = 0; i < 200 && tl.playing(); ++i) tl.step(1.0 / 60);
  EXPECT_FALSE(tl.playing()) << clip;
}

// Position, scale, rotation-skew and visibility of every bone and skin, by name.
std::map<std::string, std::vector<double>> snap(const Node& rig) {
  std::map<std::string, std::vector<double>> s;
  for (auto& bone : rig.children()) {
    auto put = [&](const Node& n) {
      s[n.name] = {n.position.x, n.position.y, n.scaleX,         n.scaleY,
                   n.skewX,      n.skewY,      double(n.visible)};
    };
    put(*bone);
    for (auto& skin : bone->children()) put(*skin);
  }
  return s;
}

Vec2 world(const Node& n, Vec2 local = {0, 0}) { return n.worldTransform().apply(local); }

std::vector<std::string> childNames(const Node& n) {
  std::vector<std::string> out;
  for (auto& c : n.children()) out.push_back(c->name);
  return out;
}

std::set<std::string> touchable(const Node& root) {
  std::set<std::string> out;
  std::vector<const Node*> stack{&root};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->touch) out.insert(n->name);
    for (auto& c : n->children()) stack.push_back(c.get());
  }
  return out;
}

// How deep under the root a node hangs (its children are level 1).
int level(const Node& root, const Node* n) {
  int d = 0;
  for (; n && n != &root; n = n->parent()) ++d;
  return n ? d : -1;
}

struct Tap {
  double x, y;
  const char* want;  // "" where nothing takes it
};

void expectTaps(Node& root, const std::vector<Tap>& taps) {
  for (auto& t : taps)
    EXPECT_EQ(hitName(root, {t.x, t.y}), t.want) << "(" << t.x << ", " << t.y << ")";
}

// Every inner root under its holder, with its own timeline running on it at 1.0, none playing.
void expectInnerRoots(const LayoutResult& r,
                      const std::vector<std::pair<const char*, const char*>>& inner) {
  for (auto [name, holder] : inner) {
    SCOPED_TRACE(name);
    auto n = r.node(name);
    ASSERT_TRUE(n);
    ASSERT_TRUE(n->parent());
    EXPECT_EQ(n->parent()->name, holder);
    EXPECT_EQ(n->parent()->children().size(), 1u);
    auto tl = n->runningTimeline();
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl, n->animation());
    EXPECT_EQ(tl->timeSpeed, 1.0);
    EXPECT_FALSE(tl->playing());
  }
  EXPECT_EQ(r.animation->duration, 0);
  EXPECT_EQ(r.animation->timeSpeed, 1.0);
  EXPECT_TRUE(r.animation->clips().empty());
  EXPECT_FALSE(r.root->runningTimeline());
}

// Inner roots in the scene at build: the scene point of their origin (as the placement
// tables round it, to the point), their scale, and where a point 10 to the right of the
// origin in their own space lands, which shows whether they are mirrored.
struct Placed {
  const char* name;
  double x, y, scale;
  bool mirrored;
};

void expectPlaced(const LayoutResult& r, const std::vector<Placed>& placed) {
  for (auto& p : placed) {
    SCOPED_TRACE(p.name);
    auto n = r.node(p.name);
    ASSERT_TRUE(n);
    Vec2 o = world(*n), right = world(*n, {10, 0});
    EXPECT_NEAR(o.x, p.x, 1.0);  // the tables round every placement, so a sum may land a point off
    EXPECT_NEAR(o.y, p.y, 1.0);
    EXPECT_NEAR(right.x - o.x, (p.mirrored ? -10 : 10) * p.scale, 1e-9);
    EXPECT_NEAR(right.y - o.y, 0, 1e-9);
    EXPECT_EQ(std::fabs(n->scaleX), p.scale);
    EXPECT_EQ(n->scaleY, p.scale);
  }
}

const char* kMouths[] = {"qo_flank_mouth_1", "qo_flank_mouth_7", "qo_flank_mouth_3",
                         "qo_flank_mouth_2"};
const char* kFaces[] = {"qo_flank_face_1", "qo_flank_face_5", "qo_flank_face_6"};
const char* kPuffs[] = {"streetgirl_eff_1",  "streetgirl_eff_2",  "streetgirl_eff_3",
                        "streetgirl_eff_93", "streetgirl_eff_92", "streetgirl_eff_91"};

}  // namespace

// ---------------------------------------------------------------------------------------
// The gate boy

TEST(GateStreetWoods, GateBoyTheArrivalSoundsOncePerPlayAndNoOtherClipSoundsAtAll) {
  auto r = create("common.gateBoy");
  Events got;
  recordCues(*r.animation, got);
  const Events once = {{2, "music_magegateIn"}};
  playThrough(*r.animation, "act2");
  EXPECT_EQ(got, once);
  playThrough(*r.animation, "act2");  // from its own last frame: back to 0, sounds again
  EXPECT_EQ(got, (Events{{2, "music_magegateIn"}, {2, "music_magegateIn"}}));
  got.clear();
  for (const char* clip : {"act3", "act4", "act5", "act1"}) playThrough(*r.animation, clip);
  EXPECT_EQ(got, Events{});

  // Looping, every pass sounds it.
  ASSERT_TRUE(r.animation->play("act2", true));
  for (int i = 0; i < 48; ++i) r.animation->step(1.0 / 60);  // two passes of 24 frames
  EXPECT_EQ(got, (Events{{2, "music_magegateIn"}, {2, "music_magegateIn"}}));
}

TEST(GateStreetWoods, GateBoyClipsLandOnTheirStatedFramesWhicheverClipCameBefore) {
  auto fresh = create("common.gateBoy");
  auto at = [&](int f) {
    fresh.animation->gotoFrame(f);
    return snap(*fresh.root);
  };
  const auto built = snap(*fresh.root);
  EXPECT_EQ(built, at(0));  // the start pose

  const std::tuple<const char*, int, int, const char*> clips[] = {{"act2", 0, 23, "act5"},
                                                                  {"act3", 23, 23, "act4"},
                                                                  {"act4", 24, 65, "act2"},
                                                                  {"act5", 66, 86, "act3"},
                                                                  {"act1", 0, 0, "act5"}};
  for (auto [clip, first, last, before] : clips) {
    SCOPED_TRACE(clip);
    auto r = create("common.gateBoy");
    playThrough(*r.animation, before);
    ASSERT_TRUE(r.animation->play(clip));
    EXPECT_EQ(snap(*r.root), at(first));
    playThrough(*r.animation, clip);
    EXPECT_EQ(r.animation->currentFrame(), last);
    EXPECT_EQ(snap(*r.root), at(last));
  }
  // act3 is act2's last frame; act4 and act5 end on their own first frames.
  EXPECT_EQ(at(65), at(24));
  EXPECT_EQ(at(86), at(66));

  // After the jump the happy face stays until a frame before 66 shows.
  auto r = create("common.gateBoy");
  playThrough(*r.animation, "act5");
  EXPECT_TRUE(r.node("qo_flank_face_6")->visible);
  playThrough(*r.animation, "act3");
  EXPECT_FALSE(r.node("qo_flank_face_6")->visible);
  EXPECT_TRUE(r.node("qo_flank_face_1")->visible);
}

TEST(GateStreetWoods, GateBoyOneFaceAndOneMouthFromFrame5AndThePuffOnlyWithinIt) {
  auto r = create("common.gateBoy");
  for (int f = 0; f <= 86; ++f) {
    SCOPED_TRACE(f);
    r.animation->gotoFrame(f);
    int mouths = 0, faces = 0, puffs = 0;
    for (auto n : kMouths) mouths += r.node(n)->visible;
    for (auto n : kFaces) faces += r.node(n)->visible;
    for (auto n : kPuffs) puffs += r.node(n)->visible;
    EXPECT_EQ(mouths, f >= 5 ? 1 : 0);
    EXPECT_EQ(faces, f >= 5 ? 1 : 0);
    if (f == 0 || f >= 15) {
      EXPECT_EQ(puffs, 0);
    }
    EXPECT_EQ(r.node("qo_y")->visible, f >= 8);
    EXPECT_EQ(r.node("qo_flank_head")->visible, f >= 5);
  }
}

// Outside act4 the face and mouth ride on the head: its scale and rotation-skew, and its
// position plus a fixed offset turned and scaled with it (the face's offset depends on the
// face shown), within 0.3 at every frame; at the top of the jump the mouth sits 1.4 higher.
TEST(GateStreetWoods, GateBoyTheFaceAndMouthRideOnTheHeadOutsideTheSurprise) {
  auto r = create("common.gateBoy");
  auto head = r.node("c_head"), face = r.node("c_face"), mouth = r.node("c_mouth");
  for (int f = 5; f <= 86; ++f) {
    if (f >= 24 && f <= 65) continue;  // act4
    SCOPED_TRACE(f);
    r.animation->gotoFrame(f);
    Affine m = head->localTransform();
    m.tx = m.ty = 0;
    Vec2 faceOff = r.node("qo_flank_face_6")->visible ? Vec2{-28.2, -51.1} : Vec2{-28.2, -64.1};
    for (auto [bone, off, lift] : {std::tuple{face, faceOff, 0.0},
                                   std::tuple{mouth, Vec2{-25.5, -92.9}, f == 76 ? 1.4 : 0.0}}) {
      Vec2 want = m.apply(off);
      want = {want.x + head->position.x, want.y + head->position.y + lift};
      EXPECT_LE(std::hypot(bone->position.x - want.x, bone->position.y - want.y), 0.3)
          << bone->name;
      EXPECT_EQ(bone->scaleX, head->scaleX);
      EXPECT_EQ(bone->scaleY, head->scaleY);
      EXPECT_EQ(bone->skewX, head->skewX);
      EXPECT_EQ(bone->skewY, head->skewY);
    }
  }
}

// The jump's marks that are given as spans or distances rather than as one value each.
TEST(GateStreetWoods, GateBoyTheJumpKeepsTheSpansItsMarksGive) {
  auto r = create("common.gateBoy");
  struct Span {
    int frame;
    const char* bone;
    double Node::*value;
    double lo, hi;
  };
  const Span spans[] = {
      // at the top, head, torso, legs and near upper arm stretched to about (0.95-0.96, 1.02-1.03)
      {76, "c_head", &Node::scaleX, 0.95, 0.96},
      {76, "c_head", &Node::scaleY, 1.02, 1.03},
      {76, "c_body", &Node::scaleX, 0.95, 0.96},
      {76, "c_body", &Node::scaleY, 1.02, 1.03},
      {76, "c_left_l", &Node::scaleX, 0.95, 0.96},
      {76, "c_left_l", &Node::scaleY, 1.02, 1.03},
      {76, "c_right_l", &Node::scaleX, 0.95, 0.96},
      {76, "c_right_l", &Node::scaleY, 1.02, 1.03},
      {76, "c_left_h1", &Node::scaleX, 0.95, 0.96},
      {76, "c_left_h1", &Node::scaleY, 1.02, 1.03},
      // at the landing the legs widen to 1.08-1.09
      {83, "c_left_l", &Node::scaleX, 1.08, 1.09},
      {83, "c_right_l", &Node::scaleX, 1.08, 1.09},
  };
  for (auto& s : spans) {
    r.animation->gotoFrame(s.frame);
    double v = (*r.node(s.bone)).*s.value;
    EXPECT_GE(v, s.lo - 1e-9) << s.frame << " " << s.bone;
    EXPECT_LE(v, s.hi + 1e-9) << s.frame << " " << s.bone;
  }
  // At the top the feet are 55 to 60 above the ground they stand on and 69.8 apart.
  r.animation->gotoFrame(23);
  const double nearGround = r.node("c_left_f")->position.y,
               farGround = r.node("c_right_f")->position.y;
  r.animation->gotoFrame(76);
  auto nearFoot = r.node("c_left_f")->position, farFoot = r.node("c_right_f")->position;
  for (double lift : {nearFoot.y - nearGround, farFoot.y - farGround}) {
    EXPECT_GE(lift, 55 - 1e-9);
    EXPECT_LE(lift, 60 + 1e-9);
  }
  EXPECT_NEAR(nearFoot.x - farFoot.x, 69.8, 0.05);
}

TEST(GateStreetWoods, GateBoyEveryNameOccursOnceAndIsFoundFromTheResult) {
  auto r = create("common.gateBoy");
  auto found = pbtest::rigNamesFound(r);
  std::set<std::string> names(found.begin(), found.end());
  EXPECT_EQ(found.size(), 41u);  // seventeen bones, twenty-four skins
  EXPECT_EQ(names.size(), 41u);
  EXPECT_FALSE(r.node("gateBoy"));  // the root answers as `root`, not by its name
  EXPECT_FALSE(r.node("qo_flank_mouth_4"));
  // Bones that show another part's picture.
  const std::pair<const char*, const char*> crossed[] = {
      {"c_right_h2", "qo_flank_right_h1"}, {"c_right_h1", "qo_flank_right_h2"},
      {"c_left_f", "qo_flank_right_f_2"},  {"c_right_f", "qo_flank_right_f_1"},
      {"f3", "streetgirl_eff_93"},         {"f1", "streetgirl_eff_91"}};
  for (auto [bone, skin] : crossed) EXPECT_EQ(r.node(skin)->parent(), r.node(bone).get()) << skin;
}

// ---------------------------------------------------------------------------------------
// The gate

TEST(GateStreetWoods, GateBuildingOrderLookupsAndRepeatedBoneNames) {
  auto r = create("GateScene");
  ASSERT_EQ(r.root->name, "Scene");
  const std::vector<std::string> order = {"bg",
                                          "door_0",
                                          "frontBg",
                                          "lock_1",
                                          "portal_0",
                                          "ququ_1_ququ_2_1",
                                          "zhiren_1_zhiren_2_1",
                                          "butterfly_1_butterfly_2_1",
                                          "butterfly2_1_butterfly2_2_1",
                                          "boy_0",
                                          "boy1_0",
                                          "yellow_1_yellow_9_1",
                                          "red_1_red_9_1",
                                          "blue_1_blue_9_1",
                                          "click_0",
                                          "puzzle",
                                          "portalEffect"};
  EXPECT_EQ(childNames(*r.root), order);

  // Two panels at one spot, each with its boy on the second level.
  auto boy0 = r.node("boy_0"), boy1 = r.node("boy1_0");
  ASSERT_TRUE(boy0 && boy1);
  EXPECT_NE(boy0, boy1);
  EXPECT_EQ(boy0->position, boy1->position);
  EXPECT_EQ(boy0->size, boy1->size);
  for (auto [name, holder] :
       {std::pair{"common_gateBoy", boy0}, std::pair{"common_streetBoy", boy1}}) {
    auto n = r.node(name);
    ASSERT_TRUE(n) << name;
    EXPECT_EQ(n->parent(), holder.get());
    EXPECT_EQ(level(*r.root, n.get()), 2);
  }
  // The puzzle view hangs from the root itself, sized to the design area, at the origin.
  auto puzzle = r.node("puzzle");
  ASSERT_TRUE(puzzle);
  EXPECT_EQ(puzzle->parent(), r.root.get());
  EXPECT_EQ(puzzle->size, (Size{960, 640}));
  EXPECT_EQ(puzzle->position, (Vec2{0, 0}));
  // The sparkles are the last child, drawn over the puzzle view, and add their light.
  auto fx = std::dynamic_pointer_cast<ParticleEmitter>(r.node("portalEffect"));
  ASSERT_TRUE(fx);
  EXPECT_EQ(r.root->children().back(), fx);
  EXPECT_EQ(r.root->drawOrder().back(), fx.get());
  EXPECT_EQ(fx->file, "common/texture/teleport.plist");
  EXPECT_EQ(fx->blend, (BlendFunc{770, 1}));
  EXPECT_EQ(fx->position, (Vec2{469, 317}));

  // The thirty names under the root are all different, on the first two levels.
  std::set<std::string> names;
  for (auto& c : r.root->children()) {
    names.insert(c->name);
    EXPECT_EQ(r.node(c->name), c);
    if (c->name != "puzzle" && c->name != "portalEffect")
      for (auto& inner : c->children()) {
        names.insert(inner->name);
        EXPECT_EQ(r.node(inner->name), inner);
      }
  }
  EXPECT_EQ(names.size(), 30u);

  // f1 to f4 are bones of the gate boy and of each gate sprite: each inner root reaches its
  // own; the scene's lookup gives the first in child order, the boy's.
  for (const char* bone : {"f4", "f3", "f2", "f1"}) {
    for (const char* inner :
         {"common_gateBoy", "common_gateYellow", "common_gateRed", "common_gateBlue"}) {
      auto root = r.node(inner);
      auto n = findNode(*root, bone);
      ASSERT_TRUE(n) << inner << " " << bone;
      EXPECT_EQ(n->parent(), root.get()) << inner << " " << bone;
    }
    EXPECT_EQ(r.node(bone)->parent(), r.node("common_gateBoy").get()) << bone;
  }
  for (const char* none : {"gateBoy", "streetBoy", "gesture", "Layer", "no_such_node"})
    EXPECT_FALSE(r.node(none)) << none;
  EXPECT_FALSE(r.root->values.count("no_such_node"));  // a miss is not cached
}

TEST(GateStreetWoods, GateTimelinesPlacementAndTheBoyArrivingInTheScene) {
  auto r = create("GateScene");
  expectInnerRoots(r, {{"gate_gateDoor", "door_0"},
                       {"gate_gateLock", "lock_1"},
                       {"common_streetPortal", "portal_0"},
                       {"gate_gateQuqu", "ququ_1_ququ_2_1"},
                       {"common_gateZhiren", "zhiren_1_zhiren_2_1"},
                       {"gate_gateButterfly", "butterfly_1_butterfly_2_1"},
                       {"gate_gateButterfly2", "butterfly2_1_butterfly2_2_1"},
                       {"common_gateBoy", "boy_0"},
                       {"common_streetBoy", "boy1_0"},
                       {"common_gateYellow", "yellow_1_yellow_9_1"},
                       {"common_gateRed", "red_1_red_9_1"},
                       {"common_gateBlue", "blue_1_blue_9_1"},
                       {"common_gesture", "click_0"}});
  auto puzzle = r.node("puzzle");  // no holder: straight on the root
  EXPECT_EQ(puzzle->runningTimeline(), puzzle->animation());
  EXPECT_EQ(puzzle->animation()->timeSpeed, 1.0);
  expectPlaced(r, {{"gate_gateDoor", 477, 302, 1, false},
                   {"gate_gateLock", 478, 307, 1, false},
                   {"common_streetPortal", 470, 313, 1, false},
                   {"gate_gateQuqu", 845, 82, 1, false},
                   {"common_gateZhiren", 895, 341, 1, false},
                   {"gate_gateButterfly", 120, 383, 0.6, false},
                   {"gate_gateButterfly2", 804, 395, 0.6, false},
                   {"common_gateBoy", 594, 128, 0.6, false},
                   {"common_streetBoy", 594, 128, 0.6, false},
                   {"common_gateYellow", 332, 118, 1, false},
                   {"common_gateRed", 262, 78, 1, false},
                   {"common_gateBlue", 377, 55, 1, false},
                   {"common_gesture", 48, 49, 1, false}});

  // The boy comes in when the driving code plays his clip and the scene runs: the cue, then
  // the standing pose facing left, his mouth left of his origin on screen.
  auto boy = r.node("common_gateBoy");
  auto tl = boy->animation();
  Events got;
  recordCues(*tl, got);
  EXPECT_FALSE(findNode(*boy, "qo_flank_head")->visibleInTree());
  ASSERT_TRUE(tl->play("act2"));
  for (int i = 0; i < 30; ++i) r.root->update(1.0 / 60);
  EXPECT_EQ(got, (Events{{2, "music_magegateIn"}}));
  EXPECT_FALSE(tl->playing());
  EXPECT_TRUE(findNode(*boy, "qo_flank_head")->visibleInTree());
  Vec2 mouth = world(*findNode(*boy, "c_mouth")), origin = world(*boy);
  EXPECT_NEAR(mouth.x - origin.x, 0.6 * -31, 1e-9);
  EXPECT_NEAR(mouth.y - origin.y, 0.6 * 19.4, 1e-9);
}

TEST(GateStreetWoods, GateTapsTakeTheLockTheButterfliesAndTheSpritesOnly) {
  auto r = create("GateScene");
  EXPECT_EQ(
      touchable(*r.root),
      (std::set<std::string>{"lock_1", "butterfly_1_butterfly_2_1", "butterfly2_1_butterfly2_2_1",
                             "yellow_1_yellow_9_1", "red_1_red_9_1", "blue_1_blue_9_1"}));
  expectTaps(*r.root,
             {
                 {478, 307, "lock_1"},  // the lock, over the door and under the puzzle view
                 {470, 250, ""},        // the portal below the lock takes nothing here
                 {520, 258, "lock_1"},  // the lock over the boys' holders
                 {580, 150, ""},        // the two boys
                 {109, 394, "butterfly_1_butterfly_2_1"},
                 {791, 403, "butterfly2_1_butterfly2_2_1"},
                 {350, 95, "blue_1_blue_9_1"},  // yellow and blue overlap: blue is built later
                 {350, 130, "yellow_1_yellow_9_1"},
                 {296, 60, "red_1_red_9_1"},  // red's right edge, just left of yellow's
                 {261, 85, "red_1_red_9_1"},
                 {845, 82, ""},  // the cricket and the paper figure take none here
                 {895, 325, ""},
                 {30, 30, ""},          // the gesture hint's holder
                 {469, 317, "lock_1"},  // under the sparkles' origin
             });
}

// ---------------------------------------------------------------------------------------
// The street

TEST(GateStreetWoods, StreetTheStreetPanelCarriesItsNodesAndTheRootKeepsTheRest) {
  auto r = create("StreetScene");
  EXPECT_EQ(childNames(*r.root),
            (std::vector<std::string>{"bg", "boy_0", "car1", "car2", "wind_0",
                                      "walkBtn_1_walkBtn_2_0_2_1", "click_0"}));
  auto bg = std::dynamic_pointer_cast<Panel>(r.node("bg"));
  ASSERT_TRUE(bg);  // the street panel, not a picture
  EXPECT_EQ(bg->size, (Size{2160, 880}));
  EXPECT_TRUE(bg->touch);
  EXPECT_FALSE(bg->drawsBackground());
  EXPECT_EQ(childNames(*bg),
            (std::vector<std::string>{"bg1", "bg2", "nanna_0", "girl_0", "portal_1_portal_1_0",
                                      "portalEffect", "sun_0", "sweet_0", "zhiren_1_zhiren_5_0"}));
  EXPECT_EQ(world(*bg), (Vec2{-1098, -138}));  // its lower-left corner: the right end shows

  // The twenty-five names on their levels.
  const std::pair<const char*, int> levels[] = {{"bg", 1},
                                                {"boy_0", 1},
                                                {"car1", 1},
                                                {"car2", 1},
                                                {"wind_0", 1},
                                                {"walkBtn_1_walkBtn_2_0_2_1", 1},
                                                {"click_0", 1},
                                                {"bg1", 2},
                                                {"bg2", 2},
                                                {"nanna_0", 2},
                                                {"girl_0", 2},
                                                {"portal_1_portal_1_0", 2},
                                                {"portalEffect", 2},
                                                {"sun_0", 2},
                                                {"sweet_0", 2},
                                                {"zhiren_1_zhiren_5_0", 2},
                                                {"common_streetBoy", 2},
                                                {"street_streetWind", 2},
                                                {"street_streetWalkBtn", 2},
                                                {"common_gesture", 2},
                                                {"street_streetNanna", 3},
                                                {"street_streetGirl", 3},
                                                {"common_streetPortal", 3},
                                                {"street_streetSun", 3},
                                                {"street_streetZhiren", 3}};
  for (auto [name, lv] : levels) {
    auto n = r.node(name);
    ASSERT_TRUE(n) << name;
    EXPECT_EQ(level(*r.root, n.get()), lv) << name;
  }
  EXPECT_FALSE(r.node("Layer"));
  EXPECT_FALSE(r.node("streetBoy"));

  expectInnerRoots(r, {{"street_streetNanna", "nanna_0"},
                       {"street_streetGirl", "girl_0"},
                       {"common_streetPortal", "portal_1_portal_1_0"},
                       {"street_streetSun", "sun_0"},
                       {"street_streetZhiren", "zhiren_1_zhiren_5_0"},
                       {"common_streetBoy", "boy_0"},
                       {"street_streetWind", "wind_0"},
                       {"street_streetWalkBtn", "walkBtn_1_walkBtn_2_0_2_1"},
                       {"common_gesture", "click_0"}});
  expectPlaced(r, {{"street_streetNanna", -12, 302, 0.5, false},
                   {"street_streetGirl", -707, 264, 0.5, false},
                   {"common_streetPortal", -510, 322, 1, false},
                   {"street_streetSun", 990, 683, 1, false},
                   {"street_streetZhiren", 33, 255, 1, false},
                   {"common_streetBoy", 667, 252, 0.5, false},
                   {"street_streetWind", 24, 408, 1, false},
                   {"street_streetWalkBtn", 672, 105, 1, false},
                   {"common_gesture", 48, 49, 1, false}});

  // The left car is turned round in its place; the right one is not.
  auto car1 = r.node("car1"), car2 = r.node("car2");
  EXPECT_EQ(std::pair(car1->scaleX, car1->scaleY), std::pair(-1.0, 1.0));
  EXPECT_EQ(std::pair(car2->scaleX, car2->scaleY), std::pair(1.0, 1.0));
  EXPECT_NEAR(world(*car1, {0, 0}).x, -99.5, 1e-9);  // its left edge drawn on the right
  EXPECT_NEAR(world(*car1, {565, 0}).x, -664.5, 1e-9);

  // Moving the panel moves the street and what stands on it; the root's nodes stay.
  const char* carried[] = {"street_streetGirl",   "street_streetNanna", "common_streetPortal",
                           "portalEffect",        "street_streetSun",   "sweet_0",
                           "zhiren_1_zhiren_5_0", "street_streetZhiren"};
  const char* staying[] = {"boy_0",  "common_streetBoy",          "car1",    "car2",
                           "wind_0", "walkBtn_1_walkBtn_2_0_2_1", "click_0", "common_gesture"};
  std::map<std::string, Vec2> before;
  for (auto n : carried) before[n] = world(*r.node(n));
  for (auto n : staying) before[n] = world(*r.node(n));
  bg->position.x += 1000;
  for (auto n : carried) EXPECT_EQ(world(*r.node(n)).x, before[n].x + 1000) << n;
  for (auto n : staying) EXPECT_EQ(world(*r.node(n)), before[n]) << n;
}

TEST(GateStreetWoods, StreetTapsAndThePortalThatComesIntoView) {
  auto r = create("StreetScene");
  EXPECT_EQ(touchable(*r.root),
            (std::set<std::string>{"bg", "portal_1_portal_1_0", "zhiren_1_zhiren_5_0",
                                   "walkBtn_1_walkBtn_2_0_2_1"}));
  // The portal and its sparkles: the emitter beside the portal's centre, in the panel.
  auto fx = std::dynamic_pointer_cast<ParticleEmitter>(r.node("portalEffect"));
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->parent()->name, "bg");
  EXPECT_EQ(fx->blend, (BlendFunc{770, 1}));
  EXPECT_EQ(fx->file, "common/texture/teleport.plist");
  EXPECT_EQ(world(*fx), (Vec2{-512, 320}));

  Node& scene = *r.root;
  expectTaps(
      scene,
      {
          {253, 116, "zhiren_1_zhiren_5_0"},  // the paper figure's hit area, in front of the street
          {33, 255, "bg"},                    // the paper figure's root is not over its hit area
          {668, 105, "walkBtn_1_walkBtn_2_0_2_1"},
          {668, 250, "bg"},                    // the boy takes nothing: the street behind him does
          {80, 400, "bg"},                     // the wind
          {30, 30, "bg"},                      // the gesture hint's holder
          {-510, 322, "portal_1_portal_1_0"},  // the portal, off screen at the left
          {-382, 70, "bg"},                    // the left car, off screen
          {1100, 40, ""},                      // the right car, beyond the street panel
      });
  r.node("bg")->position.x += 1000;  // the street slides right: the portal is on screen
  expectTaps(scene, {
                        {490, 322, "portal_1_portal_1_0"},
                        {1253, 116, "zhiren_1_zhiren_5_0"},
                        {253, 116, "bg"},
                        {668, 105, "walkBtn_1_walkBtn_2_0_2_1"},
                    });
}

// ---------------------------------------------------------------------------------------
// The woods

TEST(GateStreetWoods, WoodsRepeatedFruitNamesFindTheApplesOfDialog4) {
  auto r = create("WoodsScene");
  ASSERT_EQ(r.root->children().size(), 43u);
  auto dialog4 = r.node("dialog4");
  ASSERT_TRUE(dialog4);
  const char* names[] = {"fruit1_1", "fruit1_2", "fruit2_1", "fruit2_2",
                         "fruit3_1", "fruit3_2", "fruit4_1", "fruit4_2"};
  for (auto name : names) {
    auto n = std::dynamic_pointer_cast<ImageView>(r.node(name));
    ASSERT_TRUE(n) << name;
    EXPECT_EQ(n->parent(), dialog4.get()) << name;
    EXPECT_EQ(r.node(name), n) << name;  // cached: the same node again
  }
  // The other kinds by name within their own dialog.
  const std::tuple<const char*, const char*, const char*, double> within[] = {
      {"dialog4", "fruit1_1", "woods/texture/fruit_apple_1.png", 0.6},
      {"dialog4", "fruit3_2", "woods/texture/fruit_apple_2.png", 0.6},
      {"dialog3", "fruit3_2", "woods/texture/fruit_grape_2.png", 0.6},
      {"dialog2", "fruit2_1", "woods/texture/fruit_banana_1.png", 0.6},
      {"dialog1", "fruit1_1", "woods/texture/fruit_orange_1.png", 0.8},
      {"dialog1", "fruit1_2", "woods/texture/fruit_orange_2.png", 0.8}};
  for (auto [dialog, name, frame, scale] : within) {
    SCOPED_TRACE(std::string(dialog) + "/" + name);
    auto n = std::dynamic_pointer_cast<ImageView>(findNode(*r.node(dialog), name));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->parent()->name, dialog);
    EXPECT_EQ(n->texture, frame);
    EXPECT_EQ(n->scaleX, scale);
  }
  EXPECT_EQ(findNode(*r.node("dialog1"), "fruit1_1"), findNode(*r.node("dialog1"), "fruit1_1"));
  EXPECT_NE(findNode(*r.node("dialog1"), "fruit1_1"), r.node("fruit1_1"));
  EXPECT_FALSE(findNode(*r.node("dialog1"), "fruit2_1"));
  EXPECT_FALSE(r.node("fruit5_1"));

  // The five panels at one spot, dialog1 drawn last; the second frame of a pair over the first.
  std::vector<std::string> spot;
  for (auto n : r.root->drawOrder())
    if (n->position == Vec2{291, 174}) spot.push_back(n->name);
  EXPECT_EQ(spot,
            (std::vector<std::string>{"dialog_0", "dialog4", "dialog3", "dialog2", "dialog1"}));
  auto pair = dialog4->drawOrder();
  EXPECT_EQ(pair[0]->name, "fruit1_1");
  EXPECT_EQ(pair[1]->name, "fruit1_2");
}

TEST(GateStreetWoods, WoodsTimelinesAndTheMirroredSpritesWaitingOffScreen) {
  auto r = create("WoodsScene");
  expectInnerRoots(r, {{"woods_woodsBear", "bear_1_bear_2_1"},
                       {"woods_woodsBeetle", "beetle_1_beetle_2_1"},
                       {"woods_woodsMushroom", "mushroom_1_mushroom_2_1"},
                       {"woods_woodsSquirrel", "squirrel_1_squirrel_4_1"},
                       {"woods_gateQuqu", "ququ_1_ququ_2_1"},
                       {"common_gateZhiren", "zhiren_1_zhiren_2_1"},
                       {"common_streetBoy", "boy_0"},
                       {"common_gateYellow", "yellow_1_yellow_9_1"},
                       {"common_gateRed", "red_1_red_9_1"},
                       {"common_gateBlue", "blue_1_blue_9_1"},
                       {"woods_woodsDialog", "dialog_0"},
                       {"common_gesture", "click_0"}});
  expectPlaced(r, {{"woods_woodsBear", 237, 111, 1, false},
                   {"woods_woodsBeetle", 347, 180, 1, false},
                   {"woods_woodsMushroom", 438, 130, 1, false},
                   {"woods_woodsSquirrel", 837, 216, 1, false},
                   {"woods_gateQuqu", 819, 96, 1, false},
                   {"common_gateZhiren", 911, 127, 1, false},
                   {"common_streetBoy", 1134, 89, 0.5, false},
                   {"common_gateYellow", 1214, 73, 1, true},
                   {"common_gateRed", 1256, 37, 1, true},
                   {"common_gateBlue", 1176, 23, 1, true},
                   {"woods_woodsDialog", 401, 244, 1, false},
                   {"common_gesture", 48, 49, 1, false}});
  EXPECT_NEAR(world(*r.node("common_streetBoy")).x, 1134.4,
              1e-9);  // the precise spot, not (1134, 89)
  EXPECT_NEAR(world(*r.node("common_streetBoy")).y, 89.4, 1e-9);

  // A mirrored sprite's puff, up and to the right in its own rig, comes out to the left.
  auto blue = r.node("common_gateBlue");
  auto tl = blue->animation();
  ASSERT_TRUE(tl->play("act2"));
  r.root->update(1.0 / 60);  // frame 1: the puff up and to the right of the rig's origin
  auto puff = findNode(*blue, "f4");
  EXPECT_EQ(puff->parent(), blue.get());
  ASSERT_GT(puff->position.x, 0);
  ASSERT_GT(puff->position.y, 0);
  Vec2 p = world(*puff);
  EXPECT_NEAR(p.x, 1176 - puff->position.x, 1e-9);
  EXPECT_NEAR(p.y, 23 + puff->position.y, 1e-9);
  // And every figure waiting there lies wholly right of the design area.
  for (const char* holder : {"boy_0", "yellow_1_yellow_9_1", "red_1_red_9_1", "blue_1_blue_9_1"})
    EXPECT_GT(world(*r.node(holder)).x, 960) << holder;
}

TEST(GateStreetWoods, WoodsTapsWhereHitAreasOverlapOrHangFromAnOffCentrePoint) {
  auto r = create("WoodsScene");
  auto touch = touchable(*r.root);
  EXPECT_EQ(touch.size(), 34u);  // nine holders, twenty-four fruit, the arrow
  for (const char* none :
       {"bg", "stone", "boy_0", "dialog_0", "dialog1", "dialog4", "fruit1_1", "click_0"})
    EXPECT_FALSE(touch.count(none)) << none;
  expectTaps(
      *r.root,
      {
          {335, 200, "beetle_1_beetle_2_1"},  // the beetle's hit area over the bear's
          {300, 100, "bear_1_bear_2_1"},
          {320, 230, "bear_1_bear_2_1"},  // the bear's top, under the dialogs that take nothing
          {400, 260, ""},                 // the dialogs
          {500, 323, "apple2_1"},         // a hanging apple over the dialogs
          {73, 62, "arrow_1"},            // the arrow under the gesture hint's holder
          {695, 300, "apple4_1"},         // apple 4 hangs from a point left of its centre
          {773, 300, "apple4_1"},
          {692, 300, ""},
          {775, 300, ""},
          {351, 650, "orange1_1"},  // its top above the design area
          {351, 570, ""},           // just below it: each fruit reaches 80 down
          {351, 575, "orange1_1"},
          {1130, 100, ""},  // the street boy waiting off screen
          {1214, 60, "yellow_1_yellow_9_1"},
          {1200, 55, "blue_1_blue_9_1"},  // blue, built last, over yellow
          {1230, 60, "red_1_red_9_1"},    // red over yellow
          {1214, 100, "yellow_1_yellow_9_1"},
          {1215, 30, ""},  // between blue and red
      });
}
