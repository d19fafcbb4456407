#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "picturebook/layout.h"
#include "picturebook/timeline.h"

using namespace pb;

namespace {

// Everything a track can change, node by node.
std::vector<double> look(Node& root) {
  std::vector<double> v;
  for (auto& bone : root.children()) {
    v.insert(v.end(), {bone->position.x, bone->position.y, bone->scaleX, bone->scaleY, bone->skewX,
                       bone->skewY});
    for (auto& skin : bone->children())
      v.insert(v.end(), {double(skin->visible), double(skin->opacity), double(skin->localZ),
                         skin->color.r, skin->color.g, skin->color.b});
  }
  return v;
}

}  // namespace

TEST(GoodnightBubble, LookupsTellBonesFromSkinsOfLikeNames) {
  auto r = create("bedroom.goodnightBubble");
  EXPECT_EQ(r.root->name, "goodnightBubble");
  // A bone one level below the root; the skin with one underscore more two levels below.
  for (const char* n : {"1", "2", "3"}) {
    auto bone = r.node(std::string("goodnight_circle") + n);
    auto skin = r.node(std::string("goodnight_circle_") + n);
    ASSERT_TRUE(bone && skin) << n;
    EXPECT_EQ(bone->parent(), r.root.get()) << n;
    EXPECT_EQ(skin->parent(), bone.get()) << n;
  }
  // The picture bones' numbers are not their pictures' numbers.
  EXPECT_EQ(r.node("goodnight_5")->parent(), r.root.get());
  EXPECT_EQ(r.node("goodnightBubble_5")->parent()->name, "goodnight_4");
  EXPECT_EQ(r.node("goodnight_4")->parent(), r.root.get());
  EXPECT_EQ(r.node("goodnightBubble_4")->parent()->name, "goodnight_5");
  // The root is not its own child.
  EXPECT_EQ(r.node("goodnightBubble"), nullptr);
  EXPECT_EQ(r.node("goodnight_circle4"), nullptr);

  std::set<std::string> names;
  std::size_t nodes = 0;
  for (auto& bone : r.root->children()) {
    ++nodes, names.insert(bone->name);
    EXPECT_EQ(r.node(bone->name), bone);
    for (auto& skin : bone->children()) {
      ++nodes, names.insert(skin->name);
      EXPECT_EQ(r.node(skin->name), skin);
    }
  }
  EXPECT_EQ(nodes, 27u);
  EXPECT_EQ(names.size(), 27u);
}

TEST(GoodnightBubble, StoryPlaysThroughSilentlyAndEitherClipRestartsIt) {
  auto r = create("bedroom.goodnightBubble");
  auto& tl = *r.animation;
  EXPECT_EQ(tl.timeSpeed, 0.5);  // as built; the good-night scene sets 1.0
  const auto built = look(*r.root);
  tl.timeSpeed = 1.0;
  int events = 0;
  tl.setEventListener([&](std::string_view, int) { ++events; });

  // act1 shows the state after create.
  ASSERT_TRUE(tl.play("act1"));
  EXPECT_FALSE(tl.playing());
  EXPECT_EQ(look(*r.root), built);

  // act2 runs through in steps of any size, names no sound and holds its last frame.
  for (double frames : {1.0, 7.0, 1000.0}) {
    SCOPED_TRACE(frames);
    ASSERT_TRUE(tl.play("act2"));
    EXPECT_EQ(look(*r.root), built);
    while (tl.playing()) tl.step(frames / kFramesPerSecond);
    EXPECT_EQ(tl.currentFrame(), 863);
    EXPECT_NE(look(*r.root), built);  // the smallest circle stands 5 points further right
  }
  EXPECT_EQ(events, 0);

  // Either clip brings the smallest circle back to its place at frame 0.
  for (const char* clip : {"act1", "act2"}) {
    tl.play("act2");
    tl.step(100.0);
    tl.play(clip);
    EXPECT_EQ(look(*r.root), built) << clip;
  }
}
