#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "utf8.h"

using namespace pb;

namespace {

using Events = std::vector<std::pair<std::string, int>>;

// The walk's cues: an empty one right before the two footsteps.
const Events kWalk = {{"", 147}, {"music_footstep", 148}, {"music_footstep", 162}};

}  // namespace

TEST(CandyBoy2, WalkCuesSoundOnTheirOwnFramesWhateverTheStep) {
  // Frames per step at time speed 1.0; the first event frames follow one another, so a
  // step that crosses 147 and 148 at once must still deliver both, in order.
  struct Case {
    const char* what;
    double speed;
    double frames;
    bool loop;
    int steps;
    Events want;
  };
  Events twice = kWalk;
  twice.insert(twice.end(), kWalk.begin(), kWalk.end());
  const Case cases[] = {
      {"one frame a step", 1.0, 1, false, 40, kWalk},
      {"half a frame a step, as built", 0.5, 1, false, 60, kWalk},
      {"three frames in one step", 1.0, 3, false, 20, kWalk},
      {"the whole clip in one step", 1.0, 100, false, 1, kWalk},
      {"two passes of the loop", 1.0, 2, true, 23, twice},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = create("common.candyBoy2");
    auto& tl = *r.animation;
    tl.timeSpeed = c.speed;
    Events got;
    tl.setEventListener([&](std::string_view n, int f) { got.emplace_back(std::string(n), f); });
    ASSERT_TRUE(tl.play("act6", c.loop));
    EXPECT_TRUE(got.empty());  // nothing at the walk's first frame
    for (int i = 0; i < c.steps; ++i) tl.step(c.frames / kFramesPerSecond);
    EXPECT_EQ(got, c.want);
    if (!c.loop) {
      EXPECT_FALSE(tl.playing());
      EXPECT_EQ(tl.currentFrame(), 168);
    }
  }
}

TEST(CandyBoy2, ClipsPlayByNameFromFirstFrameToLastAndHoldIt) {
  auto r = create("common.candyBoy2");
  auto& tl = *r.animation;
  EXPECT_EQ(tl.timeSpeed, 0.5);  // as built; the Plumvale scene sets 1.0
  tl.timeSpeed = 1.0;
  auto shown = [&](const char* skin) { return r.node(skin)->visible; };
  // The built pose is mid-stride with the walking foot; any clip's first frame replaces it.
  EXPECT_TRUE(shown("qo_flank_left_f_1"));
  std::set<std::string> names;
  for (auto& c : tl.clips()) {
    SCOPED_TRACE(c.name);
    names.insert(c.name);
    ASSERT_TRUE(tl.play(c.name));
    EXPECT_EQ(tl.currentFrame(), c.startIndex);
    tl.step(1.0 / 60);
    EXPECT_EQ(tl.currentFrame(), c.startIndex + 1);
    tl.step(10.0);
    EXPECT_EQ(tl.currentFrame(), c.endIndex);
    EXPECT_FALSE(tl.playing());
    tl.step(1.0);
    EXPECT_EQ(tl.currentFrame(), c.endIndex);
  }
  EXPECT_EQ(names, (std::set<std::string>{"act1", "act2", "act3", "act4", "act5", "act6", "act7",
                                          "act8"}));
  EXPECT_FALSE(tl.play("act9"));

  // After the walk the walking foot stays; the hand-to-mouth clip brings the standing foot back
  // on its first frame, and the idle loop's first frame after a pass of itself is the rest pose.
  tl.play("act6");
  tl.step(1.0);
  EXPECT_TRUE(shown("qo_flank_left_f_1"));
  tl.play("act7");
  EXPECT_TRUE(shown("qo_flank_left_f_2"));
  EXPECT_FALSE(shown("qo_flank_left_f_1"));
  tl.play("act1");
  tl.step(10.0);
  EXPECT_EQ(tl.currentFrame(), 145);
  auto look = [&] {
    std::vector<double> v;
    for (auto& bone : r.root->children()) {
      v.insert(v.end(), {bone->position.x, bone->position.y, bone->scaleX, bone->scaleY,
                         bone->skewX, bone->skewY});
      for (auto& skin : bone->children()) v.push_back(skin->visible);
    }
    return v;
  };
  auto endOfPass = look();
  tl.play("act1");
  EXPECT_EQ(look(), endOfPass);
  EXPECT_TRUE(shown("qo_flank_face_1"));
}

TEST(CandyBoy2, LookupsFindEachBoneAndSkinOnce) {
  auto r = create("common.candyBoy2");
  ASSERT_EQ(r.root->name, "candyBoy2");
  std::set<std::string> names;
  std::size_t nodes = 0;
  for (auto& bone : r.root->children()) {
    ++nodes;
    names.insert(bone->name);
    EXPECT_EQ(r.node(bone->name), bone) << bone->name;
    for (auto& skin : bone->children()) {
      ++nodes;
      names.insert(skin->name);
      EXPECT_EQ(r.node(skin->name), skin) << skin->name;
    }
  }
  EXPECT_EQ(nodes, 37u);
  EXPECT_EQ(names.size(), 37u);  // no name repeats

  // The far arm's art is crossed over its two bones; the near foot's skins carry their
  // slot's names but show the far foot's frames.
  EXPECT_EQ(r.node("qo_flank_right_h1")->parent()->name, "c_right_h2");
  EXPECT_EQ(r.node("qo_flank_right_h2")->parent()->name, "c_right_h1");
  struct Foot {
    const char* skin;
    const char* bone;
    const char* frame;
  };
  for (auto f :
       {Foot{"qo_flank_left_f_1", "c_left_f", "common/texture/qo_flank_right_f_1.png"},
        Foot{"qo_flank_left_f_2", "c_left_f", "common/texture/qo_flank_right_f_2.png"},
        Foot{"qo_flank_right_f_1", "c_right_f", "common/texture/qo_flank_right_f_1.png"}}) {
    auto skin = std::dynamic_pointer_cast<Sprite>(r.node(f.skin));
    ASSERT_TRUE(skin) << f.skin;
    EXPECT_EQ(skin->parent()->name, f.bone) << f.skin;
    EXPECT_EQ(skin->frame->name, f.frame) << f.skin;
  }
  EXPECT_EQ(r.node("qo_flank_mouth_9")->parent()->name, "c_mouth");
  EXPECT_EQ(r.node("c_b_y"), r.root->children().back());  // the shadow, bottom of the stack

  // The root answers as `root`, not by its own name; a name the rig lacks gives nothing.
  for (const char* missing : {"candyBoy2", "qo_flank_left_f_3", "c_left_h3", ""})
    EXPECT_EQ(r.node(missing), nullptr) << missing;
}
