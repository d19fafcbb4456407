/*
 * Checks rigs built from one design against each other, then looks up their nodes by name and
 * plays their clips to see which cues sound. The comparisons work on two levels: still settings
 * are turned into text under keys that line up between rigs, and tracks are compared key by key,
 * either whole or by frame and tween flag alone. A difference that is meant is written down in the
 * test as a set or a list, so a new difference and, in the exact comparisons, a vanished one both
 * fail. Every test creates its own rigs and reads tracks and nodes straight out of them, so a rig
 * must stay alive as long as references into it are used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "atlas.h"
#include "picturebook/layout.h"
#include "picturebook/timeline.h"
#include "support.h"

using namespace pb;

namespace {

// Values are compared exactly, with no tolerance, so keys are alike only when their numbers are
// identical. All three value slots count, whatever the kind of track.
bool sameKey(const Key& a, const Key& b) {
  return a.frame == b.frame && a.tween == b.tween && a.v[0] == b.v[0] && a.v[1] == b.v[1] &&
         a.v[2] == b.v[2];
}

// Order matters: the lists are walked in step, and the same keys in another order are not the
// same.
bool sameKeys(const std::vector<Key>& a, const std::vector<Key>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameKey(a[i], b[i])) return false;
  return true;
}

// Frames and tween flags alike, values free.
bool sameFramesAndFlags(const std::vector<Key>& a, const std::vector<Key>& b) {
  // The size test comes first because the loop indexes `b` by the length of `a`.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].frame != b[i].frame || a[i].tween != b[i].tween) return false;
  return true;
}

std::string where(const Track& t) { return t.node->name + " " + trackKindName(t.kind); }

// Returns the first track that fits, or null when the node has none of that kind. The pointer goes
// into the timeline's own list, so it is good only while that timeline lives.
const Track* trackOf(const Timeline& tl, const std::string& node, TrackKind kind) {
  for (auto& t : tl.tracks())
    if (t.node->name == node && t.kind == kind) return &t;
  return nullptr;
}

// Rounds to six significant digits, so tiny differences vanish from the settings: 100.0001 and
// 100.0002 both become "100". Comparisons that must be exact use the keys themselves instead.
std::string text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Everything a rig's description fixes on its nodes, keyed by the node's place in the rig
// ("root", "egg4", "egg4/0" for the bone's first skin) so that two rigs line up.
std::map<std::string, std::string> settings(Node& root) {
  std::map<std::string, std::string> out;
  out["root name"] = root.name;
  // Bones are keyed by name, so bone names must be unique within a rig; a second bone of the same
  // name would write over the first one's entries.
  for (auto& bone : root.children()) {
    const std::string b = bone->name;
    out[b + " z"] = std::to_string(bone->localZ);
    out[b + " position"] = text(bone->position.x) + "," + text(bone->position.y);
    out[b + " scaleX"] = text(bone->scaleX);
    out[b + " scaleY"] = text(bone->scaleY);
    out[b + " skewX"] = text(bone->skewX);
    out[b + " skewY"] = text(bone->skewY);
    // Skins are keyed by their index and not their name, which is what lets `pv_egg_5` in one rig
    // meet `pv_egg_6` in the other as "egg4/0". The name itself becomes a value to compare.
    for (std::size_t i = 0; i < bone->children().size(); ++i) {
      auto& skin = *bone->children()[i];
      const std::string s = b + "/" + std::to_string(i);
      // The cast is unchecked, and layout and blend are dereferenced without a test, so every
      // child of a bone must be a sprite that has both.
      auto& sprite = static_cast<Sprite&>(skin);
      auto& lc = *skin.layout;
      out[s + " name"] = skin.name;
      out[s + " frame"] = sprite.frame->name + " in " + sprite.frame->atlas;
      out[s + " size"] = text(lc.size.w) + "x" + text(lc.size.h) + " margins " + text(lc.left) +
                         "," + text(lc.right) + "," + text(lc.top) + "," + text(lc.bottom);
      out[s + " anchor"] = text(skin.anchor.x) + "," + text(skin.anchor.y);
      out[s + " scale"] = text(skin.scaleX) + "," + text(skin.scaleY);
      out[s + " z"] = std::to_string(skin.localZ);
      out[s + " shown"] = skin.visible ? "yes" : "no";
      out[s + " opacity"] = text(skin.opacity);
      out[s + " blend"] = std::to_string(skin.blend->src) + "," + std::to_string(skin.blend->dst);
    }
  }
  return out;
}

std::set<std::string> differences(Node& a, Node& b) {
  auto sa = settings(a), sb = settings(b);
  std::set<std::string> out;
  // The count is tested before `sb[k]` is read, so the lookup cannot insert an empty entry that
  // would hide a missing key from the second loop.
  for (auto& [k, v] : sa)
    if (!sb.count(k) || sb[k] != v) out.insert(k);
  // Finds the keys that only `b` has, such as those of an extra bone or skin, which the first loop
  // cannot see.
  for (auto& [k, v] : sb)
    if (!sa.count(k)) out.insert(k);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// One design, several modules.

TEST(CandyProps, RockingEggsDifferOnlyInTheirTableRows) {
  auto a = create("candy.candyEgg2"), b = create("candy.candyEgg3");
  const std::set<std::string> rows = {"root name",     "egg4/0 name",   "egg4/0 frame",
                                      "egg4/0 size",   "egg4/0 anchor", "egg4/0 scale",
                                      "egg4 position", "egg4 skewX",    "egg4 skewY",
                                      "egg5 position", "egg5 scaleX"};
  // The sets must be equal, so a listed setting that stops differing fails just as a new
  // difference does. For example, "egg5 scaleX" is listed and "egg5 scaleY" is not, so the eggs
  // must agree on the latter.
  EXPECT_EQ(differences(*a.root, *b.root), rows);

  auto &ta = *a.animation, &tb = *b.animation;
  EXPECT_EQ(ta.duration, tb.duration);
  EXPECT_EQ(ta.timeSpeed, tb.timeSpeed);
  ASSERT_EQ(ta.clips().size(), tb.clips().size());
  for (std::size_t i = 0; i < ta.clips().size(); ++i) {
    EXPECT_EQ(ta.clips()[i].name, tb.clips()[i].name);
    EXPECT_EQ(ta.clips()[i].startIndex, tb.clips()[i].startIndex);
    EXPECT_EQ(ta.clips()[i].endIndex, tb.clips()[i].endIndex);
  }
  ASSERT_EQ(ta.tracks().size(), tb.tracks().size());
  // Tracks are paired by their place in the list, so both rigs must also hold them in the same
  // order.
  for (std::size_t i = 0; i < ta.tracks().size(); ++i) {
    auto &x = ta.tracks()[i], &y = tb.tracks()[i];
    SCOPED_TRACE(where(x));
    EXPECT_EQ(x.kind, y.kind);
    // Each egg's four skin tracks are bound to its own egg skin.
    std::string other = x.node->name == "pv_egg_5" ? "pv_egg_6" : x.node->name;
    EXPECT_EQ(other, y.node->name);
    EXPECT_TRUE(sameKeys(x.keys->keys, y.keys->keys));
    EXPECT_EQ(x.keys->names, y.keys->names);
  }
}

TEST(CandyProps, SpriteBHasSpriteAsKeysButForTheFaceBonesPosition) {
  auto a = create("candy.candySpriteA"), b = create("candy.candySpriteB");
  // Maps B's skin names to A's for the two skins that are named differently; any other node is
  // looked up in A under its own name.
  const std::map<std::string, std::string> inA = {{"pv_sprite_b_2", "pv_sprite_a_2"},
                                                  {"pv_sprite_b_1", "pv_sprite_a_1"}};
  for (auto& t : b.animation->tracks()) {
    SCOPED_TRACE(where(t));
    std::string name = inA.count(t.node->name) ? inA.at(t.node->name) : t.node->name;
    const Track* ta = trackOf(*a.animation, name, t.kind);
    ASSERT_TRUE(ta);
    // A's keys on frames 0 to 51; a track that A ends with a hold at 107 ends at 51 here.
    std::vector<Key> want;
    for (auto& k : ta->keys->keys)
      if (k.frame <= 51) want.push_back(k);
    const Key& last = ta->keys->keys.back();
    // Turns A's closing hold into B's. Keys at 0, 20 and a hold at 107 give 0, 20 and a hold at 51
    // with the values of the last key. If A already has a key at 51, nothing is added, as that
    // would put two keys on one frame. Reading `want.back()` needs at least one A key at or before
    // frame 51.
    if (last.frame == 107 && !last.tween && want.back().frame < 51) {
      want.push_back(last);
      want.back().frame = 51;
    }
    if (t.node->name == "s_1" && t.kind == TrackKind::Position) {
      // The face bone's own positions: at A's frames and flags, every value another.
      ASSERT_TRUE(sameFramesAndFlags(t.keys->keys, want));
      // A key counts as different as soon as one coordinate is: (3, 5) against (3, 6) passes, and
      // only a pair equal in both fails.
      for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_FALSE(t.keys->keys[i].v[0] == want[i].v[0] && t.keys->keys[i].v[1] == want[i].v[1])
            << "frame " << want[i].frame;
    } else {
      EXPECT_TRUE(sameKeys(t.keys->keys, want));
    }
  }
  // And B has every track of A's three lower bones and of their skins but A's second look.
  std::set<std::string> missing;
  // The loop above shows that each track of B has its match in A; this one goes the other way.
  // Since `missing` holds node names, a node lacking one kind of track is listed just like a node
  // lacking all of them.
  for (auto& t : a.animation->tracks()) {
    std::string n = t.node->name;
    if (n == "pv_sprite_a_2") n = "pv_sprite_b_2";
    if (n == "pv_sprite_a_1") n = "pv_sprite_b_1";
    if (!trackOf(*b.animation, n, t.kind)) missing.insert(t.node->name);
  }
  EXPECT_EQ(missing, (std::set<std::string>{"s_4", "qo_words", "pv_sprite_a_5", "pv_sprite_a_4"}));
}

TEST(CandyProps, MusicalCandiesKeepMemberOnesTimelineButTheirListedTracks) {
  // Member 1 is the standard for the others. `t1` refers into its timeline, so `first` has to stay
  // alive through the whole test.
  auto first = create("candy.candyMuisc1");
  auto& t1 = first.animation->tracks();
  // Tracks by their place: note, head, stem and shadow bones; each member names its own.
  enum Place { Note, Head, Stem, Shadow };
  struct Member {
    int n;
    // Listing a track only lifts a check. One in `differ` alone must still match member 1's frames
    // and flags; one in both sets is not compared beyond its kind. A track in `ownFrames` has to
    // be in `differ` too, or the full comparison would still demand equal frames.
    std::set<std::pair<Place, TrackKind>> differ;     // tracks whose values are its own
    std::set<std::pair<Place, TrackKind>> ownFrames;  // and those also keyed at frames of its own
  };
  using K = TrackKind;
  const std::set<std::pair<Place, TrackKind>> common = {
      {Note, K::Position}, {Head, K::Position}, {Stem, K::Position}, {Stem, K::Scale}};
  // Takes its set by value, so each member gets a copy of its own extras joined with the common
  // ones.
  auto with = [&](std::set<std::pair<Place, TrackKind>> more) {
    more.insert(common.begin(), common.end());
    return more;
  };
  const std::vector<Member> members = {
      {2, common, {}},
      {3, with({{Head, K::Scale}, {Shadow, K::Position}}), {{Head, K::Position}, {Head, K::Scale}}},
      {4, with({{Shadow, K::Position}}), {{Shadow, K::Position}}},
      {5, with({{Shadow, K::Position}}), {{Shadow, K::Position}}},
      {6, with({{Shadow, K::Position}, {Shadow, K::Scale}}), {}},
      {7, with({{Shadow, K::Position}, {Shadow, K::Scale}}), {}},
  };
  // Bones are matched by address, since each member names its own. A node that is no child of the
  // root would come out as Note, so only bone tracks may be passed in.
  auto place = [](const Node& root, const Node& bone) {
    for (std::size_t i = 0; i < root.children().size(); ++i)
      if (root.children()[i].get() == &bone) return static_cast<Place>(i);
    return Note;
  };
  for (auto& m : members) {
    SCOPED_TRACE("candyMuisc" + std::to_string(m.n));
    auto r = create("candy.candyMuisc" + std::to_string(m.n));
    auto& tm = r.animation->tracks();
    ASSERT_EQ(tm.size(), t1.size());
    for (std::size_t i = 0; i < tm.size(); ++i) {
      auto &x = tm[i], &y = t1[i];
      SCOPED_TRACE(where(x));
      ASSERT_EQ(x.kind, y.kind);
      bool boneTrack = x.node->kind == NodeKind::Bone;
      if (!boneTrack) {
        EXPECT_TRUE(sameKeys(x.keys->keys, y.keys->keys));  // every skin track is member 1's
        continue;
      }
      auto key = std::make_pair(place(*r.root, *x.node), x.kind);
      if (!m.ownFrames.count(key)) {
        EXPECT_TRUE(sameFramesAndFlags(x.keys->keys, y.keys->keys));
      }
      if (!m.differ.count(key)) {
        EXPECT_TRUE(sameKeys(x.keys->keys, y.keys->keys));
      }
    }
  }
}

TEST(CandyProps, MusicalCandyRowStatements) {
  // Carried from member to member, so the notes must rise strictly from 1 to 7. The start value is
  // low enough for member 1 to pass.
  double lastNoteY = -1e9;
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE("candyMuisc" + std::to_string(n));
    auto r = create("candy.candyMuisc" + std::to_string(n));
    auto& bones = r.root->children();
    ASSERT_EQ(bones.size(), 4u);
    auto& tl = *r.animation;
    // Dereferences the track without a null test, so each bone asked about must have a track of
    // that kind. The result is the key list object, whose own `keys` member holds the vector.
    auto track = [&](const NodePtr& bone, TrackKind k) { return trackOf(tl, bone->name, k)->keys; };
    const NodePtr &note = bones[0], &head = bones[1], &stem = bones[2];

    // Head and stem keep X 0 at every key.
    for (auto& bone : {head, stem})
      for (auto& k : track(bone, TrackKind::Position)->keys) EXPECT_EQ(k.v[0], 0) << bone->name;

    // The stem's lower end, y minus a quarter of the skin's height times scale Y, stays near
    // the ground at every stem key.
    double quarter = stem->children()[0]->layout->size.h / 4;
    for (auto& k : track(stem, TrackKind::Position)->keys) {
      // The scale is evaluated at the position key's frame, as the scale track need not have a key
      // there. With a skin 200 high the quarter is 50, so a stem at y -35 with scale Y 1 ends at
      // -85, inside the allowed band.
      double lower = k.v[1] - quarter * evaluate(*track(stem, TrackKind::Scale), k.frame).v[1];
      EXPECT_GE(lower, -85.525 - 1e-9) << "frame " << k.frame;
      EXPECT_LE(lower, -82.775 + 1e-9) << "frame " << k.frame;
    }

    // The head's dip at 12 and its rise over 15 to 18, against its standing place at 9.
    auto headY = [&](int f) { return evaluate(*track(head, TrackKind::Position), f).v[1]; };
    // Member 1 has figures of its own: its head travels 5.6 + 9.6 = 15.2 from the dip to the top,
    // the others' 8 + 8 = 16.
    double dip = n == 1 ? 5.6 : 8, rise = n == 1 ? 9.6 : 8;
    EXPECT_NEAR(headY(12), headY(9) - dip, 1e-9);
    EXPECT_NEAR(headY(15), headY(9) + rise, 1e-9);
    EXPECT_NEAR(headY(18), headY(9) + rise, 1e-9);

    // The note ends higher from member to member.
    double noteY = evaluate(*track(note, TrackKind::Position), 21).v[1];
    EXPECT_GT(noteY, lastNoteY);
    lastNoteY = noteY;
  }
}

// ---------------------------------------------------------------------------------------
// Lookups.

TEST(CandyProps, LookupsFindEachRigsOwnNodes) {
  struct Find {
    const char* module;
    const char* name;
    const char* parent;  // nullptr: not found
  };
  const Find finds[] = {
      {"candy.candyEgg2", "egg4", "candyEgg2"},    {"candy.candyEgg2", "egg5", "candyEgg2"},
      {"candy.candyEgg2", "pv_egg_5", "egg4"},     {"candy.candyEgg2", "pv_sh", "egg5"},
      {"candy.candyEgg2", "pv_egg_6", nullptr},    {"candy.candyEgg3", "pv_egg_6", "egg4"},
      {"candy.candyEgg3", "pv_sh", "egg5"},        {"candy.candyEgg3", "pv_egg_5", nullptr},
      {"candy.candyEgg1", "pv_sh", "egg5"},        {"candy.candyEgg1", "pv_egg_2", "egg4"},
      {"candy.candyHen", "pv_hen_41", "zhua1"},    {"candy.candyHen", "pv_hen_42", "zhua2"},
      {"candy.candyHen", "pv_hen_4", nullptr},     {"candy.candySpriteB", "pv_sprite_a_3", "s_1"},
      {"candy.candySpriteB", "s_4", nullptr},      {"candy.candySpriteB", "qo_words", nullptr},
      {"candy.candySpriteA", "qo_words", "s_4"},   {"candy.candyJar", "pv_jar_11", "jar10"},
      {"candy.candyJar", "pv_jar_9", "jar1"},      {"candy.candyJar", "pv_sh", "y"},
      {"candy.candyMuisc4", "m11", "candyMuisc4"}, {"candy.candyMuisc4", "pv_music_6", "m5"},
      {"candy.candyMuisc4", "m2", nullptr},        {"candy.candyMuisc1", "pv_music_3", "m1"},
      {"candy.candySwing", "pv_swing_7", "swing"},
  };
  for (auto& f : finds) {
    SCOPED_TRACE(std::string(f.module) + " " + f.name);
    // A fresh rig for each row, so that no lookup can be helped by an earlier one.
    auto r = create(f.module);
    auto n = r.node(f.name);
    if (!f.parent) {
      EXPECT_FALSE(n);
      continue;
    }
    ASSERT_TRUE(n);
    EXPECT_EQ(n->name, f.name);
    EXPECT_EQ(n->parent()->name, f.parent);
  }

  // The hen's feet: two skins of one frame.
  auto hen = create("candy.candyHen");
  // Two separate nodes must come back although both draw the same frame; the frame's own name,
  // `pv_hen_4`, finds nothing in the table above.
  auto front = hen.node("pv_hen_41"), back = hen.node("pv_hen_42");
  ASSERT_TRUE(front && back);
  EXPECT_NE(front, back);
  EXPECT_EQ(static_cast<Sprite&>(*front).frame->name, "candy/texture/pv_hen_4.png");
  EXPECT_EQ(static_cast<Sprite&>(*back).frame->name, "candy/texture/pv_hen_4.png");
}

// ---------------------------------------------------------------------------------------
// Cues through the runtime, at the components' own time speed (0.5) and in the scene's (1.0).

TEST(CandyProps, CuesSoundOnlyWhereAClipPassesTheirFrames) {
  struct Play {
    const char* clip;
    int passes;  // 0: played once; n: looped for n whole passes
  };
  struct Case {
    const char* module;
    std::vector<Play> plays;
    // Frame and name of each cue, in the order heard over all the plays of the case; repeats
    // count.
    std::vector<std::pair<int, std::string>> events;
  };
  const Case cases[] = {
      {"candy.candyEgg1",
       {{"act1", 3}},
       {{2, "music_s6Egg1"}, {2, "music_s6Egg1"}, {2, "music_s6Egg1"}}},
      // The hatch sounds once, at 59; the open pose inside act2 and the bob sound nothing.
      {"candy.candyEgg1",
       {{"act2", 0}, {"act4", 0}, {"act3", 2}, {"act4", 0}},
       {{59, "music_s6Egg2"}}},
      {"candy.candyEgg1", {{"act4", 0}, {"act3", 0}, {"act1", 0}}, {{2, "music_s6Egg1"}}},
      {"candy.candyEgg2",
       {{"act2", 2}, {"act1", 0}},
       {{48, "music_s6Egg1"}, {48, "music_s6Egg1"}, {2, "music_s6Egg1"}}},
      {"candy.candyEgg3", {{"act1", 0}, {"act2", 0}}, {{2, "music_s6Egg1"}, {48, "music_s6Egg1"}}},
      {"candy.candyJar",
       {{"act2", 0}, {"act2", 0}, {"act3", 0}, {"act1", 2}},
       {{20, "music_s6Candybox"}, {20, "music_s6Candybox"}}},
      {"candy.candyHen", {{"act1", 2}, {"act2", 0}, {"act3", 2}}, {}},
      {"candy.candySwing", {{"act2", 2}, {"act3", 0}, {"act1", 0}}, {}},
      {"candy.candySpriteA", {{"act1", 0}, {"act2", 0}, {"act3", 0}, {"act4", 2}}, {}},
      {"candy.candySpriteB", {{"act1", 2}, {"act2", 2}}, {}},
      {"candy.candyMuisc1", {{"act1", 0}, {"act2", 0}, {"act3", 2}}, {}},
      {"candy.candyMuisc7", {{"act3", 0}, {"act2", 0}}, {}},
  };
  // Both speeds must give the same list. At 0.5 the timeline takes two steps to a frame, so a cue
  // must neither sound again on the second step nor be skipped.
  for (double speed : {0.5, 1.0}) {
    for (auto& c : cases) {
      SCOPED_TRACE(std::string(c.module) + " at time speed " + text(speed));
      auto r = create(c.module);
      EXPECT_EQ(r.animation->timeSpeed, 0.5);
      r.animation->timeSpeed = speed;
      std::vector<std::pair<int, std::string>> got;
      pbtest::recordCues(*r.animation, got);
      for (auto& p : c.plays) {
        ASSERT_TRUE(r.animation->play(p.clip, p.passes > 0));
        const Clip* clip = r.animation->clip(p.clip);
        // A looped clip stops on the last frame of its last pass: frames 0 to 9 for 2 passes take
        // 19 steps, and a twentieth would begin another pass and might sound its cue. A clip
        // played once reaches its end after 9 steps and gets 8 more, which must add no cue.
        int frames = p.passes > 0 ? p.passes * (clip->endIndex - clip->startIndex + 1) - 1
                                  : clip->endIndex - clip->startIndex + 8;
        // Steps of one sixtieth of a second: half a frame each at the built speed.
        for (int i = 0; i < frames * (speed < 1 ? 2 : 1); ++i) r.animation->step(1.0 / 60);
        // A looped clip does not end by itself, so it is stopped before the next play begins.
        if (p.passes > 0) r.animation->stop();
      }
      EXPECT_EQ(got, c.events);
    }
  }
}
