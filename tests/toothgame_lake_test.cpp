// The toothpaste hero, the tooth-brushing game and the jam lake: what the layout check does
// not see. The hero's cues through the runtime wherever it is embedded, clips played after
// any clip, one skin a bone at every frame, the second stance drawn mirrored and upright;
// the scenes' lookups where names repeat, taps where hit areas overlap, inner roots flipped
// and turned on screen, and the progress bar's filled part on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "support.h"

using namespace pb;

namespace {

using Events = std::vector<std::pair<int, std::string>>;

using pbtest::hitName;
using pbtest::recordCues;
using pbtest::under;

// Everything a track sets on the hero's bones and skins, by name (the rig's names are all
// distinct).
std::map<std::string, std::vector<double>> look(const Node& rig) {
  std::map<std::string, std::vector<double>> out;
  for (auto& bone : rig.children()) {
    auto put = [&](const Node& n) {
      out[n.name] = {n.position.x, n.position.y, n.scaleX,          n.scaleY,        n.skewX,
                     n.skewY,      n.opacity,    double(n.visible), double(n.localZ)};
    };
    put(*bone);
    for (auto& skin : bone->children()) put(*skin);
  }
  return out;
}

// The names whose values differ, so that a failure says where.
std::string differences(const Node& a, const Node& b) {
  auto la = look(a), lb = look(b);
  std::string out;
  for (auto& [name, v] : la)
    for (std::size_t i = 0; i < v.size(); ++i)
      if (std::fabs(v[i] - lb[name][i]) > 1e-9) {
        out += name + "[" + std::to_string(i) + "] ";
        break;
      }
  return out;
}

LayoutResult heroAt(int frame) {
  auto r = create("common.candyToothpaste");
  r.animation->gotoFrame(frame);
  return r;
}

// Plays a clip once on an inner root's timeline, the root updated at 60 frames a second.
Events playOnce(Node& root, const char* clip) {
  auto tl = root.runningTimeline();
  Events got;
  recordCues(*tl, got);
  EXPECT_TRUE(tl->play(clip)) << clip;
  for (int i = 0; i < 400 && tl->playing(); ++i) root.update(1.0 / 60);
  EXPECT_FALSE(tl->playing()) << clip;
  tl->setEventListener({});
  return got;
}

// The nodes at a scene's first two levels that hold a timeline of their own, in child order.
std::vector<Node*> innerRoots(const Node& scene) {
  std::vector<Node*> roots;
  for (auto& c : scene.children()) {
    if (c->animation()) roots.push_back(c.get());
    for (auto& g : c->children())
      if (g->animation()) roots.push_back(g.get());
  }
  return roots;
}

const char* kClips[] = {"act5",  "act6",  "act7", "act8", "act4", "act9",
                        "act10", "act11", "act1", "act2", "act3"};

// The on-screen box of the part of a progress bar that shows: the bar fills from the left
// end of its own box, which the layout turns.
struct Box {
  double left, right, bottom, top;
};
Box filled(const ProgressBar& bar) {
  Affine m = bar.worldTransform();
  double w = bar.size.w * bar.percent / 100, h = bar.size.h;
  Box b{1e9, -1e9, 1e9, -1e9};
  for (Vec2 p : {Vec2{0, 0}, Vec2{w, 0}, Vec2{0, h}, Vec2{w, h}}) {
    Vec2 q = m.apply(p);
    b = {std::min(b.left, q.x), std::max(b.right, q.x), std::min(b.bottom, q.y),
         std::max(b.top, q.y)};
  }
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The toothpaste hero

TEST(ToothgameLake, ToothpasteHeroCuesThroughTheRuntimeInBothScenes) {
  const std::map<std::string, Events> cues = {{"act5", {{1, "music_s9Plump"}}},
                                              {"act6", {{10, "music_s9Laser1"}}},
                                              {"act7", {{22, "music_s9Laser2"}}}};
  for (const char* scene : {"ToothGameScene", "LakeScene"}) {
    SCOPED_TRACE(scene);
    auto r = create(scene);
    EXPECT_FALSE(r.node("candyToothpaste"));
    auto hero = r.node("common_candyToothpaste");
    ASSERT_TRUE(hero && hero->runningTimeline());
    EXPECT_EQ(hero->runningTimeline(), hero->animation());
    EXPECT_EQ(hero->animation()->timeSpeed, 1.0);
    EXPECT_FALSE(hero->animation()->playing());
    for (const char* clip : kClips) {
      auto it = cues.find(clip);
      EXPECT_EQ(playOnce(*hero, clip), it == cues.end() ? Events{} : it->second) << clip;
    }
  }
}

TEST(ToothgameLake, ToothpasteHeroCuesOnTheSecondFrameOnly) {
  auto r = create("ToothGameScene");
  auto hero = r.node("common_candyToothpaste");
  auto tl = hero->animation();
  Events got;
  recordCues(*tl, got);
  // Replaced while on its first frame, a clip delivers nothing.
  for (const char* clip : {"act5", "act6", "act7"}) ASSERT_TRUE(tl->play(clip));
  ASSERT_TRUE(tl->play("act8"));
  for (int i = 0; i < 40; ++i) hero->update(1.0 / 60);
  EXPECT_EQ(got, Events{});
  // Repeated, the landing sounds on every pass; at the component's own 0.5 it takes twice as long.
  ASSERT_TRUE(tl->play("act5", true));
  for (int i = 0; i < 27; ++i) hero->update(1.0 / 60);  // three passes of nine frames
  EXPECT_EQ(got, (Events{{1, "music_s9Plump"}, {1, "music_s9Plump"}, {1, "music_s9Plump"}}));
  got.clear();
  tl->timeSpeed = 0.5;
  ASSERT_TRUE(tl->play("act6"));
  hero->update(1.0 / 60);
  EXPECT_EQ(got, Events{});
  hero->update(1.0 / 60);
  EXPECT_EQ(got, (Events{{10, "music_s9Laser1"}}));
}

TEST(ToothgameLake, ToothpasteHeroAClipStartsOnItsFirstFrameAfterAnyClipAndHoldsItsLast) {
  const int first[] = {0, 9, 21, 43, 75, 92, 108, 121, 135, 165, 199};
  const int last[] = {8, 20, 42, 74, 91, 107, 120, 134, 164, 198, 215};
  for (std::size_t i = 0; i < std::size(kClips); ++i) {
    for (const char* before : {"", "act11", "act1", "act3"}) {
      SCOPED_TRACE(std::string(kClips[i]) + " after " + (*before ? before : "building"));
      auto r = create("common.candyToothpaste");
      auto& tl = *r.animation;
      tl.timeSpeed = 1.0;
      if (*before) {
        ASSERT_TRUE(tl.play(before));
        for (int k = 0; k < 60; ++k) tl.step(1.0 / 60);
      }
      ASSERT_TRUE(tl.play(kClips[i]));
      EXPECT_EQ(differences(*r.root, *heroAt(first[i]).root), "");
      for (int k = 0; k < 60; ++k) tl.step(1.0 / 60);
      EXPECT_EQ(tl.currentFrame(), last[i]);
      EXPECT_EQ(differences(*r.root, *heroAt(last[i]).root), "");
    }
  }
  // As built the hero shows frame 182 and no other frame of its timeline.
  auto built = create("common.candyToothpaste");
  EXPECT_EQ(built.animation->timeSpeed, 0.5);
  EXPECT_FALSE(built.animation->playing());
  EXPECT_FALSE(built.root->runningTimeline());
  for (int f = 0; f <= 215; ++f) {
    auto at = heroAt(f);
    bool same = true;
    auto a = look(*built.root), b = look(*at.root);
    for (auto& [name, v] : a)
      for (std::size_t i = 0; i < v.size(); ++i)
        same = same && std::fabs(v[i] - b[name][i]) <= 0.00005 + 1e-9;
    EXPECT_EQ(same, f == 182) << "frame " << f;
  }
}

TEST(ToothgameLake, ToothpasteHeroEveryFigureBoneShowsOneSkinAtEveryFrame) {
  auto r = create("common.candyToothpaste");
  for (int f = 0; f <= 215; ++f) {
    r.animation->gotoFrame(f);
    for (auto& bone : r.root->children()) {
      int shown = 0;
      for (auto& skin : bone->children()) shown += skin->visible;
      bool effect = bone->name == "f1" || bone->name == "f2" || bone->name == "f3";
      bool shadow = bone->name == "y";
      if (effect)
        EXPECT_LE(shown, 1) << bone->name << " at " << f;
      else if (shadow)
        EXPECT_EQ(shown, (f >= 135 && f <= 164) ? 0 : 1) << "y at " << f;
      else
        EXPECT_EQ(shown, 1) << bone->name << " at " << f;
    }
  }
}

TEST(ToothgameLake, ToothpasteHeroTheSecondStanceDrawsTheBandAndArmsMirroredAndUpright) {
  auto r = create("LakeScene");
  auto hero = r.node("common_candyToothpaste");
  auto tl = hero->animation();
  auto side = [&](const char* bone) {
    Affine m = findNode(*hero, bone)->worldTransform();
    return std::pair{m.det() < 0, m.d > 0};  // mirrored; its up axis points up the screen
  };
  for (int f = 134; f <= 165; ++f) {
    tl->gotoFrame(f);
    bool stance = f >= 135 && f <= 164;
    for (const char* bone : {"p1", "h1", "h2"}) {
      auto [mirrored, upright] = side(bone);
      EXPECT_EQ(mirrored, stance) << bone << " at " << f;
      if (stance) {
        EXPECT_TRUE(upright) << bone << " at " << f;
      }
    }
    // the body and head lean, unmirrored
    EXPECT_FALSE(side("body").first) << f;
    EXPECT_FALSE(side("head1").first) << f;
  }
  // Two heroes are two trees: playing one leaves the other as built.
  auto other = create("ToothGameScene").node("common_candyToothpaste");
  auto before = look(*other);
  ASSERT_TRUE(tl->play("act1"));
  EXPECT_EQ(look(*other), before);
}

// ---------------------------------------------------------------------------------------
// The tooth-brushing game

TEST(ToothgameLake, ToothGameSceneLookups) {
  auto r = create("ToothGameScene");
  // The holders run D, A, C, F, E, B.
  const std::pair<const char*, const char*> holders[] = {
      {"monster1", "common_candyMonsterD"}, {"monster2", "common_candyMonsterA"},
      {"monster3", "common_candyMonsterC"}, {"monster4", "common_candyMonsterF"},
      {"monster5", "common_candyMonsterE"}, {"monster6", "common_candyMonsterB"}};
  for (auto [holder, inner] : holders) {
    auto h = r.node(holder), n = r.node(inner);
    ASSERT_TRUE(h && n) << holder;
    EXPECT_EQ(n->parent(), h.get()) << holder;
    EXPECT_EQ(h->children().size(), 1u) << holder;
  }
  struct Case {
    const char* name;
    const char* under;  // the inner root or view the node found lies in
  };
  const Case cases[] = {
      {"f", "common_candyMonsterD"},
      {"y", "common_candyMonsterD"},
      {"f1", "common_candyMonsterF"},
      {"f2", "common_candyMonsterF"},
      {"f3", "common_candyMonsterF"},
      {"qo_words", "common_candyMonsterD"},
      {"mask", "over"},
      {"sprite", "over"},
      {"text", "over"},
      {"continueBtn", "over"},
      {"jumpOverBtn", "over"},
      {"jumpOverBtn_1", "Scene"},
  };
  for (auto& c : cases) {
    auto n = r.node(c.name);
    ASSERT_TRUE(n) << c.name;
    if (std::string(c.under) == "Scene")
      EXPECT_EQ(n->parent(), r.root.get()) << c.name;
    else
      EXPECT_TRUE(under(n.get(), r.node(c.under).get())) << c.name;
    EXPECT_EQ(r.node(c.name), n) << c.name << ", a second time";
  }
  // The hero's bones of the same names are reached through the hero.
  auto hero = r.node("common_candyToothpaste");
  for (const char* name : {"f1", "f2", "f3", "y", "qo_words"}) {
    auto own = findNode(*hero, name);
    ASSERT_TRUE(own) << name;
    EXPECT_NE(own, r.node(name)) << name;
    EXPECT_TRUE(under(own.get(), hero.get())) << name;
  }
  // The skip image and the overlay's button: two nodes on one frame.
  auto skip = std::static_pointer_cast<ImageView>(r.node("jumpOverBtn_1"));
  auto button = std::static_pointer_cast<Button>(r.node("jumpOverBtn"));
  EXPECT_EQ(skip->kind, NodeKind::ImageView);
  EXPECT_EQ(button->kind, NodeKind::Button);
  EXPECT_EQ(skip->texture, "common/texture/continueBtn.png");
  EXPECT_EQ(button->normalImage, "common/texture/continueBtn.png");
  EXPECT_FALSE(r.node("candyToothpaste"));
  EXPECT_FALSE(r.node("gesture"));
  // The overlay is the last child, over everything, with the thirteen timelines at 1.0.
  EXPECT_EQ(r.root->children().back(), r.node("over"));
  EXPECT_EQ(r.root->children().size(), 26u);
  int inner = 0;
  for (Node* n : innerRoots(*r.root)) {
    ++inner;
    EXPECT_EQ(n->runningTimeline(), n->animation()) << n->name;
    EXPECT_EQ(n->animation()->timeSpeed, 1.0) << n->name;
  }
  EXPECT_EQ(inner, 13);
}

TEST(ToothgameLake, ToothGameSceneTaps) {
  struct Tap {
    double x, y;
    const char* want;  // "" where nothing takes it
  };
  // As built the overlay takes every tap, over the skip image and the toothbrush strip too.
  {
    auto r = create("ToothGameScene");
    auto over = r.node("over");
    for (Vec2 p : {Vec2{65, 575}, Vec2{500, 300}, Vec2{1, 1}, Vec2{959, 639}, Vec2{480, 320}})
      EXPECT_TRUE(under(hitTest(*r.root, p), over.get())) << "(" << p.x << ", " << p.y << ")";
  }
  // With the overlay hidden only the skip image and the toothbrush strip take taps.
  auto r = create("ToothGameScene");
  r.node("over")->visible = false;
  const Tap taps[] = {
      {65, 575, "jumpOverBtn_1"},
      {13, 523, "jumpOverBtn_1"},
      {117, 627, "jumpOverBtn_1"},
      {102.7, 541, "jumpOverBtn_1"},  // over the tooth's holder and the colour images
      {12.9, 575, ""},
      {117.1, 575, ""},
      {65, 522.9, ""},
      {150, 560, ""},  // the colour images and the tooth take nothing
      {486.09, 240.39, "tooth_2"},
      {700, 300, "tooth_2"},
      {1256, 353.38, "tooth_2"},
      {486.07, 300, ""},
      {700, 240.38, ""},
      {700, 353.39, ""},
      {560, 392, ""},
      {318, 410, ""},  // monster holders
      {91, 90, ""},
      {48, 48, ""},  // the hero and the gesture hint
      {580, 490, ""},
      {550, 300, "tooth_2"},  // the effect layers take nothing
  };
  for (auto& t : taps) EXPECT_EQ(hitName(r, t.x, t.y), t.want) << "(" << t.x << ", " << t.y << ")";
}

TEST(ToothgameLake, ToothGameSceneInnerRootsFlippedAndTurnedOnScreen) {
  struct Case {
    const char* name;
    Vec2 origin;
    Vec2 xAxis, yAxis;  // where the root's own x and y axes point on screen
  };
  const double c220 = std::cos(220 * std::numbers::pi / 180),
               s220 = std::sin(220 * std::numbers::pi / 180);
  const Case cases[] = {
      {"common_candyMonsterD", {318.4653, 410.3975}, {-1, 0}, {0, -1}},            // a half turn
      {"common_candyMonsterA", {560.692, 392.4055}, {1, 0}, {0, -1}},              // top to bottom
      {"common_candyMonsterC", {785.5496, 411.831}, {c220, -s220}, {s220, c220}},  // 220 clockwise
      {"common_candyMonsterF", {745.0497, 274.4744}, {1, 0}, {0, 1}},
      {"common_candyMonsterE", {556.6587, 169.0251}, {1, 0}, {0, 1}},
      {"common_candyMonsterB", {392.7799, 283.7624}, {-1, 0}, {0, 1}},  // left to right
      {"toothGame_goodnightBrush", {856.08, 290.3853}, {1, 0}, {0, 1}},
      {"common_goodnightTooth", {102.7461, 540.9991}, {1, 0}, {0, 1}},
      {"common_candyToothpaste", {91.0393, 89.9558}, {0.9, 0}, {0, 0.9}},
      {"toothGame_effectTooth", {581.6828, 491.8556}, {1, 0}, {0, 1}},
      {"common_gesture", {48.2137, 48.5227}, {1, 0}, {0, 1}},
      {"toothGame_goodnightEff", {556.8457, 297.2369}, {1, 0}, {0, 1}},
      {"over", {0, 0}, {1, 0}, {0, 1}},
  };
  auto r = create("ToothGameScene");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = r.node(c.name);
    ASSERT_TRUE(n);
    Affine m = n->worldTransform();
    Vec2 o = m.apply({0, 0}), x = m.apply({1, 0}), y = m.apply({0, 1});
    EXPECT_NEAR(o.x, c.origin.x, 1e-4);
    EXPECT_NEAR(o.y, c.origin.y, 1e-4);
    EXPECT_NEAR(x.x - o.x, c.xAxis.x, 1e-9);
    EXPECT_NEAR(x.y - o.y, c.xAxis.y, 1e-9);
    EXPECT_NEAR(y.x - o.x, c.yAxis.x, 1e-9);
    EXPECT_NEAR(y.y - o.y, c.yAxis.y, 1e-9);
  }
  // Turned 220, monster C's shadow bone hangs above its body and to the right.
  auto c = r.node("common_candyMonsterC");
  Vec2 shadow = findNode(*c, "y")->worldTransform().apply({0, 0});
  Vec2 origin = c->worldTransform().apply({0, 0});
  EXPECT_GT(shadow.y, origin.y);
  EXPECT_GT(shadow.x, origin.x);
}

TEST(ToothgameLake, ToothGameSceneTheBarFillsFromTheBottomUp) {
  auto r = create("ToothGameScene");
  auto bar = std::static_pointer_cast<ProgressBar>(r.node("bar"));
  ASSERT_TRUE(bar && bar->kind == NodeKind::ProgressBar);
  struct Case {
    double percent;
    Box box;
  };
  const Case cases[] = {
      {100, {52.0452, 152.0452, 2.8064, 502.8064}},  // over the whole of barBg
      {72, {52.0452, 152.0452, 2.8064, 362.8064}},   // as built
      {0, {52.0452, 152.0452, 2.8064, 2.8064}},      // nothing
  };
  EXPECT_EQ(bar->percent, 72);
  for (auto& c : cases) {
    bar->percent = c.percent;
    Box b = filled(*bar);
    EXPECT_NEAR(b.left, c.box.left, 1e-4) << c.percent;
    EXPECT_NEAR(b.right, c.box.right, 1e-4) << c.percent;
    EXPECT_NEAR(b.bottom, c.box.bottom, 1e-4) << c.percent;
    EXPECT_NEAR(b.top, c.box.top, 1e-4) << c.percent;
  }
  // The background it covers at 100: the same 100 x 500, 0.0001 lower.
  auto bg = r.node("barBg");
  Vec2 lo = bg->worldTransform().apply({0, 0}),
       hi = bg->worldTransform().apply({bg->size.w, bg->size.h});
  EXPECT_NEAR(lo.y, 2.8063, 1e-4);
  EXPECT_NEAR(hi.y, 502.8063, 1e-4);
  EXPECT_NEAR(lo.x, 52.0452, 1e-4);
  EXPECT_NEAR(hi.x, 152.0452, 1e-4);
}

// ---------------------------------------------------------------------------------------
// The jam lake

TEST(ToothgameLake, LakeSceneLookups) {
  auto r = create("LakeScene");
  EXPECT_EQ(r.root->children().size(), 32u);
  // The repeated plant names find the first holder in child order.
  auto b = r.node("lake_lakePlantB"), a = r.node("lake_lakePlantA");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->parent()->name, "plant1_0");
  EXPECT_EQ(b->scaleX, 0.7);
  EXPECT_EQ(r.node("lake_lakePlantB"), b);
  EXPECT_EQ(a->parent()->name, "plant4_0");
  EXPECT_EQ(a->scaleX, 0.9);
  struct Plant {
    const char* holder;
    const char* inner;
    double scale;
  };
  const Plant others[] = {
      {"plant2_0", "lake_lakePlantB", 0.7}, {"plant3_0", "lake_lakePlantB", 0.6},
      {"plant5_0", "lake_lakePlantB", 1},   {"plant7_0", "lake_lakePlantB", 0.8},
      {"plant6_0", "lake_lakePlantB", 0.6}, {"plant9_0", "lake_lakePlantA", 1},
      {"plant8_0", "lake_lakePlantA", 1}};
  for (auto& p : others) {
    auto n = r.node(p.holder)->childNamed(p.inner);
    ASSERT_TRUE(n) << p.holder;
    EXPECT_NE(n, p.inner == std::string("lake_lakePlantB") ? b : a) << p.holder;
    EXPECT_EQ(n->scaleX, p.scale) << p.holder;
  }
  // Two boys' holders at one spot; their roots one level down.
  auto gate = r.node("boy1_0"), street = r.node("boy2_1");
  ASSERT_TRUE(gate && street);
  EXPECT_NE(gate, street);
  EXPECT_EQ(gate->position, street->position);
  EXPECT_EQ(gate->size, street->size);
  EXPECT_EQ(r.node("common_gateBoy")->parent(), gate.get());
  EXPECT_EQ(r.node("common_streetBoy")->parent(), street.get());
  // The leave dialog, without a holder.
  auto view = r.node("toothView");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->parent(), r.root.get());
  EXPECT_EQ(view->size, (Size{960, 640}));
  EXPECT_EQ(view->position, (Vec2{-684, 9}));
  // The effect last, over everything; the targets empty.
  EXPECT_EQ(r.root->children().back()->name, "eff_0");
  for (const char* target : {"leafBoat_0", "branchBoat_0", "trunkBoat_0"})
    EXPECT_TRUE(r.node(target)->children().empty()) << target;
  EXPECT_FALSE(r.node("nothing"));
  EXPECT_FALSE(r.node("candyToothpaste"));
  // Twenty-five timelines, all at 1.0 on their roots; the scene's own empty.
  int inner = 0;
  for (Node* n : innerRoots(*r.root)) {
    ++inner;
    EXPECT_EQ(n->runningTimeline(), n->animation()) << n->name;
    EXPECT_EQ(n->animation()->timeSpeed, 1.0) << n->name;
    EXPECT_FALSE(n->animation()->playing()) << n->name;
  }
  EXPECT_EQ(inner, 25);
  EXPECT_EQ(r.animation->duration, 0);
  EXPECT_TRUE(r.animation->clips().empty());
}

TEST(ToothgameLake, LakeSceneTaps) {
  struct Tap {
    double x, y;
    const char* want;
  };
  struct Case {
    std::vector<const char*> hide;
    std::vector<Tap> taps;
  };
  const Case cases[] = {
      {{},
       {{-400, 400, "toothpaste_1"},
        {-300, 400, "portal_1_portal_1_0"},  // the portal over the hero's right 21 points
        {-286, 400, "portal_1_portal_1_0"},
        {-307, 400, "toothpaste_1"},
        {-221, 362, "portal_1_portal_1_0"},
        {-600, 250, ""},  // a plant takes nothing
        {600, 300, "leaf_2_leafBoat_3_1_2_1"},
        {600, 130, "trunk_2_trunkBoat_2_1_2_1"},
        {1100, 100, "branch_2_branchBoat_4_1_2_1"},
        {861, 360, "boat_1_boat_10_0_9_0"},  // the targets and the effect take nothing
        {970, 238, "boat_1_boat_10_0_9_0"},
        {850, 400, "boat_1_boat_10_0_9_0"},  // over plant4_0
        {790, 400, ""},
        {1252, 284, "boy2_1"},  // the street boy over the gate boy
        {1800, 400, "boy_1"},
        {1850, 300, "blue_1_blue_9_1"},      // the blue sprite over the lake boy
        {1878, 350, "yellow_1_yellow_9_1"},  // the yellow one over the lake boy
        {1890, 325, "blue_1_blue_9_1"},      // blue, built last, over yellow
        {1920, 330, "yellow_1_yellow_9_1"},  // yellow over red
        {1960, 300, "red_1_red_9_1"},
        {1326, 539, "zhiren_1_zhiren_2_1"},  // the tree over it takes nothing
        {1400, 400, ""},
        {48, 48, ""},                   // the gesture hint
        {100, 300, ""}}},               // under the leave dialog, which takes nothing
      {{"boy2_1"}, {{1252, 284, ""}}},  // the gate boy's holder takes no taps
  };
  for (auto& c : cases) {
    auto r = create("LakeScene");
    for (auto name : c.hide) r.node(name)->visible = false;
    for (auto& t : c.taps)
      EXPECT_EQ(hitName(r, t.x, t.y), t.want) << "(" << t.x << ", " << t.y << ")";
  }
}

TEST(ToothgameLake, LakeSceneInnerRootsOnTheLake) {
  struct Case {
    const char* holder;
    const char* name;
    Vec2 origin;
    double scaleX, scaleY;
  };
  const Case cases[] = {
      {"toothpaste_1", "common_candyToothpaste", {-395, 394}, 1, 1},
      {"boy_1", "common_lakeBoy", {1827.4, 359.4}, 0.5, 0.5},
      {"yellow_1_yellow_9_1", "common_gateYellow", {1907, 343}, -1, 1},
      {"blue_1_blue_9_1", "common_gateBlue", {1869, 293}, -1, 1},
      {"portal_1_portal_1_0", "common_streetPortal", {-221, 362}, 0.9, 0.9},
      {"boat_1_boat_10_0_9_0", "lake_lakeBoat", {973, 250}, 1, 1},
      {"eff_0", "lake_lakeEff", {958, 273}, 1, 1},
      {"plant1_0", "lake_lakePlantB", {388, 454}, 0.7, 0.7},
      {"plant9_0", "lake_lakePlantA", {-585, 279}, 1, 1},
  };
  auto r = create("LakeScene");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = r.node(c.holder)->childNamed(c.name);
    ASSERT_TRUE(n);
    Affine m = n->worldTransform();
    Vec2 o = m.apply({0, 0});
    EXPECT_NEAR(o.x, c.origin.x, 1e-9);
    EXPECT_NEAR(o.y, c.origin.y, 1e-9);
    EXPECT_NEAR(m.a, c.scaleX, 1e-12);
    EXPECT_NEAR(m.d, c.scaleY, 1e-12);
  }
  // The gate boy and the street boy stand at one place, at one scale.
  Affine gate = r.node("common_gateBoy")->worldTransform(),
         street = r.node("common_streetBoy")->worldTransform();
  EXPECT_EQ(std::vector({gate.a, gate.b, gate.c, gate.d, gate.tx, gate.ty}),
            std::vector({street.a, street.b, street.c, street.d, street.tx, street.ty}));
  EXPECT_EQ(gate.a, 0.5);
  EXPECT_EQ(gate.d, 0.5);
  // The lake boy's holder places it as the other two boys' holders place theirs.
  for (const char* boy : {"common_lakeBoy", "common_streetBoy"}) {
    auto n = r.node(boy);
    SCOPED_TRACE(boy);
    EXPECT_EQ(n->position, r.node("common_gateBoy")->position);
    EXPECT_EQ(n->parent()->size, r.node("common_gateBoy")->parent()->size);
    EXPECT_EQ(n->scaleX, 0.5);
    EXPECT_EQ(n->scaleY, 0.5);
  }
}
