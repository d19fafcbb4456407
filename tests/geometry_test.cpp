#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "library_inner.h"
#include "number.h"
#include "picturebook/layout.h"
#include "picturebook/node.h"
#include "placement.h"
#include "support.h"

using namespace pb;

namespace {

Vec2 map(const Node& n, Vec2 p) { return n.worldTransform().apply(p); }

void expectNear(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
}

}  // namespace

TEST(Geometry, TransformRotationSkewPairs) {
  // Where the node's local axes land for rotation-skew (X, Y), scale 1, anchor at origin.
  struct Case {
    double x, y;
    Vec2 xAxis, yAxis;
  };
  const Case cases[] = {
      {0, 0, {1, 0}, {0, 1}},
      {90, 90, {0, -1}, {1, 0}},                 // a quarter turn clockwise
      {0, 180, {-1, 0}, {0, 1}},                 // mirrored left to right
      {-180, 180, {-1, 0}, {0, -1}},             // a half turn
      {360, 0, {1, 0}, {0, 1}},                  // 360 apart: a plain (full) turn
      {30, 0, {1, 0}, {0.5, std::sqrt(3) / 2}},  // unequal: a shear of the vertical axis
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "skew (" << c.x << ", " << c.y << ")");
    Node n(NodeKind::Scene);
    n.skewX = c.x;
    n.skewY = c.y;
    expectNear(map(n, {1, 0}), c.xAxis);
    expectNear(map(n, {0, 1}), c.yAxis);
  }
}

TEST(Geometry, TransformNegativeScaleMirrorsAboutTheAnchor) {
  ImageView img;  // anchor at the centre
  img.size = {100, 50};
  img.position = {200, 100};
  img.scaleX = -1;
  expectNear(map(img, {50, 25}), {200, 100});  // the anchor stays put
  expectNear(map(img, {0, 0}), {250, 75});     // the left edge lands on the right
  img.scaleX = 1;
  img.scaleY = -1;
  expectNear(map(img, {0, 0}), {150, 125});
}

TEST(Geometry, TransformWorldComposesParentPositionAnchorScaleAndSkew) {
  auto parent = std::make_shared<Panel>();
  parent->position = {100, 50};
  parent->scaleX = parent->scaleY = 2;
  auto child = std::make_shared<Sprite>();
  child->size = {10, 10};
  child->position = {5, 5};
  child->skewX = child->skewY = 90;
  parent->addChild(child);
  // The child's centre sits at its position; its lower-left corner turns a quarter clockwise.
  expectNear(map(*child, {5, 5}), {110, 60});
  expectNear(map(*child, {0, 0}), {100, 70});
}

TEST(Geometry, TouchTopmostTouchEnabledShownNodeTakesTheTap) {
  auto root = std::make_shared<Node>(NodeKind::Scene);
  auto make = [&](const char* name, Vec2 pos, Size size, bool touch) {
    auto p = std::make_shared<Panel>();
    p->name = name;
    p->position = pos;
    p->size = size;
    p->touch = touch;
    root->addChild(p);
    return p;
  };
  auto under = make("under", {0, 0}, {100, 100}, true);
  auto over = make("over", {50, 50}, {100, 100}, true);
  auto glass = make("glass", {0, 0}, {200, 200}, false);  // touch off: lets taps through
  EXPECT_EQ(hitTest(*root, {75, 75}), over.get());        // the later sibling is on top
  EXPECT_EQ(hitTest(*root, {25, 25}), under.get());
  under->localZ = 1;  // a higher z-order draws over
  EXPECT_EQ(hitTest(*root, {75, 75}), under.get());
  under->visible = false;
  EXPECT_EQ(hitTest(*root, {75, 75}), over.get());
  EXPECT_EQ(hitTest(*root, {180, 180}), nullptr);
  // A child inside a hidden parent takes nothing.
  auto inner = std::make_shared<Panel>();
  inner->size = {10, 10};
  inner->touch = true;
  glass->addChild(inner);
  EXPECT_EQ(hitTest(*root, {5, 5}), inner.get());
  glass->visible = false;
  EXPECT_NE(hitTest(*root, {5, 5}), inner.get());
  EXPECT_EQ(hitTest(*inner, {5, 5}), nullptr);  // asked of the child itself
}

TEST(Geometry, TouchAskedOfANodeBelowAMovedAncestorTakesThePointInTheTreesSpace) {
  // A panel 10 x 10 in a layer at (10, 0) of a scene moved to (200, 100) and scaled by 2: the
  // layer is asked, and the point is where the scene's own parent sees it.
  auto scene = std::make_shared<Node>(NodeKind::Scene);
  scene->position = {200, 100};
  scene->scaleX = scene->scaleY = 2;
  auto layer = std::make_shared<Node>(NodeKind::Layer);
  layer->position = {10, 0};
  scene->addChild(layer);
  auto panel = std::make_shared<Panel>();
  panel->size = {10, 10};
  panel->touch = true;
  layer->addChild(panel);
  EXPECT_EQ(hitTest(*layer, {230, 110}), panel.get());
  EXPECT_EQ(hitTest(*layer, {239, 119}), panel.get());
  EXPECT_EQ(hitTest(*layer, {15, 5}), nullptr);  // where the panel would be, the scene unmoved
}

TEST(Geometry, TouchAClippingPanelUnderAMovedAndScaledSceneClipsInItsWorldBox) {
  // In a scene moved to (200, 100) and scaled by 2, a clipping panel 20 x 10 at (10, 0), its box
  // x 220..260, y 100..120; in it a touch panel as large at (10, 0), x 240..280, its right half
  // clipped away. The clipping box is mapped by the panel's own transform, then the scene's: in
  // the other order it would be x 210..250, by the panel's alone x 10..30.
  auto scene = std::make_shared<Node>(NodeKind::Scene);
  scene->position = {200, 100};
  scene->scaleX = scene->scaleY = 2;
  auto panel = [](Vec2 pos) {
    auto p = std::make_shared<Panel>();
    p->position = pos;
    p->size = {20, 10};
    p->anchor = {0, 0};
    return p;
  };
  auto clip = panel({10, 0});
  clip->clipping = true;
  scene->addChild(clip);
  auto touch = panel({10, 0});
  touch->touch = true;
  clip->addChild(touch);
  struct Row {
    Vec2 point;
    Node* takes;
  };
  const Row rows[] = {
      {{255, 110}, touch.get()},  // in both boxes, past 250
      {{245, 119}, touch.get()},
      {{265, 110}, nullptr},  // in the touch panel, past the clipping box
      {{235, 110}, nullptr},  // in the clipping box, left of the touch panel
  };
  // Whichever node is asked, the scene, the clipping panel or the touch panel itself.
  const std::pair<const char*, Node*> asked[] = {{"the scene", scene.get()},
                                                 {"the clipping panel", clip.get()},
                                                 {"the touch panel", touch.get()}};
  for (auto& [name, node] : asked)
    for (auto& row : rows) {
      SCOPED_TRACE(testing::Message()
                   << name << " asked, (" << row.point.x << ", " << row.point.y << ")");
      EXPECT_EQ(hitTest(*node, row.point), row.takes);
    }
}

TEST(Geometry, TouchSingularTransformsTakeNoTap) {
  auto root = std::make_shared<Node>(NodeKind::Scene);
  auto flat = std::make_shared<Panel>();
  flat->size = {100, 100};
  flat->touch = true;
  flat->scaleY = 0;
  root->addChild(flat);
  auto sheared = std::make_shared<Panel>();
  sheared->size = {100, 100};
  sheared->touch = true;
  sheared->skewX = 90;  // X and Y 90 apart: both axes fall on one line
  sheared->skewY = 0;
  root->addChild(sheared);
  EXPECT_EQ(hitTest(*root, {50, 0}), nullptr);
  EXPECT_EQ(hitTest(*root, {0, 50}), nullptr);
}

TEST(Geometry, TouchAPointOutsideAClippingBoxReachesNothingInsideIt) {
  // Over a touch panel that covers everything, a node of a clipping kind, 0..100 x 0..100, that
  // takes no tap itself; inside it a touch panel in its box, one hanging below it (y -100..-50,
  // with one more inside that), one across its lower edge (y -25..25).
  auto panel = [](Vec2 pos, Size size) {
    auto p = std::make_shared<Panel>();
    p->position = pos;
    p->size = size;
    p->anchor = {0, 0};
    p->touch = true;
    return p;
  };
  auto setClipping = [](Node& n, bool on) {
    if (n.kind == NodeKind::Panel) static_cast<Panel&>(n).clipping = on;
    if (n.kind == NodeKind::ListView) static_cast<ListView&>(n).clipping = on;
    if (n.kind == NodeKind::PageView) static_cast<PageView&>(n).clipping = on;
  };
  for (NodeKind kind : {NodeKind::Panel, NodeKind::ListView, NodeKind::PageView}) {
    auto root = std::make_shared<Node>(NodeKind::Scene);
    auto below = panel({-300, -300}, {600, 600});
    root->addChild(below);
    auto clip = pbtest::nodeOfKind(kind);
    clip->size = {100, 100};
    clip->anchor = {0, 0};
    clip->touch = false;
    root->addChild(clip);
    auto in = panel({50, 50}, {50, 50});
    auto hanging = panel({0, -100}, {50, 50});
    auto deeper = panel({0, 0}, {10, 10});
    auto across = panel({50, -25}, {50, 50});
    for (auto& c : {in, hanging, across}) clip->addChild(c);
    hanging->addChild(deeper);
    struct Row {
      Vec2 point;
      Node* unclipped;
      Node* clipped;
    };
    const Row rows[] = {
        {{25, -75}, hanging.get(), below.get()},
        {{5, -95}, deeper.get(), below.get()},
        {{75, 75}, in.get(), in.get()},
        {{100, 100}, in.get(), in.get()},  // the box's edge is in it, as a touch box's is
        {{75, 10}, across.get(), across.get()},
        {{75, -10}, across.get(), below.get()},
        {{150, 150}, below.get(), below.get()},
    };
    for (bool on : {false, true}) {
      setClipping(*clip, on);
      for (auto& row : rows) {
        SCOPED_TRACE(testing::Message() << kindName(kind) << (on ? " clipping" : "") << " ("
                                        << row.point.x << ", " << row.point.y << ")");
        EXPECT_EQ(hitTest(*root, row.point), on ? row.clipped : row.unclipped);
      }
      // Asked of a node inside it: the clipping ancestor above still takes its part.
      EXPECT_EQ(hitTest(*hanging, {25, -75}), on ? nullptr : hanging.get());
      EXPECT_EQ(hitTest(*in, {75, 75}), in.get());
    }
    // Moved and scaled, the box goes along: the point is taken into its space.
    clip->position = {-100, -100};
    clip->scaleX = clip->scaleY = 2;  // now -100..100 x -100..100, the hanging one below it
    EXPECT_EQ(hitTest(*root, {-50, -250}), below.get());
    setClipping(*clip, false);
    EXPECT_EQ(hitTest(*root, {-50, -250}), hanging.get());
  }
}

TEST(Geometry, TouchPlainNodesAndRigsLetTapsThrough) {
  // Over a touch panel, a node of each kind with touch on, of the same size.
  struct Case {
    NodeKind kind;
    bool takes;
  };
  const Case cases[] = {
      {NodeKind::Scene, false},      {NodeKind::Layer, false},    {NodeKind::Skeleton, false},
      {NodeKind::Panel, true},       {NodeKind::ImageView, true}, {NodeKind::Button, true},
      {NodeKind::Text, true},        {NodeKind::ListView, true},  {NodeKind::PageView, true},
      {NodeKind::ProgressBar, true}, {NodeKind::Sprite, true},    {NodeKind::ParticleEmitter, true},
      {NodeKind::Bone, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(kindName(c.kind));
    auto root = std::make_shared<Node>(NodeKind::Scene);
    auto below = std::make_shared<Panel>();
    below->size = {100, 100};
    below->touch = true;
    root->addChild(below);
    auto over = pbtest::nodeOfKind(c.kind);
    over->size = {100, 100};
    over->anchor = {0, 0};
    over->touch = true;
    root->addChild(over);
    EXPECT_EQ(hitTest(*root, {50, 50}), c.takes ? over.get() : below.get());
  }
}

TEST(Geometry, TouchButtonsListsAndPagesMadeByHandTakeTaps) {
  // Made with touch on, as built ones are: no flag set, each takes a tap over a panel.
  for (NodeKind kind : {NodeKind::Button, NodeKind::ListView, NodeKind::PageView}) {
    SCOPED_TRACE(kindName(kind));
    auto root = std::make_shared<Node>(NodeKind::Scene);
    auto below = std::make_shared<Panel>();
    below->size = {100, 100};
    below->touch = true;
    root->addChild(below);
    auto over = pbtest::nodeOfKind(kind);
    over->size = {100, 100};
    over->anchor = {0, 0};
    root->addChild(over);
    EXPECT_EQ(hitTest(*root, {50, 50}), over.get());
  }
}

TEST(Geometry, TouchADeepChainTakesTheTapAtEveryDepth) {
  // A chain of 200,000 touch panels 10 x 10 below the top one, each turned by 180 in its
  // parent (so every other one is upside down) and placed so that the panel at depth k covers
  // x from k to k + 10: the deepest panel under the point takes the tap. Each transform is
  // worked out once down the chain (the turns tell a parent's from a child's order); worked
  // out from the top again for each panel, the first tap alone would take some 2 * 10^10
  // steps, far past the tests' time limit.
  constexpr int kDepth = 200000;
  auto top = std::make_shared<Panel>();
  std::vector<Node*> chain{top.get()};
  for (int k = 0; k <= kDepth; ++k) {
    Node& n = *chain.back();
    n.touch = true;
    n.size = {10, 10};
    if (k == kDepth) break;
    auto c = std::make_shared<Panel>();
    c->skewX = c->skewY = 180;
    c->position = k % 2 == 0 ? Vec2{11, 10} : Vec2{9, 10};  // below an upright parent, or not
    n.addChild(c);
    chain.push_back(c.get());
  }
  // With every panel clipping, a panel takes the tap only where all above it hold the point.
  struct Row {
    double x;
    int depth, clipped;  // -1: none
  };
  const Row rows[] = {
      {0.5, 0, 0},
      {9.5, 9, 9},
      {12345.5, 12345, -1},
      {12346.5, 12346, -1},
      {kDepth + 0.5, kDepth, -1},
      {kDepth + 9.5, kDepth, -1},
      {kDepth + 10.5, -1, -1},
      {-0.5, -1, -1},
  };
  for (bool clipping : {false, true}) {
    for (Node* n : chain) static_cast<Panel*>(n)->clipping = clipping;
    for (auto& row : rows) {
      SCOPED_TRACE(testing::Message() << row.x << (clipping ? " clipping" : ""));
      const int depth = clipping ? row.clipped : row.depth;
      EXPECT_EQ(hitTest(*top, {row.x, 5}),
                depth < 0 ? nullptr : chain[static_cast<std::size_t>(depth)]);
    }
  }
  // Asked of the deepest panel, the point in its box: all above it clip the point away.
  EXPECT_EQ(hitTest(*chain.back(), {kDepth + 0.5, 5}), nullptr);
  for (Node* n : chain) static_cast<Panel*>(n)->clipping = false;
  EXPECT_EQ(hitTest(*chain.back(), {kDepth + 0.5, 5}), chain.back());
  // Each panel's own world transform agrees (a turn by 180 in doubles is off by 1e-16, which
  // adds up down the chain: 2.4e-6 at its end).
  for (int k : {1, 2, kDepth}) {
    SCOPED_TRACE(k);
    const Vec2 got = map(*chain[static_cast<std::size_t>(k)], {2, 3});
    EXPECT_NEAR(got.x, k % 2 ? k + 8.0 : k + 2.0, 1e-5);
    EXPECT_NEAR(got.y, k % 2 ? 7 : 3, 1e-5);
  }
}

TEST(Geometry, TouchATouchEnabledPhotoFrameRootLetsTheDoorTakeTheTap) {
  auto r = create("BedRoomScene");
  r.node("photo1")->visible = false;
  auto photo2 = r.node("photo2");
  findNode(*photo2, "mask")->visible = false;
  photo2->touch = true;  // driving code switching the view's touch on
  Node* hit = hitTest(*r.root, {600, 300});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->name, "door_1_door_2_1");
}

TEST(Geometry, TouchWithWhatEachSceneBuildsOverItHiddenNoViewTakesATap) {
  // What README.md says each scene builds shown over itself, which driving code hides before
  // it routes taps: with those hidden, no tap over the design area reaches a view the scene
  // embeds (a layer of the root's); with none hidden, a tap at the centre reaches one of them.
  const std::map<std::string, std::vector<const char*>> overlays = {
      {"BedRoomScene", {"photo1", "photo2", "testList", "testList1", "testBtn"}},
      {"CandyScene", {"over", "toothView", "videoView"}},
      {"DinnigScene", {"photo1", "photo2"}},
      {"GoodNightScene", {"photo1", "photo2"}},
      {"ToothGameScene", {"over"}},
  };
  int scenes = 0;
  for (auto& m : innerOf(Library::shared()).registry().modules()) {
    if (m.kind != Description::Kind::Scene || m.standin || !m.error.empty()) continue;
    SCOPED_TRACE(m.path);
    ++scenes;
    auto r = create(m.path);
    if (auto o = overlays.find(m.path); o != overlays.end()) {
      Node* centre = hitTest(*r.root, {480, 320});
      EXPECT_TRUE(std::any_of(o->second.begin(), o->second.end(), [&](const char* name) {
        return pbtest::under(centre, r.node(name).get());
      }));
      for (const char* name : o->second) r.node(name)->visible = false;
    }
    for (double x = 8; x < kDesignArea.w; x += 16)
      for (double y = 8; y < kDesignArea.h; y += 16) {
        Node* hit = hitTest(*r.root, {x, y});
        for (auto& view : r.root->children()) {
          if (view->kind != NodeKind::Layer) continue;
          EXPECT_FALSE(pbtest::under(hit, view.get()))
              << view->name << " (" << x << ", " << y << ")";
        }
      }
  }
  EXPECT_GT(scenes, static_cast<int>(overlays.size()));
}

TEST(Geometry, PlacementSkinAndNodeMarginsFollowTheRule) {
  Sprite skin;  // 41 x 41 at its bone's origin, centre anchor, in a parent of no size
  skin.size = {41, 41};
  skin.layout = LayoutComponent{};
  deriveLayout(skin, {});
  EXPECT_EQ(skin.layout->left, -20.5);
  EXPECT_EQ(skin.layout->right, -20.5);
  EXPECT_EQ(skin.layout->top, -20.5);
  EXPECT_EQ(skin.layout->bottom, -20.5);
  EXPECT_EQ(skin.layout->percentPos.x, 0);

  Panel holder;  // the loading screen's holder
  holder.position = {266.2, 211.4};
  holder.size = {430, 250};
  holder.layout = LayoutComponent{};
  deriveLayout(holder, kDesignArea);
  EXPECT_DOUBLE_EQ(holder.layout->left, 266.2);
  EXPECT_DOUBLE_EQ(holder.layout->right, 263.8);
  EXPECT_DOUBLE_EQ(holder.layout->top, 178.6);
  EXPECT_DOUBLE_EQ(holder.layout->bottom, 211.4);
  EXPECT_DOUBLE_EQ(holder.layout->percentPos.x, 0.2773);
  EXPECT_DOUBLE_EQ(holder.layout->percentSize.y, 0.3906);
}

TEST(Geometry, PlacementReplacementInALargerParent) {
  auto screen = std::make_shared<Node>(NodeKind::Scene);
  screen->size = kDesignArea;
  auto add = [&](NodePtr n, Vec2 anchor, Vec2 pos, Size size) {
    n->anchor = anchor;
    n->position = pos;
    n->size = size;
    n->layout = LayoutComponent{};
    n->layout->hasSize = true;
    screen->addChild(n);
    return n;
  };
  auto bg = add(std::make_shared<ImageView>(), {0.5, 0.5}, {480, 320}, {1136, 768});
  bg->layout->horizontalEdge = bg->layout->verticalEdge = LayoutComponent::kCentre;
  auto holder = add(std::make_shared<Panel>(), {0, 0}, {565.1, 230.2}, {180, 290});
  auto full = add(std::make_shared<Panel>(), {0, 0}, {0, 0}, {960, 640});
  full->layout->percentWidthEnabled = full->layout->percentHeightEnabled = true;
  auto logo = add(std::make_shared<ImageView>(), {0.5, 0.5}, {480, 320}, {100, 100});
  logo->layout->percentPosXEnabled = logo->layout->percentPosYEnabled = true;
  auto off = add(std::make_shared<Panel>(), {0, 0}, {-56.7, 79.7}, {220, 110});
  // Centred by its edges and anchored at its corner: its centre keeps its offset.
  auto corner = add(std::make_shared<Panel>(), {0, 0}, {100, 300}, {50, 40});
  corner->layout->horizontalEdge = corner->layout->verticalEdge = LayoutComponent::kCentre;
  for (auto& c : screen->children()) deriveLayout(*c, screen->size);
  full->layout->percentSize = {1, 1};
  logo->layout->percentPos = {0.5, 0.5};

  screen->size = {1136, 768};
  relayout(*screen);
  EXPECT_DOUBLE_EQ(bg->position.x, 568);  // stays centred
  EXPECT_DOUBLE_EQ(bg->position.y, 384);
  EXPECT_EQ(holder->position, (Vec2{565.1, 230.2}));  // keeps its place and size
  EXPECT_EQ(holder->size, (Size{180, 290}));
  EXPECT_EQ(full->size, (Size{1136, 768}));  // follows the parent
  EXPECT_DOUBLE_EQ(logo->position.x, 568);
  EXPECT_DOUBLE_EQ(logo->position.y, 384);
  EXPECT_DOUBLE_EQ(off->layout->left, -56.7);  // negative margins are kept
  EXPECT_DOUBLE_EQ(corner->position.x, 188);   // its centre 355 left of the centre, 568
  EXPECT_DOUBLE_EQ(corner->position.y, 364);   // and on the centre line, 384
}

TEST(Geometry, PlacementAListStacksItsItemsFromTheTopAtItsGravity) {
  // A list of 200 x 100 made by hand, its items a centred image of 40 x 20 and a panel of
  // 60 x 30 anchored at its corner.
  struct Row {
    const char* what;
    int direction, gravity;
    Vec2 image, panel;
  };
  const Row rows[] = {
      {"vertical, left", 1, 0, {20, 90}, {0, 50}},
      {"vertical, right", 1, 1, {180, 90}, {140, 50}},
      {"horizontal", 2, 0, {20, 90}, {40, 70}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto list = std::make_shared<ListView>();
    list->size = {200, 100};
    list->direction = row.direction;
    list->gravity = row.gravity;
    auto image = std::make_shared<ImageView>();
    image->size = {40, 20};
    auto panel = std::make_shared<Panel>();
    panel->size = {60, 30};
    list->pushBackItem(image);
    list->pushBackItem(panel);
    EXPECT_EQ(image->position, row.image);
    EXPECT_EQ(panel->position, row.panel);
    image->position = panel->position = {-1, -1};
    relayout(*list);  // stacked again
    EXPECT_EQ(image->position, row.image);
    EXPECT_EQ(panel->position, row.panel);
  }
}

TEST(Geometry, RoundingFourDecimalsOfTheDecimalValue) {
  // A tween a sixth of the way to 18.4671 lands on 3.07785, which a double holds a hair
  // under the half.
  EXPECT_EQ(round4(18.4671 / 6), 3.0779);
  EXPECT_EQ(round4(-18.4671 / 6), -3.0779);
  EXPECT_EQ(round4(0.8 + (0.7998 - 0.8) / 6), 0.8);
  EXPECT_EQ(round4(1.23454), 1.2345);
  EXPECT_EQ(round4(1.23456), 1.2346);
  EXPECT_FALSE(std::signbit(round4(-0.00001)));
}

TEST(Geometry, RoundingHalvesAwayFromZeroAsTheLibraryDoes) {
  // Halves and the doubles beside them, both signs, where the integer part has run out of
  // fraction bits, zeros, NaN and infinities, then a spread of magnitudes.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                0.49999999999999994,
                                4503599627370495.5,
                                4503599627370496.0,
                                9007199254740993.0,
                                1e300,
                                5e-324,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (double h : {0.5, 1.5, 2.5, 1234567.5, 123456789012.5})
    for (double v : {std::nextafter(h, 0.0), h, std::nextafter(h, 1e300)}) values.push_back(v);
  for (double v = 1e-6; v < 1e17; v *= 1.37) values.push_back(v + 0.5);
  for (double v : std::vector<double>(values)) values.push_back(-v);
  for (double v : values) {
    SCOPED_TRACE(v);
    const double want = std::round(v), got = roundHalfAway(v);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got));
      continue;
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::signbit(got), std::signbit(want));
  }
}

TEST(Geometry, RoundingFourDecimalsInWholeNumbersAsInDoubles) {
  // The quick way round4 takes below 1e7 gives what rounding the doubles gives: at the halves
  // of the fourth and the eighth decimal and beside them, at tweens of key values, and far out.
  auto slow = [](double v) {
    double r = std::round(std::round(v * 1e8) / 1e4) / 1e4;
    return r == 0 ? 0 : r;
  };
  std::vector<double> values;
  for (double base :
       {0.0, 1.0, 3.0779, 18.4671, 255.0, 480.5, 9999.99995, 123456.78905, 9999999.99995})
    for (double d : {0.0, 0.00005, 0.000049999, 0.000050001, 0.000000005, 0.0000000049})
      for (double v : {base + d, base - d}) {
        values.push_back(v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, 1e300));
      }
  for (int a = -300; a <= 300; a += 7)
    for (int b = -300; b <= 300; b += 11)
      for (int k = 1; k < 12; ++k) values.push_back(a + (b - a) * (k / 12.0) + a / 7.0);
  for (double v = 1e-9; v < 1e9; v *= 1.0173) values.push_back(v);
  for (double v : std::vector<double>(values)) values.push_back(-v);
  for (double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(round4(v), slow(v));
    if (round4(v) == 0) {
      EXPECT_FALSE(std::signbit(round4(v)));
    }
  }
}
