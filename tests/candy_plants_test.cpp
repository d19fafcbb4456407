#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "support.h"

using namespace pb;

namespace {

using pbtest::differs;
using pbtest::looks;

// The one shown skin of a bone, or "" when none or more than one shows.
std::string shownSkin(const Node& bone) {
  std::string out;
  int shown = 0;
  for (auto& skin : bone.children())
    if (skin->visible) ++shown, out = skin->name;
  return shown == 1 ? out : "";
}

constexpr double kFrame = 1.0 / 60;

}  // namespace

// Played in a loop, each idle clip shows the same pose on its last frame and on the first
// frame of the next pass; and a clip that ends where another begins joins it without a jump
// (the big tree's talk begins with its bubble, which the swell before it never shows).
TEST(CandyPlants, CandyLoopsSeamsShowNoJump) {
  struct Seam {
    const char* module;
    const char* from;
    const char* to;  // == from: the clip repeats
    std::set<std::string> except;
  };
  const Seam seams[] = {
      {"candy.candyPlantA", "act1", "act1", {}},
      {"candy.candyPlantA", "act2", "act2", {}},
      {"candy.candyPlantA", "act1", "act2", {}},
      {"candy.candyPlantA", "act2", "act1", {}},
      {"candy.candyPlantB", "act1", "act1", {}},
      {"candy.candyPlantB", "act2", "act2", {}},
      {"candy.candyPlantB", "act1", "act2", {}},
      {"candy.candyPlantB", "act2", "act1", {}},
      {"candy.candyPlantC", "act1", "act1", {}},
      {"candy.candyPlantC", "act2", "act2", {}},
      {"candy.candyPlantC", "act1", "act2", {}},
      {"candy.candyPlantC", "act2", "act1", {}},
      {"candy.candyTreeA", "act1", "act1", {}},
      {"candy.candyTreeA", "act2", "act2", {}},
      {"candy.candyTreeA", "act1", "act2", {}},
      {"candy.candyTreeA", "act2", "act1", {}},
      {"candy.candyBigtree", "act3", "act3", {}},
      {"candy.candyBigtree", "act2", "act3", {"bigtree_f", "qo_words"}},
      {"candy.candyGum", "act1", "act1", {}},
      {"candy.candyGum", "act2", "act2", {}},
      {"candy.candyGum", "act3", "act3", {}},
      {"candy.candyGum", "act4", "act4", {}},
      {"candy.candyGum", "act5", "act5", {}},
      {"candy.candyGum", "act1", "act2", {}},
  };
  for (auto& s : seams) {
    SCOPED_TRACE(std::string(s.module) + " " + s.from + " then " + s.to);
    auto r = create(s.module);
    auto& tl = *r.animation;
    tl.timeSpeed = 1.0;
    const Clip* from = tl.clip(s.from);
    const Clip* to = tl.clip(s.to);
    ASSERT_TRUE(from && to);
    const bool repeats = std::string(s.from) == s.to;
    ASSERT_TRUE(tl.play(s.from, repeats));
    for (int f = from->startIndex; f < from->endIndex; ++f) tl.step(kFrame);
    ASSERT_EQ(tl.currentFrame(), from->endIndex);
    auto last = looks(*r.root, s.except);
    if (repeats)
      tl.step(kFrame);  // the loop wraps to the first frame
    else
      tl.play(s.to);
    ASSERT_EQ(tl.currentFrame(), to->startIndex);
    EXPECT_EQ(differs(looks(*r.root, s.except), last), "");
  }
}

// The fountain never starts over: its water and splash run on across every joint (water
// picture 8 to 1, the last splash picture to the first), each clip names its cue once per
// pass, and no jet shows at a joint.
TEST(CandyPlants, CandyFountainCyclesAndCuesRunOnAcrossPassesAndClips) {
  auto r = create("candy.candyFountain");
  auto& tl = *r.animation;
  tl.timeSpeed = 1.0;
  std::vector<std::pair<int, std::string>> cues;
  pbtest::recordCues(tl, cues);
  Node& w1 = *r.node("w1");
  Node& w2 = *r.node("w2");
  Node& w3 = *r.node("w3");
  Node& w4 = *r.node("w4");

  // The water picture of each frame shown, and the splash picture, through several passes.
  std::vector<int> water;  // 1 to 8
  std::vector<std::string> splash;
  std::vector<int> joints;  // indexes of the first frame of a pass
  auto record = [&] {
    std::string a = shownSkin(w1), b = shownSkin(w2);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.substr(0, a.size() - 1), b.substr(0, b.size() - 1))
        << "frame " << tl.currentFrame();
    water.push_back(a[a.size() - 2] - '0');
    splash.push_back(shownSkin(w3));
    ASSERT_FALSE(splash.back().empty()) << "frame " << tl.currentFrame();
  };
  auto pass = [&](const char* clip, bool loop, int passes) {
    const Clip* c = tl.clip(clip);
    ASSERT_TRUE(c);
    ASSERT_TRUE(tl.play(clip, loop));
    for (int p = 0; p < passes; ++p) {
      joints.push_back(static_cast<int>(water.size()));
      for (int f = c->startIndex; f <= c->endIndex; ++f) {
        ASSERT_EQ(tl.currentFrame(), f);
        record();
        if (f == c->startIndex || f == c->endIndex) {  // no jet at a joint
          EXPECT_EQ(shownSkin(w4), "") << "frame " << f;
          EXPECT_EQ(w4.position, (Vec2{0, 0})) << "frame " << f;
        }
        tl.step(kFrame);
      }
    }
  };
  pass("act1", true, 3);
  pass("act2", true, 2);
  pass("act1", false, 1);
  pass("act2", false, 1);

  const std::vector<std::pair<int, std::string>> want = {
      {2, "music_s6Fountain1_3"}, {2, "music_s6Fountain1_3"}, {2, "music_s6Fountain1_3"},
      {39, "music_s6Fountain2"},  {39, "music_s6Fountain2"},  {2, "music_s6Fountain1_3"},
      {39, "music_s6Fountain2"}};
  EXPECT_EQ(cues, want);

  // Water pictures step 1, 2, ... 8, 1, ... with none skipped; every pass starts on picture 1
  // and the splash on its first picture, each after the last.
  for (std::size_t i = 1; i < water.size(); ++i)
    EXPECT_TRUE(water[i] == water[i - 1] || water[i] == water[i - 1] % 8 + 1)
        << "shown frame " << i;
  for (int j : joints) {
    EXPECT_EQ(water[static_cast<std::size_t>(j)], 1);
    EXPECT_EQ(splash[static_cast<std::size_t>(j)], "pv_fountain_s1");
    if (j > 0) {
      EXPECT_EQ(water[static_cast<std::size_t>(j) - 1], 8);
      EXPECT_EQ(splash[static_cast<std::size_t>(j) - 1], "pv_fountain_s5");
    }
  }
  // Ended, it stands on the last pictures and sounds nothing more.
  tl.step(1.0);
  EXPECT_EQ(shownSkin(w1), "pv_fountain_w81");
  EXPECT_EQ(shownSkin(w3), "pv_fountain_s5");
  EXPECT_EQ(cues.size(), want.size());
}

// Skin names are not frame names: a frame name that names no node finds nothing (and is not
// cached); a repeated skin name finds the first skin in creation order, and the other is
// reached through its bone. Each skin keeps its own frame and atlas.
TEST(CandyPlants, CandyLookupsFrameNamesFindNothingAndRepeatedNamesTheFirst) {
  struct Case {
    const char* module;
    const char* key;
    const char* bone;   // the bone of the node found; nullptr: nothing is found
    const char* frame;  // the skin's frame
    const char* atlas;
  };
  const Case cases[] = {
      {"candy.candyTreeA", "pv_tree_a_f", nullptr, nullptr, nullptr},
      {"candy.candyTreeA", "pv_tree_a_f2", "f2", "candy/texture/pv_tree_a_f.png",
       "candy/texture/candy_3.plist"},
      {"candy.candyTreeA", "pv_sh", "y", "candy/texture/pv_sh.png", "candy/texture/candy_2.plist"},
      {"candy.candyFountain", "pv_fountain_w1", nullptr, nullptr, nullptr},
      {"candy.candyFountain", "pv_fountain_w3", nullptr, nullptr, nullptr},
      {"candy.candyFountain", "pv_fountain_w8", nullptr, nullptr, nullptr},
      {"candy.candyFountain", "pv_fountain_w31", "w1", "candy/texture/pv_fountain_w3.png",
       "candy/texture/candy_2.plist"},
      {"candy.candyFountain", "pv_fountain_w32", "w2", "candy/texture/pv_fountain_w3.png",
       "candy/texture/candy_2.plist"},
      {"candy.candyFountain", "pv_fountain_s9", "w4", "candy/texture/pv_fountain_s9.png",
       "candy/texture/candy_2.plist"},
      {"candy.candyFountain", "pv_fountain_s10", "w4", "candy/texture/pv_fountain_s10.png",
       "candy/texture/candy_1.plist"},
      {"candy.candyBigtree", "pv_bigtree_1", nullptr, nullptr, nullptr},
      {"candy.candyBigtree", "pv_bigtree_2", nullptr, nullptr, nullptr},
      {"candy.candyBigtree", "pv_bigtree_21", "bigtree1", "candy/texture/pv_bigtree_2.png",
       "candy/texture/candy_1.plist"},
      {"candy.candyBigtree", "pv_bigtree_12", "bigtree2", "candy/texture/pv_bigtree_1.png",
       "candy/texture/candy_1.plist"},
      {"candy.candyGum", "qo_words", "t", "candy/texture/qo_words.png",
       "candy/texture/candy_1.plist"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.key);
    auto r = create(c.module);
    ASSERT_NO_FATAL_FAILURE(pbtest::expectLookup(r, c.key, c.bone, c.frame, c.atlas));
  }

  // The second `pv_bigtree_12`, the last picture of the flipbook, through its bone.
  auto r = create("candy.candyBigtree");
  NodePtr last = r.node("bigtree4")->childNamed("pv_bigtree_12");
  ASSERT_NE(last, nullptr);
  EXPECT_NE(last, r.node("pv_bigtree_12"));
  EXPECT_EQ(static_cast<Sprite&>(*last).frame->name, "candy/texture/pv_bigtree_12.png");
}
