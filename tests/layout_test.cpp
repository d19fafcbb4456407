/*
 * Builds layouts with `create`, some by name from the default library and some from YAML written
 * to a temporary folder, and checks the trees, timelines and errors that come back. A result hands
 * out its root, its timeline and its nodes by name, and the tests go through these to reach sizes,
 * tags, colours and what is visible. Timelines are moved in two ways: `gotoFrame` sets a pose
 * directly, while `play` followed by `step` or `update` lets time pass. Several tests depend on
 * the order of their steps, since lookups are cached and a timeline keeps its pose from one clip
 * to the next.
 */
#include "picturebook/layout.h"

#include <gtest/gtest.h>

#include "atlas.h"
#include "library_inner.h"
#include "picturebook/layout_error.h"
#include "support.h"
#include "utf8.h"

using namespace pb;

namespace {

// The child is added before the node is returned, so siblings stand in the order of the calls,
// which level-order lookups depend on. The pointer returned shares ownership with the parent: a
// test can take the node out of the tree and still use it.
NodePtr panel(const char* name, Node& parent) {
  auto p = std::make_shared<Panel>();
  p->name = name;
  parent.addChild(p);
  return p;
}

}  // namespace

TEST(Layout, LookupShallowestFirstInLevelOrderAndCachedForGood) {
  // root: a(x(deep)), b(bg(target)), bg   -- bg at depth 1 wins over the one at depth 2
  auto root = std::make_shared<Node>(NodeKind::Scene);
  // `a` has to be added before `b`. With the two swapped, the `target` below `b` would come first
  // among the nodes of depth 3 and the second lookup would find that one.
  auto a = panel("a", *root);
  auto b = panel("b", *root);
  auto x = panel("x", *a);
  auto deepBg = panel("bg", *b);
  auto target = panel("target", *deepBg);
  auto topBg = panel("bg", *root);
  auto deep = panel("target", *x);  // depth 3 in a, before depth 3 in b in level order

  EXPECT_EQ(findNode(*root, "bg"), topBg);
  EXPECT_EQ(findNode(*root, "target"), deep);
  EXPECT_EQ(findNode(*b, "bg"), deepBg);  // asking the parent reaches the other one
  EXPECT_EQ(findNode(*root, "nothing"), nullptr);
  EXPECT_EQ(root->values.count("nothing"), 0u);  // a miss is not cached:
  auto late = panel("nothing", *x);              // asking again searches again
  EXPECT_EQ(findNode(*root, "nothing"), late);

  // Cached: the same node even after renaming and removal, without a new search.
  topBg->name = "renamed";
  topBg->removeFromParent();
  EXPECT_EQ(findNode(*root, "bg"), topBg);
  // The node that bears this name is out of the tree by now, so a fresh search has nothing to
  // find; only the older name still leads to it, through the cache.
  EXPECT_EQ(findNode(*root, "renamed"), nullptr);
}

// The two panels are decoys that bear the reserved names. If `root` or `animation` went through
// the search by name, the lookups would return these panels and not the root and its timeline.
TEST(Layout, LookupRootAndAnimationNeverReachTheSearch) {
  auto r = create("LogoScene");
  panel("root", *r.root);
  panel("animation", *r.root);
  EXPECT_EQ(r.node("root"), r.root);
  EXPECT_EQ(std::get<TimelinePtr>(*r["animation"]), r.animation);
  // The inner root's own `animation` is its timeline, the same object the logo built.
  auto logo = r.node("logo_logo");
  // An ASSERT, because the next lines dereference the node; an EXPECT would report the failure and
  // then crash.
  ASSERT_TRUE(logo);
  auto tl = std::get<TimelinePtr>(*lookup(*logo, "animation"));
  EXPECT_EQ(tl, logo->runningTimeline());
}

TEST(Layout, ScreensLoadingAndLogo) {
  auto loading = create("LoadingScene");
  EXPECT_EQ(loading.root->name, "Scene");
  EXPECT_EQ(loading.animation->duration, 0);
  EXPECT_TRUE(loading.animation->clips().empty());
  auto holder = loading.node("loading");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->tag, 22);
  EXPECT_EQ(holder->size, (Size{430, 250}));
  // 263.8 has no exact binary form, so it is compared within a few units in the last place.
  EXPECT_DOUBLE_EQ(holder->layout->right, 263.8);
  auto inner = loading.node("loading_candyLoading");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->parent(), holder.get());
  EXPECT_EQ(inner->tag, 2);
  EXPECT_EQ(inner->position, (Vec2{215, 170}));
  EXPECT_TRUE(inner->cascadeColor && inner->cascadeOpacity);
  EXPECT_EQ(inner->runningTimeline()->timeSpeed, 1.0);

  auto logo = create("LogoScene");
  auto bg = std::static_pointer_cast<Panel>(logo.node("bg"));
  EXPECT_TRUE(bg->drawsBackground());
  EXPECT_EQ(bg->bgColor, (Color{255, 255, 255}));
  EXPECT_DOUBLE_EQ(bg->layout->left, -88);
  EXPECT_DOUBLE_EQ(bg->layout->top, -64);
  auto anim = logo.node("logo_logo")->runningTimeline();
  EXPECT_EQ(anim->timeSpeed, 0.0);
  anim->play("act1");
  logo.root->update(10.0);  // speed 0: stands still
  EXPECT_EQ(anim->currentFrame(), 0);
  // The holder draws nothing: no colour type, its 102 recorded to no effect.
  auto logoAct = std::static_pointer_cast<Panel>(logo.node("logoAct"));
  EXPECT_FALSE(logoAct->drawsBackground());
  EXPECT_EQ(logoAct->bgOpacity, 102);
}

// The embedded node and its timeline are compared as well as the outer ones: if two results shared
// an inner timeline, playing a clip in one would move the other.
TEST(Layout, ScreensEachCreateBuildsAnIndependentTree) {
  auto one = create("LoadingScene"), two = create("LoadingScene");
  EXPECT_NE(one.root, two.root);
  EXPECT_NE(one.animation, two.animation);
  EXPECT_NE(one.node("loading_candyLoading"), two.node("loading_candyLoading"));
  EXPECT_NE(one.node("loading_candyLoading")->runningTimeline(),
            two.node("loading_candyLoading")->runningTimeline());
}

TEST(Layout, ErrorsBadModulesAndDescriptionsNameFilePlaceAndReason) {
  // Each of these has to end in a LayoutError, whether it is refused as a path or simply names no
  // module.
  for (const char* path : {"../etc/passwd", "/abs", "a.b.c", "bedroom/TDoor", "", "x y"}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(create(path), LayoutError);
  }
  try {
    create("nowhere.Thing");
    // FAIL leaves the test at once, so a `create` that wrongly succeeds is reported here and the
    // blocks below do not run.
    FAIL();
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.file(), "");  // no file was read: none is named
    EXPECT_EQ(std::string(e.what()), "no layout module `nowhere.Thing`");
  }
  pbtest::TempRes res(
      {{"Broken.yaml", "kind: scene\nnodes:\n  - panel: p\n    colour: [1, 2, 3]\n"},
       {"Embeds.yaml", "kind: scene\nnodes:\n  - embed: no.Such\n"},
       {"a/Loop.yaml", "kind: view\nsize: [10, 10]\nnodes:\n  - embed: a.Back\n"},
       {"a/Back.yaml",
        "kind: view\nsize: [10, 10]\nnodes:\n  - panel: p\n    children:\n      - embed: "
        "a.Loop\n"}});
  try {
    res.create("a.Loop");
    FAIL();
  } catch (const LayoutError& e) {
    // `a.Back` embeds `a.Loop` from inside a panel's children, so the cycle is found through a
    // nested node too, and the chain names each layout in the order it was entered.
    EXPECT_NE(e.reason().find("embeds itself: a.Loop -> a.Back -> a.Loop"), std::string::npos)
        << e.what();
  }
  try {
    res.create("Broken");
    FAIL();
  } catch (const LayoutError& e) {
    // `colour` stands on the fourth line of the text, after `kind`, `nodes` and the panel, and the
    // error names that line rather than the one where the node begins.
    EXPECT_EQ(e.what(),
              res.path("Broken.yaml") +
                  ":4: nodes[0] `p`: unknown key `colour` for a panel; did you mean `color`?");
  }
  try {
    res.create("Embeds");
    FAIL();
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.file(), res.path("Embeds.yaml"));
    EXPECT_NE(e.reason().find("no.Such"), std::string::npos);
  }
}

TEST(Layout, AtlasesLoadedOnceAndStrictModeNamesWhatIsMissing) {
  Library lib;  // a cache of its own
  auto& cache = innerOf(lib).frames();
  cache.loadAtlas("bedroom/texture/bedroom_4.plist", "test");
  auto f1 =
      cache.frame("bedroom/texture/bedroom_4.plist", "bedroom/texture/a.png", {10, 20}, "test");
  cache.loadAtlas("bedroom/texture/bedroom_4.plist", "test");
  auto f2 =
      cache.frame("bedroom/texture/bedroom_4.plist", "bedroom/texture/a.png", {10, 20}, "test");
  EXPECT_EQ(f1, f2);
  // Two `loadAtlas` calls and two equal requests leave one atlas, one frame and one load: the
  // second round was answered from the cache.
  EXPECT_EQ(cache.atlasCount(), 1u);
  EXPECT_EQ(cache.frameCount(), 1u);
  EXPECT_EQ(cache.loads(), 1u);
  EXPECT_TRUE(f1->placeholder);
  EXPECT_EQ(f1->size, (Size{10, 20}));

  // Cleared before strict mode is set, so that nothing loaded leniently above can answer for the
  // atlas in the `create` below.
  cache.clear();
  cache.setStrict(true);
  try {
    lib.create("bedroom.TBeizi");
    ADD_FAILURE();
  } catch (const LayoutError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("bedroom/texture/bedroom_4.plist"), std::string::npos);
    EXPECT_NE(what.find("res/bedroom/TBeizi.yaml"), std::string::npos);
  }
}

TEST(Layout, QuiltBuiltPoseAndFrameByFrameLooks) {
  auto r = create("bedroom.TBeizi");
  auto& rig = *r.root;
  EXPECT_EQ(rig.name, "TBeizi");
  EXPECT_EQ(r.animation->duration, 47);
  EXPECT_EQ(r.animation->timeSpeed, 0.5);
  EXPECT_EQ(r.animation->tracks().size(), 31u);
  EXPECT_EQ(r.node("beizi2")->localZ, 2);
  EXPECT_EQ(r.node("beizi")->localZ, 1);
  // `shown` writes the names in this order, and the table's strings have to follow it: at frame 1
  // it gives `t_beizi_22 t_beizi_11`, whichever skin is drawn on top.
  const char* skins[] = {"t_beizi_22", "t_beizi_32", "t_beizi_42",
                         "t_beizi_11", "t_beizi_21", "t_beizi_31"};
  auto shown = [&] {
    std::string s;
    for (auto n : skins)
      if (r.node(n)->visible) s += std::string(s.empty() ? "" : " ") + n;
    return s;
  };
  EXPECT_EQ(shown(), "t_beizi_11");  // as built: look 1 alone, at full opacity
  EXPECT_EQ(r.node("t_beizi_11")->opacity, 255);
  EXPECT_EQ(r.node("t_beizi_22")->layout->left, -275);

  // What shows, frame by frame.
  const std::pair<int, const char*> table[] = {{0, "t_beizi_11"},
                                               {1, "t_beizi_22 t_beizi_11"},
                                               {14, "t_beizi_22 t_beizi_11"},
                                               {15, "t_beizi_22"},
                                               {16, "t_beizi_21"},
                                               {17, "t_beizi_32 t_beizi_21"},
                                               {30, "t_beizi_32 t_beizi_21"},
                                               {31, "t_beizi_32"},
                                               {32, "t_beizi_31"},
                                               {33, "t_beizi_42 t_beizi_31"},
                                               {46, "t_beizi_42 t_beizi_31"},
                                               {47, "t_beizi_42"}};
  // The rows stand at the edges of three like stages of 16 frames: what changes at 1, 15 and 16
  // changes again at 17, 31 and 32, then at 33 and 47. Frames 14, 30 and 46 are the last to show
  // two skins.
  for (auto [f, want] : table) {
    r.animation->gotoFrame(f);
    EXPECT_EQ(shown(), want) << "frame " << f;
  }
  for (int f = 0; f <= 47; ++f) {  // never more than two skins at once
    r.animation->gotoFrame(f);
    int n = 0;
    for (auto s : skins) n += r.node(s)->visible;
    EXPECT_LE(n, 2) << "frame " << f;
  }
}

TEST(Layout, QuiltStagesInARowSoundThreeTimesWithoutAJump) {
  auto r = create("bedroom.TBeizi");
  std::vector<int> cues;
  r.animation->setEventListener([&](std::string_view n, int f) {
    EXPECT_EQ(n, "music_s1Quilt");
    cues.push_back(f);
  });
  r.animation->timeSpeed = 1.0;
  // The clips run one after another on the same timeline, without a reset between them, so a cue
  // lost or sounded twice where one clip ends and the next begins would change the list below. The
  // inner loop ends only because each clip stops by itself.
  for (const char* clip : {"act2", "act3", "act4"}) {
    r.animation->play(clip);
    while (r.animation->playing()) r.animation->step(1.0 / 60);
  }
  EXPECT_EQ(cues, (std::vector<int>{1, 17, 33}));
  EXPECT_TRUE(r.node("t_beizi_42")->visible);

  cues.clear();
  r.animation->play("act5");  // a pose clip: look 2 on the lower bone, no cue
  EXPECT_TRUE(cues.empty());
  EXPECT_TRUE(r.node("t_beizi_21")->visible);
  EXPECT_FALSE(r.node("t_beizi_42")->visible);

  auto fresh = create("bedroom.TBeizi");  // act3 on a new quilt jumps to look 2 at once
  fresh.animation->play("act3");
  EXPECT_TRUE(fresh.node("t_beizi_21")->visible);
  EXPECT_FALSE(fresh.node("t_beizi_11")->visible);
}

TEST(Layout, ComponentsBuildWithoutAskingTheProviderAndRunNowhereUntilEmbedded) {
  int asked = 0;
  // The count goes up before the throw, so a call whose exception was caught somewhere inside
  // `create` would still show in `asked`.
  CallbackProvider failing = [&](const std::string&, Node&, const std::string&) -> Callback {
    ++asked;
    throw std::runtime_error("no callbacks here");
  };
  auto quilt = create("bedroom.TBeizi", failing);
  auto scene = create("LogoScene", failing);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(quilt.animation->timeSpeed, 0.5);
  EXPECT_EQ(quilt.root->runningTimeline(), nullptr);  // attached to nothing
  quilt.animation->play("act2");
  quilt.root->update(1.0);  // the root does not run it: nothing moves
  EXPECT_EQ(quilt.animation->currentFrame(), 0);
  EXPECT_FALSE(scene.animation->play("act1"));  // a scene's timeline has no clips
}

TEST(Layout, TextsSelfSizingTextsKeepTheirRecordedSizeAndFixedOnesTheirArea) {
  pbtest::TempRes res(std::map<std::string, std::string>{
      {"T.yaml",
       "kind: view\nsize: [400, 200]\nnodes:\n"
       "  - text: own\n    fontSize: 40\n    string: \"\u8bf7\u5bb6\u957f\"\n    size: [122, 60]\n"
       "  - text: area\n    fixed: true\n    fontSize: 25\n    string: a long line that wraps\n"
       "    size: [300, 100]\n    pos: [200, 100]\n"}});
  auto r = res.create("T");
  auto own = std::static_pointer_cast<Text>(r.node("own"));
  auto area = std::static_pointer_cast<Text>(r.node("area"));
  EXPECT_TRUE(own->sizeFollowsContent);
  EXPECT_EQ(own->size, (Size{122, 60}));
  EXPECT_EQ(own->string, "\u8bf7\u5bb6\u957f");
  EXPECT_FALSE(area->sizeFollowsContent);
  EXPECT_EQ(area->size, (Size{300, 100}));
  // The root is resized by hand and nothing else is touched, so any change seen below would come
  // from `relayout` alone.
  r.root->size = {800, 400};  // a larger view: neither text changes size
  relayout(*r.root);
  EXPECT_EQ(own->size, (Size{122, 60}));
  EXPECT_EQ(area->size, (Size{300, 100}));
  EXPECT_EQ(area->position, (Vec2{200, 100}));
}
