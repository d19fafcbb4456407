#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "picturebook/layout.h"
#include "support.h"

using namespace pb;

namespace {

using pbtest::differs;
using pbtest::looks;

// Skins that can be seen: shown and not fully transparent.
std::vector<std::string> seen(Node& root) {
  std::vector<std::string> out;
  for (auto& bone : root.children())
    for (auto& skin : bone->children())
      if (skin->visible && skin->opacity > 0) out.push_back(skin->name);
  return out;
}

constexpr double kFrame = 1.0 / 60;

// Plays a clip once, frame by frame, to its last frame.
void playThrough(Timeline& tl, const std::string& clip) {
  ASSERT_TRUE(tl.play(clip)) << clip;
  const Clip* c = tl.clip(clip);
  for (int f = c->startIndex; f < c->endIndex; ++f) tl.step(kFrame);
  ASSERT_EQ(tl.currentFrame(), c->endIndex) << clip;
}

LayoutResult boss() {
  auto r = create("candy.candyBoss");
  r.animation->timeSpeed = 1.0;  // as the Plumvale scene runs it
  return r;
}

}  // namespace

// Each of the boss's clips begins on a key of every track, so it shows the same first frame
// whatever played before it; after the blast has left nothing, the appear clip brings the
// boss back from the start pose and ends in the same landing pose as on a fresh boss.
TEST(BossFire, CandyBossClipsStartAlikeWhateverPlayedBefore) {
  const std::vector<std::string> clips = {"act1", "act5", "act2", "act3", "act4"};
  const std::vector<std::vector<std::string>> before = {
      {}, {"act4"}, {"act5", "act2", "act4"}, {"act3"}, {"act2"}, {"act5"}, {"act4", "act1"}};
  for (auto& clip : clips) {
    auto fresh = boss();
    ASSERT_TRUE(fresh.animation->play(clip));
    const auto first = looks(*fresh.root);
    auto whole = boss();
    playThrough(*whole.animation, clip);
    const auto last = looks(*whole.root);
    for (auto& seq : before) {
      std::string trace = clip + " after";
      for (auto& p : seq) trace += " " + p;
      SCOPED_TRACE(trace);
      auto r = boss();
      for (auto& p : seq) playThrough(*r.animation, p);
      ASSERT_TRUE(r.animation->play(clip));
      EXPECT_EQ(differs(looks(*r.root), first), "");
      const Clip* c = r.animation->clip(clip);
      for (int f = c->startIndex; f < c->endIndex; ++f) r.animation->step(kFrame);
      EXPECT_EQ(differs(looks(*r.root), last), "");
    }
  }

  // Built, after act1, and at the end of the blast nothing can be seen; the appear clip
  // played after the blast shows the whole boss again.
  auto r = boss();
  const auto built = looks(*r.root);
  EXPECT_EQ(seen(*r.root), std::vector<std::string>{});
  r.animation->play("act1");
  r.animation->step(kFrame);
  EXPECT_EQ(differs(looks(*r.root), built), "");
  playThrough(*r.animation, "act4");
  EXPECT_EQ(seen(*r.root), std::vector<std::string>{});
  ASSERT_TRUE(r.animation->play("act5"));
  EXPECT_EQ(differs(looks(*r.root), built), "");
  for (int f = 0; f < 16; ++f) r.animation->step(kFrame);
  EXPECT_EQ(seen(*r.root).size(), 13u);  // the body skins but the two hit eyes, and the shadow
}

// The idle loop and the hit each end in the pose they begin with, so they repeat without a
// jump; only the far hand's scale, tweened across the idle clip's border, moves by 0.0001.
TEST(BossFire, CandyBossIdleAndHitRepeatWithoutAJump) {
  for (const char* clip : {"act2", "act3"}) {
    SCOPED_TRACE(clip);
    auto r = boss();
    const Clip* c = r.animation->clip(clip);
    ASSERT_TRUE(r.animation->play(clip, true));
    for (int f = c->startIndex; f < c->endIndex; ++f) r.animation->step(kFrame);
    const auto last = looks(*r.root);
    r.animation->step(kFrame);
    ASSERT_EQ(r.animation->currentFrame(), c->startIndex);
    EXPECT_EQ(differs(looks(*r.root), last, {"b_h2"}), "");
  }
}

// Cues as the driving code gets them: once per pass, at the built time speed and at the
// scene's, frame by frame or in one long step; the clips without a cue sound nothing.
TEST(BossFire, CandyBossAndFireCuesOncePerPass) {
  struct Case {
    const char* module;
    const char* clip;
    bool loop;
    double speed;
    int passes;
    bool oneStep;  // the whole run in one step
    std::vector<std::pair<int, std::string>> cues;
  };
  const std::pair<int, std::string> jump{3, "music_s9bossjump"}, hit{39, "music_s9bosshit"};
  const std::pair<int, std::string> fire2{29, "music_s9Fire"}, fire3{57, "music_s9Fire"};
  const Case cases[] = {
      {"candy.candyBoss", "act5", false, 0.5, 1, false, {jump}},
      {"candy.candyBoss", "act5", false, 1.0, 1, true, {jump}},
      {"candy.candyBoss", "act3", true, 1.0, 3, false, {hit, hit, hit}},
      {"candy.candyBoss", "act3", true, 0.5, 2, true, {hit, hit}},
      {"candy.candyBoss", "act2", true, 1.0, 3, false, {}},
      {"candy.candyBoss", "act4", false, 1.0, 1, false, {}},
      {"candy.candyBoss", "act1", false, 1.0, 1, false, {}},
      {"candy.candyFireA", "act1", true, 1.0, 2, false, {}},
      {"candy.candyFireA", "act2", true, 1.0, 2, false, {fire2, fire2}},
      {"candy.candyFireA", "act2", true, 0.5, 3, true, {fire2, fire2, fire2}},
      {"candy.candyFireA", "act3", false, 0.5, 1, false, {fire3}},
      {"candy.candyFireA", "act3", true, 1.0, 2, false, {fire3, fire3}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.clip + " x" + std::to_string(c.passes) + " at " +
                 std::to_string(c.speed));
    auto r = create(c.module);
    auto& tl = *r.animation;
    tl.timeSpeed = c.speed;
    std::vector<std::pair<int, std::string>> got;
    pbtest::recordCues(tl, got);
    ASSERT_TRUE(tl.play(c.clip, c.loop));
    const Clip* clip = tl.clip(c.clip);
    const int length = clip->endIndex - clip->startIndex + 1;
    // Frames to run: every pass but the last whole, the last up to its final frame.
    const int frames = (c.passes - 1) * length + (length - 1);
    const double perFrame = kFrame / c.speed;
    if (c.oneStep)
      tl.step(frames * perFrame + perFrame / 2);
    else
      for (int f = 0; f < frames; ++f) tl.step(perFrame);
    EXPECT_EQ(tl.currentFrame(), clip->endIndex);
    EXPECT_EQ(got, c.cues);
  }
}

// Every name of the boss and of the fire finds its one node: a bone at the first level below
// the root, a skin (hidden ones included) at the second. Frame names and other names of no
// node find nothing and are not cached.
TEST(BossFire, CandyBossAndFireLookupsFindEveryNameOnce) {
  for (const char* module : {"candy.candyBoss", "candy.candyFireA"}) {
    SCOPED_TRACE(module);
    auto r = create(module);
    std::set<std::string> names;
    for (auto& bone : r.root->children()) {
      EXPECT_TRUE(names.insert(bone->name).second) << bone->name;
      EXPECT_EQ(r.node(bone->name), bone);
      for (auto& skin : bone->children()) {
        EXPECT_TRUE(names.insert(skin->name).second) << skin->name;
        EXPECT_EQ(r.node(skin->name), skin);
      }
    }
    EXPECT_EQ(names.size(), 39u);  // with the root, 40 names
  }
  struct Miss {
    const char* module;
    const char* key;
  };
  const Miss misses[] = {{"candy.candyBoss", "pv_boom_5"},  {"candy.candyBoss", "pv_boss_21"},
                         {"candy.candyBoss", "boss_1"},     {"candy.candyFireA", "pv_f1"},
                         {"candy.candyFireA", "pv_smoke1"}, {"candy.candyFireA", "pv_f14"},
                         {"candy.candyFireA", "fire1_0"}};
  for (auto& m : misses) {
    SCOPED_TRACE(std::string(m.module) + " " + m.key);
    auto r = create(m.module);
    EXPECT_EQ(r.node(m.key), nullptr);
    EXPECT_EQ(r.root->values.count(m.key), 0u);
    EXPECT_EQ(r.node(m.key), nullptr);
  }
}

// The scene holds eleven fires, each its own copy: a stage played on one leaves another as
// built, and two copies played alike show alike.
TEST(BossFire, CandyFireCopiesPlayApart) {
  auto a = create("candy.candyFireA");
  auto b = create("candy.candyFireA");
  auto c = create("candy.candyFireA");
  const auto built = looks(*b.root);
  for (auto* r : {&a, &c}) r->animation->timeSpeed = 1.0;
  playThrough(*a.animation, "act3");
  playThrough(*c.animation, "act3");
  EXPECT_EQ(differs(looks(*b.root), built), "");
  EXPECT_NE(differs(looks(*a.root), built), "");
  EXPECT_EQ(differs(looks(*a.root), looks(*c.root)), "");
  EXPECT_EQ(a.node("pv_f51")->visible, true);
  EXPECT_EQ(b.node("pv_f51")->visible, false);
}
