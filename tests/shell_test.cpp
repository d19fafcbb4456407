// The app shell: the start screen, the overlay views, the more-apps button rig and the
// farm animals that stand on the start screen.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "picturebook/layout.h"
#include "support.h"

using namespace pb;

namespace {

// "Layer/panel/bg": the names from the root down to the node.
std::string pathOf(const Node* n) {
  // A null node skips the loop and gives an empty string, so the failure messages below can pass a
  // lookup result without testing it first.
  std::vector<std::string> parts;
  for (; n; n = n->parent()) parts.push_back(n->name);
  std::string s;
  // The parts were gathered from the leaf up, so they are joined in reverse: bg, logo, Scene
  // becomes "Scene/logo/bg". The slash is left out while the result is still empty.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) s += (s.empty() ? "" : "/") + *it;
  return s;
}

// The node at a path that starts with the root's own name, child by child.
NodePtr at(const NodePtr& root, const std::string& path) {
  std::stringstream ss(path);
  std::string part;
  std::getline(ss, part, '/');
  // The first part names the root itself and is compared, not searched for. "Scene/logo" asked of
  // a tree whose root is "Layer" therefore gives null at once.
  if (part != root->name) return nullptr;
  NodePtr n = root;
  while (n && std::getline(ss, part, '/')) n = n->childNamed(part);
  // A step that finds no child leaves null here and ends the loop, so a path that is right down to
  // its last part still gives null, never the nearest ancestor.
  return n;
}

// An empty list hides nothing, because the first getline already fails. ASSERT_TRUE returns from
// this helper alone: after a wrong path the test is marked failed, the remaining paths stay
// visible and the caller carries on.
void hideAll(const NodePtr& root, const std::string& paths) {
  std::stringstream ss(paths);
  std::string p;
  while (std::getline(ss, p, ',')) {
    auto n = at(root, p);
    ASSERT_TRUE(n) << p;
    n->visible = false;
  }
}

// The state a timeline can change on a node.
struct State {
  // These are the node's own values. The opacity and visibility that result from its parents are
  // not part of the state, so a skin faded by its bone shows no difference here.
  Vec2 pos, scale, skew;
  double opacity;
  bool visible;
  int z;
  Color color;
};

using Snapshot = std::map<std::string, State>;  // by node name (rig names are unique)

void collect(const Node& n, Snapshot& out) {
  // A repeated name overwrites the earlier entry, so a snapshot describes a tree fully only when
  // its names are unique. That holds for a single rig; take the snapshot of the rig node, not of a
  // whole scene.
  out[n.name] = {
      n.position, {n.scaleX, n.scaleY}, {n.skewX, n.skewY}, n.opacity, n.visible, n.localZ,
      n.color};
  for (auto& c : n.children()) collect(*c, out);
}

// The values are copied, so a snapshot keeps its pose while the timeline moves the same nodes on.
// Tests take one, change the frame and compare it with a second.
Snapshot snap(const Node& root) {
  Snapshot s;
  collect(root, s);
  return s;
}

// The narrow tolerance suits comparing two computed poses. It still tells a scale of 0.9997 from
// 1. Poses typed in by hand are rounded to four places and are checked with 1e-4 instead.
bool near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6; }

// "node.property" for every difference, in name order.
std::vector<std::string> diff(const Snapshot& a, const Snapshot& b) {
  // The comparison runs over the names in `a`. A node that exists only in `b` is not reported, so
  // the reference pose belongs on the left. An empty result means that each node of `a` was found
  // with the same state.
  std::vector<std::string> out;
  for (auto& [name, s] : a) {
    auto it = b.find(name);
    if (it == b.end()) {
      out.push_back(name + ".missing");
      continue;
    }
    const State& t = it->second;
    if (!near(s.pos, t.pos)) out.push_back(name + ".pos");
    if (!near(s.scale, t.scale)) out.push_back(name + ".scale");
    if (!near(s.skew, t.skew)) out.push_back(name + ".skew");
    // Opacity, visibility, z and colour are compared exactly, unlike the three vectors above. A
    // fade that ends at 254.9999 instead of 255 therefore counts as a difference.
    if (s.opacity != t.opacity) out.push_back(name + ".opacity");
    if (s.visible != t.visible) out.push_back(name + ".visible");
    if (s.z != t.z) out.push_back(name + ".z");
    if (!(s.color == t.color)) out.push_back(name + ".color");
  }
  return out;
}

using pbtest::joined;

// Equal skew on both axes is a plain rotation, which is how the rigs store one. A lean, with
// different values on the two axes, has to be written out as a Vec2.
Vec2 rot(double r) { return {r, r}; }
Vec2 sc(double s) { return {s, s}; }

// A bone's stated place at a frame; a missing skew or scale is not checked by the row.
struct Pose {
  int frame;
  const char* bone;
  Vec2 pos;
  std::optional<Vec2> skew, scale;
};

// All rows share one build and each jumps straight to its frame, so a row must not depend on the
// one before it. This also shows that a pose depends on the frame alone and not on the way the
// timeline got there.
void checkPoses(const char* module, const std::vector<Pose>& poses) {
  auto r = create(module);
  for (auto& p : poses) {
    SCOPED_TRACE(std::string(p.bone) + " at frame " + std::to_string(p.frame));
    r.animation->gotoFrame(p.frame);
    auto b = r.node(p.bone);
    // Ends the helper at the first unknown bone, since the lines below dereference it. The rows
    // after it are then not checked.
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->position.x, p.pos.x, 1e-4);
    EXPECT_NEAR(b->position.y, p.pos.y, 1e-4);
    // An empty optional skips the comparison. It does not mean zero or the build value, so a row
    // that expects no rotation has to say rot(0).
    if (p.skew) {
      EXPECT_NEAR(b->skewX, p.skew->x, 1e-4);
      EXPECT_NEAR(b->skewY, p.skew->y, 1e-4);
    }
    if (p.scale) {
      EXPECT_NEAR(b->scaleX, p.scale->x, 1e-4);
      EXPECT_NEAR(b->scaleY, p.scale->y, 1e-4);
    }
  }
}

// Bones that keep their build values of some properties ("p" position, "s" scale, "r"
// rotation-skew) through every frame of a clip.
struct Still {
  // The values are held against the build pose, not the clip's first frame. A bone that stands
  // still through a clip, but away from where it was built, does not qualify for "p".
  const char* clip;
  std::vector<const char*> bones;
  const char* props;
};

// The reference snapshot is taken before the first gotoFrame, while the rig still stands as built.
// Bones are looked up with at(), which throws for a misspelt name and so fails the test instead of
// passing it over.
void checkStill(const char* module, const std::vector<Still>& rows) {
  auto r = create(module);
  auto built = snap(*r.root);
  for (auto& row : rows) {
    auto* c = r.animation->clip(row.clip);
    ASSERT_TRUE(c) << row.clip;
    // endIndex belongs to the clip, hence the <=. Going through all the frames also catches a
    // track that leaves the build value between two keys and comes back to it.
    for (int f = c->startIndex; f <= c->endIndex; ++f) {
      r.animation->gotoFrame(f);
      auto now = snap(*r.root);
      for (auto* bone : row.bones) {
        const State &a = built.at(bone), &b = now.at(bone);
        std::string where = std::string(row.clip) + " frame " + std::to_string(f) + " " + bone;
        // The letters can be combined in any order, as in "psr" or "sr". A letter other than these
        // three checks nothing and raises no failure, so take care when adding rows.
        for (const char* p = row.props; *p; ++p) {
          if (*p == 'p') {
            EXPECT_TRUE(near(a.pos, b.pos)) << where << " position";
          }
          if (*p == 's') {
            EXPECT_TRUE(near(a.scale, b.scale)) << where << " scale";
          }
          if (*p == 'r') {
            EXPECT_TRUE(near(a.skew, b.skew)) << where << " skew";
          }
        }
      }
    }
  }
}

// Which of the named skins show at `frame`, as "a b c".
std::string shownAt(LayoutResult& r, int frame, const std::vector<const char*>& skins) {
  // Names come out in the order of `skins`, not in tree order, so the expected text must be put
  // together in that same order. It reads the skin's own flag, so a skin faded to nothing still
  // counts as shown. The timeline is left at `frame`.
  r.animation->gotoFrame(frame);
  std::string s;
  for (auto* n : skins)
    if (r.node(n)->visible) s += std::string(s.empty() ? "" : " ") + n;
  return s;
}

// Plays a clip once at time speed 1, a frame per step, and gives the cues it delivered.
std::vector<std::pair<int, std::string>> cuesOf(const char* module, const char* clip) {
  auto r = create(module);
  std::vector<std::pair<int, std::string>> cues;
  // The recorder is attached before play, so a cue on the clip's first frame would not be missed.
  pbtest::recordCues(*r.animation, cues);
  r.animation->timeSpeed = 1.0;
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns one.
  EXPECT_TRUE(r.animation->play(clip));
  // At time speed 1 a step of 1/60 second is one frame. The guard ends the loop after 1000 steps,
  // so a clip that never stops makes the test fail on its cues rather than hang.
  for (int guard = 0; r.animation->playing() && guard < 1000; ++guard) r.animation->step(1.0 / 60);
  return cues;
}

// The modules whose buttons are examined by the test on pictures per state. A new shell view has
// to be added here to be covered by it.
const char* const kShellViews[] = {
    "bedroom.photoView",   "bedroom.photoIcon",    "common.PauseBtnView",    "common.MuteBtnView",
    "common.PhotoBtnView", "common.PauseView",     "common.AlertView",       "common.PhotoListView",
    "common.ParentsView",  "common.LrcView",       "common.AchievePassView", "common.ExtendBtn",
    "common.ExtendView",   "common.ExtendEachView"};

}  // namespace

// ---------------------------------------------------------------------------------------
// Lookup by name

TEST(Shell, LookupFindsTheShallowestNodeOfEachName) {
  // An absent tag or size is not compared. That differs from a stated tag of 0, as on crow_head,
  // which is checked.
  struct Row {
    const char* module;
    const char* key;
    const char* path;  // nullptr: nothing found
    std::optional<int> tag;
    std::optional<Size> size;
  };
  const Row rows[] = {
      // the start screen: two `bg`, the background a child of the root
      {"MainScene", "bg", "Scene/bg", 1085, Size{1136, 768}},
      {"MainScene", "bg2", "Scene/bg2", 1093, Size{1136, 768}},
      {"MainScene", "common_candyCow", "Scene/cow_1/common_candyCow", 5845, {}},
      {"MainScene", "common_candySheep", "Scene/sheep_1/common_candySheep", 5866, {}},
      {"MainScene", "crow_head", "Scene/cow_1/common_candyCow/crow_head", 0, {}},
      {"MainScene", "setView", "Scene/setView", 1227, Size{1136, 768}},
      {"MainScene", "nothing", nullptr, {}, {}},
      // the photo frame and card
      {"bedroom.photoView", "grid", "Layer/panel/grid", 2428, Size{400, 260}},
      {"bedroom.photoView", "mask", "Layer/mask", 3100, Size{1500, 1000}},
      {"bedroom.photoIcon", "grid", "Layer/panel/grid", 2433, Size{300, 200}},
      // the bedroom's two frames: the scene's own mask and bg first, then photo1's nodes
      {"BedRoomScene", "okBtn", "Scene/photo1/panel/okBtn", 2434, {}},
      {"BedRoomScene", "photoPanel", "Scene/photo1/panel/photoPanel", 2977, {}},
      // the corner buttons: the mute view's button shares the pause view's name
      {"common.PauseBtnView", "pauseBtn", "Layer/pauseBtn", 106, Size{120, 120}},
      {"common.MuteBtnView", "pauseBtn", "Layer/pauseBtn", 106, Size{44, 44}},
      {"common.PhotoBtnView", "btn", "Layer/btn", 3860, Size{120, 120}},
      {"common.PauseBtnView", "btn", nullptr, {}, {}},
      {"common.MuteBtnView", "btn", nullptr, {}, {}},
      {"common.PhotoBtnView", "pauseBtn", nullptr, {}, {}},
      // the pause menu's own mask, panel and bg before the alert's; the alert's own names
      {"common.PauseView", "mask", "Layer/mask", 117, Size{1500, 1000}},
      {"common.PauseView", "panel", "Layer/panel", 118, Size{707, 430}},
      {"common.PauseView", "bg", "Layer/panel/bg", 119, Size{707, 430}},
      {"common.PauseView", "grid", "Layer/panel/grid", 76, Size{960, 640}},
      {"common.PauseView", "content", "Layer/alertView/panel/content", 94, Size{708, 384}},
      {"common.PauseView", "yesBtn", "Layer/alertView/panel/yesBtn", 121, Size{124, 124}},
      {"common.PauseView", "noBtn", "Layer/alertView/panel/noBtn", 74, Size{124, 124}},
      {"common.PauseView", "alertView", "Layer/alertView", 18, Size{708, 384}},
      {"common.AlertView", "bg", "Layer/panel/bg", 119, Size{708, 384}},
      // the album, the gate, the strip, the toast
      {"common.PhotoListView", "grid", "Layer/panel/grid", 27, Size{540, 340}},
      {"common.PhotoListView", "fullGrid", "Layer/panel/fullGrid", 4444, Size{960, 640}},
      {"common.ParentsView", "polygon", "Layer/panel/polygonPanel/polygon", 46, Size{110, 110}},
      {"common.ParentsView", "polygonPanel", "Layer/panel/polygonPanel", 54, Size{110, 110}},
      {"common.LrcView", "headGrid", "Layer/headGrid", 6, Size{88, 88}},
      {"common.AchievePassView", "grid", "Layer/grid", 4034, {}},
      // the more-apps views
      {"common.ExtendBtn", "common_extend", "Layer/extend_1/common_extend", 68, {}},
      {"common.ExtendBtn", "l_extend_2", "Layer/extend_1/common_extend/l_extend_2", 0, {}},
      {"common.ExtendView", "closeBtn", "Layer/Panel_1/closeBtn", 111, Size{67, 67}},
      {"common.ExtendEachView", "soundBtn", "Layer/Panel_1/soundBtn", 119, Size{76, 75}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.module) + " `" + row.key + "`");
    auto r = create(row.module);
    auto n = r.node(row.key);
    if (!row.path) {
      EXPECT_EQ(n, nullptr) << pathOf(n.get());
      continue;
    }
    // Stops the whole test and not just this row, since the next lines dereference the node.
    ASSERT_TRUE(n);
    EXPECT_EQ(pathOf(n.get()), row.path);
    EXPECT_EQ(n, at(r.root, row.path));  // the very node at that place, not a namesake
    if (row.tag) {
      EXPECT_EQ(n->tag, row.tag);
    }
    if (row.size) {
      EXPECT_EQ(n->size, *row.size);
    }
  }

  // The logo picture, the other `bg`, is its panel's child.
  auto main = create("MainScene");
  // main.node("bg") gives the background, which is closer to the root, so the logo's picture has
  // to be reached through its own panel. This is the way to get at any node hidden behind a
  // shallower namesake.
  auto logoBg = main.node("logo")->childNamed("bg");
  ASSERT_TRUE(logoBg);
  EXPECT_EQ(logoBg->tag, 1094);
  EXPECT_NE(logoBg, main.node("bg"));

  // The gate's prompt is centred on y 324 and 60 high, its left end at x 156.9; a button
  // that sets no title size keeps 14.
  auto info = create("common.ParentsView").node("infoText");
  // Half of the height of 60 is 30, and 324 - 30 gives the bottom edge of 294.
  EXPECT_DOUBLE_EQ(info->layout->bottom, 294);
  EXPECT_DOUBLE_EQ(info->layout->left, 156.9);
  EXPECT_EQ(std::static_pointer_cast<Button>(create("bedroom.photoView").node("okBtn"))->titleSize,
            14);

  // The mute view's button is the mute picture and is built with touch off.
  auto mute = std::static_pointer_cast<Button>(create("common.MuteBtnView").node("pauseBtn"));
  EXPECT_EQ(mute->normalImage, "common/texture/mute_btn.png");
  EXPECT_FALSE(mute->touch);
}

// A lookup searches the tree as it stands at the time of the call, so nodes added later can be
// found through the panel's result. Depth decides first: the panel's own names must win over those
// in the cards. Among equals the earlier child wins, so the order of the two addChild calls
// matters below.
TEST(Shell, LookupMoreAppsPanelFindsItsOwnNodesAfterCardsAreAdded) {
  auto panel = create("common.ExtendView");
  auto page = panel.node("page");
  ASSERT_TRUE(page);
  auto one = create("common.ExtendEachView"), two = create("common.ExtendEachView");
  page->addChild(one.root);
  page->addChild(two.root);
  // Cards hold a `title` text and a `Panel_1` of their own, deeper down.
  auto title = panel.node("title");
  // The kind tells the two apart: the panel's `title` is a picture, while the cards' is a text.
  ASSERT_TRUE(title);
  EXPECT_EQ(title->kind, NodeKind::ImageView);
  EXPECT_EQ(pathOf(title.get()), "Layer/Panel_1/title");
  EXPECT_EQ(panel.node("Panel_1"), at(panel.root, "Layer/Panel_1"));
  // A name only the cards have reaches the first card; so does the name both roots bear.
  EXPECT_EQ(panel.node("downloadBtn"), one.node("downloadBtn"));
  // Both cards have a root named "Layer", and so has the panel. Asking the page for its child
  // gives the card added first; asking the panel for "Layer" would be a different question.
  EXPECT_EQ(page->childNamed("Layer"), one.root);
}

TEST(Shell, LookupButtonsShowOnePictureInEveryState) {
  // The walk uses raw pointers. They stay good because `r` owns the tree until the end of its loop
  // pass, and the stack is started afresh for the next module.
  std::vector<Node*> stack;
  for (auto* module : kShellViews) {
    auto r = create(module);
    stack = {r.root.get()};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // Children are pushed before the kind is tested, so buttons under panels, and nodes under a
      // button, are visited as well.
      for (auto& c : n->children()) stack.push_back(c.get());
      if (n->kind != NodeKind::Button) continue;
      // The cast is not checked at run time; the kind test above is what makes it right.
      auto* b = static_cast<Button*>(n);
      SCOPED_TRACE(std::string(module) + " " + pathOf(n));
      EXPECT_FALSE(b->normalImage.empty());
      EXPECT_EQ(b->pressedImage, b->normalImage);
      EXPECT_EQ(b->disabledImage, b->normalImage);
      // The file names alone would not show that the frames were resolved alike, so both the names
      // and the frames are compared.
      EXPECT_EQ(b->pressedFrame, b->normalFrame);
      EXPECT_EQ(b->disabledFrame, b->normalFrame);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Taps

TEST(Shell, TapsReachTheTopmostTouchNodeUnderThem) {
  struct Row {
    const char* module;
    const char* hide;  // paths hidden first, comma-separated
    Vec2 point;        // in the root's coordinates (the design area for a scene)
    const char* want;  // nullptr: nothing takes it
  };
  // These four views lie over the start screen as built and would take the taps meant for it, so
  // the rows on the screen itself hide them first.
  const char* views = "Scene/achieveView,Scene/healthView,Scene/setView,Scene/mapView";
  // Many points sit just inside or outside an edge. The more-apps close button is 67 wide around x
  // 801.5, so it begins at 768 and a tap at 765 falls to the mask. The page is 830 wide from 0, so
  // 800 hits it and 850 does not. That panel's mask starts at x -373.9: -300 hits, -400 finds
  // nothing.
  const Row rows[] = {
      // start screen, with its four views put away
      {"MainScene", views, {380, 192.6}, nullptr},                  // the sheep's holder
      {"MainScene", views, {893.1, 381.7}, nullptr},                // the mark's holder
      {"MainScene", views, {100, 500}, nullptr},                    // the clouds' band
      {"MainScene", views, {850, 530}, "Scene/tooth_1_tooth_2_1"},  // over the clouds
      {"MainScene", views, {667.4, 226}, "Scene/cow_1"},
      {"MainScene", views, {479.8, 451}, "Scene/logo"},   // not the logo picture
      {"MainScene", views, {500, 305}, "Scene/start_1"},  // start button over the logo
      {"MainScene", views, {518.9, 220.6}, "Scene/start_1"},
      {"MainScene", views, {110, 380}, "Scene/set_1"},  // settings over the boy
      {"MainScene", views, {200, 200}, "Scene/boy_1_boy_2_1"},
      {"MainScene", views, {70, 100}, "Scene/map_1"},
      {"MainScene", views, {75, 255}, "Scene/achieve_1"},
      {"MainScene", views, {359.1, 50}, "Scene/blue_1_blue_2_1"},
      {"MainScene", views, {582.3, 50}, "Scene/yellow_1_yellow_2_1"},
      {"MainScene", views, {821.8, 140}, "Scene/red_1_red_2_1"},
      // photo frame: the picture holder takes nothing, the strip neither; the mask the rest
      {"bedroom.photoView", "", {279.5, 406.3}, "Layer/panel/bg"},
      {"bedroom.photoView", "", {277.1, 104.4}, "Layer/panel/okBtn"},
      {"bedroom.photoView", "", {100, 100}, "Layer/mask"},
      {"bedroom.photoView", "", {765, 300}, "Layer/mask"},
      {"bedroom.photoView", "", {-200, -100}, "Layer/mask"},
      {"bedroom.photoView", "", {-300, 0}, nullptr},
      {"bedroom.photoIcon", "", {191.3, 119.2}, "Layer/panel"},
      {"bedroom.photoIcon", "", {400, 115}, nullptr},
      // corner buttons
      {"common.PauseBtnView", "", {60, 60}, "Layer/pauseBtn"},
      {"common.MuteBtnView", "", {22, 22}, nullptr},
      {"common.PhotoBtnView", "", {60, 60}, "Layer/btn"},
      // pause menu as built: the alert lies over everything
      {"common.PauseView", "", {162.9, 166.5}, "Layer/alertView/panel"},
      {"common.PauseView", "", {228, 74}, "Layer/alertView/panel/yesBtn"},
      {"common.PauseView", "", {481, 76}, "Layer/alertView/panel/noBtn"},
      {"common.PauseView", "", {353.5, 410}, "Layer/alertView/mask"},
      {"common.PauseView", "", {-100, -100}, "Layer/alertView/mask"},
      // the alert put away: the empty touch panel covers the buttons
      {"common.PauseView", "Layer/alertView", {162.9, 166.5}, "Layer/panel/grid"},
      {"common.PauseView", "Layer/alertView", {530.3, 168.5}, "Layer/panel/grid"},
      {"common.PauseView", "Layer/alertView", {-150, 200}, "Layer/mask"},
      // and that panel put away too
      {"common.PauseView",
       "Layer/alertView,Layer/panel/grid",
       {162.9, 166.5},
       "Layer/panel/returnBtn"},
      {"common.PauseView",
       "Layer/alertView,Layer/panel/grid",
       {346.6, 166.5},
       "Layer/panel/mainBtn"},
      {"common.PauseView",
       "Layer/alertView,Layer/panel/grid",
       {530.3, 168.5},
       "Layer/panel/reStartBtn"},
      {"common.PauseView",
       "Layer/alertView,Layer/panel/grid",
       {472, 168.5},
       "Layer/panel/photoBtn"},
      {"common.PauseView", "Layer/alertView,Layer/panel/grid", {353.5, 410}, "Layer/panel"},
      {"common.PauseView", "Layer/alertView,Layer/panel/grid", {-150, 200}, "Layer/mask"},
      {"common.AlertView", "", {228, 74}, "Layer/panel/yesBtn"},
      {"common.AlertView", "", {354, 300}, "Layer/panel"},
      {"common.AlertView", "", {354, 420}, "Layer/mask"},
      // photo album: the full-view holder covers the board; without it the board's panel
      // takes nothing and misses go to the mask
      {"common.PhotoListView", "", {799.8, 523.4}, "Layer/panel/fullGrid"},
      {"common.PhotoListView", "", {-30, 300}, "Layer/panel/fullGrid"},
      {"common.PhotoListView", "", {-100, 300}, "Layer/mask"},
      {"common.PhotoListView", "Layer/panel/fullGrid", {799.8, 523.4}, "Layer/panel/closeBtn"},
      {"common.PhotoListView", "Layer/panel/fullGrid", {411.1, 322.8}, "Layer/panel/grid"},
      {"common.PhotoListView", "Layer/panel/fullGrid", {108.1, 368.6}, "Layer/panel/leftBtn"},
      {"common.PhotoListView", "Layer/panel/fullGrid", {755, 290}, "Layer/panel/rightBtn"},
      {"common.PhotoListView", "Layer/panel/fullGrid", {40, 40}, "Layer/mask"},
      // parental gate: the shape panels, not their sprites
      {"common.ParentsView", "", {184.2, 173.8}, "Layer/panel/squarePanel"},
      {"common.ParentsView", "", {355.1, 173.8}, "Layer/panel/circlePanel"},
      {"common.ParentsView", "", {526.1, 173.8}, "Layer/panel/trianglePanel"},
      {"common.ParentsView", "", {697.1, 173.8}, "Layer/panel/polygonPanel"},
      {"common.ParentsView", "", {270, 173.8}, "Layer/panel"},
      {"common.ParentsView", "", {300, 324}, "Layer/panel"},
      {"common.ParentsView", "", {-30, 278}, "Layer/mask"},
      {"common.ParentsView", "", {-300, 0}, nullptr},
      // narration strip
      {"common.LrcView", "", {157.8, 53}, "Layer/headGrid"},
      {"common.LrcView", "", {157.8, 90}, "Layer/headGrid"},
      {"common.LrcView", "", {500, 35}, "Layer/bg"},
      {"common.LrcView", "", {500, 85}, nullptr},
      // achievement toast: nothing takes taps
      {"common.AchievePassView", "", {201, 68}, nullptr},
      {"common.AchievePassView", "", {74.8, 67.8}, nullptr},
      {"common.AchievePassView", "", {242.6, 62.1}, nullptr},
      // more-apps button: the hit panel, never the rig
      {"common.ExtendBtn", "", {55, 55}, "Layer/extend_1"},
      {"common.ExtendBtn", "", {113, 55}, nullptr},
      // more-apps panel: the close button outside the panel, the page past its edge
      {"common.ExtendView", "", {801.5, 545.5}, "Layer/Panel_1/closeBtn"},
      {"common.ExtendView", "", {765, 545.5}, "Layer/mask"},
      {"common.ExtendView", "", {380, 530}, "Layer/Panel_1"},
      {"common.ExtendView", "", {380, 300}, "Layer/Panel_1/page"},
      {"common.ExtendView", "", {800, 300}, "Layer/Panel_1/page"},
      {"common.ExtendView", "", {850, 300}, "Layer/mask"},
      {"common.ExtendView", "", {-300, -100}, "Layer/mask"},
      {"common.ExtendView", "", {-400, 0}, nullptr},
      // a card
      {"common.ExtendEachView", "", {353.3, 87.6}, "Layer/Panel_1/downloadBtn"},
      {"common.ExtendEachView", "", {679, 220.4}, "Layer/Panel_1/soundBtn"},
      {"common.ExtendEachView", "", {91.5, 253.3}, nullptr},
      {"common.ExtendEachView", "", {100, 100}, nullptr},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.module) + " [" + row.hide + "] at (" +
                 std::to_string(row.point.x) + ", " + std::to_string(row.point.y) + ")");
    // A fresh build for each row, so that nodes hidden for one row are visible again in the next.
    auto r = create(row.module);
    hideAll(r.root, row.hide);
    Node* hit = hitTest(*r.root, row.point);
    // A row that wants nothing must find nothing at all. If something did take the tap, its path
    // goes into the message, and the remaining rows still run.
    if (!row.want) {
      EXPECT_EQ(hit, nullptr) << pathOf(hit);
      continue;
    }
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(pathOf(hit), row.want);
    // Equal paths could belong to two siblings of one name, so the node itself is compared as
    // well. The raw pointer from hitTest is valid because `r` still holds the tree.
    EXPECT_EQ(hit, at(r.root, row.want).get());
  }
}

// The point (667.4, 226) reaches the cow in the table above. Here the same point is tapped with a
// frame laid over the scene, then again with the frame hidden, which shows that the frame alone
// made the difference.
TEST(Shell, TapsAViewMaskKeepsTapsFromTheSceneBehindIt) {
  auto scene = create("MainScene");
  hideAll(scene.root, "Scene/achieveView,Scene/healthView,Scene/setView,Scene/mapView");
  auto frame = create("bedroom.photoView");
  // Added last, the frame lies above the scene's other children. `frame` still refers to the same
  // nodes afterwards, which is why its own lookup works below.
  scene.root->addChild(frame.root);
  // The cow's hit area lies under the frame's mask, beside the frame picture, under the
  // card strip, which takes no taps.
  Node* hit = hitTest(*scene.root, {667.4, 226});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(pathOf(hit), "Scene/Layer/mask");
  EXPECT_EQ(hit, frame.node("mask").get());
  // Hiding the root is enough to take its mask out of the search. The mask's own visible flag is
  // not touched.
  frame.root->visible = false;
  EXPECT_EQ(hitTest(*scene.root, {667.4, 226}), scene.node("cow_1").get());
}

// ---------------------------------------------------------------------------------------
// Re-placing in a parent of another size

TEST(Shell, RelayoutPercentsAndCentreEdgesFollowEverythingElseStays) {
  struct Row {
    const char* module;
    // Often the root, but it may be a node further down, as with the logo. Relayout starts at this
    // node, so its own position is not what the row is about.
    const char* resized;  // the node given the new size
    Size size;
    const char* path;
    Vec2 pos;
    Size wantSize;
  };
  // The background follows its parent: at 2000 x 1000 it stands at (1000, 500), while bg2 stays at
  // (480, 320). A node may follow in place and not in size: in a logo panel of 600 x 400 the
  // picture moves to (300, 200) but remains 555 x 300. The pause menu's panel does the reverse and
  // takes the size without moving.
  const Row rows[] = {
      // the start screen on a larger screen: only its background stays centred
      {"MainScene", "Scene", {1136, 768}, "Scene/bg", {568, 384}, {1136, 768}},
      {"MainScene", "Scene", {2000, 1000}, "Scene/bg", {1000, 500}, {1136, 768}},
      {"MainScene", "Scene", {1136, 768}, "Scene/bg2", {480, 320}, {1136, 768}},
      {"MainScene", "Scene", {1136, 768}, "Scene/cloud", {-172.5, 430}, {1320, 350}},
      {"MainScene", "Scene", {1136, 768}, "Scene/cow_1", {667.4, 226}, {125, 100}},
      {"MainScene", "Scene", {1136, 768}, "Scene/cow_1/common_candyCow", {65, 50}, {0, 0}},
      {"MainScene", "Scene", {1136, 768}, "Scene/logo", {479.8, 451}, {555, 300}},
      {"MainScene", "Scene", {1136, 768}, "Scene/logo/bg", {277.5, 150}, {555, 300}},
      {"MainScene", "Scene", {1136, 768}, "Scene/setView", {-87, -67}, {1136, 768}},
      {"MainScene", "Scene", {1136, 768}, "Scene/mapView", {0, 0}, {960, 640}},
      // the logo picture follows its panel by its percent position
      {"MainScene", "Scene/logo", {600, 400}, "Scene/logo/bg", {300, 200}, {555, 300}},
      // photo frame and card: the panels take the root's size, holders and strip keep theirs
      {"bedroom.photoView", "Layer", {1136, 768}, "Layer/panel", {0, 0}, {1136, 768}},
      {"bedroom.photoView", "Layer", {1136, 768}, "Layer/mask", {486.2, 318.2}, {1500, 1000}},
      {"bedroom.photoView", "Layer", {1136, 768}, "Layer/panel/grid", {79.5, 276.3}, {400, 260}},
      {"bedroom.photoView",
       "Layer",
       {1136, 768},
       "Layer/panel/photoPanel",
       {571.4, -41.1},
       {388, 680}},
      {"bedroom.photoView", "Layer", {1136, 768}, "Layer/panel/okBtn", {277.1, 104.4}, {120, 120}},
      {"bedroom.photoIcon", "Layer", {500, 300}, "Layer/panel", {194, 115}, {500, 300}},
      {"bedroom.photoIcon", "Layer", {500, 300}, "Layer/panel/grid", {41.3, 19.2}, {300, 200}},
      // pause menu: its panel follows, the embedded alert keeps the size it was given
      {"common.PauseView", "Layer", {960, 640}, "Layer/panel", {353.5, 215}, {960, 640}},
      {"common.PauseView", "Layer", {960, 640}, "Layer/panel/grid", {354, 215}, {960, 640}},
      {"common.PauseView", "Layer", {960, 640}, "Layer/alertView", {0, 0}, {708, 384}},
      {"common.PauseView", "Layer", {960, 640}, "Layer/alertView/panel", {354, 192}, {708, 384}},
      {"common.PauseView",
       "Layer/alertView",
       {960, 640},
       "Layer/alertView/panel",
       {354, 192},
       {960, 640}},
      {"common.AlertView", "Layer", {960, 640}, "Layer/panel", {354, 192}, {960, 640}},
      {"common.PhotoListView", "Layer", {960, 640}, "Layer/panel", {433, 318}, {960, 640}},
      {"common.PhotoListView", "Layer", {960, 640}, "Layer/panel/fullGrid", {433, 318}, {960, 640}},
      {"common.PhotoListView", "Layer", {960, 640}, "Layer/panel/grid", {141.1, 152.8}, {540, 340}},
      {"common.ParentsView", "Layer", {960, 640}, "Layer/panel", {437, 278.5}, {960, 640}},
      {"common.ParentsView",
       "Layer",
       {960, 640},
       "Layer/panel/squarePanel",
       {129.2, 118.8},
       {110, 110}},
      // the strip's band records 100 % x 70 % without following it
      {"common.LrcView", "Layer", {1500, 100}, "Layer/bg", {0, 0}, {1136, 70}},
      {"common.AchievePassView", "Layer", {804, 272}, "Layer/grid", {36.1, 29.1}, {77.4, 77.4}},
      // more-apps views
      {"common.ExtendBtn", "Layer", {220, 220}, "Layer/extend_1", {0, 0}, {220, 220}},
      {"common.ExtendBtn",
       "Layer",
       {220, 220},
       "Layer/extend_1/common_extend",
       {56.3, 52.8},
       {0, 0}},
      {"common.ExtendView", "Layer", {1136, 768}, "Layer/Panel_1", {568, 384}, {1136, 768}},
      {"common.ExtendView", "Layer", {1136, 768}, "Layer/mask", {-373.9, -185.4}, {1500, 1000}},
      {"common.ExtendView",
       "Layer",
       {1136, 768},
       "Layer/Panel_1/closeBtn",
       {801.5, 545.5},
       {67, 67}},
      {"common.ExtendView", "Layer", {1136, 768}, "Layer/Panel_1/page", {0, 0}, {830, 480}},
      {"common.ExtendEachView", "Layer", {1000, 600}, "Layer/Panel_1", {0, 0}, {1000, 600}},
      {"common.ExtendEachView",
       "Layer",
       {1000, 600},
       "Layer/Panel_1/grid",
       {35, 185.7},
       {256, 256}},
      {"common.ExtendEachView",
       "Layer",
       {1000, 600},
       "Layer/Panel_1/info",
       {327.2, 185.4},
       {310, 160}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.module) + ": " + row.resized + " at " +
                 std::to_string(row.size.w) + " x " + std::to_string(row.size.h) + ", " + row.path);
    // Built anew for each row, because a size set here would otherwise carry over into the next.
    auto r = create(row.module);
    auto resized = at(r.root, row.resized);
    auto n = at(r.root, row.path);
    ASSERT_TRUE(resized);
    ASSERT_TRUE(n);
    // Setting the size moves nothing by itself. The children are placed again by the relayout call
    // that follows, so leaving it out would compare the old positions.
    resized->size = row.size;
    relayout(*resized);
    // Position and size are both compared, even where just one should change, so that a value
    // which starts to follow the parent by mistake is noticed.
    EXPECT_NEAR(n->position.x, row.pos.x, 1e-3);
    EXPECT_NEAR(n->position.y, row.pos.y, 1e-3);
    EXPECT_NEAR(n->size.w, row.wantSize.w, 1e-3);
    EXPECT_NEAR(n->size.h, row.wantSize.h, 1e-3);
  }
}

// ---------------------------------------------------------------------------------------
// More-apps button rig

namespace {
// The three arrays are read with one index: entry i is a bone, the skin checked along with it and
// the bone's resting position. Keep them in step when changing one.
const char* const kExtendBones[] = {"l_extend_1", "l_extend_2", "l_extend_3"};
const char* const kExtendSkins[] = {"main_extend_2", "main_extend_icon", "main_extend_1"};
const Vec2 kExtendRest[] = {{24, -23}, {-3, 1}, {-2, 2}};
}  // namespace

TEST(Shell, MoreAppsFrameByFrame) {
  // The rig is opened by itself here, without the button's hit panel, so frames can be set
  // directly on its own timeline.
  auto r = create("common.extend");
  auto saved = snap(*r.root);
  // The saved pose, and every frame that shows it.
  std::vector<int> rest;
  // The whole stretch from 0 to 39 holds the rest pose. The single frames added next are moments
  // at which the motion passes through it again, or where a clip begins or ends.
  for (int f = 0; f <= 39; ++f) rest.push_back(f);
  for (int f : {47, 55, 63, 64, 89}) rest.push_back(f);
  for (int f : rest) {
    r.animation->gotoFrame(f);
    EXPECT_EQ(joined(diff(saved, snap(*r.root))), "") << "frame " << f;
  }
  EXPECT_EQ(saved.at("l_extend_1").z, 3);
  EXPECT_EQ(saved.at("l_extend_2").z, 2);
  EXPECT_EQ(saved.at("l_extend_3").z, 1);
  // The icon is built at 0.9997 and not at 1, so the rest rows in the table below carry that
  // number too.
  EXPECT_DOUBLE_EQ(saved.at("l_extend_2").scale.x, 0.9997);
  for (auto* s : kExtendSkins) EXPECT_TRUE(saved.at(s).visible) << s;

  // The icon's bone, key frame by key frame.
  struct Row {
    int frame;
    Vec2 pos;
    // One number serves for both axes, as the icon turns without leaning and scales evenly.
    double skew, scale, alpha;
  };
  const Row rows[] = {
      {39, {-3, 1}, 0, 0.9997, 255},
      {43, {8.55, 0.9}, -4.2226, 0.9997, 255},
      {51, {-16.6, 1.15}, 7.4952, 0.9997, 255},
      {59, {-3.15, -2.6}, 0, 1.0996, 255},
      {63, {-3, 1}, 0, 0.9997, 255},
      {67, {-3, -17}, 0, 0.9997, 255},
      {75, {-3, 141}, 0, 0.9997, 0},
      {76, {-3, 141}, 0, 0.9997, 0},
      {85, {-3, -17}, 0, 0.9997, 255},
      {89, {-3, 1}, 0, 0.9997, 255},
  };
  // Looked up once: the timeline changes this node in place, so the pointer shows the new values
  // after each gotoFrame.
  auto icon = r.node("l_extend_2");
  for (auto& row : rows) {
    SCOPED_TRACE("frame " + std::to_string(row.frame));
    r.animation->gotoFrame(row.frame);
    EXPECT_NEAR(icon->position.x, row.pos.x, 1e-4);
    EXPECT_NEAR(icon->position.y, row.pos.y, 1e-4);
    EXPECT_NEAR(icon->skewX, row.skew, 1e-4);
    EXPECT_NEAR(icon->skewY, row.skew, 1e-4);
    EXPECT_NEAR(icon->scaleX, row.scale, 1e-4);
    EXPECT_NEAR(icon->opacity, row.alpha, 1e-9);
  }

  // Leave and enter move and fade all three bones alike.
  for (int f = 64; f <= 89; ++f) {
    r.animation->gotoFrame(f);
    auto first = r.node("l_extend_1");
    // How far the first bone is from rest, used as the measure for the other two. At frame 76 its
    // y is 117, and 117 - (-23) is 140; the icon stands at 141, and 141 - 1 is 140 as well.
    Vec2 shift{first->position.x - kExtendRest[0].x, first->position.y - kExtendRest[0].y};
    for (int i = 1; i < 3; ++i) {
      auto b = r.node(kExtendBones[i]);
      EXPECT_NEAR(b->position.x - kExtendRest[i].x, shift.x, 1e-3)
          << kExtendBones[i] << " frame " << f;
      EXPECT_NEAR(b->position.y - kExtendRest[i].y, shift.y, 1e-3)
          << kExtendBones[i] << " frame " << f;
      // The opacity must match exactly. A bone fading a little ahead of the others would let parts
      // of the button show through.
      EXPECT_EQ(b->opacity, first->opacity) << kExtendBones[i] << " frame " << f;
    }
  }

  // Seams: act2 repeats, act3 ends where act1 starts, act1 ends where act2 starts.
  const std::pair<int, int> same[] = {{63, 0}, {75, 76}, {89, 0}};
  // The first pose is copied before the second gotoFrame, since both frames are shown on the same
  // nodes. A difference at one of these pairs would be seen as a jump when one clip follows the
  // other.
  for (auto [a, b] : same) {
    r.animation->gotoFrame(a);
    auto sa = snap(*r.root);
    r.animation->gotoFrame(b);
    EXPECT_EQ(joined(diff(sa, snap(*r.root))), "") << "frames " << a << " and " << b;
  }
}

// Here the rig sits inside the button view and is driven by updates from the view's root, not by
// calls on the timeline. The test covers the jump on play, the fall with its overshoot and the
// return to rest.
TEST(Shell, MoreAppsEnterFromTheSavedPoseVanishesAndJumpsUpFirst) {
  auto btn = create("common.ExtendBtn");
  auto rig = btn.node("common_extend");
  ASSERT_TRUE(rig);
  auto tl = rig->runningTimeline();
  ASSERT_TRUE(tl);
  // The rig's timeline can also be reached by name through lookup. Both ways must give the same
  // object, or playing one would leave the visible rig standing still.
  EXPECT_EQ(tl, std::get<TimelinePtr>(*lookup(*rig, "animation")));
  EXPECT_EQ(tl->timeSpeed, 1.0);
  // Taken before play, because play already puts the rig in the clip's first frame.
  auto saved = snap(*rig);

  ASSERT_TRUE(tl->play("act1"));
  // Frame 76 at once: 140 points up, nothing of the button drawn, every skin still shown.
  for (int i = 0; i < 3; ++i) {
    auto b = btn.node(kExtendBones[i]);
    EXPECT_NEAR(b->position.x, kExtendRest[i].x, 1e-4) << kExtendBones[i];
    EXPECT_NEAR(b->position.y, kExtendRest[i].y + 140, 1e-4) << kExtendBones[i];
    auto s = btn.node(kExtendSkins[i]);
    EXPECT_TRUE(s->visible) << kExtendSkins[i];
    // The skin's visible flag stays true while its displayed opacity is 0: the fade comes from the
    // bone above it. Testing the flag alone would not tell whether the button can be seen.
    EXPECT_EQ(s->displayedOpacity(), 0) << kExtendSkins[i];
  }
  // The scene's update drives it at one frame a sixtieth of a second.
  std::vector<double> ys, alphas;
  // The clip runs from 76 to 89, which takes 13 updates. The first one shows frame 77, so entry i
  // holds frame 77 + i and entry 8 holds frame 85.
  for (int i = 0; i < 13; ++i) {
    btn.root->update(1.0 / 60);
    ys.push_back(btn.node("l_extend_2")->position.y);
    alphas.push_back(btn.node("main_extend_icon")->displayedOpacity());
  }
  EXPECT_EQ(tl->currentFrame(), 89);
  EXPECT_FALSE(tl->playing());
  EXPECT_NEAR(ys[8], -17, 1e-4);  // frame 85: 18 below rest, fully shown
  EXPECT_NEAR(alphas[8], 255, 1e-9);
  // Starts at 1 because each entry is compared with the one before it. The range stops at frame
  // 85, the lowest point; after that the icon rises from -17 back to 1.
  for (int i = 1; i < 9; ++i) {  // falling and fading in until 85
    EXPECT_LT(ys[i], ys[i - 1]) << "frame " << 77 + i;
    EXPECT_GT(alphas[i], alphas[i - 1]) << "frame " << 77 + i;
  }
  EXPECT_EQ(joined(diff(saved, snap(*rig))), "");  // settled: the saved pose again
}

TEST(Shell, MoreAppsAfterLeavingEverySkinIsShownYetNothingIsDrawn) {
  auto r = create("common.extend");
  r.animation->timeSpeed = 1.0;
  ASSERT_TRUE(r.animation->play("act3"));
  // Stepped one frame at a time, with a limit so that a clip that does not end cannot hang the
  // test.
  for (int guard = 0; r.animation->playing() && guard < 100; ++guard) r.animation->step(1.0 / 60);
  EXPECT_EQ(r.animation->currentFrame(), 75);
  for (int i = 0; i < 3; ++i) {
    auto b = r.node(kExtendBones[i]);
    auto s = r.node(kExtendSkins[i]);
    SCOPED_TRACE(kExtendSkins[i]);
    // The bone carries the fade and the skin keeps its own opacity of 255. Code that asks the skin
    // for its opacity or visibility would take the button to be present, so the displayed opacity
    // is the value to go by.
    EXPECT_EQ(b->opacity, 0);
    EXPECT_FALSE(b->cascadeOpacity);  // passed down all the same
    EXPECT_TRUE(s->visible);
    EXPECT_TRUE(s->visibleInTree());
    EXPECT_EQ(s->opacity, 255);
    EXPECT_EQ(s->displayedOpacity(), 0);
    EXPECT_NEAR(b->position.y, kExtendRest[i].y + 140, 1e-4);
  }

  // Embedded, the hit panel still takes taps where the rig rested; the rig none anywhere.
  auto btn = create("common.ExtendBtn");
  auto tl = btn.node("common_extend")->runningTimeline();
  tl->play("act3");
  // One second is 60 frames, more than the clip needs. It must stop on its last frame, 75, and not
  // run on into the frames of the enter clip that begin at 76.
  btn.root->update(1.0);
  EXPECT_EQ(tl->currentFrame(), 75);
  // The tap area is a separate panel that the timeline does not move or hide, so it answers even
  // though nothing is drawn. Whoever plays the leave clip has to deal with the panel on its own.
  EXPECT_EQ(hitTest(*btn.root, {55, 55}), btn.node("extend_1").get());
  // The rig's origin lies at (56.3, 52.8), and the leave clip carries its bones up by 140. The tap
  // goes where they now are and must find nothing.
  EXPECT_EQ(hitTest(*btn.root, {56.3, 52.8 + 140}), nullptr);
}

// ---------------------------------------------------------------------------------------
// Cow

TEST(Shell, CowSavedPoseIsTheStatedFrames) {
  auto r = create("common.candyCow");
  auto saved = snap(*r.root);
  // The walk passes through the saved pose at its start, its middle and its end; the call starts
  // at 35 and ends at 49 in it.
  for (int f : {0, 17, 34, 35, 49}) {
    r.animation->gotoFrame(f);
    EXPECT_EQ(joined(diff(saved, snap(*r.root))), "") << "frame " << f;
  }
  EXPECT_TRUE(near(saved.at("crow_mouth").pos, {0, 0}));
  EXPECT_FALSE(saved.at("pv_cow_4").visible);
  EXPECT_TRUE(saved.at("pv_cow_2").visible);
  EXPECT_FALSE(saved.at("pv_cow_8").visible);
  EXPECT_FALSE(saved.at("pv_cow_9").visible);
  EXPECT_TRUE(saved.at("pv_sh").visible);
  EXPECT_TRUE(near(saved.at("y").pos, {6, -40}));
  EXPECT_TRUE(near(saved.at("y").scale, {1, 1}));
  // No part of the cow is faded as built. Parts are put away with the visible flag, as the checks
  // on the head skins above show.
  for (auto& [name, s] : saved) EXPECT_EQ(s.opacity, 255) << name;
  // The first frames of the clips that start elsewhere jump from it.
  for (int f : {50, 61, 80}) {
    // An empty text would mean that the pose is the same, so this asks for at least one difference
    // without saying which.
    r.animation->gotoFrame(f);
    EXPECT_NE(joined(diff(saved, snap(*r.root))), "") << "frame " << f;
  }
}

TEST(Shell, CowStatedPosesAtTheKeyFrames) {
  // Rows between keys test the blending. At frame 4 the head's turn of 2.601 is half of the 5.202
  // at frame 8. At frame 69, eight tenths of the way from 61 to 71, its y is 15 + 0.8 x 3 = 17.4.
  std::vector<Pose> poses = {
      // walk
      {4, "crow_head", {-24.8, 10.4}, rot(2.601), {}},  // halfway to frame 8
      {8, "crow_head", {-24.6, 9.8}, rot(5.202), {}},
      {8, "crow_leg1", {38.9, -28.35}, rot(25.4585), {}},
      {8, "crow_leg2", {4.1, -33.85}, rot(-19.2439), {}},
      {8, "crow_body", {6, -2.2}, rot(0), {}},
      {8, "crow_leg3", {-35.75, -29.8}, rot(23.9715), {}},
      {8, "crow_leg4", {23.6, -25.9}, rot(-20.7493), {}},
      {8, "y", {6, -40}, rot(0), Vec2{1.0371, 1}},
      {26, "crow_head", {-26.4, 9.8}, rot(-5.7167), {}},
      {26, "crow_leg1", {46.4, -28.25}, rot(-20.6979), {}},
      {26, "crow_leg2", {-0.75, -33.55}, rot(25.9942), {}},
      {26, "crow_body", {6, -2.2}, rot(0), {}},
      {26, "crow_leg3", {-32.5, -29.45}, rot(-19.4867), {}},
      {26, "crow_leg4", {20, -27.25}, rot(21.2259), {}},
      {26, "y", {6, -40}, rot(0), Vec2{1.0482, 1}},
      // call
      {38, "crow_head", {-21.2, 24.2}, rot(14.2328), {}},
      {38, "crow_body", {6.9, 0.75}, rot(2.741), {}},
      {38, "crow_leg2", {1.35, -32.7}, rot(2.741), {}},
      {38, "crow_leg3", {-37.1, -24.25}, rot(40.4657), {}},
      {40, "crow_leg2", {1.35, -32.75}, rot(2.741), {}},
      {42, "crow_head", {-21.2, 24.2}, rot(14.2328), {}},
      {42, "crow_body", {6.9, 0.75}, rot(2.741), {}},
      {42, "crow_leg2", {1.35, -32.8}, rot(2.741), {}},
      {42, "crow_leg3", {-37.1, -24.25}, rot(40.4657), {}},
      // off the ground
      {50, "crow_head", {-24.5, 28.75}, rot(-6.9887), {}},
      {50, "crow_leg1", {44, -25.8}, rot(0), {}},
      {50, "crow_leg2", {-0.05, -23.45}, rot(-11.2372), {}},
      {50, "crow_body", {8.15, 6.95}, rot(12.7342), {}},
      {50, "crow_leg3", {-39.65, -12.1}, rot(27.7338), {}},
      {50, "crow_leg4", {22, -23.8}, rot(0), {}},
      {50, "y", {-0.2, 0.85}, rot(0), {}},
      {55, "crow_head", {-24.5, 26.75}, rot(-3.2435), {}},
      {55, "crow_leg1", {45.35, -25.45}, rot(-13.5153), {}},
      {55, "crow_leg2", {-5.25, -21.35}, rot(35.2465), {}},
      {55, "crow_body", {8.5, 7.9}, rot(14.2167), {}},
      {55, "crow_leg3", {-35.75, -9.4}, rot(-0.7816), {}},
      {55, "crow_leg4", {20.4, -23}, rot(16.4824), {}},
      {55, "y", {-0.2, 0.85}, rot(0), {}},
      {60, "crow_head", {-24.5, 28.75}, rot(-6.9887), {}},
      {60, "crow_leg1", {44, -25.8}, rot(0), {}},
      {60, "crow_leg2", {-0.05, -23.45}, rot(-11.2372), {}},
      {60, "crow_body", {8.15, 6.95}, rot(12.7342), {}},
      {60, "crow_leg3", {-39.65, -12.1}, rot(27.7338), {}},
      {60, "crow_leg4", {22, -23.8}, rot(0), {}},
      {60, "y", {-0.2, 0.85}, rot(0), {}},
      // idle: the head moves straight from 61 to 71
      {61, "crow_mouth", {-20.85, -23.45}, rot(0), sc(1)},
      {61, "crow_head", {-25, 15}, rot(0), {}},
      {69, "crow_mouth", {-13.95, -19.75}, rot(-4.7522), sc(0.9997)},
      {69, "crow_head", {-25, 17.4}, rot(0), {}},
      {71, "crow_mouth", {-12.25, -18.85}, rot(-5.9409), sc(1)},
      {71, "crow_head", {-25, 18}, rot(0), {}},
      {79, "crow_mouth", {-20.85, -23.45}, rot(0), sc(1)},
      {79, "crow_head", {-25, 15}, rot(0), {}},
      // prance
      {80, "crow_head", {-25.55, 17.55}, rot(13.4379), {}},
      {80, "crow_leg1", {42.65, -28.7}, rot(0), {}},
      {80, "crow_leg2", {-4.35, -30.55}, rot(33.4815), {}},
      {80, "crow_body", {4.65, 0.85}, rot(3.4817), {}},
      {80, "crow_leg3", {-40.2, -24.6}, rot(33.4808), {}},
      {80, "crow_leg4", {22, -25}, rot(0), {}},
      {80, "y", {3, -40}, rot(0), Vec2{1.1091, 1}},
      {85, "crow_head", {-26.4, 3.4}, rot(-12.9889), {}},
      {85, "crow_leg1", {53.25, -17.8}, rot(-34.7066), {}},
      {85, "crow_leg2", {-1.5, -36.35}, rot(19.0308), {}},
      {85, "crow_body", {5.4, -0.15}, rot(-6.7254), {}},
      {85, "crow_leg3", {-33.8, -32.05}, rot(32.2457), {}},
      {85, "crow_leg4", {30.25, -20.95}, rot(-42.4738), {}},
      {85, "y", {6, -40}, rot(0), Vec2{1.0371, 1}},
      {91, "crow_head", {-25, 9.75}, rot(0), {}},
      {91, "crow_leg1", {36.25, -27.3}, rot(36.4938), {}},
      {91, "crow_leg2", {2.85, -35}, rot(-7.7389), {}},
      {91, "crow_body", {6, -2.25}, rot(0), {}},
      {91, "crow_leg3", {-32.3, -30.1}, rot(-14.9992), {}},
      {91, "crow_leg4", {19.45, -25.45}, rot(34.4464), {}},
      {91, "y", {6, -40}, rot(0), sc(0.96)},
      {96, "crow_head", {-25.55, 17.55}, rot(13.4379), {}},
      {96, "crow_leg1", {42.65, -28.7}, rot(0), {}},
      {96, "crow_leg2", {-4.35, -30.55}, rot(33.4815), {}},
      {96, "crow_body", {4.65, 0.85}, rot(3.4817), {}},
      {96, "crow_leg3", {-40.2, -24.6}, rot(33.4808), {}},
      {96, "crow_leg4", {22, -25}, rot(0), {}},
      {96, "y", {3, -40}, rot(0), Vec2{1.1091, 1}},
  };
  checkPoses("common.candyCow", poses);

  // Bones a clip leaves alone keep their saved pose through it; only the shadow scales.
  const std::vector<const char*> all = {"crow_mouth", "crow_head", "crow_leg1", "crow_leg2",
                                        "crow_body",  "crow_leg3", "crow_leg4"};
  // The list `all` leaves out "y", whose scale does change, for example to 1.0371 at frame 8. A
  // bone can appear in two rows of a clip: the shared row checks scale, the other one adds
  // position and rotation for those that do not move. In act1 the head moves, so its position is
  // not listed.
  checkStill(
      "common.candyCow",
      {{"act2", {"crow_mouth"}, "psr"},
       {"act2", all, "s"},
       {"act3", {"crow_mouth", "crow_leg1", "crow_leg4", "y"}, "psr"},
       {"act3", all, "s"},
       {"act4", all, "s"},
       {"act4", {"crow_mouth"}, "psr"},
       {"act1", {"crow_leg1", "crow_leg2", "crow_body", "crow_leg3", "crow_leg4", "y"}, "psr"},
       {"act1", {"crow_head"}, "sr"},
       {"act5", {"crow_mouth"}, "psr"},
       {"act5", all, "s"}});
}

TEST(Shell, CowHeadMouthAndShadowShowFrameByFrame) {
  auto r = create("common.candyCow");
  // Both ends of a range are included, in line with the clip indices. A single frame is written as
  // a range from itself to itself, as with {49, 49}.
  auto in = [](int f, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [a, b] : ranges)
      if (f >= a && f <= b) return true;
    return false;
  };
  // This order fixes the order of the names in the text from shownAt. The add calls below have to
  // follow it, or equal sets of skins would compare as different.
  const std::vector<const char*> skins = {"pv_cow_4",  "pv_cow_2",  "pv_cow_8",  "pv_cow_9",
                                          "pv_sh",     "pv_cow_11", "pv_cow_12", "pv_cow_3",
                                          "pv_cow_13", "pv_cow_14"};
  // All 97 frames are checked, since visibility switches from one frame to the next and is not
  // blended. At frame 38 the text starts with "pv_cow_8 pv_sh", while at 50 it starts with
  // "pv_cow_9" and has no pv_sh. From 61 to 79 two of the head pictures show together.
  for (int f = 0; f <= 96; ++f) {
    std::string want;
    auto add = [&](const char* n) { want += std::string(want.empty() ? "" : " ") + n; };
    if (in(f, {{61, 79}})) add("pv_cow_4");
    if (in(f, {{0, 37}, {49, 49}, {61, 79}})) add("pv_cow_2");
    if (in(f, {{38, 48}})) add("pv_cow_8");
    if (in(f, {{50, 60}, {80, 96}})) add("pv_cow_9");
    if (in(f, {{0, 49}, {61, 96}})) add("pv_sh");
    // These five show in all the frames, so they go in as one ready-joined piece.
    add("pv_cow_11 pv_cow_12 pv_cow_3 pv_cow_13 pv_cow_14");
    EXPECT_EQ(shownAt(r, f, skins), want) << "frame " << f;
  }
}

TEST(Shell, CowOneCueOnlyInTheCall) {
  using Cues = std::vector<std::pair<int, std::string>>;
  // Compares the whole list, so a second cue, a wrong frame or a wrong name would each fail.
  EXPECT_EQ(cuesOf("common.candyCow", "act3"), (Cues{{38, "music_s6Cow"}}));
  for (auto* clip : {"act2", "act4", "act1", "act5"})
    EXPECT_EQ(cuesOf("common.candyCow", clip), Cues{}) << clip;

  // Once per pass, however large the steps.
  auto r = create("common.candyCow");
  Cues cues;
  pbtest::recordCues(*r.animation, cues);
  r.animation->timeSpeed = 1.0;
  r.animation->play("act3");
  // The step passes over frame 38 without landing on it. The cue must still be delivered, once,
  // and with its own frame number rather than the one the step ended on.
  r.animation->step(1.0);  // 60 frames past a 15-frame clip
  EXPECT_EQ(cues, (Cues{{38, "music_s6Cow"}}));
  // The recorder keeps adding to this same vector, so it is emptied to count the looped run by
  // itself.
  cues.clear();
  r.animation->play("act3", true);
  // The clip has 15 frames, 35 to 49, and the step across the seam counts as one. The cue comes at
  // steps 3, 18 and 33; a fourth would need step 48, past the 45 taken here.
  for (int i = 0; i < 45; ++i) r.animation->step(1.0 / 60);  // three passes
  EXPECT_EQ(cues, (Cues{{38, "music_s6Cow"}, {38, "music_s6Cow"}, {38, "music_s6Cow"}}));
}

TEST(Shell, CowEveryClipEndsInThePoseItStartsIn) {
  auto r = create("common.candyCow");
  auto saved = snap(*r.root);
  ASSERT_EQ(r.animation->clips().size(), 5u);
  for (auto& c : r.animation->clips()) {
    // gotoFrame takes a frame of the whole timeline, not one counted from the clip's start. The
    // clip's own indices are already in that form.
    r.animation->gotoFrame(c.startIndex);
    auto first = snap(*r.root);
    r.animation->gotoFrame(c.endIndex);
    EXPECT_EQ(joined(diff(first, snap(*r.root))), "") << c.name;
  }
  // The walk and the call start and end on the saved pose.
  for (auto* name : {"act2", "act3"}) {
    // play shows the clip's first frame at once, so the pose can be compared without a step. The
    // end of each clip is covered by the loop above, which found it equal to the start.
    r.animation->play(name);
    EXPECT_EQ(joined(diff(saved, snap(*r.root))), "") << name;
  }
  // Repeating the idle loop runs across the seam without a change.
  r.animation->timeSpeed = 1.0;
  r.animation->play("act1", true);
  // From 61, 18 steps lead to 79, the last frame of the clip. The next step goes back to 61, and
  // the pose must stay the same over that change.
  for (int i = 0; i < 18; ++i) r.animation->step(1.0 / 60);
  EXPECT_EQ(r.animation->currentFrame(), 79);
  // Copied before the wrapping step, which would otherwise change the nodes being compared.
  auto last = snap(*r.root);
  r.animation->step(1.0 / 60);
  EXPECT_EQ(r.animation->currentFrame(), 61);
  EXPECT_EQ(joined(diff(last, snap(*r.root))), "");
  // No track moves the root.
  for (auto& t : r.animation->tracks()) EXPECT_NE(t.node, r.root);
}

TEST(Shell, CowOnTheStartScreenFacesRightAndPlaysAtFullSpeed) {
  auto scene = create("MainScene");
  auto cow = scene.node("common_candyCow");
  auto sheep = scene.node("common_candySheep");
  ASSERT_TRUE(cow && sheep);
  // The negative x scale mirrors the cow. It sits on the rig's root, so the scene can turn the cow
  // round without touching the bones inside.
  EXPECT_EQ(cow->scaleX, -1);
  EXPECT_EQ(cow->scaleY, 1);
  EXPECT_EQ(sheep->scaleX, 1);
  EXPECT_EQ(pathOf(cow->parent()), "Scene/cow_1");
  EXPECT_EQ(pathOf(sheep->parent()), "Scene/sheep_1");
  auto head = [](const NodePtr& rig, const char* b) {
    // The position is taken in world space, so that the mirroring of the root counts. The bone's
    // own x is the same whichever way the cow faces.
    return findNode(*rig, b)->worldTransform().apply({0, 0}).x;
  };
  // Its head right of its body on the start screen, left of it by itself.
  EXPECT_GT(head(cow, "crow_head"), head(cow, "crow_body"));
  // A second cow without the scene serves as the reference, both for the direction it faces and
  // for the pose compared further down.
  auto alone = create("common.candyCow");
  EXPECT_LT(head(alone.root, "crow_head"), head(alone.root, "crow_body"));
  // The sheep unmirrored: head left of its body.
  EXPECT_LT(head(sheep, "sheep1"), head(sheep, "sheep2"));

  for (auto& rig : {cow, sheep}) {
    auto tl = rig->runningTimeline();
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl, rig->animation());
    EXPECT_EQ(tl->timeSpeed, 1.0);
    // Building the scene starts no clip: the animals stand still until something calls play.
    EXPECT_FALSE(tl->playing());
  }
  // As built the cow stands in its saved pose; the scene's update plays its call in 14
  // frame steps, cueing once.
  auto rigOnly = [](Snapshot s, const char* root) {
    // The root is taken out because its name and its scale differ between the two. With it left
    // in, the comparison would report a missing node. The snapshot comes in by value, so the
    // caller's copy is not changed.
    s.erase(root);
    return s;
  };
  EXPECT_EQ(
      joined(diff(rigOnly(snap(*alone.root), "candyCow"), rigOnly(snap(*cow), "common_candyCow"))),
      "");
  auto tl = cow->runningTimeline();
  std::vector<int> cues;
  // The listener writes into `cues` by reference and checks the name as each cue arrives, so the
  // vector needs to hold just the frames.
  tl->setEventListener([&](std::string_view n, int f) {
    EXPECT_EQ(n, "music_s6Cow");
    cues.push_back(f);
  });
  tl->play("act3");
  // Updating the scene's root is enough to drive the cow. From 35, 14 steps reach 49, where the
  // clip stops; the cue at 38 is passed on the third step.
  for (int i = 0; i < 14; ++i) scene.root->update(1.0 / 60);
  EXPECT_EQ(tl->currentFrame(), 49);
  EXPECT_FALSE(tl->playing());
  EXPECT_EQ(cues, std::vector<int>{38});
}

// ---------------------------------------------------------------------------------------
// Sheep

TEST(Shell, SheepSavedPoseIsTheStatedFrames) {
  auto r = create("common.candySheep");
  auto saved = snap(*r.root);
  // Starts, ends and one middle frame of the walk, the idle and the call. All three begin and end
  // in the saved pose, which lets them follow one another without a jump.
  for (int f : {0, 17, 35, 36, 58, 59, 74}) {
    r.animation->gotoFrame(f);
    EXPECT_EQ(joined(diff(saved, snap(*r.root))), "") << "frame " << f;
  }
  EXPECT_TRUE(saved.at("pv_sheep_2").visible);
  EXPECT_FALSE(saved.at("pv_sheep_5").visible);
  EXPECT_FALSE(saved.at("pv_sheep_4").visible);
  EXPECT_TRUE(saved.at("pv_sh").visible);
  // Unlike the cow's shadow and head, each of these seven bones is built with scale 1 and no skew,
  // so the loop needs no values but the positions.
  const std::pair<const char*, Vec2> built[] = {
      {"sheep1", {-14, 3}},  {"sheep2", {4, 6}},    {"sheep3", {-13, -29}}, {"sheep4", {-6, -31}},
      {"sheep5", {13, -28}}, {"sheep6", {19, -30}}, {"sheep7", {4, -32}}};
  for (auto [b, p] : built) {
    EXPECT_TRUE(near(saved.at(b).pos, p)) << b;
    EXPECT_TRUE(near(saved.at(b).scale, {1, 1})) << b;
    EXPECT_TRUE(near(saved.at(b).skew, {0, 0})) << b;
  }
}

TEST(Shell, SheepStatedPosesAtTheKeyFrames) {
  // Shared by the head and the four legs during the call. The lean skews the x axis alone, so it
  // is a shear and not a rotation, and rot() cannot express it.
  const Vec2 stretch{0.9933, 1.0716}, lean{9.1203, 0};
  // Braces left empty mean that the value is not checked in that row. Frame 40 lies halfway to 44,
  // so the head's y is midway between 3 and 7.8, which is 5.4.
  std::vector<Pose> poses = {
      // walk
      {8, "sheep1", {-14, 4.2}, rot(0), sc(1)},
      {8, "sheep2", {4, 4.8}, rot(0), sc(1)},
      {8, "sheep3", {-16.3, -28.8}, rot(32.982), {}},
      {8, "sheep4", {-4.45, -31.6}, rot(-14.9992), {}},
      {8, "sheep5", {16, -28}, rot(-29.9992), {}},
      {8, "sheep6", {16, -30}, rot(29.9992), {}},
      {8, "sheep7", {4, -32}, rot(0), Vec2{1.0553, 1}},
      {26, "sheep1", {-14, 4.2}, rot(0), sc(1)},
      {26, "sheep2", {4, 4.8}, rot(0), sc(1)},
      {26, "sheep3", {-10.55, -29.3}, rot(-23.7191), {}},
      {26, "sheep4", {-9.75, -30.5}, rot(38.4844), {}},
      {26, "sheep5", {10, -28}, rot(29.9992), {}},
      {26, "sheep6", {21.3, -30.35}, rot(-22.4891), {}},
      {26, "sheep7", {4, -32}, rot(0), Vec2{1.0553, 1}},
      // idle
      {40, "sheep1", {-13.9, 5.4}, {}, {}},  // halfway to frame 44
      {44, "sheep1", {-13.8, 7.8}, rot(0), sc(1)},
      {44, "sheep2", {4.2, 6}, rot(0), sc(1)},
      {50, "sheep1", {-13.8, 7.8}, rot(0), sc(1)},
      {50, "sheep2", {4.2, 6}, rot(0), sc(1)},
      // call
      {63, "sheep1", {-6.65, 14.95}, lean, stretch},
      {63, "sheep2", {9.6, 7}, Vec2{8.0282, 0}, Vec2{1, 1.0327}},
      {63, "sheep3", {-11.1, -28.55}, lean, stretch},
      {63, "sheep4", {-4.55, -30.65}, lean, stretch},
      {63, "sheep5", {14.8, -27.5}, lean, stretch},
      {63, "sheep6", {20.4, -29.6}, lean, stretch},
      {63, "sheep7", {6.8, -32}, {}, {}},
      {65, "sheep1", {-7.05, 13.75}, lean, stretch},
      {67, "sheep1", {-6.65, 14.95}, lean, stretch},
      {67, "sheep2", {9.6, 7}, Vec2{8.0282, 0}, Vec2{1, 1.0327}},
      {67, "sheep3", {-11.1, -28.55}, lean, stretch},
      {67, "sheep4", {-4.55, -30.65}, lean, stretch},
      {67, "sheep5", {14.8, -27.5}, lean, stretch},
      {67, "sheep6", {20.4, -29.6}, lean, stretch},
      {67, "sheep7", {6.8, -32}, {}, {}},
      // lifted
      {75, "sheep1", {-19.8, 11.15}, rot(-7.7521), sc(1)},
      {75, "sheep2", {4.65, 9.5}, rot(10.4929), sc(1)},
      {75, "sheep3", {-22.25, -19.35}, rot(53.1944), sc(1)},
      {75, "sheep4", {-10.4, -24.85}, rot(-4.5063), sc(1)},
      {75, "sheep5", {6.45, -25.2}, rot(17.9481), sc(1)},
      {75, "sheep6", {16.95, -27.9}, rot(-29.7474), sc(1)},
      {75, "sheep7", {-0.65, 0.9}, {}, {}},
      {80, "sheep1", {-19.8, 9.35}, rot(-7.7521), {}},
      {80, "sheep2", {4.65, 9.7}, rot(10.4929), {}},
      {80, "sheep3", {-16.9, -21.8}, rot(-4.5063), {}},
      {80, "sheep4", {-12.8, -24.55}, rot(18.7161), {}},
      {80, "sheep5", {8.35, -25.45}, rot(0.2824), {}},
      {80, "sheep6", {11.25, -28.2}, rot(25.4917), {}},
      {80, "sheep7", {-0.65, 0.9}, {}, {}},
      {85, "sheep1", {-19.8, 11.15}, rot(-7.7521), {}},
      {85, "sheep2", {4.65, 9.5}, rot(10.4929), {}},
      {85, "sheep3", {-22.25, -19.35}, rot(53.1944), {}},
      {85, "sheep4", {-10.4, -24.85}, rot(-4.5063), {}},
      {85, "sheep5", {6.45, -25.2}, rot(17.9481), {}},
      {85, "sheep6", {16.95, -27.9}, rot(-29.7474), {}},
      {85, "sheep7", {-0.65, 0.9}, {}, {}},
      // prance
      {86, "sheep1", {-13.95, 0}, rot(-13.7241), {}},
      {86, "sheep2", {3.45, 5.6}, rot(-7.9816), {}},
      {86, "sheep3", {-16.7, -30.4}, rot(37.0173), {}},
      {86, "sheep4", {-7.35, -30.65}, rot(37.0173), {}},
      {86, "sheep5", {19.1, -26.75}, rot(0), {}},
      {86, "sheep6", {28.65, -25.45}, rot(-29.9992), {}},
      {86, "sheep7", {4, -32}, {}, sc(1)},
      {91, "sheep1", {-14, 2.45}, rot(5.7079), {}},
      {91, "sheep2", {4, 3.05}, rot(0), {}},
      {91, "sheep3", {-11.8, -30.35}, rot(-12.0174), {}},
      {91, "sheep4", {-3.3, -30.85}, rot(-14.9992), {}},
      {91, "sheep5", {10.65, -29.1}, rot(22.6996), {}},
      {91, "sheep6", {17.5, -30.75}, rot(29.9992), {}},
      {91, "sheep7", {4, -32}, {}, Vec2{1.0553, 1}},
      {96, "sheep1", {-12.8, 4.85}, rot(8.707), {}},
      {96, "sheep2", {5.4, 6.6}, rot(3.9794), {}},
      {96, "sheep3", {-22.95, -23.5}, rot(48.9789), {}},
      {96, "sheep4", {-11.65, -25.85}, rot(40.191), {}},
      {96, "sheep5", {14.05, -27.9}, rot(-9.991), {}},
      {96, "sheep6", {20.55, -29.8}, rot(-14.9992), {}},
      {96, "sheep7", {4, -32}, {}, sc(0.8947)},
      {101, "sheep1", {-13.95, 0}, rot(-7.9816), {}},
      {101, "sheep2", {3.45, 5.6}, rot(-7.9816), {}},
      {101, "sheep3", {-16.7, -30.4}, rot(37.0173), {}},
      {101, "sheep4", {-7.35, -30.65}, rot(37.0173), {}},
      {101, "sheep5", {19.1, -26.75}, rot(0), {}},
      {101, "sheep6", {28.65, -25.45}, rot(-29.9992), {}},
      {101, "sheep7", {4, -32}, {}, sc(1)},
  };
  checkPoses("common.candySheep", poses);

  const std::vector<const char*> legs = {"sheep3", "sheep4", "sheep5", "sheep6"};
  const std::vector<const char*> all = {"sheep1", "sheep2", "sheep3", "sheep4",
                                        "sheep5", "sheep6", "sheep7"};
  // The letters missing from a row are the ones that change. sheep7 widens to 1.0553 in the walk,
  // so act2 lists it without "s". In the call it slides to x 6.8, so "p" is left out there. In
  // act4 it stands at (-0.65, 0.9), away from its built place, and that rules out "p" as well.
  checkStill("common.candySheep",
             {{"act2", {"sheep1", "sheep2"}, "sr"},
              {"act2", legs, "s"},
              {"act2", {"sheep7"}, "pr"},
              {"act1", {"sheep3", "sheep4", "sheep5", "sheep6", "sheep7"}, "psr"},
              {"act1", {"sheep1", "sheep2"}, "sr"},
              {"act3", {"sheep7"}, "sr"},
              {"act4", all, "s"},
              {"act4", {"sheep7"}, "r"},
              {"act5", {"sheep1", "sheep2", "sheep3", "sheep4", "sheep5", "sheep6"}, "s"},
              {"act5", {"sheep7"}, "pr"}});
}

TEST(Shell, SheepHeadAndShadowShowFrameByFrame) {
  auto r = create("common.candySheep");
  // pv_sh comes last here, whereas the cow's list has it in the middle, so the add calls below end
  // with it. A changed order in one place needs the same change in the other.
  const std::vector<const char*> skins = {"pv_sheep_2",  "pv_sheep_5",  "pv_sheep_4",
                                          "pv_sheep_3",  "pv_sheep_13", "pv_sheep_14",
                                          "pv_sheep_15", "pv_sheep_16", "pv_sh"};
  for (int f = 0; f <= 101; ++f) {
    std::string want;
    auto add = [&](const char* n) { want += std::string(want.empty() ? "" : " ") + n; };
    // The three head pictures share out the frames without a gap or an overlap: the first up to 62
    // and again at 74, the second from 63 to 73, the third from 75 on. The return at 74 lets the
    // call end in the saved pose.
    if (f <= 62 || f == 74) add("pv_sheep_2");
    if (f >= 63 && f <= 73) add("pv_sheep_5");
    if (f >= 75) add("pv_sheep_4");
    add("pv_sheep_3 pv_sheep_13 pv_sheep_14 pv_sheep_15 pv_sheep_16");
    // Hidden from 75 to 85, the frames of act4, in which the sheep is lifted. It is back at 86,
    // the first frame of the prance.
    if (f < 75 || f > 85) add("pv_sh");
    EXPECT_EQ(shownAt(r, f, skins), want) << "frame " << f;
  }
}

TEST(Shell, SheepOneCueOnlyInTheCall) {
  using Cues = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(cuesOf("common.candySheep", "act3"), (Cues{{63, "music_s6Sheep"}}));
  // The clips without a cue are played through as well, so a cue attached to the wrong frame would
  // show up here.
  for (auto* clip : {"act2", "act1", "act4", "act5"})
    EXPECT_EQ(cuesOf("common.candySheep", clip), Cues{}) << clip;

  auto r = create("common.candySheep");
  Cues cues;
  pbtest::recordCues(*r.animation, cues);
  r.animation->timeSpeed = 1.0;
  r.animation->play("act3", true);
  // The call runs from 59 to 74. Its cue at 63 comes at step 4 and, 16 steps later, at step 20;
  // the next would be step 36.
  for (int i = 0; i < 32; ++i) r.animation->step(1.0 / 60);  // two passes of 16 frames
  EXPECT_EQ(cues, (Cues{{63, "music_s6Sheep"}, {63, "music_s6Sheep"}}));
}

TEST(Shell, SheepLoopsAreSeamlessButThePranceTurnsItsHeadBack) {
  auto r = create("common.candySheep");
  auto saved = snap(*r.root);
  // The expected difference for each clip, by name. The prance ends with its head turned by
  // -7.9816 but starts at -13.7241, so its skew is the one thing that differs, and a loop of it
  // shows that turn.
  std::map<std::string, std::string> want = {
      {"act2", ""}, {"act1", ""}, {"act3", ""}, {"act4", ""}, {"act5", "sheep1.skew"}};
  ASSERT_EQ(r.animation->clips().size(), 5u);
  for (auto& c : r.animation->clips()) {
    // Asked before want[c.name] is read, because operator[] on a map would add an empty entry for
    // an unknown clip and so treat it as one expected to be seamless.
    ASSERT_TRUE(want.count(c.name)) << c.name;
    r.animation->gotoFrame(c.startIndex);
    auto first = snap(*r.root);
    r.animation->gotoFrame(c.endIndex);
    EXPECT_EQ(joined(diff(first, snap(*r.root))), want[c.name]) << c.name;
  }
  // Walk, idle and call start on the saved pose; the lifted pose does not.
  for (auto* name : {"act2", "act1", "act3"}) {
    r.animation->play(name);
    EXPECT_EQ(joined(diff(saved, snap(*r.root))), "") << name;
  }
  r.animation->play("act4");
  // act4 starts at frame 75 in the lifted pose, so going into it from a standing sheep is a jump
  // by design.
  EXPECT_NE(joined(diff(saved, snap(*r.root))), "");
  // The clips lie end to end over 0 to 101.
  int next = 0;
  // Needs the clips listed in order of their frames. `next` goes from 0 to 36, 59, 75, 86 and 102,
  // so a gap, an overlap or a clip of a single frame would fail.
  for (auto& c : r.animation->clips()) {
    EXPECT_EQ(c.startIndex, next) << c.name;
    EXPECT_GT(c.endIndex, c.startIndex) << c.name;
    next = c.endIndex + 1;
  }
  EXPECT_EQ(next, 102);
  // The duration is the number of the last frame, not the count of frames: frames 0 to 101 make
  // 102 of them.
  EXPECT_EQ(r.animation->duration, 101);
  // Were the root animated, a clip would overwrite the position or the mirroring that a scene
  // gives to the rig it embeds.
  for (auto& t : r.animation->tracks()) EXPECT_NE(t.node, r.root);
}
