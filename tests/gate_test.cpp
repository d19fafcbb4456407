// The gate sprites and the paper figures: what the layout check does not see. Events
// through the runtime (the red sprite's empty event on a clip's first frame, loops, a clip
// played over another), lookups where names repeat, the saved pose against the frames,
// skins' frames, atlases and margins.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "support.h"

using namespace pb;

namespace {

const char* kModules[] = {"common.gateBlue", "common.gateRed", "common.gateYellow",
                          "common.duskstreetZhiren", "common.gateZhiren"};

using Events = std::vector<std::pair<int, std::string>>;

using pbtest::recordCues;

// Steps one frame at a time at the embedding's time speed 1.0.
void run(Node& root, int frames) {
  for (int i = 0; i < frames; ++i) root.update(1.0 / 60);
}

using pbtest::boneLooks;
using pbtest::differs;

// Whether anything of the rig can be seen: a shown skin with some opacity.
bool anythingSeen(const Node& root) {
  for (auto& bone : root.children())
    for (auto& skin : bone->children())
      if (skin->visible && skin->opacity > 0) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Events through the runtime, attached to the inner root as an embedding does.

TEST(Gate, SpritesAndFiguresEventsThroughTheRuntime) {
  struct Case {
    const char* module;
    const char* clip;
    bool loop;
    int frames;  // frames stepped after play
    Events want;
  };
  const Case cases[] = {
      // the empty event on the vanish clip's first frame arrives as the clip starts,
      // before any step, then the appear cue
      {"common.gateRed", "act10", false, 0, {{27, ""}}},
      {"common.gateRed", "act10", false, 30, {{27, ""}, {28, "music_spAppear"}}},
      // looping: both on every pass (22 frames a pass)
      {"common.gateRed",
       "act10",
       true,
       44,
       {{27, ""}, {28, "music_spAppear"}, {27, ""}, {28, "music_spAppear"}, {27, ""}}},
      // the blue and yellow vanish clips start silent
      {"common.gateBlue", "act10", false, 0, {}},
      {"common.gateYellow", "act10", false, 0, {}},
      // a pose clip on the frame before a cue sounds nothing, however long it is held
      {"common.gateRed", "act8", false, 10, {}},
      {"common.gateYellow", "act8", false, 10, {}},
      // the pick-up cue once per pass
      {"common.gateZhiren",
       "act2",
       true,
       56,
       {{33, "music_papercutPickup"}, {33, "music_papercutPickup"}}},
      // the flying figure never sounds
      {"common.duskstreetZhiren", "act5", true, 200, {}},
  };
  for (auto& c : cases) {
    auto r = create(c.module);
    r.animation->timeSpeed = 1.0;
    r.root->runTimeline(r.animation);
    Events got;
    recordCues(*r.animation, got);
    ASSERT_TRUE(r.animation->play(c.clip, c.loop)) << c.module << " " << c.clip;
    run(*r.root, c.frames);
    EXPECT_EQ(got, c.want) << c.module << " " << c.clip << " after " << c.frames << " frames";
  }
}

TEST(Gate, SpritesAndFiguresVanishPlayedOverAnotherClipStillMarksItsFirstFrame) {
  auto r = create("common.gateRed");
  r.animation->timeSpeed = 1.0;
  r.root->runTimeline(r.animation);
  Events got;
  recordCues(*r.animation, got);
  r.animation->play("act9");
  run(*r.root, 5);  // past the happy hop's cue at 114
  r.animation->play("act10");
  run(*r.root, 1);
  EXPECT_EQ(got, (Events{{114, "music_spJump"}, {27, ""}, {28, "music_spAppear"}}));
  // the happy skin gave way to the normal one on the vanish clip's first frame
  EXPECT_TRUE(r.node("gate_s_red")->visible);
  EXPECT_FALSE(r.node("R_happy")->visible);
}

TEST(Gate, SpritesAndFiguresAtTheComponentsOwnSpeedAClipTakesTwiceAsLong) {
  auto r = create("common.gateZhiren");
  ASSERT_EQ(r.animation->timeSpeed, 0.5);
  r.root->runTimeline(r.animation);
  Events got;
  recordCues(*r.animation, got);
  r.animation->play("act2");
  run(*r.root, 5);  // two and a half frames of the clip
  EXPECT_TRUE(got.empty());
  run(*r.root, 1);  // frame 33
  EXPECT_EQ(got, (Events{{33, "music_papercutPickup"}}));
}

// ---------------------------------------------------------------------------------------
// As built.

TEST(Gate, SpritesAndFiguresBuiltDetachedAtHalfSpeedWithTheRootNamedAfterTheModule) {
  for (auto module : kModules) {
    auto r = create(module);
    std::string name = std::string(module).substr(7);
    EXPECT_EQ(r.root->kind, NodeKind::Skeleton) << module;
    EXPECT_EQ(r.root->name, name);
    EXPECT_EQ(r.root->tag, 0) << module;
    EXPECT_FALSE(r.root->runningTimeline()) << module << ": the embedding attaches the timeline";
    EXPECT_FALSE(r.root->animation()) << module;
    EXPECT_EQ(r.animation->timeSpeed, 0.5) << module;
    EXPECT_FALSE(r.animation->playing()) << module;
  }
}

TEST(Gate, SpritesAndFiguresSavedPoseAgainstTheFrames) {
  struct Case {
    const char* module;
    std::set<int> equal;  // frames that equal the tree as built
    bool only;            // and no other frame does
    bool builtSeen;       // something can be seen as built
    bool act1Seen;        // and once act1 plays
  };
  const Case cases[] = {
      {"common.gateBlue", {0}, false, false, false},
      {"common.gateRed", {0}, false, false, false},
      {"common.gateYellow", {0}, false, false, false},
      // floating before its backdrop, at the second frame of act5 and no other
      {"common.duskstreetZhiren", {55}, true, true, false},
      // the leaning figure: the seam of the sway and the pick-up's first frame
      {"common.gateZhiren", {0, 29, 30}, false, true, true},
  };
  for (auto& c : cases) {
    auto r = create(c.module);
    const auto built = boneLooks(*r.root);
    for (int f = 0; f <= r.animation->duration; ++f) {
      r.animation->gotoFrame(f);
      bool same = differs(boneLooks(*r.root), built).empty();
      if (c.equal.count(f)) {
        EXPECT_TRUE(same) << c.module << " frame " << f;
      } else if (c.only) {
        EXPECT_FALSE(same) << c.module << " frame " << f;
      }
    }
    auto fresh = create(c.module);
    EXPECT_EQ(anythingSeen(*fresh.root), c.builtSeen) << c.module;
    fresh.animation->play("act1");
    EXPECT_EQ(anythingSeen(*fresh.root), c.act1Seen) << c.module;
  }
}

// ---------------------------------------------------------------------------------------
// Lookups.

TEST(Gate, SpritesAndFiguresEveryNodeIsFoundByItsOwnNameAndNoneByItsFrame) {
  struct Case {
    const char* module;
    std::size_t nodes;                 // bones and skins, every name distinct
    std::vector<const char*> missing;  // frame names, the root's own name, other rigs' names
  };
  const Case cases[] = {
      {"common.gateBlue", 17, {"streetgirl_eff_9", "gateBlue", "gate_s_red"}},
      {"common.gateRed", 17, {"streetgirl_eff_9", "gateRed", "blue", "b_happy"}},
      {"common.gateYellow", 17, {"streetgirl_eff_9", "gateYellow", "blue"}},
      {"common.duskstreetZhiren", 13, {"duskstreetZhiren", "gate_zhiren"}},
      {"common.gateZhiren", 10, {"streetgirl_eff_9", "duskstreet_zhiren1", "gateZhiren"}},
  };
  for (auto& c : cases) {
    auto r = create(c.module);
    std::size_t nodes = 0;
    for (auto& bone : r.root->children()) {
      EXPECT_EQ(r.node(bone->name), bone) << c.module << " " << bone->name;
      for (auto& skin : bone->children()) {
        EXPECT_EQ(r.node(skin->name), skin) << c.module << " " << skin->name;
        ++nodes;
      }
      ++nodes;
    }
    EXPECT_EQ(nodes, c.nodes) << c.module;
    for (auto name : c.missing) EXPECT_FALSE(r[name]) << c.module << " " << name;
    EXPECT_EQ(r.node("root"), r.root);
  }
  auto blue = create("common.gateBlue");
  EXPECT_EQ(blue.node("qo_words")->parent(), blue.node("f1").get());
}

// Where the three sprites and the collectible figure stand side by side in one scene,
// their shared names find the first holder's nodes; the others are reached through
// their own inner roots.
TEST(Gate, SpritesAndFiguresSharedNamesFindTheFirstInChildOrder) {
  auto scene = std::make_shared<Node>(NodeKind::Scene);
  scene->name = "Scene";
  std::vector<LayoutResult> inner;
  for (auto module :
       {"common.gateBlue", "common.gateRed", "common.gateYellow", "common.gateZhiren"}) {
    auto holder = std::make_shared<Panel>();
    auto r = create(module);
    r.root->name = "common_" + r.root->name;
    holder->name = r.root->name + "_holder";
    holder->addChild(r.root);
    scene->addChild(holder);
    inner.push_back(r);
  }
  struct Row {
    const char* name;
    int owner;  // index into `inner`
  };
  const Row rows[] = {{"f4", 0},
                      {"y", 0},
                      {"qo_words", 0},
                      {"streetgirl_eff_1", 0},
                      {"streetgirl_eff_92", 0},
                      {"red", 1},
                      {"R_happy", 1},
                      {"Y_front", 2},
                      {"eff2", 3},
                      {"gate_zhiren", 3},
                      {"common_gateYellow", 2}};
  for (auto& row : rows) {
    NodePtr n = findNode(*scene, row.name);
    ASSERT_TRUE(n) << row.name;
    const Node* p = n.get();
    while (p && p != inner[static_cast<std::size_t>(row.owner)].root.get()) p = p->parent();
    EXPECT_TRUE(p) << row.name << " is found in "
                   << inner[static_cast<std::size_t>(row.owner)].root->name;
  }
  EXPECT_NE(findNode(*inner[1].root, "f4"), findNode(*scene, "f4"));
  EXPECT_EQ(findNode(*inner[1].root, "f4")->parent(), inner[1].root.get());
}

// ---------------------------------------------------------------------------------------
// Skins: frames (skin names are not frame names), atlases and layout margins.

TEST(Gate, SpritesAndFiguresSkinFramesAtlasesAndMargins) {
  struct Row {
    const char* module;
    const char* skin;
    const char* frame;
    const char* atlas;
    double left, right, top, bottom;
  };
  const Row rows[] = {
      {"common.gateBlue", "streetgirl_eff_2", "common/texture/streetgirl_eff_2.png",
       "common/texture/common_4.plist", -146, -146, -95, -95},
      {"common.gateBlue", "streetgirl_eff_93", "common/texture/streetgirl_eff_9.png",
       "common/texture/common_4.plist", -5.5, -5.5, -168.5, -168.5},
      {"common.gateBlue", "qo_words", "common/texture/qo_words.png",
       "common/texture/common_1.plist", -66, -66, -42.296, -42.704},
      {"common.gateBlue", "gate_s_blue", "common/texture/gate_s_blue.png",
       "common/texture/common_2.plist", -166.9332, -167.0668, -132.0264, -131.9736},
      {"common.gateBlue", "b_front", "common/texture/b_front.png", "common/texture/common_1.plist",
       -165.5, -165.5, -132, -132},
      {"common.gateBlue", "gate_y", "common/texture/gate_y.png", "common/texture/common_2.plist",
       -38.3999, -38.6001, -9.8, -10.2},
      {"common.gateRed", "gate_s_red", "common/texture/gate_s_red.png",
       "common/texture/common_2.plist", -174.5, -174.5, -146.4707, -146.5293},
      {"common.gateRed", "R_happy", "common/texture/R_happy.png", "common/texture/common_3.plist",
       -164.5, -164.5, -138.5, -138.5},
      {"common.gateRed", "R_front", "common/texture/R_front.png", "common/texture/common_3.plist",
       -164.5, -164.5, -138.5, -138.5},
      {"common.gateYellow", "gate_s_yellow", "common/texture/gate_s_yellow.png",
       "common/texture/common_2.plist", -167.433, -167.567, -165.9336, -166.0664},
      {"common.gateYellow", "Y_happy", "common/texture/Y_happy.png",
       "common/texture/common_4.plist", -155, -155, -167.5, -167.5},
      {"common.duskstreetZhiren", "duskstreet_circle", "common/texture/duskstreet_circle.png",
       "common/texture/common_1.plist", -41.0492, -40.9508, -41.0492, -40.9508},
      {"common.duskstreetZhiren", "streetgirl_eff_3", "common/texture/streetgirl_eff_3.png",
       "common/texture/common_4.plist", -146, -146, -95, -95},
      {"common.gateZhiren", "streetgirl_eff_92", "common/texture/streetgirl_eff_9.png",
       "common/texture/common_4.plist", -5.5, -5.5, -168.5, -168.5},
      {"common.gateZhiren", "gate_zhiren", "common/texture/duskstreet_zhiren1.png",
       "common/texture/common_1.plist", -16, -16, -20, -20},
  };
  for (auto& row : rows) {
    auto r = create(row.module);
    auto* skin = dynamic_cast<Sprite*>(r.node(row.skin).get());
    ASSERT_TRUE(skin && skin->frame) << row.module << " " << row.skin;
    EXPECT_EQ(skin->frame->name, row.frame) << row.skin;
    EXPECT_EQ(skin->frame->atlas, row.atlas) << row.skin;
    ASSERT_TRUE(skin->layout);
    const double tol = 0.00005;
    EXPECT_NEAR(skin->layout->left, row.left, tol) << row.module << " " << row.skin;
    EXPECT_NEAR(skin->layout->right, row.right, tol) << row.module << " " << row.skin;
    EXPECT_NEAR(skin->layout->top, row.top, tol) << row.module << " " << row.skin;
    EXPECT_NEAR(skin->layout->bottom, row.bottom, tol) << row.module << " " << row.skin;
  }
}
