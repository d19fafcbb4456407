#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "support.h"

using namespace pb;

namespace {

// What the rig shows: every value a track can change, bone by bone and skin by skin.
std::vector<double> look(Node& root, bool withSkins = true) {
  std::vector<double> out;
  for (auto& bone : root.children()) {
    out.insert(out.end(), {bone->position.x, bone->position.y, bone->scaleX, bone->scaleY,
                           bone->skewX, bone->skewY});
    if (!withSkins) continue;
    for (auto& skin : bone->children())
      out.insert(out.end(), {skin->visible ? 1.0 : 0.0, skin->opacity, double(skin->localZ)});
  }
  return out;
}

// The pose of the cannon's bones that an aim step fixes: all but the flame, arrow and gauge.
std::vector<double> aimPose(Node& root) {
  std::vector<double> out;
  for (const char* name :
       {"cannon1", "yx", "cannon2", "cannon3", "cannon4", "cannon5", "cannon6", "cannon_y"}) {
    Node& b = *root.childNamed(name);
    out.insert(out.end(), {b.position.x, b.position.y, b.scaleX, b.scaleY, b.skewX, b.skewY});
  }
  return out;
}

using pbtest::same;

// The events of a clip's frames, in frame order, as the timeline's event track holds them.
std::vector<std::string> eventsOf(const Timeline& tl, const Clip& c) {
  std::vector<std::string> out;
  for (int f = c.startIndex; f <= c.endIndex; ++f)
    for (auto& t : tl.tracks())
      if (t.kind == TrackKind::Event)
        for (auto& k : t.keys->keys)
          if (k.frame == f)
            out.push_back(std::to_string(f) + " " + t.keys->names[std::size_t(k.v[0])]);
  return out;
}

const char* kRigs[] = {"candy.candyCannon", "candy.candyCannonball", "common.candyMonsterA",
                       "common.candyMonsterB", "common.candyMonsterC"};

}  // namespace

// A fire clip started anywhere in the sweep, between steps or on one, cuts to the pose of
// its own aim step, the same pose the sweep shows at that step's frame.
TEST(CannonMonsters, CannonFireClipStartedBetweenAimStepsCutsToItsOwnStep) {
  auto sweep = create("candy.candyCannon");
  auto r = create("candy.candyCannon");
  auto& tl = *r.animation;
  for (int step = 1; step <= 7; ++step) {
    std::string fire = "act" + std::to_string(step + 4);
    auto fresh = create("candy.candyCannon");
    fresh.animation->play(fire);
    const auto first = look(*fresh.root);
    sweep.animation->gotoFrame(47 + 10 * step);  // the step's frame in act3
    EXPECT_TRUE(same(aimPose(*sweep.root), aimPose(*fresh.root))) << fire;
    sweep.animation->gotoFrame(188 - 10 * step);  // and in act4
    EXPECT_TRUE(same(aimPose(*sweep.root), aimPose(*fresh.root))) << fire;

    for (const char* before : {"act3", "act4"})
      for (double seconds : {0.05, 0.4, 0.75, 0.95}) {  // 3, 24, 45 and 57 frames at speed 1
        tl.timeSpeed = 1.0;
        tl.play(before);
        tl.step(seconds);
        ASSERT_NE((tl.currentFrame() - tl.clip(before)->startIndex) % 10, 0) << "between two steps";
        tl.play(fire);
        EXPECT_EQ(tl.currentFrame(), tl.clip(fire)->startIndex);
        EXPECT_TRUE(same(look(*r.root), first))
            << fire << " after " << before << " for " << seconds << " s";
        EXPECT_FALSE(r.node("pv_cannon_8")->visible);
        EXPECT_FALSE(r.node("pv_cannon_7")->visible);
      }
  }
}

// Two skins show the one side-piece frame; each name finds its own node on its own bone.
TEST(CannonMonsters, CannonTwoSkinsOfOneFrameAreFoundApart) {
  auto r = create("candy.candyCannon");
  auto right = r.node("pv_cannon_32"), left = r.node("pv_cannon_36");
  ASSERT_TRUE(right && left);
  EXPECT_NE(right, left);
  EXPECT_EQ(right->parent(), r.node("cannon2").get());
  EXPECT_EQ(left->parent(), r.node("cannon6").get());
  auto* a = static_cast<Sprite*>(right.get());
  auto* b = static_cast<Sprite*>(left.get());
  EXPECT_EQ(a->frame->name, "candy/texture/pv_cannon_3.png");
  EXPECT_EQ(a->frame->name, b->frame->name);
}

// Bones and skins are found by name, once each, and cached on the root; the root's own
// name is not among them.
TEST(CannonMonsters, CannonAndMonstersEveryRigNameIsFoundOnceAndCached) {
  for (const char* module : kRigs) {
    SCOPED_TRACE(module);
    auto r = create(module);
    std::vector<Node*> nodes;
    for (auto& bone : r.root->children()) {
      nodes.push_back(bone.get());
      for (auto& skin : bone->children()) nodes.push_back(skin.get());
    }
    for (Node* n : nodes) {
      auto found = r.node(n->name);
      EXPECT_EQ(found.get(), n) << n->name;
      EXPECT_TRUE(r.root->values.count(n->name)) << n->name;
    }
    EXPECT_FALSE(r.node(r.root->name));
    EXPECT_FALSE(r.root->values.count(r.root->name));
  }
}

// Played by the driving code at the embeddings' speed, whatever the step, a clip delivers
// its own cues once per pass and in order, and nothing from the frames of other clips.
TEST(CannonMonsters, CannonAndMonstersCuesSoundOncePerPassWhateverTheStep) {
  for (const char* module : kRigs) {
    auto r = create(module);
    auto& tl = *r.animation;
    tl.timeSpeed = 1.0;
    std::vector<std::string> heard;
    tl.setEventListener([&](std::string_view n, int f) {
      heard.push_back(std::to_string(f) + " " + std::string(n));
    });
    for (auto& c : tl.clips()) {
      const auto own = eventsOf(tl, c);
      for (double step : {1.0 / 60, 1.0 / 20, 0.5}) {
        SCOPED_TRACE(std::string(module) + " " + c.name + " step " + std::to_string(step));
        heard.clear();
        tl.play(c.name);
        while (tl.playing()) tl.step(step);
        EXPECT_EQ(heard, own);
        heard.clear();
        tl.play(c.name, true);  // three passes of a loop
        const int length = c.endIndex - c.startIndex + 1;
        // to the last frame of the third pass
        for (double left = (3 * length - 1) / 60.0; left > 1e-12; left -= step)
          tl.step(std::min(step, left));
        std::vector<std::string> thrice;
        for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), own.begin(), own.end());
        if (length > 1) {
          EXPECT_EQ(heard, thrice);
        }
        tl.stop();
      }
    }
  }
}

// No frame shows two skins of one bone; the ball shows exactly one picture at every frame
// and the cannon's fuse exactly one of its four from the opening on.
TEST(CannonMonsters, CannonAndMonstersOneSkinPerBoneAtATime) {
  for (const char* module : kRigs) {
    SCOPED_TRACE(module);
    auto r = create(module);
    auto& tl = *r.animation;
    for (int f = 0; f <= tl.duration; ++f) {
      tl.gotoFrame(f);
      for (auto& bone : r.root->children()) {
        int shown = 0;
        for (auto& skin : bone->children()) shown += skin->visible;
        EXPECT_LE(shown, 1) << bone->name << " at " << f;
        bool exactlyOne = bone->name == "c" || (bone->name == "yx" && f >= 37);
        if (exactlyOne) {
          EXPECT_EQ(shown, 1) << bone->name << " at " << f;
        }
      }
    }
  }
}

// The state each rig is built in is one frame of its timeline and no other (the ball's
// first picture stands on frames 0 to 3 and again on 15).
TEST(CannonMonsters, CannonAndMonstersTheBuiltStateIsItsSavedFrameAlone) {
  struct Case {
    const char* module;
    std::vector<int> frames;
  };
  const Case cases[] = {{"candy.candyCannon", {0}},
                        {"candy.candyCannonball", {0, 1, 2, 3, 15}},
                        {"common.candyMonsterA", {13}},
                        {"common.candyMonsterB", {5}},
                        {"common.candyMonsterC", {3}}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.module);
    auto r = create(c.module);
    const auto built = look(*r.root);
    std::vector<int> matching;
    for (int f = 0; f <= r.animation->duration; ++f) {
      r.animation->gotoFrame(f);
      if (same(look(*r.root), built)) matching.push_back(f);
    }
    EXPECT_EQ(matching, c.frames);
  }
}
