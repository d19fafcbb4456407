// Plumvale and its three views: lookups of the many repeated inner names, where the turned
// and mirrored inner roots stand, timelines of their own, and taps where hit areas overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "support.h"

using namespace pb;

namespace {

std::string hitName(const Node& root, Vec2 p) {
  Node* n = hitTest(const_cast<Node&>(root), p);
  if (!n) return "";
  // A view's node is named with its view, as `over/mask`.
  std::string name = n->name;
  for (Node* up = n->parent(); up && up->parent(); up = up->parent())
    if (up->kind == NodeKind::Layer) name = up->name + "/" + name;
  return name;
}

int countNodes(const Node& n) {
  int c = 1;
  for (auto& k : n.children()) c += countNodes(*k);
  return c;
}

std::string readRes(const std::string& file) {
  std::ifstream in(std::string(PB_RES_DIR) + "/" + file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The tree

TEST(CandyScene, OneTreeOf177NodesEachTaggedOnceAndNothingHidden) {
  int asked = 0;
  CallbackProvider provider = [&](const std::string&, Node&, const std::string&) {
    ++asked;
    return Callback{};
  };
  auto r = create("CandyScene", provider);
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(r.root->name, "Scene");
  EXPECT_FALSE(r.root->tag);
  EXPECT_FALSE(r.root->layout);

  // The scene's own nodes: its children and the one inner root of each holder.
  int holders = 0, empty = 0, images = 0, views = 0, count = 1;
  std::set<int> tags;
  for (auto& c : r.root->children()) {
    SCOPED_TRACE(c->name);
    ++count;
    ASSERT_TRUE(c->tag);
    tags.insert(*c->tag);
    EXPECT_TRUE(c->layout);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->localZ, 0);
    switch (c->kind) {
      case NodeKind::Panel:
        if (c->children().empty()) {
          ++empty;
          break;
        }
        ASSERT_EQ(c->children().size(), 1u);
        ++holders, ++count;
        ASSERT_TRUE(c->children()[0]->tag);
        tags.insert(*c->children()[0]->tag);
        EXPECT_TRUE(c->children()[0]->layout);
        EXPECT_FALSE(c->children()[0]->layout->hasSize);
        break;
      case NodeKind::ImageView:
        ++images;
        break;
      case NodeKind::Layer:
        ++views;
        break;
      default:
        break;
    }
  }
  EXPECT_EQ(count, 177);
  EXPECT_EQ(tags.size(), 176u);
  EXPECT_EQ(holders, 73);
  EXPECT_EQ(empty, 3);
  EXPECT_EQ(images, 23);
  EXPECT_EQ(views, 3);

  // The scene's own timeline is empty and runs nowhere.
  EXPECT_EQ(r.animation->duration, 0);
  EXPECT_EQ(r.animation->timeSpeed, 1.0);
  EXPECT_TRUE(r.animation->tracks().empty());
  EXPECT_TRUE(r.animation->clips().empty());
  EXPECT_FALSE(r.animation->play("act1"));
  EXPECT_FALSE(r.root->runningTimeline());

  // A second create builds a second tree, every embedded layout anew.
  auto again = create("CandyScene");
  EXPECT_EQ(countNodes(*again.root), countNodes(*r.root));
  EXPECT_NE(again.node("candy_candyFireA"), r.node("candy_candyFireA"));
  EXPECT_NE(again.node("candy_candyFireA")->animation(), r.node("candy_candyFireA")->animation());
}

// ---------------------------------------------------------------------------------------
// Lookups

TEST(CandyScene, ARepeatedNameFindsTheCopyWhoseHolderComesFirst) {
  auto r = create("CandyScene");
  struct First {
    const char* name;
    const char* holder;
    int tag;
  };
  const First first[] = {
      {"candy_candyFireA", "fire6_0", 12180},
      {"candy_candyPlantA", "plant1_1_plant1_2_1", 9084},
      {"candy_candyPlantB", "plant4_1_plant4_2_1", 9129},
      {"candy_candyPlantC", "plant7_1_plant7_2_1", 9177},
      {"candy_candyTreeA", "plant10_1_plant10_2_1", 9219},
      {"common_candyMonsterA", "monster1_1", 5637},
      {"common_candyMonsterB", "monster2_1", 5664},
      {"common_candyMonsterC", "monster3_1", 5692},
      {"common_candyMonsterD", "monster4_1", 5717},
      {"common_candyMonsterE", "monster5_1", 5748},
      {"common_candyMonsterF", "monster6_1", 5777},
      // names that occur once
      {"candy_candyCannon", "cannon_1", 11416},
      {"candy_candyCannonball", "ball_0", 2992},
      {"common_candyBoy", "boy1_0", 4487},
      {"common_candyToothpaste", "toothpaste_1", 14215},
      {"common_streetPortal", "portal_1_portal_1_0", 8727},
      {"common_gesture", "click_0", 7394},
  };
  for (auto& f : first) {
    SCOPED_TRACE(f.name);
    auto n = r.node(f.name);
    ASSERT_TRUE(n && n->parent());
    EXPECT_EQ(n->parent()->name, f.holder);
    EXPECT_EQ(n->tag, f.tag);
    EXPECT_EQ(r.node(f.name), n);  // cached, still the first
  }

  // Every other copy is the only child of its own holder, which is found by its name.
  struct Copy {
    const char* holder;
    const char* name;
    int tag;
  };
  const Copy copies[] = {
      {"fire7_0", "candy_candyFireA", 12432},
      {"fire1_0", "candy_candyFireA", 5469},
      {"fire5_0", "candy_candyFireA", 31144},
      {"fire10_0", "candy_candyFireA", 12558},
      {"plant3_1_plant3_2_1", "candy_candyPlantA", 9114},
      {"plantA_1_plantA_2_1", "candy_candyPlantA", 809},
      {"plantC_1_plantC_2_1", "candy_candyPlantA", 35462},
      {"plantB_1_plantB_2_1", "candy_candyPlantB", 899},
      {"plantD_1_plantD_2_1", "candy_candyPlantB", 35478},
      {"plant9_1_plant9_2_1", "candy_candyPlantC", 9205},
      {"plant13_1_plant13_2_1", "candy_candyTreeA", 9318},
      {"monster7_1", "common_candyMonsterA", 6898},
      {"monster9_1", "common_candyMonsterC", 6953},
      {"monster12_1", "common_candyMonsterF", 7038},
  };
  std::set<const Timeline*> timelines;
  for (auto& c : copies) {
    SCOPED_TRACE(c.holder);
    auto holder = r.node(c.holder);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->parent(), r.root.get());
    ASSERT_EQ(holder->children().size(), 1u);
    auto inner = holder->childNamed(c.name);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->tag, c.tag);
    EXPECT_NE(inner, r.node(c.name));
    timelines.insert(inner->animation().get());
  }
  EXPECT_EQ(timelines.size(), std::size(copies));

  // Names the embedded layouts gave their roots, and near misses, find nothing.
  for (const char* none : {"candyFireA", "candyCow", "gateBlue", "candyBoy2", "candyMonsterA",
                           "gesture", "candyOver", "monsterIcon4_0", "fire12_0", "Layer"})
    EXPECT_FALSE(r[none]) << none;
  EXPECT_EQ(r.node("monsterIcon4_1")->tag, 21492);
  EXPECT_TRUE(r.node("sweet_1")->children().empty());
  EXPECT_TRUE(r.node("toothHit_0")->children().empty());
}

// ---------------------------------------------------------------------------------------
// Where the inner roots stand

TEST(CandyScene, TurnedAndMirroredInnerRootsStandAndFaceAsTheirHoldersPutThem) {
  auto r = create("CandyScene");
  struct Inner {
    const char* name;
    Vec2 origin;    // in the scene
    double xScale;  // in the scene: negative where the rig is drawn mirrored
    double yScale;
  };
  const Inner inner[] = {
      {"common_candyBoy2", {527.1681, 270.0667}, 0.5, 0.5},
      // mirrored in a mirrored holder: it faces as built, about the holder's centre
      {"common_candyBoy", {378.5081, 359.3609}, 0.5, 0.5},
      {"common_candyBoy3", {942.564, 312.9999}, -0.5, 0.5},
      {"common_gateBlue", {391.9332, 233.675}, 1, 1},
      {"common_gateRed", {642.8821, 171.4536}, -1, 1},
      {"common_gateYellow", {450.5659, 129.7262}, 1, 1},
      {"candy_candySpriteA", {270.3999, 300.1384}, 0.6, 0.6},
      {"candy_candySpriteB", {92.9523, 92.4127}, 0.6, 0.6},
      {"common_gateZhiren", {1041.7111, 478.8232}, 1, 1},
      {"candy_candyCannonball", {1124.89, 273.5614}, 1, 1},
      {"common_candyToothpaste", {212.7717, 251.7528}, 1, 1},
      {"common_streetPortal", {1176.386, 506.9962}, 1, 1},
      {"common_gesture", {48.2137, 48.5227}, 1, 1},
      {"over", {900.6429, -5.1636}, 1, 1},
      {"toothView", {0, 0}, 1, 1},
  };
  for (auto& i : inner) {
    SCOPED_TRACE(i.name);
    auto n = r.node(i.name);
    ASSERT_TRUE(n);
    Affine w = n->worldTransform();
    Vec2 o = w.apply({0, 0});
    EXPECT_NEAR(o.x, i.origin.x, 1e-4);
    EXPECT_NEAR(o.y, i.origin.y, 1e-4);
    EXPECT_NEAR(w.a, i.xScale, 1e-9);
    EXPECT_NEAR(w.d, i.yScale, 1e-9);
    EXPECT_NEAR(w.b, 0, 1e-9);
    EXPECT_NEAR(w.c, 0, 1e-9);
  }
  // A point left of a boy's root in his rig (where his mouth is) lies left of it on screen
  // for the first two boys and right of it for the third.
  auto offset = [&](const char* name) {
    auto n = r.node(name);
    return n->worldTransform().apply({-10, 0}).x - n->worldTransform().apply({0, 0}).x;
  };
  EXPECT_NEAR(offset("common_candyBoy2"), -5, 1e-9);
  EXPECT_NEAR(offset("common_candyBoy"), -5, 1e-9);
  EXPECT_NEAR(offset("common_candyBoy3"), 5, 1e-9);

  // The cannon's holder is turned a hair about Y: its horizontal axis dips to the right,
  // the vertical one stays upright.
  auto cannon = r.node("candy_candyCannon");
  Affine w = cannon->worldTransform();
  EXPECT_LT(w.b, 0);
  EXPECT_NEAR(w.b, -std::sin(0.0909 * M_PI / 180), 1e-12);
  EXPECT_NEAR(w.c, 0, 1e-12);
  Vec2 o = w.apply({0, 0});
  EXPECT_NEAR(o.x, 1051.2469, 1e-3);
  EXPECT_NEAR(o.y, 271.0602 - 60 * std::sin(0.0909 * M_PI / 180), 1e-4);

  // The lower arrow is drawn upside down about its centre: its top edge lies at its
  // lower margin, -20.2437.
  auto arrow = r.node("arrow2_0");
  Vec2 top = arrow->worldTransform().apply({0, 150});
  EXPECT_NEAR(top.y, -20.2437, 1e-4);
}

// ---------------------------------------------------------------------------------------
// Timelines

TEST(CandyScene, EachCopyPlaysOnItsOwnTimelineAndSoundsThroughTheScene) {
  auto r = create("CandyScene");
  // Every inner root runs its own timeline at 1.0 with nothing playing.
  for (auto& c : r.root->children()) {
    Node* inner = c->kind == NodeKind::Layer  ? c.get()
                  : c->children().size() == 1 ? c->children()[0].get()
                                              : nullptr;
    if (!inner) continue;
    SCOPED_TRACE(inner->name);
    auto tl = inner->runningTimeline();
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl, inner->animation());
    EXPECT_EQ(tl->timeSpeed, 1.0);
    EXPECT_FALSE(tl->playing());
  }
  EXPECT_EQ(create("candy.candyFireA").animation->timeSpeed, 0.5);

  // Playing the first monster A's clip leaves the second as it was.
  auto a1 = r.node("common_candyMonsterA");
  auto a2 = r.node("monster7_1")->childNamed("common_candyMonsterA");
  ASSERT_TRUE(a1 && a2);
  const int saved = a2->animation()->currentFrame();
  std::vector<Vec2> bones;
  for (auto& b : a2->children()) bones.push_back(b->position);
  ASSERT_TRUE(a1->animation()->play("act4"));
  for (int i = 0; i < 5; ++i) r.root->update(1.0 / 60);
  EXPECT_TRUE(a1->animation()->playing());
  EXPECT_FALSE(a2->animation()->playing());
  EXPECT_EQ(a2->animation()->currentFrame(), saved);
  for (std::size_t i = 0; i < bones.size(); ++i) EXPECT_EQ(a2->children()[i]->position, bones[i]);
  EXPECT_NE(a1->animation()->currentFrame(), saved);

  // The fire of fire6_0 found by its name sounds its crackle; the other fires stay silent.
  std::vector<std::pair<std::string, std::string>> heard;
  for (const char* holder : {"fire6_0", "fire7_0", "fire1_0"}) {
    auto fire = r.node(holder)->children()[0];
    fire->animation()->setEventListener([&heard, holder](std::string_view n, int f) {
      heard.emplace_back(holder, std::string(n) + " " + std::to_string(f));
    });
  }
  ASSERT_TRUE(r.node("candy_candyFireA")->animation()->play("act2"));
  for (int i = 0; i < 30; ++i) r.root->update(1.0 / 60);
  EXPECT_EQ(heard,
            (std::vector<std::pair<std::string, std::string>>{{"fire6_0", "music_s9Fire 29"}}));
  // At the scene's speed the clip of 28 frames is over in under half a second; at the
  // fire's own 0.5 it would still be playing.
  EXPECT_FALSE(r.node("candy_candyFireA")->animation()->playing());
}

// ---------------------------------------------------------------------------------------
// Taps

TEST(CandyScene, ATapGoesToTheTopmostHitAreaUnderIt) {
  struct Tap {
    double x, y;
    const char* want;  // "" where nothing takes it
  };
  struct Case {
    std::vector<const char*> hide;  // what the driving code has hidden
    std::vector<Tap> taps;
  };
  const Case cases[] = {
      // As built the video host covers everything: its panel in the design area, its mask
      // beyond it.
      {{},
       {{480, 320, "videoView/panel"},
        {-200, 700, "videoView/mask"},
        {1200, 800, "videoView/mask"},
        {1300, 320, "over/mask"}}},
      {{"videoView"}, {{480, 320, "toothView/panel"}, {331.0251, 294.9501, "toothView/outBtn"}}},
      // The result overlay stands right of the design area, over the monsters.
      {{"videoView", "toothView"},
       {{500, 450, "bigTree_1_bigTree_2_1"},
        {700, 300, "over/mask"},  // its mask reaches left over the boss
        {1360, 400, "over/mask"},
        {1708.601, 74.9272, "over/jumpOverBtn"},
        {1053.0737, 76.9272, "over/playAgainBtn"}}},
      {{"videoView", "toothView", "over"},
       {                                 // the farm yard
        {260, 530, "sweet_1"},           // the empty panel takes taps over nothing
        {822.5861, 360.6296, "boss_1"},  // the boss over the whole of the cow
        {700, 230, "boss_1"},            // and over the sheep
        {650, 290, "sheep_1_sheep_3_1"},
        {250, 265, "jar_1_jar_2_1"},  // the jar over the first candy sprite
        {250, 300, "spriteA_1_spriteA_2_1"},
        {160, 230, "jar_1_jar_2_1"},        // the jar over the fountain
        {160, 200, "music6_1_music6_3_1"},  // a music holder over both
        {100, 400, "fountain_1_fountain_2_1"},
        {620, 420, "bigTree_1_bigTree_2_1"},  // the big tree over the swing
        {650, 350, "swing_1_swing_2_1"},
        {391.4332, 244.175, "blue_1_blue_9_1"},  // a gate sprite's area, though it shows nothing
        {642.3821, 177.4536, "red_1_red_9_1"},
        {525, 290, ""},  // the boys take nothing
        {942, 330, ""},
        {1040, 460, ""},  // nor the paper figure
        {250, 380, ""},   // nor a fire, nor the arrow over it
        // the plant field, cannon and ball
        {1160, 270, ""},          // the ball takes nothing
        {1100, 270, "cannon_1"},  // the cannon over the ball
        {1000, 230, "cannon_1"},
        {1300, 100, "fireBtn_1"},  // the fire button over plant 2
        {1245, 160, "plant2_1_plant2_2_1"},
        {1250, 400, "portal_1_portal_1_0"},           // the portal over plant 7
        {1179.708, 512.6476, "portal_1_portal_1_0"},  // under its sparkles
        {1240, 300, "plant7_1_plant7_2_1"},
        {1360, 400, "monster7_1"},  // the second set over the first
        {1315, 460, "monster1_1"},
        {1660, 165, "monster9_1"},     // the second C over the first F
        {1700, 520, "jumpOverBtn_1"},  // the skip button over both Bs
        {1700, 500, "monster8_1"},
        {1685, 510, "monster2_1"},
        {-271, 450, "plantD_1_plantD_2_1"},  // the later plant over the left edge of the other
        {-250, 450, "plantC_1_plantC_2_1"},
        // the hero, his two empty areas and the hint take nothing
        {300, 250, ""},
        {360, 100, ""},
        {250, 150, "music7_1_music7_3_1"},  // a music holder over the hero
        {40, 40, "music5_1_music5_3_1"},    // under the hint's panel
        {-300, 100, "music1_1_music1_3_1"}}},
      {{"videoView", "toothView", "over", "boss_1"}, {{822.5861, 360.6296, "cow_1_cow_3_1"}}},
      {{"videoView", "toothView", "over", "music6_1_music6_3_1"}, {{160, 200, "jar_1_jar_2_1"}}},
  };
  auto r = create("CandyScene");
  for (auto& c : cases) {
    for (auto& n : r.root->children()) n->visible = true;
    for (auto name : c.hide) r.node(name)->visible = false;
    for (auto& t : c.taps)
      EXPECT_EQ(hitName(*r.root, {t.x, t.y}), t.want) << "(" << t.x << ", " << t.y << ")";
  }
}

TEST(CandyScene, CandyViewsTapsOnTheButtonsTheLabelsAndTheMasks) {
  struct Tap {
    double x, y;
    const char* want;
  };
  struct Case {
    const char* module;
    std::vector<const char*> hide;
    std::vector<Tap> taps;
  };
  const Case cases[] = {
      // the skip button covers the continue button wholly
      {"candy.candyOver",
       {},
       {{807.9581, 80.0908, "jumpOverBtn"},
        {862.9581, 80.0908, "jumpOverBtn"},  // 55 right: inside its half-width of 60
        {152.4308, 82.0908, "playAgainBtn"},
        {461.2637, 290.2271, "mask"},  // on the inner layout and the titles
        {465.3665, 150.906, "mask"},   // on the text
        {1200, 800, "mask"},           // beyond the design area
        {1300, 320, ""}}},
      {"candy.candyOver",
       {"jumpOverBtn"},
       {{807.9581, 80.0908, "continueBtn"},
        {862.9581, 80.0908, "mask"}}},  // outside its half-width of 52
      {"candy.candyToothView",
       {},
       {{331.0251, 294.9501, "outBtn"},
        {619.2025, 301.8334, "backBtn"},
        {336.5595, 184.5847, "panel"},  // a label takes nothing
        {623.2946, 187.0992, "panel"},
        {480, 465.7736, "panel"},  // the title plaque
        {10, 10, "panel"},
        {1000, 700, "mask"},
        {-250, -179, "mask"},
        {-260, 0, ""}}},
      {"candy.candyVideoView",
       {},
       {{480, 320, "panel"},
        {0.5, 0.5, "panel"},
        {959.5, 639.5, "panel"},
        {-100, -100, "mask"},
        {1200, 800, "mask"},
        {1260, 320, ""}}},
  };
  for (auto& c : cases) {
    auto r = create(c.module);
    for (auto name : c.hide) r.node(name)->visible = false;
    for (auto& t : c.taps)
      EXPECT_EQ(hitName(*r.root, {t.x, t.y}), t.want)
          << c.module << " (" << t.x << ", " << t.y << ")";
  }
}

TEST(CandyScene, CandyViewsTheOverlaysOwnNamesComeBeforeTheInnerLayouts) {
  // A game-over animation that holds a `text` and a `mask` of its own.
  pbtest::TempRes res({{"candy/candyOver.yaml", readRes("candy/candyOver.yaml")},
                       {"common/spritesGameover.yaml",
                        "kind: view\nsize: [480, 220]\nnodes:\n"
                        "  - text: text\n    tag: 1\n    string: \"x\"\n    size: [20, 60]\n"
                        "  - panel: mask\n    tag: 2\n    size: [10, 10]\n"}});
  auto r = res.create("candy.candyOver");
  auto inner = r.node("common_spritesGameover");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->parent()->name, "sprite");
  EXPECT_EQ(inner->tag, 7725);
  Vec2 o = inner->worldTransform().apply({0, 0});
  EXPECT_NEAR(o.x, 461.2637, 1e-9);
  EXPECT_NEAR(o.y, 290.2271, 1e-9);
  for (const char* name : {"text", "mask"}) {
    auto n = r.node(name);
    ASSERT_TRUE(n) << name;
    EXPECT_EQ(n->parent(), r.root.get()) << name;
    EXPECT_TRUE(inner->childNamed(name)) << name;
  }
  EXPECT_EQ(r.node("text")->tag, 26945);
}

TEST(CandyScene, CandyViewsOnlyTheVideoHostsPanelFollowsTheSizeOfItsView) {
  struct Row {
    const char* module;
    const char* node;
    Size built, after;  // before and after the view is given 1136 x 768
    Vec2 pos;           // the same before and after
  };
  const Row rows[] = {
      {"candy.candyVideoView", "panel", {960, 640}, {1136, 768}, {480, 320}},
      {"candy.candyVideoView", "mask", {1500, 1000}, {1500, 1000}, {-252.8832, -179.9271}},
      {"candy.candyToothView", "panel", {960, 640}, {960, 640}, {480, 320}},
      {"candy.candyOver", "sprite", {480, 220}, {480, 220}, {221.2637, 180.2271}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.module) + " " + row.node);
    auto r = create(row.module);
    auto n = r.node(row.node);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->size, row.built);
    r.root->size = {1136, 768};
    relayout(*r.root);
    EXPECT_EQ(n->size, row.after);
    EXPECT_NEAR(n->position.x, row.pos.x, 1e-9);
    EXPECT_NEAR(n->position.y, row.pos.y, 1e-9);
  }
}

TEST(CandyScene, StoredMarginsSurviveReplacingAsBuiltAndFollowANewSize) {
  struct Row {
    const char* node;
    double right, top;   // as stored
    double rightIn1136;  // in a scene 1136 x 768, by the rule
  };
  const Row rows[] = {
      {"zhiren_1_zhiren_2_1", -107.7114, 152.177, -107.711 + 176},
      {"over", -900.6428, 5.1636, -900.6429 + 176},
      {"fountain_1_fountain_2_1", 764.4821, 171.3403, 764.4821 + 176},
  };
  auto r = create("CandyScene");
  auto check = [&](bool resized) {
    for (auto& row : rows) {
      SCOPED_TRACE(std::string(row.node) + (resized ? " in 1136 x 768" : " as built"));
      auto& lc = *r.node(row.node)->layout;
      EXPECT_NEAR(lc.right, resized ? row.rightIn1136 : row.right, 1e-9);
      EXPECT_NEAR(lc.top, resized ? row.top + 128 : row.top, 1e-9);
    }
  };
  check(false);
  relayout(*r.root);
  check(false);
  EXPECT_NEAR(r.node("over")->layout->percentPos.x, 0.9382, 1e-9);
  r.root->size = {1136, 768};
  relayout(*r.root);
  check(true);
  EXPECT_NEAR(r.node("over")->layout->percentPos.x, 0.7928, 1e-9);  // 900.6429 / 1136
}
