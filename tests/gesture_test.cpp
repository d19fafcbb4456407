/*
 * Builds the "common.gesture" rig and checks its timeline against tables of expected values: track
 * and key counts, clip ranges, poses at chosen frames, arrow geometry, mirroring, and how clips
 * start and end. Each test creates its own rig, moves its animation with gotoFrame, play or step,
 * and only then reads nodes back by name, since the nodes hold the pose last applied. The tests
 * share just the helpers and clip names at the top, so none depends on another having run. Whole
 * poses are compared by taking looks of two rigs, or of one rig at two moments, and expecting
 * differs to return an empty string when they match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "picturebook/layout.h"
#include "support.h"

using namespace pb;

namespace {

using pbtest::differs;
using pbtest::Look;
using pbtest::looks;

// Goes exactly two levels down, through the root's children to theirs, and tests only the skin's
// own visible flag. A skin at opacity 0 is therefore still listed. Names come in child order, not
// draw order, joined by single spaces, and a rig with no visible skin gives an empty string.
std::string shownSkins(Node& root) {
  std::string s;
  for (auto& bone : root.children())
    for (auto& skin : bone->children())
      if (skin->visible) s += (s.empty() ? "" : " ") + skin->name;
  return s;
}

// The rectangle a skin covers on screen, in the rig's coordinates.
struct Extent {
  // After extent has filled it, x0 <= x1 and y0 <= y1 whichever way the skin is turned or
  // mirrored.
  double x0, x1, y0, y1;
};
// Maps all four corners of the skin's box and keeps the smallest and largest coordinates. A turn
// or mirror can make any corner the leftmost or lowest, so two opposite corners would not do. For
// a skin at a slant the result is the upright box around it, larger than the skin itself.
// Visibility is not looked at, so callers check that first.
Extent extent(const Node& skin) {
  Affine m = skin.worldTransform();
  // Starts inside out, so that the first corner replaces all four limits.
  Extent e{1e9, -1e9, 1e9, -1e9};
  for (Vec2 c :
       {Vec2{0, 0}, Vec2{skin.size.w, 0}, Vec2{0, skin.size.h}, Vec2{skin.size.w, skin.size.h}}) {
    Vec2 p = m.apply(c);
    e.x0 = std::min(e.x0, p.x), e.x1 = std::max(e.x1, p.x);
    e.y0 = std::min(e.y0, p.y), e.y1 = std::max(e.y1, p.y);
  }
  return e;
}

// Positions in this array double as indices into the reference poses of the clip start test, whose
// loop also counts to 7.
const char* kClips[] = {"act1", "act2", "act3", "act4", "act5", "act6", "act7"};

}  // namespace

TEST(Gesture, TimelineHoldsItsTracksKeysAndClipTable) {
  auto r = create("common.gesture");
  EXPECT_EQ(r.root->name, "gesture");
  EXPECT_EQ(r.animation->duration, 334);
  EXPECT_EQ(r.animation->timeSpeed, 0.5);
  const auto& tracks = r.animation->tracks();
  EXPECT_EQ(tracks.size(), 249u);
  std::size_t keys = 0, tweened = 0;
  for (auto& t : tracks) {
    // With no event track present, the key totals below cover value tracks only.
    EXPECT_NE(t.kind, TrackKind::Event);
    keys += t.keys->keys.size();
    // The tween flag counts as 0 or 1, so this adds up the keys that blend towards the next one.
    // The remaining 3315 - 2601 = 714 hold their value.
    for (auto& k : t.keys->keys) tweened += k.tween;
  }
  EXPECT_EQ(keys, 3315u);
  EXPECT_EQ(tweened, 2601u);
  EXPECT_EQ(keys - tweened, 714u);

  // Both ends are inclusive. The first six clips cover 0 to 334 without gap or overlap, while act7
  // is a single frame lying inside act1. The order of the rows is checked too, as clips are
  // compared by index.
  const std::tuple<const char*, int, int> table[] = {
      {"act1", 0, 49},    {"act2", 50, 110},  {"act3", 111, 198}, {"act4", 199, 258},
      {"act5", 259, 270}, {"act6", 271, 334}, {"act7", 11, 11}};
  const auto& clips = r.animation->clips();
  ASSERT_EQ(clips.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    auto [name, first, last] = table[i];
    EXPECT_EQ(clips[i].name, name);
    EXPECT_EQ(clips[i].startIndex, first) << name;
    EXPECT_EQ(clips[i].endIndex, last) << name;
  }
}

TEST(Gesture, BuiltPoseIsFrameZeroAndShowsNothing) {
  auto r = create("common.gesture");
  Node& rig = *r.root;
  // Two skins have their visible flag set here; what keeps them off the screen is the zero opacity
  // checked next.
  EXPECT_EQ(shownSkins(rig), "guide_click_hand_11 guide_circle_11");
  EXPECT_EQ(r.node("guide_click_hand_11")->opacity, 0);
  EXPECT_EQ(r.node("guide_circle_11")->opacity, 0);
  auto hand1 = r.node("hand1");
  EXPECT_EQ(hand1->position, (Vec2{61, -83}));
  EXPECT_DOUBLE_EQ(hand1->skewX, -36.4595);
  EXPECT_DOUBLE_EQ(hand1->skewY, -36.4595);

  // drawOrder lists the bottom node first, so "num" at the end is painted over everything else.
  std::vector<std::string> order;
  for (Node* b : rig.drawOrder()) order.push_back(b->name);
  const std::vector<std::string> bottomUp = {"jt3",     "jt2",     "jt1",     "circle5",
                                             "circle4", "circle3", "circle2", "circle1",
                                             "hand2",   "hand1",   "num"};
  EXPECT_EQ(order, bottomUp);

  // Frame 0 changes nothing; every other frame changes something.
  auto built = looks(rig);
  // The snapshot is taken before the timeline has applied any frame, so this proves that the pose
  // as built and the keys of frame 0 agree.
  r.animation->gotoFrame(0);
  EXPECT_EQ(differs(looks(rig), built), "");
  // Each frame is compared with the built pose, not with the frame before it, so two neighbouring
  // frames may still look alike.
  for (int f = 1; f <= 334; ++f) {
    r.animation->gotoFrame(f);
    EXPECT_NE(differs(looks(rig), built), "") << "frame " << f;
  }
}

TEST(Gesture, FrameByFrameValues) {
  auto r = create("common.gesture");
  // Selects what a row checks and how its numbers are read: Pos uses x and y, Scale and Alpha use
  // x alone, Shown and Hidden use neither.
  enum Prop { Pos, Scale, Alpha, Shown, Hidden };
  struct Row {
    int frame;
    const char* node;
    Prop prop;
    double x = 0, y = 0;
  };
  // Fades are straight lines between keys: guide_circle_11 gains 255 / 14 a frame, giving 127.5 at
  // frame 7 and 255 at frame 14. Shown concerns the visible flag only, which is why guide_circle2
  // can be Shown with Alpha 0 at frame 104.
  const Row table[] = {
      // the approach of the tap
      {1, "hand1", Pos, 59.84, -81.16},
      {1, "guide_click_hand_11", Alpha, 255.0 / 7},
      {1, "guide_hand_11", Alpha, 255.0 / 7},
      {1, "guide_circle_11", Alpha, 255.0 / 14},
      {1, "guide_btn_21", Alpha, 255.0 / 14},
      {7, "hand1", Scale, 0.9984},
      {7, "guide_circle_11", Alpha, 127.5},
      // the ripple of the tap and of the drag
      {14, "guide_circle_11", Alpha, 255},
      {15, "guide_circle_11", Alpha, 229.5},
      {16, "guide_circle_21", Shown},
      {16, "guide_circle_11", Hidden},
      {16, "guide_circle_21", Alpha, 204},
      {25, "guide_circle_61", Alpha, 229.5},
      {26, "guide_circle_61", Hidden},
      {54, "circle1", Pos, 100, 0},
      {68, "circle1", Pos, 200, 0},
      {69, "guide_circle_61", Shown},
      {69, "guide_circle_61", Alpha, 229.5},
      {69, "circle1", Pos, 100, 0},
      // the plain ring of the drag
      {61, "guide_circle2", Hidden},
      {62, "guide_circle2", Shown},
      {62, "guide_circle2", Alpha, 255},
      {62, "circle2", Pos, 200, 0},
      {93, "circle2", Pos, -260, 0},
      {101, "guide_circle2", Alpha, 153},
      {104, "guide_circle2", Shown},
      {104, "guide_circle2", Alpha, 0},
      {111, "guide_circle2", Hidden},
      // the count
      {118, "guide_3", Hidden},
      {121, "guide_3", Shown},
      {121, "num", Pos, 0.325, 182.45},
      {121, "num", Scale, 0.87},
      {121, "guide_3", Alpha, 127.5},
      {132, "guide_3", Shown},
      {132, "num", Pos, 0.35, 182.45},
      {132, "num", Scale, 1.22},
      {132, "guide_3", Alpha, 127.5},
      {142, "guide_3", Hidden},
      {142, "guide_2", Shown},
      {188, "guide_1", Hidden},
      {188, "num", Pos, 0, 0},
      // the click splashes
      {119, "guide_click_12", Shown},
      {119, "guide_click_12", Alpha, 101},
      {119, "circle2", Pos, 20, -32},
      {120, "guide_click_12", Alpha, 127},
      {121, "guide_click_12", Hidden},
      {132, "guide_click_11", Hidden},
      {133, "guide_click_11", Shown},
      {133, "guide_click_11", Alpha, 153},
      {133, "circle1", Pos, 20, -32},
      {136, "circle2", Pos, 10, -16},
      {150, "guide_click_91", Shown},
      {150, "guide_click_91", Alpha, 255},
      {150, "circle1", Pos, 10, -16},
      {151, "guide_click_91", Hidden},
      {161, "guide_click_11", Alpha, 101},
      {164, "guide_click_21", Shown},
      {164, "guide_click_21", Alpha, 178.5},
      {178, "guide_click_91", Alpha, 178},
      {178, "circle1", Pos, 10, -16},
      // the spread, the button and the vertical drag
      {220, "circle1", Pos, 55, 0},
      {220, "circle2", Pos, -55, 0},
      {220, "guide_circle_61", Alpha, 229.5},
      {264, "hand1", Pos, 3.05, 45},
      {264, "circle2", Pos, 0.05, -51.75},
      {280, "guide_circle2", Hidden},
      {281, "guide_circle2", Shown},
      {281, "circle2", Pos, 0, 0},
      {318, "circle2", Pos, 0, 0},
      {330, "guide_circle2", Alpha, 127.5},
      {334, "guide_circle2", Shown},
      {334, "guide_circle2", Alpha, 0},
      {334, "circle2", Pos, 0, -120},
  };
  // Rows are not sorted by frame (188 is followed by 119), so the loop also jumps backwards. Each
  // frame has to give its values whatever frame was applied before it.
  for (const Row& row : table) {
    r.animation->gotoFrame(row.frame);
    auto n = r.node(row.node);
    ASSERT_TRUE(n) << row.node;
    SCOPED_TRACE(std::string(row.node) + " at frame " + std::to_string(row.frame));
    switch (row.prop) {
      case Pos:
        EXPECT_NEAR(n->position.x, row.x, 0.005);
        EXPECT_NEAR(n->position.y, row.y, 0.005);
        break;
      case Scale:
        // One number serves both axes, as the scales in the table are uniform.
        EXPECT_NEAR(n->scaleX, row.x, 1e-4);
        EXPECT_NEAR(n->scaleY, row.x, 1e-4);
        break;
      case Alpha:
        // A tolerance of 1 accepts rounding either way: 255 / 7 is about 36.43 and passes as 36 or
        // 37.
        EXPECT_NEAR(n->opacity, row.x, 1.0);
        break;  // shown as a whole number
      case Shown:
        EXPECT_TRUE(n->visible);
        break;
      case Hidden:
        EXPECT_FALSE(n->visible);
        break;
    }
  }
}

TEST(Gesture, ArrowHeadsAndShaftJoinIntoOneArrow) {
  auto r = create("common.gesture");
  auto head = r.node("guide_jiantou_11"), shaft = r.node("guide_jiantou_22"),
       tail = r.node("guide_jiantou_13");
  auto near = [](double got, double want) { return std::fabs(got - want) <= 0.05; };

  r.animation->gotoFrame(93);  // the drag left: one arrow
  // extent would measure a hidden skin just as well, so visibility has to be settled before the
  // numbers mean anything.
  ASSERT_TRUE(head->visible && shaft->visible);
  EXPECT_FALSE(tail->visible);
  Extent s = extent(*shaft), h = extent(*head);
  // The shaft starts at -391.852 and the head ends at -393.2, so the two meet to within about 1.35
  // units.
  EXPECT_TRUE(near(s.x0, -391.852) && near(s.x1, 73.252)) << s.x0 << " .. " << s.x1;
  EXPECT_TRUE(near(h.x0, -462.2) && near(h.x1, -393.2)) << h.x0 << " .. " << h.x1;

  r.animation->gotoFrame(236);  // the spread: a double arrow
  ASSERT_TRUE(head->visible && shaft->visible && tail->visible);
  s = extent(*shaft), h = extent(*head);
  Extent t = extent(*tail);
  // Here the parts overlap slightly: the left head reaches -315.2, past the shaft's start at
  // -317.6, and the right head starts at 318, before the shaft's end at 318.4.
  EXPECT_TRUE(near(s.x0, -317.6) && near(s.x1, 318.4)) << s.x0 << " .. " << s.x1;
  EXPECT_TRUE(near(h.x0, -384.2) && near(h.x1, -315.2)) << h.x0 << " .. " << h.x1;
  EXPECT_TRUE(near(t.x0, 318) && near(t.x1, 387)) << t.x0 << " .. " << t.x1;

  r.animation->gotoFrame(287);  // the vertical drag: upright
  ASSERT_TRUE(head->visible && shaft->visible && tail->visible);
  s = extent(*shaft), h = extent(*head), t = extent(*tail);
  // Upright, the joins lie along y: the shaft's top at 141.9 passes the upper head's lower edge at
  // 141.3, and the lower end overlaps in the same way.
  EXPECT_TRUE(near(s.y0, -141.9) && near(s.y1, 141.9)) << s.y0 << " .. " << s.y1;
  EXPECT_TRUE(near(h.y0, 141.3) && near(h.y1, 210.3)) << h.y0 << " .. " << h.y1;
  EXPECT_TRUE(near(t.y0, -210.2) && near(t.y1, -141.2)) << t.y0 << " .. " << t.y1;
}

TEST(Gesture, RotationSkewTurnsAndMirrorsOnScreen) {
  // A skin point (in the skin's own box) and where it lands in the rig. Heads point left
  // unturned, so their left-edge middle is the tip.
  struct Case {
    int frame;
    const char* skin;
    Vec2 local, world;
    bool mirrored;
  };
  // Expected points are written as the skin's centre plus or minus an offset. A head's centre is
  // at (34.5, 57.5) in its box, so its tip is 34.5 away: 352.5 + 34.5 = 387 at frame 236, the same
  // right edge the arrow test finds. For the half-turned hand, a point 70 right of centre lands 70
  // to the left.
  const Case table[] = {
      // hand1 (-180, 180) in the button press: a half turn, upside down, not mirrored
      {264, "guide_hand_11", {70, 80}, {3.05, 45}, false},
      {264, "guide_hand_11", {140, 80}, {3.05 - 70, 45}, false},
      {264, "guide_hand_11", {70, 160}, {3.05, 45 - 80}, false},
      {259, "guide_hand_11", {70, 160}, {3.05, 82 - 80}, false},
      // jt3 (0, 180) in the spread: mirrored left to right, so the tip points right
      {236, "guide_jiantou_13", {0, 57.5}, {352.5 + 34.5, -3.45}, true},
      {236, "guide_jiantou_13", {34.5, 115}, {352.5, -3.45 + 57.5}, true},
      {220, "guide_jiantou_13", {0, 57.5}, {202.5 + 34.5, -3.45}, true},
      // the unturned head beside it points left
      {236, "guide_jiantou_11", {0, 57.5}, {-349.7 - 34.5, -3.7}, false},
      // quarter turns of the vertical drag: up and down
      {287, "guide_jiantou_11", {0, 57.5}, {0, 175.8 + 34.5}, false},
      {287, "guide_jiantou_13", {0, 57.5}, {0, -175.7 - 34.5}, false},
  };
  auto r = create("common.gesture");
  for (const Case& c : table) {
    r.animation->gotoFrame(c.frame);
    auto n = r.node(c.skin);
    SCOPED_TRACE(std::string(c.skin) + " at frame " + std::to_string(c.frame));
    ASSERT_TRUE(n->visible);
    Affine m = n->worldTransform();
    Vec2 p = m.apply(c.local);
    EXPECT_NEAR(p.x, c.world.x, 1e-6);
    EXPECT_NEAR(p.y, c.world.y, 1e-6);
    // A mirror flips one axis and makes the determinant negative; a half turn flips both and
    // leaves it positive. The tip alone could not tell them apart, as either one sends it to the
    // right.
    EXPECT_EQ(m.det() < 0, c.mirrored);
  }
}

TEST(Gesture, TapStillShowsExactlyFrameEleven) {
  auto still = create("common.gesture");
  auto ref = create("common.gesture");
  ref.animation->gotoFrame(11);
  // play has to apply the clip's first frame at once: the pose is compared before any step is
  // taken.
  ASSERT_TRUE(still.animation->play("act7"));
  EXPECT_EQ(still.animation->currentFrame(), 11);
  EXPECT_EQ(differs(looks(*still.root), looks(*ref.root)), "");
  EXPECT_EQ(shownSkins(*still.root), "guide_click_hand_11 guide_circle_11");

  auto hand1 = still.node("hand1");
  EXPECT_NEAR(hand1->position.x, 37.5286, 1e-4);
  EXPECT_NEAR(hand1->position.y, -43.7571, 1e-4);
  EXPECT_NEAR(hand1->scaleX, 0.9993, 1e-4);
  EXPECT_NEAR(hand1->skewX, -36.4204, 1e-4);
  EXPECT_NEAR(hand1->skewY, -36.4204, 1e-4);
  EXPECT_EQ(still.node("guide_click_hand_11")->opacity, 255);
  // Eleven fourteenths of the fade: 255 * 11 / 14 = 200.36.
  EXPECT_NEAR(still.node("guide_circle_11")->opacity, 200.36, 1.0);
  EXPECT_EQ(still.node("circle1")->position, (Vec2{0, 0}));

  still.animation->step(5.0);  // a still: it never leaves frame 11
  EXPECT_EQ(still.animation->currentFrame(), 11);
  EXPECT_EQ(differs(looks(*still.root), looks(*ref.root)), "");
}

TEST(Gesture, EachClipStartsOnItsOwnFirstFrameWhateverPlayedBefore) {
  // Reference poses, one per clip in kClips order, each from a newly built rig so that nothing an
  // earlier clip left behind can get into them.
  std::vector<std::vector<Look>> first;
  for (const char* clip : kClips) {
    auto fresh = create("common.gesture");
    fresh.animation->play(clip);
    first.push_back(looks(*fresh.root));
  }
  auto r = create("common.gesture");
  auto& tl = *r.animation;
  for (const char* before : kClips) {
    // Runs all 7 * 7 pairs, a clip after itself included, each with the earlier clip cut short and
    // played out. One rig serves throughout, so any property that a clip changes and the next
    // one's first frame does not set again shows up as a difference.
    for (int b = 0; b < 7; ++b) {
      for (bool toTheEnd : {false, true}) {
        tl.play(before);
        // At a frame per thirtieth of a second, 0.3 is about 9 frames, short of the end of every
        // clip but the one-frame act7, and 100 seconds runs far past the longest.
        tl.step(toTheEnd ? 100.0 : 0.3);  // the whole clip, or part of it
        tl.play(kClips[b]);
        EXPECT_EQ(tl.currentFrame(), tl.clip(kClips[b])->startIndex);
        EXPECT_EQ(differs(looks(*r.root), first[b]), "")
            << kClips[b] << " after " << (toTheEnd ? "all of " : "part of ") << before;
      }
    }
  }
}

TEST(Gesture, NoClipDeliversAFrameEvent) {
  auto r = create("common.gesture");
  std::vector<std::string> heard;
  r.animation->setEventListener([&](std::string_view n, int f) {
    // The name arrives as a view, so it is copied into a string that can outlive the callback.
    heard.push_back(std::string(n) + "@" + std::to_string(f));
  });
  for (const char* clip : kClips) {
    ASSERT_TRUE(r.animation->play(clip));
    // The cap of 400 steps is well above the longest clip, act3 with 88 frames. A clip that never
    // stopped would leave the loop and fail the check below instead of hanging the test.
    int steps = 0;
    while (r.animation->playing() && steps++ < 400) r.animation->step(1.0 / 30);  // a frame each
    EXPECT_FALSE(r.animation->playing()) << clip;
  }
  r.animation->play("act3", true);  // looping passes too
  // About 600 frames, so act3 wraps round several times and the jump from its end back to its
  // start is covered as well.
  r.animation->step(20.0);
  // The streamed message is evaluated only when the check fails, and then heard has a first
  // element to show.
  EXPECT_TRUE(heard.empty()) << heard.front();
}

TEST(Gesture, TracksComeInTheStatedGroupsAndCounts) {
  auto r = create("common.gesture");
  const auto& tracks = r.animation->tracks();
  ASSERT_EQ(tracks.size(), 249u);
  // Consecutive groups of tracks: their count, first and last node, and keys where stated.
  struct Group {
    std::size_t count;
    const char* first;
    const char* last;
    // Total keys over the whole group, or -1 where the total is not checked.
    long keys;
  };
  // The groups follow track order and their counts add up to 249. A node's tracks may be split
  // between groups: guide_click_12 ends the sixth and begins the seventh.
  const Group groups[] = {
      {15, "guide_3", "num", -1},                      // count digits
      {30, "guide_click_hand_11", "hand2", -1},        // the two hands
      {24, "guide_circle_11", "guide_circle_61", -1},  // ring set 1 ripple
      {36, "guide_click_11", "guide_click_91", -1},    // ring set 1 click splash
      {7, "guide_btn_21", "circle1", -1},              // button base and the ring-1 bone
      {6, "guide_circle2", "guide_click_12", -1},      // ring set 2 plain ring, start of its splash
      // The rest of ring set 2's splash; its 692 keys come after the two colour keys of
      // guide_click_12 that the group above already holds.
      {34, "guide_click_12", "guide_click_92", 692 + 2},
      {31, "guide_circle_12", "circle2", 551},  // ripple frames, button cap and the path
      {45, "guide_circle3", "circle5", -1},     // rings 3 to 5
      {21, "guide_jiantou_11", "jt3", -1},      // arrows
  };
  std::size_t at = 0;
  for (auto& g : groups) {
    SCOPED_TRACE(g.first);
    // Stops the test before the indexing below could run past the last track.
    ASSERT_LE(at + g.count, tracks.size());
    // Only the two ends of a group are checked by name; a swap of tracks strictly inside one would
    // pass.
    EXPECT_EQ(tracks[at].node->name, g.first);
    EXPECT_EQ(tracks[at + g.count - 1].node->name, g.last);
    long keys = 0;
    for (std::size_t i = at; i < at + g.count; ++i)
      keys += static_cast<long>(tracks[i].keys->keys.size());
    if (g.keys >= 0) {
      EXPECT_EQ(keys, g.keys);
    }
    at += g.count;
  }
  // Every track belongs to a group, with none left over at the end.
  EXPECT_EQ(at, tracks.size());
}
