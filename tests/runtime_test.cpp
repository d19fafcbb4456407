#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "atlas.h"
#include "key_list.h"
#include "library_inner.h"
#include "picturebook/layout.h"
#include "picturebook/layout_check.h"
#include "picturebook/layout_error.h"
#include "picturebook/timeline.h"
#include "print.h"
#include "registry.h"
#include "support.h"

using namespace pb;

namespace {

// Each node as the tool describes it, with every value of its layout component.
void describeAll(const Node& n, std::vector<std::string>& out) {
  std::string layout;
  if (auto& l = n.layout)
    for (double v : {l->left, l->right, l->top, l->bottom, l->percentPos.x, l->percentPos.y,
                     l->percentSize.x, l->percentSize.y})
      layout += " " + num(v);
  out.push_back(pathOf(n) + " " + describe(n) + layout);
  for (auto& c : n.children()) describeAll(*c, out);
}

// A bone with one skin and an event track, its clips played by a test.
struct Player {
  NodePtr bone = std::make_shared<Bone>();
  Timeline tl;
  std::vector<std::pair<int, std::string>> events;
  Player(const char* ev, std::vector<Clip> clips) {
    auto skin = std::make_shared<Sprite>();
    bone->addChild(skin);
    tl.addTrack(
        {TrackKind::Alpha, skin, parseKeys("0: 0; 20: 200", TrackKind::Alpha, "test", "alpha")});
    tl.addTrack({TrackKind::Event, bone, parseKeys(ev, TrackKind::Event, "test", "events")});
    for (auto& c : clips) {
      tl.addClip(c);
      tl.duration = std::max(tl.duration, c.endIndex);
    }
    tl.timeSpeed = 1;
    listen([](std::string_view, int) {});
  }
  void listen(std::function<void(std::string_view, int)> then) {
    tl.setEventListener([this, then](std::string_view n, int f) {
      events.push_back({f, std::string(n)});
      then(n, f);
    });
  }
  std::string heard() const {
    std::string s;
    for (auto& [f, n] : events) s += (s.empty() ? "" : "; ") + std::to_string(f) + " " + n;
    return s;
  }
};

}  // namespace

TEST(RuntimeRelayout, EveryLayoutAsBuiltStaysAsBuilt) {
  for (auto& m : innerOf(Library::shared()).registry().modules()) {
    if (!m.error.empty()) continue;
    SCOPED_TRACE(m.path);
    auto r = create(m.path);
    std::vector<std::string> before, after;
    describeAll(*r.root, before);
    relayout(*r.root);
    describeAll(*r.root, after);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]);
  }
}

TEST(RuntimeRelayout, ASceneOfNoSizePlacesAgainstTheDesignArea) {
  struct Row {
    NodeKind kind;
    Size size;
    Vec2 pos;
  };
  const Row rows[] = {
      {NodeKind::Scene, {0, 0}, {480, 320}},       // as built: the design area
      {NodeKind::Scene, {1136, 768}, {568, 384}},  // a real size counts
      {NodeKind::Layer, {0, 0}, {0, 0}},           // only a Scene stands for the design area
  };
  for (auto& row : rows) {
    SCOPED_TRACE(kindName(row.kind) + (" " + num(row.size.w)));
    Node root(row.kind);
    root.size = row.size;
    auto logo = std::make_shared<ImageView>();
    logo->layout = LayoutComponent{};
    logo->layout->percentPosXEnabled = logo->layout->percentPosYEnabled = true;
    logo->layout->percentPos = {0.5, 0.5};
    root.addChild(logo);
    relayout(root);
    EXPECT_EQ(logo->position, row.pos);
  }
}

TEST(RuntimeTimeline, AListenerThatPlaysOrStopsEndsTheStep) {
  // act1 0..5 cues at 1 and 3; act2 10..15 cues at 10 and 11.
  struct Row {
    const char* what;
    bool stops;                 // the listener stops at the cue of frame 1, else plays act2
    std::vector<double> steps;  // in frames
    std::vector<int> frames;    // after each step
    const char* heard;
    bool playing;
  };
  const Row rows[] = {
      {"frame by frame", false, {1, 1, 1}, {10, 11, 12}, "1 a; 10 start2; 11 b", true},
      {"a large step", false, {10, 1}, {10, 11}, "1 a; 10 start2; 11 b", true},
      {"a stop", true, {1, 1}, {1, 1}, "1 a", false},
      {"a stop in a large step", true, {10, 1}, {1, 1}, "1 a", false},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    Player p("1: a; 3: c; 10: start2; 11: b", {{"act1", 0, 5}, {"act2", 10, 15}});
    bool once = false;
    p.listen([&](std::string_view, int f) {
      if (f != 1 || once) return;
      once = true;
      if (row.stops)
        p.tl.stop();
      else
        p.tl.play("act2");
    });
    p.tl.play("act1");
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      p.tl.step(row.steps[i] / Timeline::kFramesPerSecond);
      EXPECT_EQ(p.tl.currentFrame(), row.frames[i]) << "step " << i;
    }
    EXPECT_EQ(p.heard(), row.heard);
    EXPECT_EQ(p.tl.playing(), row.playing);
  }
}

TEST(RuntimeTimeline, HugeAndInvalidStepsStayBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* clip;
    bool loop;
    double seconds;
    int frame;
    const char* heard;  // after the clip's own first-frame cue
    bool playing;
  };
  const Row rows[] = {
      // Once: to the end, each cue once.
      {"act1", false, 1e6, 6, "1 a; 2 b; 3 ; 6 c", false},
      {"act1", false, inf, 6, "1 a; 2 b; 3 ; 6 c", false},
      {"act1", false, std::numeric_limits<double>::max(), 6, "1 a; 2 b; 3 ; 6 c", false},
      // Nothing at all.
      {"act1", false, nan, 0, "", true},
      {"act1", false, -1, 0, "", true},
      {"act1", false, -inf, 0, "", true},
      {"act1", true, nan, 0, "", true},
      // Looping: one pass, plus the remainder of the passes.
      {"act1", true, inf, 0, "1 a; 2 b; 3 ; 6 c; 0 start", true},
      {"act2", true, inf, 2, "3 ; 2 b", true},
      {"act2", true, 1e6, 2, "3 ; 2 b", true},                 // a whole number of passes
      {"act2", true, 1e6 + 1.5 / 60, 3, "3 ; 2 b; 3 ", true},  // and one frame more
  };
  for (auto& row : rows) {
    std::ostringstream what;
    what << row.clip << (row.loop ? " looping, " : ", ") << row.seconds << " s";
    SCOPED_TRACE(what.str());
    Player p("0: start; 1: a; 2: b; 3: \"\"; 6: c", {{"act1", 0, 6}, {"act2", 2, 3}});
    p.tl.play(row.clip, row.loop);
    p.events.clear();
    p.tl.step(row.seconds);
    EXPECT_EQ(p.tl.currentFrame(), row.frame);
    EXPECT_EQ(p.heard(), row.heard);
    EXPECT_EQ(p.tl.playing(), row.playing);
  }
  // A loop goes on from where a huge step left it.
  Player p("0: start; 1: a", {{"act1", 0, 6}});
  p.tl.play("act1", true);
  p.tl.step(inf);
  p.events.clear();
  p.tl.step(1.0 / 60);
  EXPECT_EQ(p.tl.currentFrame(), 1);
  EXPECT_EQ(p.heard(), "1 a");
}

TEST(RuntimeCheck, PoseRangesBoneZOrdersAndPercentPins) {
  auto rig = [](const std::string& pose, const std::string& alpha, const std::string& color) {
    return "kind: component\natlas: test_1\npose: " + pose +
           "\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: "
           "\"0: 0\"\n"
           "    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n"
           "        visible: \"0: shown\"\n        alpha: \"" +
           alpha + "\"\n" + (color.empty() ? "" : "        color: \"" + color + "\"\n") +
           "clips: [[act1, 0, 5]]\n";
  };
  auto boneRig = [](const std::string& zorder) {
    return "kind: component\natlas: test_1\nblend: [1, 771]\npose: 0\nboneTracks: true\nbones:\n"
           "  - bone: b\n    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
           "    zorder: \"" +
           zorder +
           "\"\n    color: \"0: white\"\n    alpha: \"0: 255\"\n"
           "    blendTrack: true\n    skins:\n      - skin: s\n        frame: s\n        size: "
           "[10, 10]\n"
           "        visible: \"0: shown\"\nclips: [[act1, 0, 5]]\n";
  };
  auto pin = [](double x, const std::string& pins) {
    return "kind: scene\nnodes:\n  - panel: p\n    pos: [" + num(x) +
           ", 100]\n    size: [10, 10]\n"
           "    pin: {" +
           pins + "}\n";
  };
  struct Case {
    const char* what;
    std::string yaml;
    const char* expect;
  };  // "" expects none
  const Case cases[] = {
      {"a good rig", rig("5", "0: 0; 5: 255", "0: (0, 128, 255)"), ""},
      {"a pose past the end", rig("6", "0: 255", ""), "pose 6 is outside the timeline 0..5"},
      {"a pose before 0", rig("-1", "0: 255", ""),
       "`pose` is -1, not a whole number from 0 to 1000000"},
      {"an alpha below 0", rig("0", "0: -50; 3: 255", ""),
       "alpha, key 1 \"0: -50\": -50 is outside 0 to 255"},
      {"an alpha above 255", rig("0", "0: 255; 3: 255.5", ""),
       "key 2 \"3: 255.5\": 255.5 is outside 0 to 255"},
      {"a colour above 255", rig("0", "0: 255", "0: (255, 300, 0)"),
       "key 1 \"0: (255, 300, 0)\": 300 is outside 0 to 255"},
      {"a bone's z-order held", boneRig("0: 1"), ""},
      {"a bone's z-order changed", boneRig("0: 1; 3: 2"), "no track ever changes a bone's z-order"},
      {"a bone's z-order of another value", boneRig("0: 4"),
       "no track ever changes a bone's z-order"},
      {"a bone's z-order key late", boneRig("2: 1"), "no track ever changes a bone's z-order"},
      {"a percent pin within 0.00015", pin(480.1, "percentX: 0.5, left: 480.1014"), ""},
      {"a percent pin off", pin(481.3, "percentX: 0.5"),
       "pinned percentX 0.5, the rule gives 0.5014"},
      {"a percent pin just off", pin(480.2, "percentX: 0.5"), "pinned percentX 0.5"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res({{"test/Rig.yaml", c.yaml}});
    auto text = findings(res, "test.Rig");
    if (*c.expect)
      EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    else
      EXPECT_EQ(text, "");
  }
}

TEST(RuntimeCheck, AHoldingKeyWrittenToTweenHoldsInTheCheckAndTheRuntime) {
  // A `t` on a visibility key is reported, and the key holds: the check's pose at frame 5
  // and the runtime's agree.
  auto rig = [](const char* at) {
    return std::string(
               "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n"
               "    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
               "    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n"
               "        visible: \"0: hidden t; 10: shown\"\n        alpha: \"0: 255\"\n"
               "clips: [[act1, 0, 10]]\nexpect:\n  at:\n    - \"") +
           at + "\"\n";
  };
  const std::string mustHold = "skin `s` visible: key at frame 0 must hold\n";
  struct Row {
    const char* at;
    std::string findings;
  };
  const Row rows[] = {
      {"5: s visible hidden", mustHold},
      {"5: s visible shown",
       mustHold + "expect at: at frame 5 `s` visible is hidden, stated shown\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.at);
    pbtest::TempRes res({{"test/Rig.yaml", rig(row.at)}});
    EXPECT_EQ(findings(res, "test.Rig"), row.findings);
    auto r = res.create("test.Rig");
    r.animation->play("act1");
    r.animation->step(5.0 / 60 / r.animation->timeSpeed);
    EXPECT_FALSE(r.node("s")->visible);
  }
}

TEST(RuntimeAtlases, StrictModeReportsPlaceholdersCachedBefore) {
  Library lib;  // a cache of its own
  auto& cache = innerOf(lib).frames();
  auto art = std::filesystem::temp_directory_path() / "pb-art-runtime";
  std::filesystem::create_directories(art / "real/texture");
  std::ofstream(art / "real/texture/real_1.plist")
      << "<plist><dict><key>frames</key><dict><key>a.png</key><dict/></dict></dict></plist>";
  std::filesystem::create_directories(art / "broken/texture");
  std::ofstream(art / "broken/texture/broken_1.plist") << "<plist><dict><key>frames</key><dict>";
  cache.setArtDirectory(art);
  const std::string real = "real/texture/real_1.plist", broken = "broken/texture/broken_1.plist";
  cache.frame(broken, "broken/texture/a.png", {1, 1}, "test");  // an atlas that does not read
  ASSERT_TRUE(cache.holdsAtlas(broken));
  auto listed = cache.frame(real, "real/texture/a.png", {1, 1}, "test");  // loads the atlas
  cache.frame(real, "real/texture/b.png", {1, 1}, "test");                // not listed
  cache.file("real/texture/bg.png", {1, 1}, "test");
  lib.create("bedroom.TBeizi");  // its atlas is a placeholder
  ASSERT_TRUE(cache.holdsAtlas("bedroom/texture/bedroom_4.plist"));

  cache.setStrict(true);
  EXPECT_FALSE(cache.holdsAtlas("bedroom/texture/bedroom_4.plist"));
  EXPECT_FALSE(cache.holdsAtlas(broken));
  EXPECT_TRUE(cache.holdsAtlas(real));
  EXPECT_EQ(cache.frame(real, "real/texture/a.png", {1, 1}, "test"), listed);  // kept, not re-read
  EXPECT_EQ(cache.loads(), 3u);
  const std::function<void()> reported[] = {
      [&] { lib.create("bedroom.TBeizi"); },
      [&] {
        cache.frame(broken, "broken/texture/a.png", {1, 1}, "test");
      },
      [&] {
        cache.frame(real, "real/texture/b.png", {1, 1}, "test");
      },
      [&] {
        cache.file("real/texture/bg.png", {1, 1}, "test");
      },
  };
  for (auto& load : reported) EXPECT_THROW(load(), LayoutError);

  std::filesystem::remove_all(art);
}
