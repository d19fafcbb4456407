/*
 * Checks the bedroom props and the bedroom scene built by `create` against stated poses, sounds
 * and hit areas. Two tables drive the prop tests: one gives values and shown skins by frame, the
 * other gives the events and end pose of a clip, and `expectWant` compares a node with one stated
 * value for both. The scene tests build `BedRoomScene` anew and look at name lookup, tap order,
 * list stacking, inner timelines and the independence of two builds. Scene coordinates have y
 * growing upwards, and the tests change only the rigs they built themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "placement.h"
#include "support.h"
#include "utf8.h"

using namespace pb;

namespace {

// ---------------------------------------------------------------------------------------
// Props: what a rig shows as built and at named frames.

// One stated value of a node. frame -1: as built, before any frame is set.
// prop: 'v' shown (a = 1 or 0), 'o' opacity, 'p' position, 's' scale, 'k' rotation-skew.
struct Want {
  // Frames 0 and up are reached with `gotoFrame`. The negative rows have to be read before any
  // such call, because moving to a frame overwrites the built pose.
  int frame;
  const char* node;
  char prop;
  // Only `a` is read for 'v' and 'o'. For 's' and 'k' both axes are compared, so a row that leaves
  // out `b` states 0 for the second axis; `same` fills in both.
  double a, b = 0;
};

// Which of `skins` show over a run of frames, written in the order of `skins`.
struct Run {
  // Both ends are included: the door's {0, 3} stands for four frames, and the next run starts at
  // 4.
  int from, to;
  // Names separated by single spaces, compared as one string with what `shown` builds. A name out
  // of the order of `skins` is therefore a mismatch, even if the same skins show.
  const char* shown;
};
// A group of skins followed together through the whole timeline. A prop can have more than one:
// the bear's first group changes every few frames from 3 on while its second changes at 15, 20 and
// 36, and keeping them apart spares a run for each combination.
struct Flipbook {
  std::vector<const char*> skins;
  std::vector<Run> runs;
};

// Expected facts for one rig, shared by the two prop tests. One reads the rig as built and uses
// the `wants` with a negative frame, the other moves through the frames and uses the rest along
// with the flipbooks.
struct Prop {
  const char* module;
  // The number of the last frame, not a count: a duration of 8 means the nine frames 0 to 8.
  int duration;
  // The frame whose pose the rig holds when built. For the box it is 2, so its built position
  // (3.85, 66.15) differs from (0, 51) at frame 0 and equals the one it passes again at frame 11.
  int poseFrame;
  std::vector<Want> wants;
  std::vector<Flipbook> flipbooks;
};

// Uniform scale / plain turn: the same value on both axes.
Want same(int frame, const char* node, char prop, double v) { return {frame, node, prop, v, v}; }

// The table is built on the first call and shared after that. Many rows lie between keys on
// purpose, to check the tweening as well: the box's x is 3.85 at its saved frame 2 and 21.55 at
// frame 4, so frame 3 must give (3.85 + 21.55) / 2 = 12.7. Rows need not be sorted by frame.
const std::vector<Prop>& props() {
  static const std::vector<Prop> table = {
      {"bedroom.TDoor",
       8,
       0,
       {{-1, "t_door_2", 'v', 1},
        {-1, "t_door_3", 'v', 0},
        {-1, "t_door_4", 'v', 0},
        {-1, "t_door_1", 'v', 1},
        {-1, "d1", 'p', 0, 0},
        {8, "d1", 'p', 0, 0}},
       {{{"t_door_2", "t_door_3", "t_door_4", "t_door_1"},
         {{0, 3, "t_door_2 t_door_1"}, {4, 7, "t_door_3 t_door_1"}, {8, 8, "t_door_4 t_door_1"}}}}},

      {"bedroom.TBox",
       13,
       2,
       {{-1, "box1", 'p', 3.85, 66.15},
        {-1, "box2", 'p', 0, -1},
        {-1, "box3", 'p', 0, -1},
        {-1, "toy_box_2", 'v', 1},
        {-1, "toy_box_1", 'v', 0},
        {0, "box1", 'p', 0, 51},
        {3, "box1", 'p', 12.7, 74.175},
        {4, "box1", 'p', 21.55, 82.2},
        {6, "box1", 'p', 41.2, 88.7},
        {7, "box1", 'p', 41.2, 88.7},
        {8, "box1", 'p', 31.375, 85.45},
        {9, "box1", 'p', 21.55, 82.2},
        {11, "box1", 'p', 3.85, 66.15},
        {13, "box1", 'p', 0, 51}},
       {{{"toy_box_1", "toy_box_2", "toy_box_3", "toy_box_4", "toy_box_5", "toy_box_6"},
         {{0, 1, "toy_box_1 toy_box_5 toy_box_6"},
          {2, 3, "toy_box_2 toy_box_5 toy_box_6"},
          {4, 5, "toy_box_3 toy_box_5 toy_box_6"},
          {6, 8, "toy_box_4 toy_box_5 toy_box_6"},
          {9, 10, "toy_box_3 toy_box_5 toy_box_6"},
          {11, 12, "toy_box_2 toy_box_5 toy_box_6"},
          {13, 13, "toy_box_1 toy_box_5 toy_box_6"}}}}},

      {"bedroom.TClock",
       22,
       12,
       {{-1, "c1", 'p', 0, 0},       {-1, "c2", 'p', -2.2, 1.95},  same(-1, "c2", 'k', -3.5684),
        {-1, "c3", 'p', 0, -21},     {-1, "t_clock_3", 'v', 0},    {1, "c1", 'p', -0.175, 3.05},
        {2, "c1", 'p', -0.35, 6.1},  {2, "c2", 'p', 2.4, 3.4},     same(2, "c2", 'k', 3.9662),
        {4, "c2", 'p', -4, 3.15},    same(4, "c2", 'k', -7.5219),  {10, "c2", 'k', 0.7702, 0.7703},
        {14, "c1", 'p', -0.35, 6.1}, {16, "c1", 'p', 0, 0},        {18, "c1", 'p', -0.35, 6.1},
        {18, "c2", 'p', -0.4, 1.35}, same(18, "c2", 'k', -0.1014), {20, "c2", 'p', 0, 0},
        same(20, "c2", 'k', 0),      {21, "c2", 'p', 0, 0},        {22, "c1", 'p', 0, 0},
        same(22, "c2", 'k', 0),      {22, "c3", 'p', 0, -21}},
       {{{"t_clock_3", "t_clock_1", "t_clock_2"},
         {{0, 1, "t_clock_1 t_clock_2"},
          {2, 3, "t_clock_3 t_clock_1 t_clock_2"},
          {4, 5, "t_clock_1 t_clock_2"},
          {6, 7, "t_clock_3 t_clock_1 t_clock_2"},
          {8, 9, "t_clock_1 t_clock_2"},
          {10, 11, "t_clock_3 t_clock_1 t_clock_2"},
          {12, 13, "t_clock_1 t_clock_2"},
          {14, 15, "t_clock_3 t_clock_1 t_clock_2"},
          {16, 17, "t_clock_1 t_clock_2"},
          {18, 19, "t_clock_3 t_clock_1 t_clock_2"},
          {20, 22, "t_clock_1 t_clock_2"}}}}},

      {"bedroom.TLight",
       17,
       17,
       {{-1, "toy_light_1", 'v', 1}, {-1, "toy_light_2", 'v', 0}},
       {{{"toy_light_2", "toy_light_1"}, {{0, 7, "toy_light_2"}, {8, 17, "toy_light_1"}}}}},

      {"bedroom.TSwitch",
       11,
       0,
       {{-1, "t_switch_1", 'v', 1}, {-1, "t_switch_2", 'v', 0}},
       {{{"t_switch_1", "t_switch_2"}, {{0, 4, "t_switch_1"}, {5, 11, "t_switch_2"}}}}},

      {"bedroom.ToyBudaowen",
       79,
       1,
       {{-1, "b1", 'p', 1.9875, 0.075},
        same(-1, "b1", 'k', 4.0),
        same(-1, "b1", 's', 1),
        {-1, "b2", 'p', 1.5, -30},
        {-1, "b2", 's', 0.5828, 0.5642},
        same(-1, "b2", 'k', 0),
        {0, "b1", 'p', 0, 0},
        same(0, "b1", 'k', 0),
        {0, "b2", 'p', 0, -30},
        same(0, "b2", 's', 0.5642),
        same(4, "b1", 'k', 16.0),
        {4, "b1", 'p', 7.95, 0.3},
        {4, "b2", 'p', 6.0, -30},
        {4, "b2", 's', 0.6386, 0.5642},
        same(14, "b1", 'k', -12.0),
        {14, "b2", 's', 0.6160, 0.5642},
        {24, "b2", 's', 0.5992, 0.5642},
        {29, "b2", 's', 0.5642, 0.5642},
        same(34, "b1", 'k', -6.0),
        {34, "b1", 'p', -4.85, 0.6},
        {34, "b2", 'p', -5.5, -30},
        {34, "b2", 's', 0.5642, 0.5642},
        {44, "b2", 'p', 2.0, -30},
        {44, "b2", 's', 0.5642, 0.5642},
        same(74, "b1", 'k', -1.0),
        {74, "b2", 'p', -0.5, -30},
        {79, "b1", 'p', 0, 0},
        same(79, "b1", 'k', 0),
        {79, "b2", 'p', 0, -30}},
       {{{"toy_budao", "t_y"}, {{0, 79, "toy_budao t_y"}}}}},

      {"bedroom.ToyBear",
       40,
       1,
       {{-1, "b6", 'p', 1.5667, 1.8167}, {-1, "b5", 'p', 27.3875, 32.25},
        same(-1, "b5", 's', 1.0105),     {-1, "b1", 'p', 1.25, 17.9667},
        same(-1, "b1", 'k', 0.847),      {-1, "b2", 'p', 7.2389, 17.8778},
        same(-1, "b2", 'k', 0.8876),     {-1, "b3", 'p', -5, -14},
        {-1, "b4", 'p', -3, -26},        {-1, "toy_bear_7", 'v', 0},
        {-1, "toy_bear_7", 'o', 238},    {-1, "toy_bear_6", 'v', 1},
        {-1, "toy_bear_6", 'o', 63},     {-1, "toy_bear_1", 'v', 1},
        {-1, "toy_bear_4", 'o', 255},    {-1, "t_y", 'o', 255},
        {0, "toy_bear_6", 'o', 0},       {0, "b5", 'p', 26, 31},
        {0, "b2", 'p', 7, 18},           same(0, "b2", 'k', 0),
        {4, "toy_bear_6", 'o', 255},     {9, "b2", 'p', 9.15, 16.9},
        same(9, "b2", 'k', 7.9887),      same(9, "b1", 'k', 7.9887),
        {15, "toy_bear_7", 'o', 0},      {15, "b6", 'p', 23.5, 27.25},
        {19, "toy_bear_7", 'o', 255},    {19, "toy_bear_6", 'o', 0},
        {19, "b5", 'p', 52.25, 54.75},   same(19, "b5", 's', 1.2),
        {20, "b5", 'p', 0, -0.85},       same(20, "b5", 's', 1),
        {20, "toy_bear_6", 'o', 255},    {30, "b2", 'p', 4.5, 18.9},
        same(30, "b2", 'k', -8.6938),    {35, "toy_bear_7", 'o', 0},
        {35, "b6", 'p', 53.5, 55.25},    {36, "b6", 'p', 0, 0},
        {36, "toy_bear_7", 'o', 255},    {38, "b6", 'p', 0, 0},
        {38, "b5", 'p', 0, -0.85},       {40, "b2", 'p', 7, 18},
        same(40, "b2", 'k', 0),          {40, "b1", 'p', 1, 18},
        {25, "b3", 'p', -5, -14},        {25, "b4", 'p', -3, -26}},
       {{{"toy_bear_1", "toy_bear_2", "toy_bear_3"},
         {{0, 2, "toy_bear_1"},
          {3, 5, "toy_bear_2"},
          {6, 8, "toy_bear_3"},
          {9, 11, "toy_bear_1"},
          {12, 14, "toy_bear_2"},
          {15, 18, "toy_bear_3"},
          {19, 21, "toy_bear_1"},
          {22, 25, "toy_bear_2"},
          {26, 29, "toy_bear_3"},
          {30, 32, "toy_bear_1"},
          {33, 35, "toy_bear_2"},
          {36, 39, "toy_bear_3"},
          {40, 40, "toy_bear_1"}}},
        {{"toy_bear_6", "toy_bear_7", "toy_bear_4", "toy_bear_5", "t_y"},
         {{0, 14, "toy_bear_6 toy_bear_4 toy_bear_5 t_y"},
          {15, 19, "toy_bear_6 toy_bear_7 toy_bear_4 toy_bear_5 t_y"},
          {20, 35, "toy_bear_7 toy_bear_4 toy_bear_5 t_y"},
          {36, 40, "toy_bear_4 toy_bear_5 t_y"}}}}},

      {"bedroom.TZhentou",
       7,
       0,
       {{-1, "zhentou", 'p', 0, 0},
        {-1, "t_zhentou_1", 'o', 255},
        {3, "zhentou", 'p', 0, 0},
        {4, "zhentou", 'p', 0, -0.5},
        {7, "zhentou", 'p', 0, -0.5}},
       {{{"t_zhentou_1"}, {{0, 7, "t_zhentou_1"}}}}},

      {"bedroom.ToyDuck",
       13,
       1,
       {{-1, "d1", 'p', 0.0167, 1.7667}, same(-1, "d1", 's', 1),
        {-1, "d2", 'p', -9, 11},         same(-1, "d2", 's', 1.0253),
        {-1, "d3", 'p', 1, -6},          same(-1, "d3", 's', 0.9869),
        {-1, "d4", 'p', 2, -21},         same(-1, "d4", 's', 0.5368),
        {-1, "toy_duck_3", 'v', 0},      {0, "d1", 'p', 0, 0},
        same(0, "d2", 's', 1),           same(0, "d3", 's', 1),
        same(0, "d4", 's', 0.5459),      {3, "d1", 'p', 0.05, 5.3},
        same(6, "d2", 's', 1.152),       same(6, "d3", 's', 0.9216),
        same(6, "d4", 's', 0.4913),      {9, "d1", 'p', 0.05, 5.3},
        {10, "d1", 'p', 0, 0},           {12, "d1", 'p', 0, 0},
        {13, "d1", 'p', 0, 0},           same(13, "d2", 's', 1),
        same(13, "d3", 's', 1),          same(13, "d4", 's', 0.5459),
        {13, "d2", 'p', -9, 11}},
       {{{"toy_duck_3", "toy_duck_1", "toy_duck_2", "t_y"},
         {{0, 2, "toy_duck_1 toy_duck_2 t_y"},
          {3, 9, "toy_duck_3 toy_duck_1 toy_duck_2 t_y"},
          {10, 13, "toy_duck_1 toy_duck_2 t_y"}}}}},

      {"bedroom.ToyFootball",
       31,
       1,
       {{-1, "football", 'p', 0, -0.75},
        {-1, "football", 's', 0.9717, 0.941},
        {-1, "y", 'p', 0, -29},
        same(-1, "y", 's', 0.5376),
        {0, "football", 'p', 0, 0},
        same(0, "football", 's', 0.96),
        same(0, "y", 's', 0.512),
        {4, "football", 'p', 0, -3},
        {4, "football", 's', 1.0068, 0.8841},
        same(4, "y", 's', 0.6144),
        {9, "football", 'p', 0, 28},
        {9, "football", 's', 0.9495, 1.0254},
        same(9, "y", 's', 0.3932),
        {15, "football", 'p', 0, -1.5},
        {15, "football", 's', 0.9834, 0.92205},
        same(15, "y", 's', 0.5632),
        {19, "football", 'p', 0, 17},
        same(19, "y", 's', 0.4915),
        {29, "football", 'p', 0, 0.75},
        same(29, "y", 's', 0.512),
        {30, "football", 'p', 0, 1.5},
        {31, "football", 'p', 0, 0},
        same(31, "football", 's', 0.96),
        same(31, "y", 's', 0.512)},
       {{{"toy_football", "toy_football_y"}, {{0, 31, "toy_football toy_football_y"}}}}},

      {"bedroom.ToyMuma",
       40,
       1,
       {{-1, "m1", 'p', -0.81, 9.95},
        same(-1, "m1", 'k', -1.1017),
        {-1, "m2", 'p', 1.43, -61},
        same(-1, "t_y", 's', 2),
        {0, "m1", 'p', 0, 10},
        same(0, "m1", 'k', 0),
        {0, "m2", 'p', 2, -61},
        {5, "m1", 'p', -4.05, 9.75},
        same(5, "m1", 'k', -5.5085),
        {5, "m2", 'p', -0.85, -61},
        {12, "m1", 'p', 1.16, 9.98},
        same(12, "m1", 'k', 1.5998),
        {12, "m2", 'p', 3.04, -61},
        same(35, "m1", 'k', 1.0002),
        same(35, "t_y", 's', 2),
        {40, "m1", 'p', 0, 10},
        same(40, "m1", 'k', 0),
        {40, "m2", 'p', 2, -61}},
       {{{"toy_muma_1", "t_y"}, {{0, 40, "toy_muma_1 t_y"}}}}},

      {"bedroom.ToyRobot",
       49,
       0,
       {{-1, "r1", 'p', 0, -14},      {-1, "r2", 'p', 0, 26},
        {-1, "r3", 'p', -18, -8},     {-1, "r3", 'k', 0, 180},
        {-1, "r4", 'p', 18, -8},      {-1, "r5", 'p', 0, -39},
        {-1, "r6", 'p', 0, -48},      same(-1, "r6", 's', 0.5011),
        {1, "r1", 'p', 0, -13.6},     {1, "r2", 'p', 0, 26.8333},
        {6, "r3", 'k', 50, 229.9997}, same(6, "r4", 'k', -44.9994),
        same(6, "r6", 's', 0.5513),   same(13, "r2", 'k', -12.7064),
        same(21, "r6", 's', 0.4811),  {32, "r3", 'k', 26.7339, 202.2698},
        same(32, "r2", 'k', 0),       {37, "r1", 'p', 0, -14.4},
        {43, "r3", 'p', -18, -8},     {43, "r3", 'k', 0, 180},
        {43, "r4", 'p', 22.4, 0.45},  same(43, "r4", 'k', -34.2337),
        {43, "r2", 'p', 0, 27.25},    {49, "r1", 'p', 0, -14},
        {49, "r2", 'p', 0, 26},       {49, "r3", 'k', 0, 180},
        same(49, "r4", 'k', 0),       same(49, "r6", 's', 0.5011),
        {30, "r5", 'p', 0, -39}},
       {{{"t_robot_1", "t_robot_2", "t_robot_33", "t_robot_34", "t_robot_4", "t_y"},
         {{0, 49, "t_robot_1 t_robot_2 t_robot_33 t_robot_34 t_robot_4 t_y"}}}}},
  };
  return table;
}

// Joins the names of the visible skins in the order given, so the result can be compared directly
// with `Run::shown`. With the door at frame 5 it gives "t_door_3 t_door_1"; with nothing visible
// it gives an empty string.
std::string shown(const LayoutResult& r, const std::vector<const char*>& skins) {
  std::string s;
  for (auto name : skins) {
    auto n = r.node(name);
    // Only the node's own flag is read, not that of its parents. A name without a node is left out
    // just like a hidden skin, so it surfaces as a mismatch in a run that lists it.
    if (n && n->visible) s += std::string(s.empty() ? "" : " ") + name;
  }
  return s;
}

// Built values are kept to four decimals; frames evaluated on the fly are exact.
constexpr double kTol = 1e-4;

// Compares one property of the named node in its present state. It never moves the timeline: the
// caller must already have brought the rig to the frame in `w`, which is used here only to label a
// failure.
void expectWant(const LayoutResult& r, const Want& w, const char* where) {
  auto n = r.node(w.node);
  // A failed ASSERT leaves this function only, so the caller's loop goes on to its next row.
  // Without the check a missing node would be dereferenced below.
  ASSERT_TRUE(n) << where << ": no node " << w.node;
  std::string at = std::string(where) + " `" + w.node + "` " + w.prop + " at " +
                   (w.frame < 0 ? std::string("build") : "frame " + std::to_string(w.frame));
  switch (w.prop) {
    case 'v':
      // The table writes the flag as a number, so it is turned into a bool before comparing.
      EXPECT_EQ(n->visible, w.a != 0) << at;
      break;
    case 'o':
      // Opacity gets a much tighter tolerance than the other numbers because the stated values are
      // whole. The bear's `toy_bear_6` goes from 0 at frame 0 to 255 at frame 4, which is 63.75 at
      // frame 1, and the built rig must hold exactly 63.
      EXPECT_NEAR(n->opacity, w.a, 1e-9) << at;
      break;
    case 'p':
      EXPECT_NEAR(n->position.x, w.a, kTol) << at;
      EXPECT_NEAR(n->position.y, w.b, kTol) << at;
      break;
    case 's':
      EXPECT_NEAR(n->scaleX, w.a, kTol) << at;
      EXPECT_NEAR(n->scaleY, w.b, kTol) << at;
      break;
    case 'k':
      EXPECT_NEAR(n->skewX, w.a, kTol) << at;
      EXPECT_NEAR(n->skewY, w.b, kTol) << at;
      break;
    default:
      // A letter without a case fails the test, so a mistyped row can't pass unnoticed.
      FAIL() << at;
  }
}

// ---------------------------------------------------------------------------------------
// Cues.

struct Cue {
  // One clip of one prop, with the events a single play reports and the pose it comes to rest in.
  // An empty `events` list is a check too: that clip must report nothing.
  const char* module;
  const char* clip;
  // Event name and the frame number handed to the listener, in the order they arrive. The
  // comparison is on the whole sequence, so an extra, missing or swapped event fails.
  std::vector<std::pair<std::string, int>> events;  // one play
  // A few telling properties rather than the full pose. The 0 in these rows does not select a
  // frame; it only turns up in the text of a failure.
  std::vector<Want> ends;                           // what the clip ends on (frame unused)
};

// Built once, like the table of props. The clips that make sound differ in when they do so: the
// box's "act2" reports its cue on frame 1 and "act3" the same name on frame 8, so name and frame
// have to be checked together.
const std::vector<Cue>& cues() {
  static const std::vector<Cue> table = {
      {"bedroom.TDoor",
       "act2",
       {{"music_door", 1}},
       {{0, "t_door_4", 'v', 1}, {0, "t_door_1", 'v', 1}, {0, "t_door_2", 'v', 0}}},
      {"bedroom.TDoor", "act1", {}, {{0, "t_door_2", 'v', 1}, {0, "t_door_4", 'v', 0}}},
      {"bedroom.TBox",
       "act2",
       {{"music_s1Box", 1}},
       {{0, "toy_box_4", 'v', 1}, {0, "box1", 'p', 41.2, 88.7}}},
      {"bedroom.TBox",
       "act3",
       {{"music_s1Box", 8}},
       {{0, "toy_box_1", 'v', 1}, {0, "box1", 'p', 0, 51}}},
      {"bedroom.TBox", "act1", {}, {{0, "toy_box_1", 'v', 1}, {0, "box1", 'p', 0, 51}}},
      {"bedroom.TClock",
       "act2",
       {{"music_s1Alarm", 1}},
       {{0, "c2", 'p', 0, 0}, same(0, "c2", 'k', 0)}},
      {"bedroom.TClock", "act1", {}, {{0, "c2", 'p', 0, 0}, same(0, "c2", 'k', 0)}},
      {"bedroom.TLight", "act2", {}, {{0, "toy_light_2", 'v', 1}, {0, "toy_light_1", 'v', 0}}},
      {"bedroom.TLight", "act3", {}, {{0, "toy_light_1", 'v', 1}, {0, "toy_light_2", 'v', 0}}},
      {"bedroom.TLight", "act1", {}, {{0, "toy_light_1", 'v', 1}, {0, "toy_light_2", 'v', 0}}},
      {"bedroom.TSwitch", "act2", {{"music_s1Switch", 1}}, {{0, "t_switch_1", 'v', 1}}},
      {"bedroom.TSwitch",
       "act3",
       {{"music_s1Switch", 6}},
       {{0, "t_switch_2", 'v', 1}, {0, "t_switch_1", 'v', 0}}},
      {"bedroom.TSwitch", "act1", {}, {{0, "t_switch_1", 'v', 1}}},
      {"bedroom.ToyBudaowen",
       "act2",
       {{"music_s1Budaoweng", 1}},
       {{0, "b1", 'p', 0, 0}, same(0, "b1", 'k', 0), same(0, "b2", 's', 0.5642)}},
      {"bedroom.ToyBudaowen", "act1", {}, {{0, "b1", 'p', 0, 0}, {0, "b2", 'p', 0, -30}}},
      {"bedroom.ToyBear",
       "act2",
       {{"music_s1Bear", 1}},
       {{0, "toy_bear_1", 'v', 1},
        {0, "toy_bear_6", 'v', 0},
        {0, "toy_bear_7", 'v', 0},
        same(0, "b2", 'k', 0)}},
      {"bedroom.ToyBear",
       "act1",
       {},
       {{0, "toy_bear_6", 'o', 0}, same(0, "b2", 'k', 0), {0, "toy_bear_7", 'v', 0}}},
      {"bedroom.TZhentou", "act2", {}, {{0, "zhentou", 'p', 0, 0}}},
      {"bedroom.TZhentou", "act1", {}, {{0, "zhentou", 'p', 0, -0.5}}},
      {"bedroom.ToyDuck",
       "act2",
       {{"music_s1Duck", 1}},
       {{0, "d1", 'p', 0, 0}, same(0, "d4", 's', 0.5459)}},
      {"bedroom.ToyDuck", "act1", {}, {{0, "d1", 'p', 0, 0}, same(0, "d2", 's', 1)}},
      {"bedroom.ToyFootball",
       "act2",
       {{"music_s1Ball", 1}},
       {{0, "football", 'p', 0, 0}, same(0, "football", 's', 0.96)}},
      {"bedroom.ToyFootball", "act1", {}, {{0, "football", 'p', 0, 0}, same(0, "y", 's', 0.512)}},
      {"bedroom.ToyMuma",
       "act2",
       {{"music_s1Cockhorse", 1}},
       {{0, "m1", 'p', 0, 10}, same(0, "m1", 'k', 0)}},
      {"bedroom.ToyMuma", "act1", {}, {{0, "m1", 'p', 0, 10}, {0, "m2", 'p', 2, -61}}},
      // The robot's empty event sits on frame 0, one frame before its cue.
      {"bedroom.ToyRobot",
       "act2",
       {{"", 0}, {"music_s1Robet", 1}},
       {{0, "r1", 'p', 0, -14}, {0, "r4", 'p', 18, -8}}},
      {"bedroom.ToyRobot", "act1", {{"", 0}}, {{0, "r2", 'p', 0, 26}}},
  };
  return table;
}

// ---------------------------------------------------------------------------------------
// Scene helpers.

using pbtest::collect;
using pbtest::hitName;
using pbtest::under;

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(Bedroom, PropsBuiltPoseIsTheTimelineAtTheSavedFrame) {
  for (auto& p : props()) {
    SCOPED_TRACE(p.module);
    // Each row gets a rig of its own, and nothing may move its timeline in this test, or the built
    // pose would be lost before it is compared.
    auto r = create(p.module);
    ASSERT_TRUE(r.root && r.animation);
    EXPECT_EQ(r.animation->duration, p.duration);
    // A prop built by itself carries speed 0.5. The same props inside the scene run at 1.0, which
    // a later test checks.
    EXPECT_EQ(r.animation->timeSpeed, 0.5);
    EXPECT_FALSE(r.animation->playing());

    // Every tracked property holds its value at the saved frame: four decimals, opacity
    // rounded down.
    for (auto& t : r.animation->tracks()) {
      // These two kinds are left out of the comparison. The others must have both a node and keys,
      // which the next line insists on before either is used.
      if (t.kind == TrackKind::Event || t.kind == TrackKind::Blend) continue;
      ASSERT_TRUE(t.node && t.keys);
      // The keys are evaluated directly instead of calling `gotoFrame`, which would write the
      // computed pose into the nodes and leave the test comparing the timeline with itself.
      const Value3 value = evaluate(*t.keys, p.poseFrame);
      // Points into the local `value`, which has to stay alive for the whole switch. How many of
      // the numbers count depends on the kind: one for visibility, order and alpha, two for
      // position, scale and skew, three for colour.
      const double* v = value.v;
      auto& n = *t.node;
      std::string at = n.name + " " + trackKindName(t.kind);
      switch (t.kind) {
        case TrackKind::Visibility:
          EXPECT_EQ(n.visible, v[0] != 0) << at;
          break;
        case TrackKind::ZOrder:
          EXPECT_EQ(n.localZ, v[0]) << at;
          break;
        case TrackKind::Color:
          EXPECT_EQ(n.color, (Color{v[0], v[1], v[2]})) << at;
          break;
        case TrackKind::Alpha:
          // The small addition keeps a result that floating point leaves just under a whole number
          // from dropping by one: 254.9999999999 still gives 255, while 63.75 gives 63 as before.
          EXPECT_EQ(n.opacity, std::floor(v[0] + 1e-9)) << at;
          break;
        case TrackKind::Position:
          // Rounding to four decimals moves a value by at most 0.00005, and the limit leaves a
          // little room above that for floating point. 1.56667 kept as 1.5667, for example, is off
          // by about 0.000033.
          EXPECT_NEAR(n.position.x, v[0], 5.1e-5) << at;
          EXPECT_NEAR(n.position.y, v[1], 5.1e-5) << at;
          break;
        case TrackKind::Scale:
          EXPECT_NEAR(n.scaleX, v[0], 5.1e-5) << at;
          EXPECT_NEAR(n.scaleY, v[1], 5.1e-5) << at;
          break;
        case TrackKind::Skew:
          EXPECT_NEAR(n.skewX, v[0], 5.1e-5) << at;
          EXPECT_NEAR(n.skewY, v[1], 5.1e-5) << at;
          break;
        // A kind with no case above is passed over without a comparison.
        default:
          break;
      }
    }
    // And the values stated for the built rig.
    for (auto& w : p.wants)
      if (w.frame < 0) expectWant(r, w, p.module);
  }
}

// One rig serves a prop's whole row, so frames are visited forwards and backwards: the bear's
// frame 25 comes after its frame 40, and the flipbooks start again at 0. A pose must therefore
// depend on the frame alone and not on what was shown before.
TEST(Bedroom, PropsPosesAndShownSkinsFrameByFrame) {
  for (auto& p : props()) {
    SCOPED_TRACE(p.module);
    auto r = create(p.module);
    for (auto& w : p.wants) {
      // Built values belong to the previous test. Here the first `gotoFrame` has replaced them.
      if (w.frame < 0) continue;
      r.animation->gotoFrame(w.frame);
      expectWant(r, w, p.module);
    }
    for (auto& book : p.flipbooks) {
      // Counts the frames visited in all runs of this flipbook. The door's runs give 4 + 4 + 1 =
      // 9, which has to equal its duration of 8 plus one.
      int covered = 0;
      for (auto& run : book.runs)
        for (int f = run.from; f <= run.to; ++f, ++covered) {
          // The frame is set anew for each comparison, so frames inside a run are checked as well
          // as those where the skins change.
          r.animation->gotoFrame(f);
          EXPECT_EQ(shown(r, book.skins), run.shown) << "frame " << f;
        }
      EXPECT_EQ(covered, p.duration + 1);  // the runs cover frames 0 to the duration
    }
  }
}

// Plays each clip twice on the same rig, stepping it by hand, and compares the full list of
// reported events at the end. The second pass shows that a finished clip can be started again,
// sounds again and comes to rest in the same pose.
TEST(Bedroom, PropsCuesSoundOncePerPlayAtTheirFrames) {
  for (auto& c : cues()) {
    SCOPED_TRACE(std::string(c.module) + " " + c.clip);
    auto r = create(c.module);
    // At speed 1.0 a step of a sixtieth of a second is one frame. With the built speed of 0.5 it
    // would be half a frame and a clip would take twice as many steps.
    r.animation->timeSpeed = 1.0;
    std::vector<std::pair<std::string, int>> got;
    // Set before the first play, so that an event on a clip's opening frame, such as the robot's
    // on frame 0, is not missed. The name is copied into a string because a `string_view` does not
    // own its text.
    r.animation->setEventListener(
        [&](std::string_view n, int f) { got.emplace_back(std::string(n), f); });
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(r.animation->play(c.clip));
      // The limit of 400 steps ends the loop if a clip never stops. At one frame a step it lies
      // well above the longest prop here, which has 79 frames; the check after the loop then tells
      // a finished clip from one that ran out of steps.
      for (int i = 0; i < 400 && r.animation->playing(); ++i) r.animation->step(1.0 / 60);
      EXPECT_FALSE(r.animation->playing());
      // This step comes before the end pose is compared, so the comparison also shows that the
      // pose is held once the clip is over.
      r.animation->step(1.0);  // held at the end: nothing more sounds
      for (auto& w : c.ends) expectWant(r, w, c.module);
    }
    auto want = c.events;
    // Two passes must give the list twice over. For the robot's "act2" that is the empty event at
    // 0, its cue at 1, then the same pair again.
    want.insert(want.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(got, want);
  }
}

// ---------------------------------------------------------------------------------------

TEST(Bedroom, SceneRepeatedNamesFindTheShallowestFirstInChildOrder) {
  // Names such as `d1`, `b1`, `mask` and `okBtn` occur more than once in this scene. `r.node`
  // searches from the scene, while `findNode` on a prop's root searches inside that prop, and the
  // test plays the two against each other.
  auto r = create("BedRoomScene");
  auto door = r.node("bedroom_TDoor"), duck = r.node("bedroom_ToyDuck_50_120");
  auto bear = r.node("bedroom_ToyBear_50_120"), tumbler = r.node("bedroom_ToyBudaowen_50_120");
  auto horse = r.node("bedroom_ToyMuma");
  auto photo1 = r.node("photo1"), photo2 = r.node("photo2");
  ASSERT_TRUE(door && duck && bear && tumbler && horse && photo1 && photo2);

  // The door's bones, not the duck's; the bear's, not the tumbler's; the horse's shadow.
  for (const char* name : {"d1", "d2"}) {
    auto n = r.node(name);
    ASSERT_TRUE(n) << name;
    EXPECT_EQ(n->parent(), door.get()) << name;
    EXPECT_NE(n, findNode(*duck, name)) << name;
    // In the duck `d1` and `d2` also hang directly under the prop's root, as they do in the door.
    // Depth within the prop is thus the same, and only where the two props stand in the scene
    // decides which is found.
    EXPECT_EQ(findNode(*duck, name)->parent(), duck.get()) << name;
  }
  for (const char* name : {"b1", "b2"}) {
    auto n = r.node(name);
    ASSERT_TRUE(n) << name;
    EXPECT_EQ(n->parent(), bear.get()) << name;
    EXPECT_NE(n, findNode(*tumbler, name)) << name;
  }
  auto ty = r.node("t_y");
  ASSERT_TRUE(ty);
  EXPECT_TRUE(under(ty.get(), horse.get()));
  EXPECT_EQ(ty->parent()->name, "m2");
  // Other props in the scene are ruled out one by one, so the shadow found must be the horse's
  // even though the name is a common one.
  for (auto& other : {bear, tumbler, duck, r.node("bedroom_ToyRobot_50_120")})
    EXPECT_FALSE(under(ty.get(), other.get()));

  // The scene's own mask and background, not the photo frames'.
  auto mask = r.node("mask");
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->tag, 451);
  EXPECT_EQ(mask->parent(), r.root.get());
  EXPECT_NE(mask, findNode(*photo1, "mask"));
  // The tag tells the two masks apart apart from their pointers: 451 for the scene's own, 3100 for
  // the one in the photo frame.
  EXPECT_EQ(findNode(*photo1, "mask")->tag, 3100);
  auto bg = r.node("bg");
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->tag, 243);
  EXPECT_EQ(bg->parent(), r.root.get());

  // The photo frame's nodes come from photo1; photo2's are reached through photo2.
  for (const char* name : {"panel", "grid", "photoPanel", "okBtn"}) {
    auto n = r.node(name), second = findNode(*photo2, name);
    ASSERT_TRUE(n && second) << name;
    EXPECT_TRUE(under(n.get(), photo1.get())) << name;
    EXPECT_TRUE(under(second.get(), photo2.get())) << name;
    EXPECT_NE(n, second) << name;
    // Both frames carry the same tags, so a tag can't show which copy was found; the pointer and
    // ancestor checks above do that.
    EXPECT_EQ(n->tag, second->tag) << name;
  }
  EXPECT_EQ(r.node("okBtn")->kind, NodeKind::Button);
  EXPECT_EQ(findNode(*photo2, "bg")->tag, 2325);

  // A scene entry's name gives the list button of the bedroom, not a scene.
  auto sweet = r.node("SweetGameScene");
  ASSERT_TRUE(sweet);
  EXPECT_EQ(sweet->tag, 13110);
  EXPECT_EQ(sweet->parent(), r.node("testList").get());

  auto boy = r.node("boy_1");
  ASSERT_TRUE(boy);
  EXPECT_EQ(boy->tag, 2655);
  // The middle of the area is taken in the node's own space and carried through its world
  // transform, so the placing of its parents is included. The tolerance fits expected values
  // written to one decimal.
  auto centre = boy->worldTransform().apply({boy->size.w / 2, boy->size.h / 2});
  EXPECT_NEAR(centre.x, 170.4, 0.05);
  EXPECT_NEAR(centre.y, 180.4, 0.05);
}

// Taps single points and names the hit area that should take each one. Most points lie where two
// areas overlap, so a change in the order of the scene's children or in the size of an area shows
// up as a different name.
TEST(Bedroom, SceneOverlappingHitAreasGiveTheTapToTheLaterOne) {
  auto r = create("BedRoomScene");
  // The driving code hides the photo frames and the test panel; the dark mask and the
  // gesture hint stay and let every tap through.
  for (const char* name : {"photo1", "photo2", "testBtn", "testList", "testList1"})
    r.node(name)->visible = false;
  // Both must be showing, or the points below would not prove that they let taps through.
  ASSERT_TRUE(r.node("mask")->visible && r.node("click_0")->visible);

  struct Tap {
    double x, y;
    const char* want;  // "" where nothing takes it
  };
  // Points a few hundredths apart pin down an edge. The quilt takes y 203.40 but not 203.49, so
  // its top edge lies between the two; the horse's lies between 147.20 and 147.26, and the tumbler
  // begins between 147.26 and 147.32.
  const Tap taps[] = {
      {800, 100, "box_1_box_2_1_3_1"},       // toy box over rocking horse
      {700, 100, "muma_1_muma_2_1"},         // the horse alone
      {700, 144, "duck_2_box_2_1_2_1_3_1"},  // duck over rocking horse
      {870, 120, "bear_2_box_2_1_2_1_3_1"},  // bear over toy box
      {870, 200, "box_1_box_2_1_3_1"},       // above the bear: the box again
      {170, 230, "boy_1"},                   // boy over alarm clock
      {170, 260, "clock_1_clock_1_1"},       // clock above the boy's top edge
      {100, 150, "boy_1"},                   // boy over pillow
      {150, 90, "beizi_1_beizi_2_1"},        // quilt over pillow
      {250, 150, "beizi_1_beizi_2_1"},       // quilt over boy
      {150, 203.40, "beizi_1_beizi_2_1"},    // just under the quilt's top edge
      {150, 203.49, "boy_1"},                // between quilt and clock: neither
      {623.7, 147.20, "muma_1_muma_2_1"},    // horse's top edge
      {623.7, 147.26, ""},                   // between horse and tumbler: neither
      {623.7, 147.32, "budaowen_2_box_2_1_2_1_3_1"},
      {50, 95, "zhentou_0"},  // through the gesture hint's panel
      {0, 100, "zhentou_0"},
      {600, 400, "door_1_door_2_1"},
      {650, 300, "door_1_door_2_1"},  // under where the test list's buttons hang when shown
      {730, 490, "door_1_door_2_1"},  // under the list's box
      {518, 391, "switch_1_switch_2_1_3_1"},
      {411, 600, "light_0"},
      {514, 257, "robot_2_box_2_1_2_1_3_1"},
      {582, 99, "football_2_box_2_1_2_1_3_1"},
      {594, 182, "budaowen_2_box_2_1_2_1_3_1"},
      {900, 300, ""},  // only the dark mask and the room here
      {20, 20, ""},    // the gesture hint's panel alone
  };
  for (auto& t : taps) EXPECT_EQ(hitName(r, t.x, t.y), t.want) << "(" << t.x << ", " << t.y << ")";
}

// Starts from the scene as built and hides one layer after another, so that the same point passes
// from one taker to the next. The steps build on each other and can't be reordered.
TEST(Bedroom, ScenePhotoFramesAndTestPanelTakeTapsWhileShown) {
  auto r = create("BedRoomScene");
  auto photo1 = r.node("photo1"), photo2 = r.node("photo2");
  // Returns the node itself rather than its name. Both photo frames hold a `mask`, a `bg` and an
  // `okBtn`, so a name would not say which frame took the tap.
  auto at = [&](double x, double y) { return hitTest(*r.root, {x, y}); };

  // As built both frames show, photo2 over photo1: its mask takes the taps on hit areas.
  EXPECT_EQ(at(800, 100), findNode(*photo2, "mask").get());
  EXPECT_EQ(at(100, 150), findNode(*photo2, "mask").get());  // over the boy and the pillow
  EXPECT_EQ(at(277.1, 104.4), findNode(*photo2, "okBtn").get());
  EXPECT_EQ(at(279.5, 406.3), findNode(*photo2, "bg").get());  // the holder takes none
  // The test panel stands over the frames: its buttons, even below the lists' frames.
  EXPECT_EQ(at(846.9, 595.2), r.node("testBtn").get());
  EXPECT_EQ(hitName(r, 650, 500), "DinnigScene");       // over the door's hit area
  EXPECT_EQ(hitName(r, 610, 180), "CandyScene_2");      // over the tumbler's
  EXPECT_EQ(hitName(r, 700, 130), "CandyScene_3");      // the last, down to y 127.8
  EXPECT_EQ(hitName(r, 800, 230), "GoodNightScene_2");  // over the toy box, down to y 223
  // Ten points below the previous tap and just under the last button, whose lower edge is at y
  // 223, the mask of the upper frame takes over.
  EXPECT_EQ(at(800, 220), findNode(*photo2, "mask").get());

  photo2->visible = false;
  // The point at (800, 100) goes to the second frame's mask first, then to the first frame's, and
  // reaches the toy box only when both are hidden.
  EXPECT_EQ(at(800, 100), findNode(*photo1, "mask").get());
  photo1->visible = false;
  EXPECT_EQ(hitName(r, 800, 100), "box_1_box_2_1_3_1");
  EXPECT_EQ(hitName(r, 800, 220), "box_1_box_2_1_3_1");
  EXPECT_EQ(hitName(r, 650, 500), "DinnigScene");
  r.node("testList")->visible = false;
  EXPECT_EQ(hitName(r, 650, 500), "door_1_door_2_1");
  // The list has to be shown again before its button is hidden. The tap then lands in the gap left
  // by the button, inside the list's own box, and the list takes it instead of the door behind.
  r.node("testList")->visible = true;  // a list takes taps of its own, between its buttons
  r.node("DinnigScene")->visible = false;
  EXPECT_EQ(hitName(r, 650, 500), "testList");
}

TEST(Bedroom, SceneTestListClippingLetsTheDoorTakeTapsBelowItsBox) {
  // The list's box is y 368.8..568.8 over the door; its items stack on below it. As built it
  // does not clip and its buttons take taps where they hang out; with clipping on, nothing
  // inside it takes one outside its box.
  auto r = create("BedRoomScene");
  // Both frames are hidden first, since their masks would otherwise take the taps meant for the
  // door and the duck.
  r.node("photo1")->visible = false;
  r.node("photo2")->visible = false;
  struct Row {
    double x, y;
    const char* unclipped;
    const char* clipped;
  };
  // Buttons are 49 high and stack down from y 568.8, so `WoodsScene`, the fifth, spans 568.8 - 5 *
  // 49 = 323.8 to 372.8. The box ends at 368.8: a tap at 370 is inside both, one at 360 is on the
  // button but outside the box.
  const Row rows[] = {
      {650, 500, "DinnigScene", "DinnigScene"},
      {650, 400, "GateScene", "GateScene"},
      {650, 370, "WoodsScene", "WoodsScene"},  // across the box's lower edge, in it
      {650, 360, "WoodsScene", "door_1_door_2_1"},
      {650, 300, "CandyScene_1", "door_1_door_2_1"},
      {650, 250, "SweetGameScene", "door_1_door_2_1"},
      {700, 200, "CandyScene_2", "duck_2_box_2_1_2_1_3_1"},
  };
  // The cast gives access to `clipping`, which is set on the list type. The reference stays valid
  // because the scene in `r` keeps the list alive.
  auto& list = static_cast<ListView&>(*r.node("testList"));
  // The same scene is used for both settings, so the flag has to take effect on the next tap
  // without a rebuild.
  for (bool clipping : {false, true}) {
    list.clipping = clipping;
    for (auto& row : rows)
      EXPECT_EQ(hitName(r, row.x, row.y), clipping ? row.clipped : row.unclipped)
          << "(" << row.x << ", " << row.y << ")" << (clipping ? " clipping" : "");
  }
}

// Checks where each nested rig hangs, where its origin falls on screen, its scale and its own
// timeline. The scene's timeline has no length and no clips, so movement comes from the nested
// timelines.
TEST(Bedroom, SceneInnerRootsRunAtSpeedOneAndOnlyTheBoyIsScaled) {
  auto r = create("BedRoomScene");
  EXPECT_EQ(r.root->name, "Scene");
  EXPECT_EQ(r.animation->duration, 0);
  EXPECT_EQ(r.animation->timeSpeed, 1.0);
  EXPECT_TRUE(r.animation->clips().empty());

  struct Inner {
    const char* name;
    const char* holder;
    int tag;
    Vec2 onScreen;
  };
  const Inner inner[] = {
      {"bedroom_TDoor", "door_1_door_2_1", 1366, {687.1, 352.2}},
      {"bedroom_TSwitch", "switch_1_switch_2_1_3_1", 424, {518.2, 391.5}},
      {"bedroom_ToyMuma", "muma_1_muma_2_1", 430, {723.4, 47.2}},
      {"bedroom_TBox", "box_1_box_2_1_3_1", 491, {836.6, 160.4}},
      {"bedroom_ToyBear_50_120", "bear_2_box_2_1_2_1_3_1", 537, {875.4, 110.4}},
      {"bedroom_TLight", "light_0", 603, {411.3, 541.7}},
      {"bedroom_ToyRobot_50_120", "robot_2_box_2_1_2_1_3_1", 608, {514.2, 257.5}},
      {"bedroom_ToyFootball_50_120", "football_2_box_2_1_2_1_3_1", 622, {582.7, 99.2}},
      {"bedroom_ToyDuck_50_120", "duck_2_box_2_1_2_1_3_1", 634, {720.1, 171.1}},
      {"bedroom_TClock", "clock_1_clock_1_1", 644, {172.0, 233.5}},
      {"bedroom_TZhentou", "zhentou_0", 1375, {53.3, 166.7}},
      {"common_goodnightBoy", "boy_1", 8572, {150.4, 170.4}},
      {"bedroom_ToyBudaowen_50_120", "budaowen_2_box_2_1_2_1_3_1", 628, {594.0, 182.3}},
      {"bedroom_TBeizi", "beizi_1_beizi_2_1", 1381, {265.6, 113.5}},
      {"photo1", "Scene", 920, {0, 0}},
      {"photo2", "Scene", 927, {0, 0}},
      {"common_gesture", "click_0", 2656, {48.2, 48.5}},
  };
  for (auto& i : inner) {
    SCOPED_TRACE(i.name);
    auto n = r.node(i.name);
    ASSERT_TRUE(n);
    ASSERT_TRUE(n->parent());
    EXPECT_EQ(n->parent()->name, i.holder);
    EXPECT_EQ(n->tag, i.tag);
    auto origin = n->worldTransform().apply({0, 0});
    // The expected points are written to one decimal, which can be off by 0.05; the limit sits
    // slightly above that.
    EXPECT_NEAR(origin.x, i.onScreen.x, 0.06);
    EXPECT_NEAR(origin.y, i.onScreen.y, 0.06);
    // The name is made a `std::string` so that the text is compared. Two `const char*` would be
    // compared by address.
    double scale = std::string(i.name) == "common_goodnightBoy" ? 0.6 : 1.0;
    EXPECT_DOUBLE_EQ(n->scaleX, scale);
    EXPECT_DOUBLE_EQ(n->scaleY, scale);
    auto tl = n->runningTimeline();
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl->timeSpeed, 1.0);
    // Being present does not mean running: a nested timeline stands still until `play` is called
    // on it.
    EXPECT_FALSE(tl->playing());
    EXPECT_EQ(n->animation(), tl);
    // The property lookup by name must give the very same timeline object, not an equal one.
    // `std::get` throws if the property holds another type.
    EXPECT_EQ(std::get<TimelinePtr>(*lookup(*n, "animation")), tl);
  }
}

TEST(Bedroom, SceneTestListsStackTheirButtonsFromTheTop) {
  auto r = create("BedRoomScene");
  struct Item {
    const char* name;
    const char* title;
    int tag;
  };
  const std::pair<const char*, std::vector<Item>> lists[] = {
      {"testList",
       {{"WashRoomScene_1", "洗手间1", 1865},
        {"DinnigScene", "餐厅场景", 1866},
        {"StreetScene", "街道场景", 1867},
        {"GateScene", "大门场景", 1868},
        {"WoodsScene", "树林场景", 1869},
        {"CandyScene_1", "Plumvale1", 1870},
        {"SweetGameScene", "糖果游戏", 13110},
        {"CandyScene_2", "Plumvale2", 1871},
        {"CandyScene_3", "Plumvale3", 1872}}},
      {"testList1",
       {{"LakeScene", "果酱湖畔", 12453},
        {"DuskStreetScene", "黄昏街道", 1963},
        {"GoodNightScene_1", "晚安场景1", 6773},
        {"WashRoomScene_2", "洗手间2", 1877},
        {"ToothGameScene", "刷牙游戏", 1879},
        {"WashRoomScene_3", "洗手间3", 1878},
        {"GoodNightScene_2", "晚安场景2", 1880}}},
  };
  for (auto& [listName, items] : lists) {
    SCOPED_TRACE(listName);
    auto node = r.node(listName);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->kind, NodeKind::ListView);
    auto& list = static_cast<ListView&>(*node);
    EXPECT_EQ(list.parent(), r.root.get());
    // The top-left corner of the list in scene coordinates: with y growing upwards, the top of a
    // node is at its height and not at 0.
    auto top = list.worldTransform().apply({0, list.size.h});
    // An ASSERT, because the loop below indexes both sequences with the same `k`.
    ASSERT_EQ(list.items().size(), items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
      SCOPED_TRACE(items[k].name);
      auto& item = list.items()[k];
      EXPECT_EQ(item->name, items[k].name);
      EXPECT_EQ(item->tag, items[k].tag);
      // The stacking order within a list follows the position, starting at 0 for the top button.
      EXPECT_EQ(item->localZ, static_cast<int>(k));
      // Has to hold before the cast in the next line, which does no check of its own.
      ASSERT_EQ(item->kind, NodeKind::Button);
      auto& b = static_cast<Button&>(*item);
      EXPECT_EQ(b.title, items[k].title);
      EXPECT_EQ(b.titleSize, 30);
      EXPECT_EQ(b.titleColor, (Color{65, 65, 70}));
      EXPECT_EQ(b.size, (Size{172, 49}));
      // Placed against its list, not the scene: the list's full width, and from its centre at
      // the list's origin, where it stands before the list stacks it, half its width to the
      // list's right edge.
      ASSERT_TRUE(b.layout);
      EXPECT_EQ(derivedIn(*b.layout), list.size);
      EXPECT_EQ(b.layout->percentSize.x, 1);
      // Half the button's width: 172 / 2 = 86.
      EXPECT_EQ(b.layout->right, 86);
      // Item k's top-left corner is 49 k points below the list's top-left corner.
      auto corner = b.worldTransform().apply({0, b.size.h});
      EXPECT_NEAR(corner.x, top.x, 1e-6);
      // For `GateScene` at k = 3 the corner is 3 * 49 = 147 below the list's top, so at about
      // 568.8 - 147 = 421.8.
      EXPECT_NEAR(corner.y, top.y - 49.0 * k, 1e-6);
    }
    auto last = list.items().back();
    double bottom = last->worldTransform().apply({0, 0}).y;
    // The last button's lower edge follows from the number of buttons: nine take 9 * 49 = 441
    // points and end at 568.8 - 441 = 127.8, while the seven of `testList1` take 343 and end at
    // 223.
    EXPECT_NEAR(bottom, std::string(listName) == "testList" ? 127.8 : 223.0, 0.06);
  }
  auto btn = std::static_pointer_cast<Button>(r.node("testBtn"));
  EXPECT_EQ(btn->title, "测试");
  // The button that stands outside the lists has no title colour set, unlike the list buttons,
  // which carry one explicitly.
  EXPECT_FALSE(btn->titleColor.has_value());
}

// Builds the scene twice and compares addresses. Both scenes are kept alive to the end, since an
// address freed by one could otherwise turn up again in the other.
TEST(Bedroom, SceneTwoBuildsShareNoNodeOrTimeline) {
  auto one = create("BedRoomScene"), two = create("BedRoomScene");
  std::vector<NodePtr> a, b;
  collect(one.root, a);
  collect(two.root, b);
  ASSERT_EQ(a.size(), b.size());
  std::set<Node*> nodesA, nodesB;
  std::set<Timeline*> timelinesA;
  for (auto& n : a) {
    nodesA.insert(n.get());
    if (n->runningTimeline()) timelinesA.insert(n->runningTimeline().get());
  }
  // The scene's own timeline comes from the build result and is added separately to the ones found
  // on the nodes.
  timelinesA.insert(one.animation.get());
  for (auto& n : b) nodesB.insert(n.get());
  EXPECT_FALSE(timelinesA.count(two.animation.get()));
  int timelines = 0;
  for (auto& n : b) {
    EXPECT_FALSE(nodesA.count(n.get())) << n->name;
    auto tl = n->runningTimeline();
    if (!tl) continue;
    ++timelines;
    EXPECT_FALSE(timelinesA.count(tl.get())) << n->name;
    // No kind of track is skipped here: each one must be bound to a node of the second scene. A
    // track still bound to the first would move the wrong scene when played.
    for (auto& t : tl->tracks())
      EXPECT_TRUE(nodesB.count(t.node.get())) << n->name << " binds outside its tree";
  }
  // The same number as the nested rigs listed in the test of inner roots, so the loop above can't
  // pass by finding no timelines at all.
  EXPECT_EQ(timelines, 17);

  // Opening one door leaves the other shut.
  one.node("bedroom_TDoor")->runningTimeline()->play("act2");
  // One second is 60 frames at speed 1.0, well past the door's last frame 8, so the first door is
  // fully open when the two are compared.
  one.root->update(1.0);
  EXPECT_TRUE(findNode(*one.node("bedroom_TDoor"), "t_door_4")->visible);
  EXPECT_FALSE(findNode(*two.node("bedroom_TDoor"), "t_door_4")->visible);
  EXPECT_TRUE(findNode(*two.node("bedroom_TDoor"), "t_door_2")->visible);
}

// Drives a nested clip by updating the scene's root, and not by stepping the timeline as the prop
// test does. This shows that time passed to the root reaches a prop's own timeline.
TEST(Bedroom, ScenePropClipPlaysThroughItsInnerRoot) {
  auto r = create("BedRoomScene");
  auto door = r.node("bedroom_TDoor");
  ASSERT_TRUE(door);
  auto tl = door->runningTimeline();
  std::vector<std::pair<std::string, int>> got;
  tl->setEventListener([&](std::string_view n, int f) { got.emplace_back(std::string(n), f); });
  ASSERT_TRUE(tl->play("act2"));
  // Starting the clip reports nothing yet; the cue sits on frame 1 and needs the first update.
  EXPECT_TRUE(got.empty());
  r.root->update(1.0 / 60);  // speed 1.0: one frame per sixtieth of a second
  EXPECT_EQ(tl->currentFrame(), 1);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"music_door", 1}}));
  EXPECT_TRUE(findNode(*door, "t_door_2")->visible);  // still shut as it sounds
  // Three more frames lead from 1 to 4, the first on which `t_door_3` replaces `t_door_2`.
  r.root->update(3.0 / 60);
  EXPECT_EQ(tl->currentFrame(), 4);
  EXPECT_TRUE(findNode(*door, "t_door_3")->visible);
  EXPECT_FALSE(findNode(*door, "t_door_2")->visible);
  r.root->update(1.0);
  EXPECT_TRUE(findNode(*door, "t_door_4")->visible);
  EXPECT_TRUE(findNode(*door, "t_door_1")->visible);
  // Still one event after running past the end, so the cue is not repeated while the door is held
  // open.
  EXPECT_EQ(got.size(), 1u);
  // A clip starts at its first frame whatever was shown before, a skin set by hand among it:
  // t_door_1's track holds it shown throughout.
  findNode(*door, "t_door_1")->visible = false;
  // No update follows before the skins are read, so `play` itself has to apply the clip's first
  // frame.
  ASSERT_TRUE(tl->play("act1"));
  for (const char* skin : {"t_door_2", "t_door_1"})
    EXPECT_TRUE(findNode(*door, skin)->visible) << skin;
  for (const char* skin : {"t_door_3", "t_door_4"})
    EXPECT_FALSE(findNode(*door, skin)->visible) << skin;

  // Nothing else was started: the toy box still shows its saved pose.
  auto box = r.node("bedroom_TBox");
  // The updates above went through the whole scene, the box included. Its timeline is not playing,
  // so its lid must still be where frame 2 puts it and not at the (0, 51) of frame 0.
  EXPECT_FALSE(box->runningTimeline()->playing());
  auto lid = findNode(*box, "box1");
  EXPECT_NEAR(lid->position.x, 3.85, 1e-9);
  EXPECT_NEAR(lid->position.y, 66.15, 1e-9);
}
