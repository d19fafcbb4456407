// The farm boy's third rig, common.candyBoy3: what only the runtime shows. Its stated poses,
// skins, counts and cues per clip are held by the layout check.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "support.h"

using namespace pb;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr const char* kRig = "common.candyBoy3";

using pbtest::boneLooks;
using pbtest::differs;

int shownSkins(const Node& bone) {
  int n = 0;
  for (auto& skin : bone.children()) n += skin->visible;
  return n;
}

bool in(const Clip* c, int f) { return c && f >= c->startIndex && f <= c->endIndex; }

}  // namespace

// The walk sounds two footsteps a pass, at 65 and 78, however often it repeats and whatever
// played before; no other clip sounds anything, and building sounds nothing although the rig
// stands at the frame of the first step.
TEST(CandyBoy3, FootstepsSoundTwiceEachPassOfTheWalkOnly) {
  auto r = create(kRig);
  auto& tl = *r.animation;
  EXPECT_EQ(tl.timeSpeed, 0.5);  // as built; the scene runs it at 1.0
  std::vector<std::pair<int, std::string>> cues;
  pbtest::recordCues(tl, cues);
  tl.timeSpeed = 1.0;
  tl.step(1.0);
  EXPECT_FALSE(tl.playing());
  EXPECT_TRUE(cues.empty());

  const std::pair<int, std::string> step65{65, "music_footstep"}, step78{78, "music_footstep"};
  const Clip* walk = tl.clip("act2");
  ASSERT_TRUE(walk);
  ASSERT_TRUE(tl.play("act2", true));
  for (int pass = 0; pass < 3; ++pass)
    for (int f = walk->startIndex; f <= walk->endIndex; ++f) tl.step(kFrame);
  EXPECT_EQ(cues, (std::vector<std::pair<int, std::string>>{step65, step78, step65, step78, step65,
                                                            step78}));

  // Chained: the idle loop, a talk, the prop clips and the arm pump are silent; the walk played
  // once sounds its two steps and holds its last frame without a third.
  cues.clear();
  for (const char* clip :
       {"act1", "act6", "act7", "act8", "act3", "act4", "act5", "act2", "act1"}) {
    SCOPED_TRACE(clip);
    ASSERT_TRUE(tl.play(clip));
    const Clip* c = tl.clip(clip);
    for (int f = c->startIndex; f < c->endIndex; ++f) tl.step(kFrame);
    EXPECT_EQ(tl.currentFrame(), c->endIndex);
    if (std::string(clip) == "act2") {
      EXPECT_EQ(cues, (std::vector<std::pair<int, std::string>>{step65, step78}));
      tl.step(1.0);
      EXPECT_EQ(tl.currentFrame(), 85);
      EXPECT_EQ(cues.size(), 2u);
    }
  }
  EXPECT_EQ(cues.size(), 2u);

  // One long step over two passes of the looping walk still sounds every step.
  cues.clear();
  ASSERT_TRUE(tl.play("act2", true));
  tl.step(46 * kFrame);
  EXPECT_EQ(cues, (std::vector<std::pair<int, std::string>>{step65, step78, step65, step78}));
}

// Built mid-stride: the built rig equals frame 65 to the four decimals the build keeps, and no
// other frame of the timeline. Playing keeps the skins' own mirror, turn and scale.
TEST(CandyBoy3, BuiltPoseIsFrame65AndNoOtherFrame) {
  auto r = create(kRig);
  auto& tl = *r.animation;
  EXPECT_EQ(tl.currentFrame(), 65);  // a fresh instance stands at its saved pose
  const auto built = boneLooks(*r.root);
  std::vector<int> matching;
  for (int f = 0; f <= tl.duration; ++f) {
    tl.gotoFrame(f);
    if (differs(boneLooks(*r.root), built, 0.00005 + 1e-9).empty()) matching.push_back(f);
  }
  EXPECT_EQ(matching, std::vector<int>{65});

  tl.gotoFrame(0);
  Node& hand = *r.node("qo_flank_left_h2");
  EXPECT_EQ(hand.scaleX, -0.98);
  EXPECT_EQ(hand.scaleY, 0.98);
  EXPECT_EQ(hand.skewX, 13.7543);
  EXPECT_EQ(hand.skewY, 13.7543);
  Node& shadow = *r.node("qo_y");
  EXPECT_EQ(shadow.scaleX, 1.5);
  EXPECT_EQ(shadow.scaleY, 1.5);
}

// Frame by frame over the whole timeline: each body slot and the shadow show exactly one skin;
// the bubble shows only in the talk clips, the prop and the front hand only in the prop clips,
// the walking foot only in the walk; the near hand is never drawn mirrored and the shadow always
// is; in act5 the far hand's whole extra turn of Y draws as a plain turn by X. Every skin stays
// white, opaque and at its bone's depth.
TEST(CandyBoy3, EveryFrameShowsOneSkinPerSlotAndTheStatedMirrors) {
  auto r = create(kRig);
  auto& tl = *r.animation;
  const std::set<std::string> bodySlots = {
      "c_left_h1", "c_left_h2", "c_mouth",   "c_face",     "c_head",     "c_body", "c_left_l",
      "c_left_f",  "c_right_l", "c_right_f", "c_right_h2", "c_right_h1", "c_b_y"};
  const Clip* talks[] = {tl.clip("act6"), tl.clip("act3"), tl.clip("act4")};
  const Clip* props[] = {tl.clip("act7"), tl.clip("act8")};
  const Clip* walk = tl.clip("act2");
  const Clip* pump = tl.clip("act5");
  Node& farHand = *r.node("c_right_h1");
  for (int f = 0; f <= tl.duration; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    tl.gotoFrame(f);
    bool talking = in(talks[0], f) || in(talks[1], f) || in(talks[2], f);
    bool holding = in(props[0], f) || in(props[1], f);
    for (auto& bone : r.root->children()) {
      if (bodySlots.count(bone->name)) {
        EXPECT_EQ(shownSkins(*bone), 1) << bone->name;
      }
      for (auto& skin : bone->children()) {
        EXPECT_EQ(skin->localZ, bone->localZ) << skin->name;
        EXPECT_EQ(skin->opacity, 255) << skin->name;
        EXPECT_EQ(skin->color, (Color{255, 255, 255})) << skin->name;
      }
    }
    EXPECT_EQ(r.node("qo_words")->visible, talking);
    EXPECT_EQ(shownSkins(*r.node("f")), holding ? 1 : 0);
    EXPECT_EQ(shownSkins(*r.node("c_right_h3")), holding ? 1 : 0);
    EXPECT_EQ(r.node("qo_flank_left_f_1")->visible, in(walk, f));
    EXPECT_GT(r.node("qo_flank_left_h2")->worldTransform().det(), 0);
    EXPECT_LT(r.node("qo_y")->worldTransform().det(), 0);
    if (in(pump, f)) {
      double gap = farHand.skewY - farHand.skewX;
      EXPECT_GE(gap, 359.9999 - 1e-9);
      EXPECT_LE(gap, 360.0005 + 1e-9);
      Affine drawn = farHand.localTransform();
      double y = farHand.skewY;
      farHand.skewY = farHand.skewX;
      Affine plain = farHand.localTransform();
      farHand.skewY = y;
      EXPECT_NEAR(drawn.a, plain.a, 1e-4);
      EXPECT_NEAR(drawn.b, plain.b, 1e-4);
      EXPECT_NEAR(drawn.c, plain.c, 1e-12);
      EXPECT_NEAR(drawn.d, plain.d, 1e-12);
    }
  }
}

// As the prop is lifted (42-49) the far hand's Y runs a whole turn ahead of X and back: the
// hand flattens to a line at 43 and 45, shows mirrored at 44, plain at 46 (exactly as with no
// gap), mirrored and sheared at half its area at 47 and 48. Held in the Plumvale scene's
// mirrored half-size placement, a tap at the hand's centre finds it on every frame but the two
// where it is a line, and nothing breaks on those.
TEST(CandyBoy3, FarHandCollapsesToALineAndTakesNoTapThere) {
  auto r = create(kRig);
  auto& tl = *r.animation;
  auto scene = std::make_shared<Node>(NodeKind::Scene);
  r.root->position = {58, 78};
  r.root->scaleX = -0.5;
  r.root->scaleY = 0.5;
  scene->addChild(r.root);
  tl.timeSpeed = 1.0;

  NodePtr hand = r.node("qo_front_hand_23");
  ASSERT_TRUE(hand);
  hand->touch = true;  // the rig takes no taps itself; here the hand is made a hit area
  Node& bone = *r.node("c_right_h1");

  struct Row {
    int frame;
    double area;  // the drawn area against the plain hand's at 42; negative: mirrored
    bool tapped;
  };
  const Row rows[] = {{42, 1, true}, {43, 0, false},   {44, -1, true},   {45, 0, false},
                      {46, 1, true}, {47, -0.5, true}, {48, -0.5, true}, {49, 1, true}};
  ASSERT_TRUE(tl.play("act8"));
  tl.gotoFrame(42);
  const double plain = hand->worldTransform().det() / (bone.scaleX * bone.scaleY);
  ASSERT_GT(std::fabs(plain), 0);
  for (auto& row : rows) {
    SCOPED_TRACE("frame " + std::to_string(row.frame));
    while (tl.currentFrame() < row.frame) tl.step(kFrame);
    ASSERT_EQ(tl.currentFrame(), row.frame);
    ASSERT_TRUE(hand->visibleInTree());
    Affine m = hand->worldTransform();
    EXPECT_NEAR(m.det() / (bone.scaleX * bone.scaleY) / plain, row.area, 1e-6);
    Vec2 centre = m.apply({hand->size.w / 2, hand->size.h / 2});
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y));
    EXPECT_EQ(hitTest(*scene, centre), row.tapped ? hand.get() : nullptr);
    if (row.frame == 46) {
      Affine drawn = bone.localTransform();
      double y = bone.skewY;
      bone.skewY = bone.skewX;
      Affine same = bone.localTransform();
      bone.skewY = y;
      EXPECT_NEAR(drawn.a, same.a, 1e-12);
      EXPECT_NEAR(drawn.b, same.b, 1e-12);
    }
  }
}

// The lookup by name: bones are found at the first level, skins below them; a frame name that
// is no node's name finds nothing and is not cached; the crossed far-arm names find the skins
// of the other slot. Two builds share no node and no timeline.
TEST(CandyBoy3, LookupsByNodeNameNotFrameName) {
  struct Case {
    const char* key;
    const char* parent;  // the parent of the node found; nullptr: nothing is found
    const char* frame;   // a skin's frame; nullptr for a bone
  };
  const Case cases[] = {
      {"qo_words", "b_f", "common/texture/qo_words.png"},
      {"f", "candyBoy3", nullptr},
      {"c_b_y", "candyBoy3", nullptr},
      {"c_right_h3", "candyBoy3", nullptr},
      {"qo_y", "c_b_y", "common/texture/qo_y.png"},
      {"qo_flank_right_h1", "c_right_h2", "common/texture/qo_flank_right_h1.png"},
      {"qo_flank_right_h2", "c_right_h1", "common/texture/qo_flank_right_h2.png"},
      {"qo_flank_right_f_1", "c_right_f", "common/texture/qo_flank_right_f_1.png"},
      {"qo_flank_left_f_1", "c_left_f", "common/texture/qo_flank_right_f_1.png"},
      {"qo_flank_left_f_2", "c_left_f", "common/texture/qo_flank_right_f_2.png"},
      {"qo_flank_right_f_2", nullptr, nullptr},  // a frame of the near foot, no node's name
      {"qo_flank_left_h3", nullptr, nullptr},
      {"pv_f5", nullptr, nullptr},
  };
  auto r = create(kRig);
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_NO_FATAL_FAILURE(
        pbtest::expectLookup(r, c.key, c.parent, c.frame, "common/texture/common_1.plist"));
  }

  auto other = create(kRig);
  EXPECT_NE(other.root, r.root);
  EXPECT_NE(other.animation, r.animation);
  EXPECT_NE(other.node("qo_words"), r.node("qo_words"));
  other.animation->gotoFrame(0);
  EXPECT_TRUE(other.node("qo_words")->visible);
  EXPECT_FALSE(r.node("qo_words")->visible);
}
