#include "picturebook/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "key_list.h"
#include "library_inner.h"
#include "picturebook/layout.h"
#include "picturebook/layout_error.h"
#include "support.h"
#include "timeline_data.h"

using namespace pb;

namespace {

KeyListPtr keys(const char* text, TrackKind kind) { return parseKeys(text, kind, "test", "keys"); }

struct Rig {
  NodePtr bone = std::make_shared<Bone>();
  NodePtr skin = std::make_shared<Sprite>();
  Timeline tl;
  std::vector<std::pair<int, std::string>> events;
  Rig(const char* alpha, const char* vis, const char* ev, std::vector<Clip> clips) {
    bone->addChild(skin);
    tl.addTrack({TrackKind::Visibility, skin, keys(vis, TrackKind::Visibility)});
    tl.addTrack({TrackKind::Alpha, skin, keys(alpha, TrackKind::Alpha)});
    tl.addTrack({TrackKind::Event, bone, keys(ev, TrackKind::Event)});
    for (auto& c : clips) {
      tl.addClip(c);
      tl.duration = std::max(tl.duration, c.endIndex);
    }
    tl.setEventListener([this](std::string_view n, int f) {
      events.push_back({f, std::string(n)});
    });
  }
};

}  // namespace

TEST(Timeline, EvaluateFrameByFrame) {
  auto alpha = keys("0: 0; 4: 255; 6: 100 h; 7: 200; 9: 50", TrackKind::Alpha);
  // frame -> alpha: tween 0->255 over 0..4, hold at 6, neighbouring keys 6/7 jump, the last
  // key (tweening) holds after it.
  const std::pair<int, double> table[] = {{0, 0},   {1, 63.75}, {2, 127.5}, {3, 191.25},
                                          {4, 255}, {5, 177.5}, {6, 100},   {7, 200},
                                          {8, 125}, {9, 50},    {10, 50},   {40, 50}};
  for (auto [f, v] : table) EXPECT_DOUBLE_EQ(evaluate(*alpha, f).v[0], v) << "frame " << f;

  auto late = keys("3: (10, 20); 5: (30, -20)", TrackKind::Position);
  EXPECT_DOUBLE_EQ(evaluate(*late, 0).v[0], 10);  // before the first key: its value
  EXPECT_DOUBLE_EQ(evaluate(*late, 4).v[1], 0);

  // Rotation-skew X and Y tween each by itself and are never reduced to one turn.
  auto skew = keys("0: (0, 0); 10: (-180, 540)", TrackKind::Skew);
  EXPECT_DOUBLE_EQ(evaluate(*skew, 5).v[0], -90);
  EXPECT_DOUBLE_EQ(evaluate(*skew, 5).v[1], 270);
}

TEST(Timeline, EvaluateVisibilityChangesOnlyAtKeys) {
  auto vis = keys("0: hidden; 3: shown; 5: hidden", TrackKind::Visibility);
  const int shown[] = {0, 0, 0, 1, 1, 0, 0};
  for (int f = 0; f < 7; ++f) EXPECT_EQ(evaluate(*vis, f).v[0], shown[f]) << "frame " << f;
  for (auto& k : vis->keys) EXPECT_FALSE(k.tween);
}

TEST(Timeline, EvaluateHoldingKindsHoldWhateverTheirFlags) {
  // `t` written on visibility and z-order keys is read, and the keys hold all the same, in
  // a gotoFrame and in a running clip; an alpha key's `t` tweens.
  auto node = std::make_shared<Sprite>();
  Timeline tl;
  tl.addTrack({TrackKind::Visibility, node, keys("0: hidden t; 10: shown", TrackKind::Visibility)});
  tl.addTrack({TrackKind::ZOrder, node, keys("0: 1 t; 10: 11", TrackKind::ZOrder)});
  tl.addTrack({TrackKind::Alpha, node, keys("0: 0 t; 10: 100", TrackKind::Alpha)});
  tl.addClip({"act", 0, 10});
  for (auto& t : tl.tracks())
    EXPECT_EQ(t.keys->keys.front().tween, t.kind == TrackKind::Alpha) << trackKindName(t.kind);
  tl.gotoFrame(5);
  EXPECT_FALSE(node->visible);
  EXPECT_EQ(node->localZ, 1);
  EXPECT_EQ(node->opacity, 50);
  tl.play("act");
  tl.step(5.0 / 60);
  EXPECT_FALSE(node->visible);
  EXPECT_EQ(node->localZ, 1);
  EXPECT_EQ(node->opacity, 50);
  tl.step(5.0 / 60);
  EXPECT_TRUE(node->visible);
  EXPECT_EQ(node->localZ, 11);
}

TEST(Timeline, RuntimeCheckAHoldingKeyWrittenToTweenHoldsInTheCheckAndTheRuntime) {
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

TEST(Timeline, KeyListsReadHoldFlagsValuesAndReportErrors) {
  auto p = keys("0: (24, -23); 39: (24, -23); 63: (24, -23) hold; 64 = (24, -23) h",
                TrackKind::Position);
  ASSERT_EQ(p->keys.size(), 4u);
  EXPECT_TRUE(p->keys[0].tween);
  EXPECT_FALSE(p->keys[2].tween);
  EXPECT_FALSE(p->keys[3].tween);
  EXPECT_EQ(p->keys[3].frame, 64);
  EXPECT_EQ(keys("0: (0, 0); 1000000: (1, 1)", TrackKind::Position)->keys[1].frame, 1000000);
  auto c = keys("0: white; 4: (255, 0, 10) h", TrackKind::Color);
  EXPECT_EQ(c->keys[1].v[2], 10);
  auto e = keys("0: \"\"; 1: music_s1Robet", TrackKind::Event);
  EXPECT_EQ(e->names[0], "");
  EXPECT_EQ(e->names[1], "music_s1Robet");

  // Each row wrong in one way only: the other keys and values are positions.
  const std::pair<const char*, const char*> bad[] = {
      {"0 (1, 1)", "expected FRAME: VALUE, the value (x, y)"},
      {"x: (1, 1)", "the frame is not a whole number from 0 to 1000000"},
      {"-1: (1, 1)", "the frame is not a whole number from 0 to 1000000"},
      {"1000001: (1, 1)", "the frame is not a whole number from 0 to 1000000"},
      {"3: (1, 1); 2: (1, 1)", "frames must ascend, one key per frame"},
      {"3: (1, 1); 3: (2, 2)", "frames must ascend, one key per frame"},
      {"0: (1, 2, 3)", "not a position value: expected (x, y)"},
  };
  for (auto [text, reason] : bad) {
    SCOPED_TRACE(text);
    try {
      parseKeys(text, TrackKind::Position, "res/x.yaml", "bone `b` position");
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& err) {
      EXPECT_EQ(err.reason(), reason);
    }
  }
  try {
    parseKeys("0: (1, 2); 5: (1, 2", TrackKind::Position, "res/x.yaml", "bone `b` position");
    FAIL();
  } catch (const std::exception& err) {
    EXPECT_STREQ(
        err.what(),
        "res/x.yaml: bone `b` position, key 2 \"5: (1, 2\": not a position value: expected (x, y)");
  }
}

TEST(Timeline, PlayStartsAtItsFirstFrameAndHoldsItsLast) {
  Rig r("0: 0; 4: 255; 9: 255 h", "0: shown", "", {{"act1", 0, 4}, {"act2", 5, 9}});
  r.tl.timeSpeed = 1;
  r.tl.gotoFrame(7);
  ASSERT_TRUE(r.tl.play("act1"));
  EXPECT_EQ(r.tl.currentFrame(), 0);
  EXPECT_EQ(r.skin->opacity, 0);
  r.tl.step(1.0 / 60);
  EXPECT_EQ(r.skin->opacity, 63);  // 63.75 shown as a whole number
  r.tl.step(10.0);
  EXPECT_EQ(r.tl.currentFrame(), 4);  // holds its last frame, does not run into act2
  EXPECT_FALSE(r.tl.playing());
  EXPECT_FALSE(r.tl.play("act9"));
  // Standing on the clip's first frame already, it shows that frame again: what driving code
  // changed since is set back.
  r.tl.gotoFrame(0);
  r.skin->visible = false;
  r.skin->opacity = 255;
  ASSERT_TRUE(r.tl.play("act1"));
  EXPECT_TRUE(r.skin->visible);
  EXPECT_EQ(r.skin->opacity, 0);
}

TEST(Timeline, PlayAlphaIsShownAsTheWholeNumberItReaches) {
  // Rounded down, but a tween that lands a hair under a whole number in doubles shows that
  // number: 90 x 0.7 is 62.99999999999999, shown 63. Set by hand and by a running clip alike.
  struct Row {
    const char* alpha;
    int frame;
    double shown;
  };
  const Row rows[] = {
      {"0: 0; 4: 255", 1, 63},    // 63.75
      {"0: 0; 10: 90", 7, 63},    // 62.99999999999999
      {"0: 255; 10: 0", 3, 178},  // 178.5
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.alpha) + " at frame " + std::to_string(row.frame));
    auto node = std::make_shared<Sprite>();
    Timeline tl;
    tl.addTrack({TrackKind::Alpha, node, keys(row.alpha, TrackKind::Alpha)});
    tl.addClip({"act", 0, 10});
    tl.gotoFrame(row.frame);
    EXPECT_EQ(node->opacity, row.shown);
    tl.play("act");
    tl.step(row.frame / kFramesPerSecond);
    EXPECT_EQ(tl.currentFrame(), row.frame);
    EXPECT_EQ(node->opacity, row.shown);
  }
}

TEST(Timeline, PlayDeliversEveryEventOncePerPassInOrder) {
  Rig r("0: 255", "0: shown", "0: start; 1: a; 2: b; 3: \"\"; 6: c",
        {{"act1", 0, 6}, {"act2", 2, 3}, {"act3", 6, 6}});
  r.tl.timeSpeed = 1;
  r.tl.play("act1");
  ASSERT_EQ(r.events.size(), 1u);  // the first frame's event comes as the clip starts
  r.tl.step(100.0);                // one large step skips none
  const std::vector<std::pair<int, std::string>> want = {
      {0, "start"}, {1, "a"}, {2, "b"}, {3, ""}, {6, "c"}};
  EXPECT_EQ(r.events, want);
  r.tl.step(1.0);  // finished: nothing more
  EXPECT_EQ(r.events.size(), want.size());

  r.events.clear();
  r.tl.play("act2", true);  // looping: every pass delivers again
  for (int i = 0; i < 4; ++i) r.tl.step(1.0 / 60);
  const std::vector<std::pair<int, std::string>> loop = {
      {2, "b"}, {3, ""}, {2, "b"}, {3, ""}, {2, "b"}};
  EXPECT_EQ(r.events, loop);
  r.events.clear();
  r.tl.play("act2", true);
  r.tl.step(4.0 / 60);  // one step over two passes delivers both
  EXPECT_EQ(r.events, loop);

  r.events.clear();
  r.tl.play("act3", true);  // a one-frame clip looping plays on, its event every pass
  for (int i = 0; i < 2; ++i) r.tl.step(1.0 / 60);
  EXPECT_TRUE(r.tl.playing());
  EXPECT_EQ(r.events, (std::vector<std::pair<int, std::string>>{{6, "c"}, {6, "c"}, {6, "c"}}));
}

TEST(Timeline, AListenerHearsItsEventsFrameBeforeTheFrameIsShown) {
  // The event's frame comes as the argument; the playhead stays on the frame shown before the
  // step until the step ends (in play's delivery, on the clip's first frame, shown already).
  // An event of an empty name is delivered as any other.
  Rig r("0: 0", "0: shown", "0: \"\"; 1: a; 3: b; 6: c", {{"act1", 0, 6}});
  r.tl.timeSpeed = 1;
  std::vector<std::pair<int, int>> heard;  // the event's frame, currentFrame()
  r.tl.setEventListener([&](std::string_view, int f) {
    heard.push_back({f, r.tl.currentFrame()});
  });
  r.tl.play("act1");
  r.tl.step(1.0 / 60);
  r.tl.step(1.0 / 60);  // frame 2: no event
  r.tl.step(100.0);     // frames 3 to 6 in one step
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {3, 2}, {6, 2}}));
  EXPECT_EQ(r.tl.currentFrame(), 6);
}

TEST(Timeline, PlayTimeSpeedScalesTheClock) {
  Rig r("0: 0; 60: 255 h", "0: shown", "30: half", {{"act1", 0, 60}});
  r.tl.timeSpeed = 0.5;
  r.tl.play("act1");
  r.tl.step(0.5);  // 0.5 s x 60 x 0.5 = 15 frames
  EXPECT_EQ(r.tl.currentFrame(), 15);
  r.tl.step(1.0 / 60);  // half a frame at half speed: stays on the whole frame
  EXPECT_EQ(r.tl.currentFrame(), 15);
  r.tl.step(1.0 / 60);
  EXPECT_EQ(r.tl.currentFrame(), 16);
  r.tl.timeSpeed = 0;
  r.tl.step(5);
  EXPECT_EQ(r.tl.currentFrame(), 16);
  EXPECT_TRUE(r.events.empty());
  // Ten steps of 0.01 s at speed 1 come to six frames exactly, whatever the rounding of
  // their sum.
  r.tl.timeSpeed = 1;
  r.tl.play("act1");
  for (int i = 0; i < 10; ++i) r.tl.step(0.01);
  EXPECT_EQ(r.tl.currentFrame(), 6);
}

namespace {

constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();

KeyListPtr handMade(std::vector<Key> k, std::vector<std::string> names = {}) {
  auto list = std::make_shared<KeyList>();
  list->keys = std::move(k);
  list->names = std::move(names);
  return list;
}

// A timeline made by hand: one event track on a bone, and the cues it hears.
struct Cues {
  NodePtr bone = std::make_shared<Bone>();
  Timeline tl;
  std::string heard;
  Cues(std::vector<int> frames, Clip clip) {
    std::vector<Key> k;
    std::vector<std::string> names;
    for (int f : frames) {
      k.push_back({f, false, {double(names.size()), 0, 0}});
      names.push_back(std::string(1, 'e').append(std::to_string(names.size())));
    }
    tl.addTrack({TrackKind::Event, bone, handMade(k, names)});
    tl.addClip(clip);
    tl.setEventListener([this](std::string_view n, int f) {
      heard += std::to_string(f) + " " + std::string(n) + "; ";
    });
  }
};

}  // namespace

TEST(Timeline, HandMadeFramesAtTheEndsOfIntStaySound) {
  // Keys at both ends of int tween across the whole range.
  auto wide = handMade({{kMin, true, {0, 0, 0}}, {kMax, true, {100, 0, 0}}});
  EXPECT_EQ(evaluate(*wide, kMin).v[0], 0);
  EXPECT_NEAR(evaluate(*wide, 0).v[0], 50, 1e-6);
  EXPECT_LT(evaluate(*wide, kMax - 1).v[0], 100);
  EXPECT_EQ(evaluate(*wide, kMax).v[0], 100);
  // Keys out of order hold rather than divide by nothing.
  auto muddled = handMade({{5, true, {1, 0, 0}}, {5, true, {2, 0, 0}}, {3, true, {3, 0, 0}}});
  EXPECT_TRUE(std::isfinite(evaluate(*muddled, 4).v[0]));

  // A clip over the whole range of int, looping: a step, then an infinite one (one pass).
  Cues c({kMin, 0, kMax}, {"all", kMin, kMax});
  c.tl.play("all", true);
  c.tl.step(1.0);
  EXPECT_EQ(c.tl.currentFrame(), kMin + 60);
  c.tl.step(std::numeric_limits<double>::infinity());
  EXPECT_EQ(c.tl.currentFrame(), kMin + 60);
  EXPECT_EQ(c.heard, std::to_string(kMin) + " e0; 0 e1; " + std::to_string(kMax) + " e2; " +
                         std::to_string(kMin) + " e0; ");
}

TEST(Timeline, HandMadeALongClipSteppedToItsEndDeliversItsCuesAlone) {
  // Two billion frames: an infinite step goes from cue to cue, once or one pass looping.
  struct Row {
    bool loop;
    int frame;
    const char* heard;
    bool playing;
  };
  const Row rows[] = {
      {false, 2000000000, "0 e0; 5 e1; 1999999999 e2; ", false},
      {true, 0, "0 e0; 5 e1; 1999999999 e2; 0 e0; ", true},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.loop ? "looping" : "once");
    Cues c({0, 5, 1999999999}, {"long", 0, 2000000000});
    c.tl.play("long", row.loop);
    c.tl.step(std::numeric_limits<double>::infinity());
    EXPECT_EQ(c.tl.currentFrame(), row.frame);
    EXPECT_EQ(c.heard, row.heard);
    EXPECT_EQ(c.tl.playing(), row.playing);
  }
}

// The class's constants are the library's own. A looping step of up to kMaxLoopFrames frames
// delivers every pass: of exactly that many, over a clip of ten frames cueing at its first,
// 100,000 cues (a pass every ten frames); of the next double above it, one pass and the rest.
TEST(Timeline, HandMadeALoopingStepOfTheLimitDeliversEveryPass) {
  EXPECT_EQ(Timeline::kMaxLoopFrames, 1e6);
  EXPECT_EQ(Timeline::kMaxLoopFrames, pb::kMaxLoopFrames);
  EXPECT_EQ(Timeline::kFramesPerSecond, 60);
  EXPECT_EQ(Timeline::kFramesPerSecond, pb::kFramesPerSecond);
  const struct Row {
    double frames;
    std::size_t cues;
  } rows[] = {
      {Timeline::kMaxLoopFrames, 100000},
      {std::nextafter(Timeline::kMaxLoopFrames, std::numeric_limits<double>::infinity()), 1}};
  for (auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.frames));
    Cues c({0}, {"ten", 0, 9});
    std::size_t cues = 0;
    c.tl.setEventListener([&](std::string_view, int) { ++cues; });
    c.tl.play("ten", true);
    ASSERT_EQ(cues, 1u);  // the first frame, as the clip starts
    cues = 0;
    c.tl.timeSpeed = row.frames;  // a step of a frame's second plays `frames` frames
    c.tl.step(1.0 / Timeline::kFramesPerSecond);
    EXPECT_EQ(cues, row.cues);
    EXPECT_EQ(c.tl.currentFrame(), 0);
    EXPECT_TRUE(c.tl.playing());
  }
}

TEST(Timeline, HandMadeZOrdersOutsideIntAreClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, int> rows[] = {
      {1e20, kMax}, {-1e20, kMin}, {nan, 0}, {7.9, 7}, {-7.9, -7}};
  for (auto [value, z] : rows) {
    SCOPED_TRACE(value);
    auto node = std::make_shared<Sprite>();
    Timeline tl;
    tl.addTrack({TrackKind::ZOrder, node, handMade({{0, false, {value, 0, 0}}})});
    tl.gotoFrame(0);
    EXPECT_EQ(node->localZ, z);
  }
}

TEST(Timeline, HandMadeTargetsWithoutBindingsDriveNothing) {
  // The shared data of a timeline of three targets, in an instance given one binding (or no
  // data at all).
  auto alpha = [] { return handMade({{0, true, {0, 0, 0}}, {4, false, {200, 0, 0}}}); };
  Timeline made;
  auto node = std::make_shared<Sprite>(), other = std::make_shared<Sprite>();
  made.addTrack({TrackKind::Alpha, node, alpha()});
  made.addTrack({TrackKind::Alpha, other, alpha()});
  made.addTrack({TrackKind::Alpha, other, alpha()});
  made.addClip({"act", 0, 4});
  auto lone = std::make_shared<Sprite>();
  TimelinePtr held = TimelineAccess::bound(made.data(), {lone.get()}, 0);
  Timeline& tl = *held;
  EXPECT_EQ(tl.bindings().size(), 3u);
  EXPECT_EQ(tl.bound(2), nullptr);
  EXPECT_EQ(tl.bound(7), nullptr);
  EXPECT_EQ(tl.tracks().at(1).node.get(), nullptr);
  tl.gotoFrame(2);
  ASSERT_TRUE(tl.play("act"));
  tl.step(1.0);
  EXPECT_EQ(lone->opacity, 200);
  EXPECT_EQ(other->opacity, 255);  // the instance made first binds it; this one does not

  // A node that no shared pointer owns is bound as any other (the driving code keeps it
  // alive while the timeline is used).
  Sprite unowned;
  TimelinePtr heldOnStack = TimelineAccess::bound(made.data(), {&unowned}, 0);
  Timeline& onStack = *heldOnStack;
  EXPECT_EQ(onStack.bound(0), &unowned);
  EXPECT_EQ(onStack.bindings()[0], &unowned);
  EXPECT_EQ(onStack.tracks()[0].node.get(), &unowned);
  ASSERT_TRUE(onStack.play("act"));
  onStack.step(1.0);
  EXPECT_EQ(unowned.opacity, 200);

  TimelinePtr heldNone = TimelineAccess::bound(nullptr, {}, 0);
  Timeline& none = *heldNone;
  EXPECT_FALSE(none.play("act"));
  none.gotoFrame(3);
  EXPECT_EQ(none.currentFrame(), 3);
}

TEST(Timeline, HandMadeOnlyAPositiveStepAtAPositiveSpeedPlays) {
  const double nan = std::numeric_limits<double>::quiet_NaN(),
               inf = std::numeric_limits<double>::infinity();
  struct Row {
    double speed, seconds;
    int frame;
  };
  const Row rows[] = {
      {1, 1.0 / 60, 1}, {-1, -1.0 / 60, 0}, {-1, 1.0 / 60, 0}, {1, -1.0 / 60, 0},
      {nan, 1, 0},      {inf, 0, 0},        {0, inf, 0},       {-inf, -inf, 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.speed) + " x " + std::to_string(row.seconds) + " s");
    Cues c({3}, {"act", 0, 5});
    c.tl.timeSpeed = row.speed;
    c.tl.play("act");
    c.tl.step(row.seconds);
    EXPECT_EQ(c.tl.currentFrame(), row.frame);
    EXPECT_EQ(c.heard, "");
  }
}

namespace {

// Every value a track sets on a node.
auto tracked(const Node& n) {
  return std::tuple(n.visible, n.localZ, n.color.r, n.color.g, n.color.b, n.opacity, n.position.x,
                    n.position.y, n.scaleX, n.scaleY, n.skewX, n.skewY);
}

// The first node of two trees made alike whose tracked values differ, by name, or nothing.
std::string firstDifference(const Node& a, const Node& b) {
  if (tracked(a) != tracked(b)) return a.name.empty() ? "(unnamed)" : a.name;
  for (std::size_t i = 0; i < a.children().size(); ++i)
    if (auto d = firstDifference(*a.children()[i], *b.children()[i]); !d.empty()) return d;
  return {};
}

// A result's timeline and those of its inner roots, in tree order.
std::vector<Timeline*> timelinesOf(const LayoutResult& r) {
  std::vector<Timeline*> out{r.animation.get()};
  std::function<void(const Node&)> walk = [&](const Node& n) {
    if (auto t = n.animation()) out.push_back(t.get());
    for (auto& c : n.children()) walk(*c);
  };
  walk(*r.root);
  return out;
}

const Clip* longest(const Timeline& t) {
  const Clip* best = nullptr;
  for (auto& c : t.clips())
    if (!best || c.endIndex - c.startIndex > best->endIndex - best->startIndex) best = &c;
  return best;
}

}  // namespace

TEST(Timeline, PlayEveryFrameShownIsTheFrameWorkedOutAfresh) {
  // One instance of each layout plays (a running clip finds its keys from where the frame
  // before left it); another is set to the same frames from nothing. After a loop, jumps ahead,
  // replays from outside and from a listener, another clip and a frame set by hand, both hold
  // the same values on every node.
  for (auto& m : innerOf(Library::shared()).registry().modules()) {
    if (!m.error.empty()) continue;
    SCOPED_TRACE(m.path);
    auto played = create(m.path), fresh = create(m.path);
    played.root->runTimeline(played.animation);
    const auto a = timelinesOf(played), b = timelinesOf(fresh);
    ASSERT_EQ(a.size(), b.size());
    auto playAll = [&](bool first, bool loop) {
      for (Timeline* t : a)
        if (const Clip* c = first && !t->clips().empty() ? &t->clips().front() : longest(*t))
          t->play(c->name, loop);
    };
    struct Stage {
      const char* what;
      std::function<void()> start;
      double step;
      int steps;
    };
    int heard = 0;
    const Stage stages[] = {
        {"the longest clips looping, frame by frame", [&] { playAll(false, true); }, 1.0 / 60, 150},
        {"jumps ahead", [] {}, 1.0 / 7, 25},
        {"a replay from the start", [&] { playAll(false, true); }, 1.0 / 60, 15},
        {"the first clips once", [&] { playAll(true, false); }, 1.0 / 60, 15},
        {"the longest again", [&] { playAll(false, true); }, 1.0 / 60, 15},
        {"a frame set by hand, then on",
         [&] {
           for (Timeline* t : a) t->gotoFrame(t->duration / 2);
         },
         1.0 / 60, 15},
        {"replays by a listener at every third cue",
         [&] {
           for (Timeline* t : a)
             t->setEventListener([t, &heard](std::string_view, int) {
               if (++heard % 3 == 0) t->play(longest(*t)->name, true);
             });
         },
         1.0 / 60, 150},
        {"whole passes at a time", [] {}, 5.0, 3},
    };
    for (auto& stage : stages) {
      SCOPED_TRACE(stage.what);
      stage.start();
      for (int i = 0; i < stage.steps; ++i) {
        played.root->update(stage.step);
        for (std::size_t k = 0; k < a.size(); ++k) b[k]->gotoFrame(a[k]->currentFrame());
        const std::string differs = firstDifference(*played.root, *fresh.root);
        ASSERT_EQ(differs, "") << "after step " << i;
      }
    }
  }
}
