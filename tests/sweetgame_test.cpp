#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "picturebook/layout.h"
#include "registry.h"
#include "support.h"

using namespace pb;

namespace {

constexpr double kFrame = 1.0 / 60;

using pbtest::collect;
using pbtest::hitName;

// A point inside a node's own box (0..w, 0..h), in the scene.
Vec2 inBox(const Node& n, double fx, double fy) {
  return n.worldTransform().apply({n.size.w * fx, n.size.h * fy});
}

}  // namespace

// The four figures stand in their holders where the scene puts them: the boy's holder mirrors
// him about its centre (origin 4 points left of it, drawn at x -0.5, y 0.5), the crow's inner
// root halves it, the spider and the paper figure are drawn at full size.
TEST(SweetGame, SceneHoldersPlaceTheFiguresInTheScene) {
  auto r = create("SweetGameScene");
  struct Case {
    const char* inner;
    Vec2 origin;
    double a, d;  // net scale on screen
  };
  const Case cases[] = {
      {"common_candyBoy", {331.8824, 129.5462}, -0.5, 0.5},
      {"common_gateZhiren", {726.2344, 1568.3992}, 1, 1},
      {"sweetGame_candySpider", {353.3166, 726.3126}, 1, 1},
      {"sweetGame_candyCrow", {969.0894, 1152.205}, 0.5, 0.5},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.inner);
    auto n = r.node(c.inner);
    ASSERT_TRUE(n);
    Affine m = n->worldTransform();
    EXPECT_NEAR(m.tx, c.origin.x, 1e-4);
    EXPECT_NEAR(m.ty, c.origin.y, 1e-4);
    EXPECT_NEAR(m.a, c.a, 1e-12);
    EXPECT_NEAR(m.d, c.d, 1e-12);
    EXPECT_NEAR(m.b, 0, 1e-12);
    EXPECT_NEAR(m.c, 0, 1e-12);
  }
  // Mirrored, the boy's face (drawn at -x in his rig) lies right of his origin, towards the
  // first platform.
  auto face = r.node("c_face");
  ASSERT_TRUE(face);
  EXPECT_GT(face->worldTransform().tx, 331.8824);
}

// The ten platforms, the ten sweets and the skip button take taps; a sweet lying on its
// platform takes the tap over it; the holders, the starting platform, the clouds and the tree
// take none, so a tap on a figure meets nothing.
TEST(SweetGame, SceneTapsReachPlatformsSweetsAndTheSkipButtonOnly) {
  auto r = create("SweetGameScene");
  Node& root = *r.root;
  std::vector<NodePtr> all;
  collect(r.root, all);
  std::set<std::string> touch;
  for (auto& n : all)
    if (n->touch) touch.insert(n->name);
  std::set<std::string> want{"jumpOverBtn_1"};
  for (int i = 1; i <= 10; ++i) {
    want.insert("tree" + std::to_string(i) + "_1");
    want.insert("sweet" + std::to_string(i) + "_1");
  }
  EXPECT_EQ(touch, want);

  for (int i = 1; i <= 10; ++i) {
    std::string sweet = "sweet" + std::to_string(i) + "_1",
                tree = "tree" + std::to_string(i) + "_1";
    SCOPED_TRACE(tree);
    // The sweet's centre: the sweet, drawn over its platform (sweet 10 turned as it lies).
    EXPECT_EQ(hitName(root, inBox(*r.node(sweet), 0.5, 0.5)), sweet);
    // The platform's lower middle, below its sweet.
    EXPECT_EQ(hitName(root, inBox(*r.node(tree), 0.5, 0.15)), tree);
  }
  struct Case {
    Vec2 point;
    const char* hit;  // "" none
  };
  const Case cases[] = {
      {{65, 575}, "jumpOverBtn_1"},
      {{14, 624}, "jumpOverBtn_1"},
      {{331.8824, 129.5462}, ""},    // the boy's origin
      {{335.8824, 200}, "tree2_1"},  // the boy's holder where platform 2 overlaps it
      {{341.2531, 40}, ""},          // the starting platform
      {{726.2344, 1568.3992}, ""},   // the paper figure
      {{353.3166, 726.3126}, ""},    // the spider
      {{969.0894, 1152.205}, ""},    // the crow
      {{84.7319, 1791.833}, ""},     // a cloud
      {{475, 1600}, ""},             // the trunk
      {{900, 100}, ""},              // the backdrop
  };
  for (auto& c : cases) EXPECT_EQ(hitName(root, c.point), c.hit) << c.point.x << ", " << c.point.y;
}

// The scene's 71 children and 76 nodes carry distinct names; an inner root answers to its
// inner name only; the lookup reaches the boy's bones and skins below every node of the scene.
TEST(SweetGame, SceneLookupsByName) {
  auto r = create("SweetGameScene");
  EXPECT_EQ(r.root->name, "Scene");
  EXPECT_EQ(r.root->children().size(), 71u);
  std::vector<NodePtr> own;
  own.push_back(r.root);
  for (auto& c : r.root->children()) {
    own.push_back(c);
    for (auto& inner : c->children()) own.push_back(inner);
  }
  EXPECT_EQ(own.size(), 76u);
  std::set<std::string> names;
  for (auto& n : own) names.insert(n->name);
  EXPECT_EQ(names.size(), own.size());

  EXPECT_FALSE(r.node("gateZhiren"));
  EXPECT_FALSE(r.node("candyBoy"));
  auto boy = r.node("common_candyBoy");
  ASSERT_TRUE(boy);
  EXPECT_EQ(r.node("f4")->parent(), boy.get());
  EXPECT_EQ(r.node("c_right_h1_3")->parent()->name, "c_right_h1");
  EXPECT_EQ(r.node("tree15")->parent(), r.root.get());
  EXPECT_EQ(r.node("tree10_1")->position, (Vec2{381.8645, 1447.687}));

  // The scene's own timeline is empty and runs nowhere; the boy's runs on his inner root at
  // speed 1, playing nothing.
  EXPECT_EQ(r.animation->duration, 0);
  EXPECT_TRUE(r.animation->clips().empty());
  EXPECT_FALSE(r.animation->clip("act1"));
  auto tl = boy->animation();
  ASSERT_TRUE(tl);
  EXPECT_EQ(boy->runningTimeline(), tl);
  EXPECT_EQ(tl->timeSpeed, 1.0);
  EXPECT_FALSE(tl->playing());
}

// Rotation-skew pairs 180 apart mirror a bone without a negative scale; a skin's own negative
// scale mirrors it back. So the near hand part shows unmirrored on its mirrored bone (and as
// the same picture on the mouth slot in the idle loop), the two raised hands of the hop are
// mirror images, and in the front view one hand and one foot of each pair show mirrored. The
// sweet game's holder mirrors the whole boy once more.
TEST(SweetGame, BoyRotationSkewPairsMirrorWithoutANegativeScale) {
  struct Case {
    int frame;
    const char* skin;
    bool mirrored;  // on screen, in the rig as built (facing left)
  };
  const Case cases[] = {
      {0, "c_left_h2_1", false},    {5, "c_left_h2_1", false},  {66, "c_left_h2_1", false},
      {87, "c_left_h2_1", false},   {150, "c_mouth_10", false}, {29, "c_right_h1_2", true},
      {40, "c_right_h1_2", true},   {29, "f4_1", false},        {40, "f4_1", false},
      {100, "c_left_l_2", true},    {100, "c_left_f_2", false}, {100, "c_right_h2_2", true},
      {100, "c_right_h1_3", false},
  };
  auto rig = create("common.candyBoy");
  auto scene = create("SweetGameScene");
  auto& inScene = *scene.node("common_candyBoy")->animation();
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.skin) + " at " + std::to_string(c.frame));
    rig.animation->gotoFrame(c.frame);
    inScene.gotoFrame(c.frame);
    auto skin = rig.node(c.skin);
    ASSERT_TRUE(skin && skin->visible);
    double det = skin->worldTransform().det();
    EXPECT_EQ(det < 0, c.mirrored) << det;
    EXPECT_GT(std::fabs(det), 0.3);
    EXPECT_EQ(scene.node(c.skin)->worldTransform().det() < 0, !c.mirrored);
  }
  // The idle loop draws the near hand part on the mouth slot with the hand's own turn, at
  // the hand's place to within 1.35.
  rig.animation->gotoFrame(0);
  Affine hand = rig.node("c_left_h2_1")->worldTransform();
  rig.animation->gotoFrame(113);
  Affine shifted = rig.node("c_mouth_10")->worldTransform();
  EXPECT_NEAR(shifted.a, hand.a, 1e-9);
  EXPECT_NEAR(shifted.b, hand.b, 1e-9);
  EXPECT_NEAR(shifted.c, hand.c, 1e-9);
  EXPECT_NEAR(shifted.d, hand.d, 1e-9);
  EXPECT_LE(std::fabs(shifted.tx - hand.tx), 1.35);
  EXPECT_LE(std::fabs(shifted.ty - hand.ty), 1.35);
}

// Each of the boy's seven clips, played by name on his inner root and run by the scene's
// update at speed 1, goes from its first frame to its last once, delivering no event; at
// every frame every picture he shows has an invertible transform, and a tap on it meets
// none of his nodes (they take no taps), only a platform or nothing.
TEST(SweetGame, BoyClipsPlayThroughTheSceneWithoutCuesOrTaps) {
  auto r = create("SweetGameScene");
  auto boy = r.node("common_candyBoy");
  auto& tl = *boy->animation();
  std::vector<std::string> cues;
  tl.setEventListener([&](std::string_view name, int) { cues.emplace_back(name); });
  std::vector<Node*> boyNodes;
  std::vector<NodePtr> all;
  collect(boy, all);
  for (auto& n : all) boyNodes.push_back(n.get());
  for (const char* name : {"act2", "act6", "act7", "act3", "act4", "act5", "act1"}) {
    SCOPED_TRACE(name);
    const Clip* c = tl.clip(name);
    ASSERT_TRUE(c);
    ASSERT_TRUE(tl.play(name));
    for (int f = c->startIndex;; ++f) {
      ASSERT_EQ(tl.currentFrame(), f);
      for (auto& bone : boy->children())
        for (auto& skin : bone->children()) {
          if (!skin->visible) continue;
          Affine m = skin->worldTransform();
          Vec2 local;
          ASSERT_TRUE(m.invert({m.tx, m.ty}, local)) << skin->name << " at " << f;
          Node* hit = hitTest(*r.root, {m.tx, m.ty});
          for (Node* n : boyNodes) ASSERT_NE(hit, n) << skin->name << " at " << f;
          if (hit) {
            EXPECT_EQ(hit->name.rfind("tree", 0), 0u) << hit->name;
          }
        }
      if (f == c->endIndex) break;
      r.root->update(kFrame);
    }
    r.root->update(1.0);
    EXPECT_EQ(tl.currentFrame(), c->endIndex);
    EXPECT_FALSE(tl.playing());
  }
  EXPECT_TRUE(cues.empty());
}

// The paper figure's pick-up names its cue once as it plays through the scene at speed 1.
TEST(SweetGame, ScenePaperFigurePickUpCuesThroughTheScene) {
  auto r = create("SweetGameScene");
  auto& tl = *r.node("common_gateZhiren")->animation();
  std::vector<std::pair<int, std::string>> cues;
  pbtest::recordCues(tl, cues);
  ASSERT_TRUE(tl.play("act2"));
  for (int i = 0; i < 40; ++i) r.root->update(kFrame);
  const std::vector<std::pair<int, std::string>> want = {{33, "music_papercutPickup"}};
  EXPECT_EQ(cues, want);
}
