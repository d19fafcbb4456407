#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "support.h"

using namespace pb;

namespace {

// Sweet monsters D, E and F, with the frame each is built in.
struct Monster {
  const char* module;
  int pose;
};
const Monster kMonsters[] = {
    {"common.candyMonsterD", 4}, {"common.candyMonsterE", 3}, {"common.candyMonsterF", 4}};
const char* const kClips[] = {"act1", "act2", "act3", "act4", "act5", "act6", "act7"};

// Every value a track can change, node by node (root, then each bone and its skins).
std::vector<double> look(Node& root) {
  std::vector<double> out;
  auto add = [&](const Node& n) {
    const double v[] = {n.visible ? 1.0 : 0.0,
                        double(n.localZ),
                        n.opacity,
                        n.position.x,
                        n.position.y,
                        n.scaleX,
                        n.scaleY,
                        n.skewX,
                        n.skewY,
                        n.color.r,
                        n.color.g,
                        n.color.b};
    for (double x : v) out.push_back(x);
  };
  add(root);
  for (auto& bone : root.children()) {
    add(*bone);
    for (auto& skin : bone->children()) add(*skin);
  }
  return out;
}

using pbtest::same;

void playToEnd(Timeline& tl, const char* clip) {
  ASSERT_TRUE(tl.play(clip));
  tl.step(10.0);  // a clip played once stops on its last frame
}

}  // namespace

// A new monster stands in the pose of its saved frame and of no other frame of its timeline:
// showing that frame changes nothing, any other frame changes something. A second instance
// keeps its own pose while the first one plays.
TEST(MonstersDef, SweetMonstersDEFBuiltPoseIsTheSavedFrameAndNoOther) {
  for (auto& m : kMonsters) {
    SCOPED_TRACE(m.module);
    auto r = create(m.module);
    auto other = create(m.module);
    auto& tl = *r.animation;
    const auto built = look(*r.root);
    for (int f = 0; f <= tl.duration; ++f) {
      tl.gotoFrame(f);
      EXPECT_EQ(same(look(*r.root), built), f == m.pose) << "frame " << f;
    }
    EXPECT_TRUE(same(look(*other.root), built));
  }
}

// Every clip's first frame sets the whole monster, whichever clip played before: after the
// burst the hop brings it back whole, after the bubble dance any other clip hides the bubble
// and gives f scale 1 again, after the hit the dance shows the main skins.
TEST(MonstersDef, SweetMonstersDEFAnyClipStartsTheSameAfterAnyOther) {
  for (auto& m : kMonsters) {
    for (const char* second : kClips) {
      auto fresh = create(m.module);
      ASSERT_TRUE(fresh.animation->play(second));
      const auto want = look(*fresh.root);
      for (const char* first : kClips) {
        SCOPED_TRACE(std::string(m.module) + " " + first + " then " + second);
        auto r = create(m.module);
        playToEnd(*r.animation, first);
        ASSERT_TRUE(r.animation->play(second));
        EXPECT_TRUE(same(look(*r.root), want));
      }
    }
  }
}

// Driven as the scenes drive them (the timeline on the inner root at time speed 1.0, the
// clips one after another), each monster delivers its appear cue in act2 and its hit cue
// in act6, each once, and nothing else.
TEST(MonstersDef, SweetMonstersDEFTheTwoCuesThroughTheRuntime) {
  struct Case {
    const char* module;
    std::vector<std::pair<int, std::string>> cues;
  };
  const Case cases[] = {
      {"common.candyMonsterD", {{4, "music_s7badpop"}, {109, "music_s7badhit"}}},
      {"common.candyMonsterE", {{3, "music_s7badjump"}, {114, "music_s7badhit"}}},
      {"common.candyMonsterF", {{4, "music_s7badpop"}, {118, "music_s7badhit"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.module);
    auto r = create(c.module);
    auto tl = r.animation;
    tl->timeSpeed = 1.0;
    r.root->runTimeline(tl);
    std::vector<std::pair<int, std::string>> got;
    pbtest::recordCues(*tl, got);
    for (const char* clip : kClips) {
      ASSERT_TRUE(tl->play(clip));
      for (int i = 0; i < 60; ++i) r.root->update(1.0 / 60);
      EXPECT_FALSE(tl->playing()) << clip;
    }
    EXPECT_EQ(got, c.cues);
  }
}

// What shows is the tweened alpha rounded down: monster D's mouth, trunk and rear limb fade
// in over its first seven frames, and the burst clouds show their in-between alphas. D's
// second cloud at 65 stands halfway between two whole alphas and is not pinned here.
TEST(MonstersDef, SweetMonstersDEFShownOpacityIsTheAlphaRoundedDown) {
  {
    auto r = create("common.candyMonsterD");
    auto& tl = *r.animation;
    tl.timeSpeed = 1.0;
    ASSERT_TRUE(tl.play("act2"));
    const double fade[] = {0, 36, 72, 109, 145, 182, 218, 255};
    for (int f = 0; f <= 7; ++f) {
      ASSERT_EQ(tl.currentFrame(), f);
      for (const char* skin : {"pv_monster_d5", "pv_monster_d6", "pv_monster_d7"})
        EXPECT_EQ(r.node(skin)->opacity, fade[f]) << skin << " frame " << f;
      tl.step(1.0 / 60);
    }
  }
  struct Case {
    const char* module;
    int frame;
    const char* cloud;
    double opacity;
  };
  const Case cases[] = {
      {"common.candyMonsterD", 67, "pv_boom_3", 127},
      {"common.candyMonsterE", 67, "pv_boom_2", 178},
      {"common.candyMonsterE", 69, "pv_boom_3", 127},
      {"common.candyMonsterF", 74, "pv_boom_2", 178},
      {"common.candyMonsterF", 76, "pv_boom_3", 127},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.frame));
    auto r = create(c.module);
    auto& tl = *r.animation;
    tl.timeSpeed = 1.0;
    ASSERT_TRUE(tl.play("act4"));
    while (tl.currentFrame() < c.frame) tl.step(1.0 / 60);
    ASSERT_EQ(tl.currentFrame(), c.frame);
    EXPECT_TRUE(r.node(c.cloud)->visible);
    EXPECT_EQ(r.node(c.cloud)->opacity, c.opacity);
  }
}

// Each skin is found by its own name on its own bone, whatever its picture's number (F's
// mouth pv_monster_f6 on f3, its body pv_monster_f3 on f4); frame paths, clip names and
// names of no node find nothing and are not cached. Every skin sits with its anchor on its
// bone's origin.
TEST(MonstersDef, SweetMonstersDEFLookupsAndSkinPlacement) {
  struct Case {
    const char* module;
    const char* key;
    const char* bone;  // nullptr: nothing is found
  };
  const Case cases[] = {
      {"common.candyMonsterD", "pv_monster_d10", "d2"},
      {"common.candyMonsterD", "pv_monster_d11", "d3"},
      {"common.candyMonsterD", "pv_monster_d9", "d4"},
      {"common.candyMonsterD", "pv_boom_10", "d1"},
      {"common.candyMonsterD", "qo_words", "f"},
      {"common.candyMonsterE", "pv_monster_e8", "e3"},
      {"common.candyMonsterE", "pv_monster_e7", "e1"},
      {"common.candyMonsterE", "pv_sh", "y"},
      {"common.candyMonsterF", "pv_monster_f6", "f3"},
      {"common.candyMonsterF", "pv_monster_f8", "f3"},
      {"common.candyMonsterF", "pv_monster_f3", "f4"},
      {"common.candyMonsterF", "pv_monster_f5", "f6"},
      {"common.candyMonsterF", "pv_monster_f9", "f1"},
      {"common.candyMonsterD", "pv_monster_d12", nullptr},
      {"common.candyMonsterE", "common/texture/pv_monster_e3.png", nullptr},
      {"common.candyMonsterE", "act1", nullptr},
      {"common.candyMonsterF", "candyMonsterE", nullptr},
      {"common.candyMonsterF", "pv_monster_f11", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.key);
    auto r = create(c.module);
    const std::string frame = std::string("common/texture/") + c.key + ".png";
    ASSERT_NO_FATAL_FAILURE(
        pbtest::expectLookup(r, c.key, c.bone, frame.c_str(), "common/texture/common_1.plist"));
  }

  struct Margins {
    const char* module;
    const char* skin;
    double left, right, top, bottom;
  };
  const Margins margins[] = {
      {"common.candyMonsterE", "pv_boom_1", -54.5, -54.5, -57.5, -57.5},
      {"common.candyMonsterE", "qo_words", -66, -66, -42.296, -42.704},
      {"common.candyMonsterF", "qo_words", -66, -66, -42.296, -42.704},
      {"common.candyMonsterF", "pv_monster_f6", -31.0992, -30.9008, -10.9998, -16.0002},
  };
  for (auto& m : margins) {
    SCOPED_TRACE(std::string(m.module) + " " + m.skin);
    auto r = create(m.module);
    NodePtr n = r.node(m.skin);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->layout.has_value());
    EXPECT_NEAR(n->layout->left, m.left, 1e-9);
    EXPECT_NEAR(n->layout->right, m.right, 1e-9);
    EXPECT_NEAR(n->layout->top, m.top, 1e-9);
    EXPECT_NEAR(n->layout->bottom, m.bottom, 1e-9);
  }
}
