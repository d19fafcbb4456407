#include "check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "description.h"
#include "picturebook/layout.h"
#include "picturebook/layout_check.h"
#include "picturebook/layout_error.h"
#include "registry.h"
#include "support.h"

using namespace pb;

namespace {

// The bone's tracks of rig() where a test gives none.
const std::string kStill =
    "    position: \"0: (0, 0); 9: (0, 0) h\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n";

// A one-bone rig whose parts a test replaces.
std::string rig(const std::string& skin, const std::string& clips, const std::string& extra = "",
                const std::string& bone = kStill) {
  return "kind: component\natlas: test_1\nblend: [770, 771]\npose: 0\nbones:\n  - bone: b\n" +
         bone + "    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n" + skin +
         "clips: " + clips + "\n" + extra;
}

// A statement of `expect at` and what its check finds: nothing where `expect` is empty, else a
// finding that says it.
struct AtStatement {
  const char* statement;
  const char* expect;
};
// Each statement checked alone, stated of a rig of one bone `b` (its own keys `bone`, those of
// its skin `skin`) whose clips are `clips`.
void checkStatements(const std::string& skin, const std::string& clips, const std::string& bone,
                     std::span<const AtStatement> cases) {
  for (auto& c : cases) {
    SCOPED_TRACE(c.statement);
    pbtest::TempRes res(
        {{"test/Rig.yaml",
          rig(skin, clips, std::string("expect:\n  at: [\"") + c.statement + "\"]\n", bone)}});
    auto text = findings(res, "test.Rig");
    if (*c.expect)
      EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    else
      EXPECT_EQ(text, "");
  }
}

// The path of one of many views of long names alike, where one long name misspelt
// (misspeltView) takes more searching than a small description's bound, and a short one little.
std::string longViewName(int i) {
  return "zz.view_of_a_name_long_enough_for_a_costly_search_number_" + std::to_string(1000 + i);
}
std::string misspeltView(int i) {
  std::string name = longViewName(i);
  name[4] = 'x';
  return name;
}

// A library of its own, reading the folder of `res`, with the art of its folder `art` strict.
std::unique_ptr<Library> strictLibrary(const pbtest::TempRes& res) {
  auto lib = std::make_unique<Library>();
  lib->setResourceDir(res.path("."));
  lib->setArtDirectory(res.path("art"));
  lib->setStrict(true);
  return lib;
}

}  // namespace

TEST(Check, TheShippedDescriptionsPass) {
  auto all = checkAll();
  std::string text;
  for (auto& f : all) text += f.text() + "\n";
  EXPECT_TRUE(all.empty()) << text;
}

TEST(Check, ReportsWhatBreaksTheModel) {
  const std::string good = "        visible: \"0: shown\"\n        alpha: \"0: 255; 9: 255 h\"\n";
  struct Case {
    const char* what;
    std::string yaml;
    std::string expect;  // empty: no finding
  };
  // A cue on each of 100 frames: what a play finding quotes of them is cut, with their length.
  std::string cues, played;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i), sep = i ? "; " : "";
    cues += sep + n + ": e" + n;
    played += sep + n + " e" + n;
  }
  // One cue that plays exactly as many bytes as a finding quotes (`1 xx...x`), and one a byte
  // longer whose cut falls inside a three-byte character.
  const std::string whole = std::string(kMaxQuoted - 2, 'x'),
                    cut = std::string(kMaxQuoted - 4, 'x');
  const std::string atFrame = "expect at: the frame ";
  const std::string noFrame = " is no whole number from 0 to 9";
  const std::string zeros(100000, '0');
  // A rig whose bone stands at `position` and records `built` (`pos: [1, 0]`).
  auto builtAt = [&](const std::string& position, const std::string& built) {
    return rig(good, "[[act1, 0, 9]]", "",
               "    position: \"0: (" + position +
                   ")\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n    built: {" + built + "}\n");
  };
  const Case cases[] = {
      {"a gap", rig(good, "[[act1, 0, 3], [act2, 6, 9]]"), "frames 4-5 are in no clip"},
      {"an overlap", rig(good, "[[act1, 0, 5], [act2, 4, 9]]"), "clips act1 and act2: overlap"},
      {"a gap of one frame", rig(good, "[[act1, 0, 3], [act2, 5, 9]]"),
       "frames 4-4 are in no clip"},
      {"one frame in two clips", rig(good, "[[act1, 0, 4], [act2, 4, 9]]"),
       "clips act1 and act2: overlap"},
      {"no act1", rig(good, "[[act2, 0, 9]]"), "no clip act1"},
      {"a tweening visibility key",
       rig("        visible: \"0: shown t\"\n        alpha: \"0: 255\"\n", "[[act1, 0, 9]]"),
       "must hold"},
      {"no key at frame 0",
       rig("        visible: \"2: shown\"\n        alpha: \"0: 255\"\n", "[[act1, 0, 9]]"),
       "no key at frame 0"},
      {"a key past the end",
       rig("        visible: \"0: shown\"\n        alpha: \"0: 255; 12: 0\"\n", "[[act1, 0, 9]]"),
       "key at frame 12 beyond the duration 9, the end of clip `act1` at line 16"},
      {"a missing track", rig("        visible: \"0: shown\"\n", "[[act1, 0, 9]]"),
       "no alpha track"},
      {"a wrong built value", rig(good + "        built: {opacity: 63}\n", "[[act1, 0, 9]]"),
       "built opacity 63, the timeline gives 255"},
      {"a wrong stated value",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"4: s alpha 254.9\"]\n"),
       "at frame 4 `s` alpha is 255, stated 254.9"},
      {"a wrong count", rig(good, "[[act1, 0, 9]]", "expect:\n  tracks: 8\n"), "states 8, built 7"},
      {"a wrong duration", rig(good, "[[act1, 0, 9]]", "expect:\n  duration: 10\n"),
       "expect duration: states 10 frames, built 9, the end of clip `act1` at line 16"},
      {"a wrong duration, the first clip declared that ends there named at its line",
       rig(good, "\n  - [act1, 0, 0]\n  - [act2, 0, 9]\n  - [act3, 9, 9]",
           "expect:\n  duration: 10\n"),
       "expect duration: states 10 frames, built 9, the end of clip `act2` at line 18"},
      {"a wrong play", rig(good, "[[act1, 0, 9]]", "expect:\n  plays:\n    act1: \"1 music_x\"\n"),
       "delivers \"\", stated \"1 music_x\""},
      {"a play of a clip misspelt, with the clips spelt nearest",
       rig(good, "[[act1, 0, 9]]", "expect:\n  plays:\n    act11: \"\"\n"),
       "expect plays act11: no clip `act11`; did you mean `act1`?"},
      {"a statement of a node misspelt, with the names spelt nearest",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"4: ss alpha 255\"]\n"),
       "no node `ss`; did you mean `s`?"},
      {"a tweening event key", rig(good + "    events: \"1: music_x t\"\n", "[[act1, 0, 9]]"),
       "events: key at frame 1 must hold"},
      {"a play of another cue",
       rig(good + "    events: \"1: music_x\"\n", "[[act1, 0, 9]]",
           "expect:\n  plays:\n    act1: \"1 music_y\"\n"),
       "delivers \"1 music_x\", stated \"1 music_y\""},
      {"a long play stated wrong",
       rig(good + "    events: \"" + cues + "\"\n", "[[act1, 0, 99]]",
           "expect:\n  plays:\n    act1: \"0 e0\"\n"),
       "delivers \"" + played.substr(0, 256) + "... (" + std::to_string(played.size()) +
           " bytes)\", stated \"0 e0\""},
      {"a play of exactly the bytes quoted, quoted whole",
       rig(good + "    events: \"1: " + whole + "\"\n", "[[act1, 0, 9]]",
           "expect:\n  plays:\n    act1: \"0 e0\"\n"),
       "delivers \"1 " + whole + "\", stated \"0 e0\""},
      {"a play cut inside a character, cut before it",
       rig(good + "    events: \"1: " + cut + "\u20ac\"\n", "[[act1, 0, 9]]",
           "expect:\n  plays:\n    act1: \"0 e0\"\n"),
       "delivers \"1 " + cut + "... (" + std::to_string(kMaxQuoted + 1) + " bytes)\", stated"},
      {"a statement's frame of a fraction",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"1.9: s alpha 255\"]\n"),
       atFrame + "`1.9`" + noFrame},
      {"a statement's frame followed by letters",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"2abc: s alpha 255\"]\n"),
       atFrame + "`2abc`" + noFrame},
      {"a statement's frame in hexadecimal",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"0x7: s alpha 255\"]\n"),
       atFrame + "`0x7`" + noFrame},
      {"a built value off in the fourth decimal",
       rig(good + "        built: {pos: [0.0003, 0]}\n", "[[act1, 0, 9]]"),
       "built pos (0.0003, 0), the timeline gives (0, 0)"},
      // A number that differs is shown with as many decimals as it takes to read otherwise than
      // the one beside it; one that agrees as it is.
      {"a stated value off in the fifth decimal",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"0: b scale 0.99980\"]\n",
           "    position: \"0: (0, 0)\"\n    scale: \"0: 0.99978\"\n    skew: \"0: 0\"\n"),
       "at frame 0 `b` scale is (0.99978, 0.99978), stated 0.99980"},
      {"a stated value off in the fifth decimal, below zero",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"0: b pos (0.00000, 7)\"]\n",
           "    position: \"0: (-0.00004, 7)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"),
       "at frame 0 `b` pos is (-0.00004, 7), stated (0.00000, 7)"},
      {"a stated value off in the sixth decimal",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"0: b skew 2.000000\"]\n",
           "    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 2.000004\"\n"),
       "at frame 0 `b` skew is (2.000004, 2.000004), stated 2.000000"},
      {"a built value off in the fifth decimal",
       rig(good + "        built: {opacity: 254.99999}\n", "[[act1, 0, 9]]"),
       "built opacity 254.99999, the timeline gives 255"},
      // The stated pair as written: its numbers rounded would read as ones that agree
      // (0.00015 holds to 0.0002, 3.00005 to 3).
      {"a built value off in the fifth decimal, the other one agreeing",
       builtAt("0.0002, 0", "pos: [0.000149998, 0.00001]"),
       "built pos (0.000149998, 0.00001), the timeline gives (0.0002, 0)"},
      // Half a unit of the fourth decimal either way, and past it only the noise of doubles.
      {"a built value past half a unit of the fourth decimal by a ten-billionth",
       builtAt("3, 4", "pos: [3.0000500001, 4]"),
       "built pos (3.0000500001, 4), the timeline gives (3, 4)"},
      {"a built value at half a unit of the fourth decimal, held",
       builtAt("3, 4", "pos: [3.00005, 4]"), ""},
      // Past half a unit by the noise of doubles of the two values (0.0001 less
      // 4.999999999999995e-05 is 5.000000000000005e-05), and no more.
      {"a built value past half a unit by the noise of doubles, held",
       builtAt("0.0001, 0", "pos: [4.999999999999995e-05, 0]"), ""},
      {"a built value past half a unit by more than the noise of doubles",
       builtAt("0.0001, 0", "pos: [4.9999999999999e-05, 0]"),
       "built pos (4.9999999999999e-05, 0), the timeline gives (0.0001, 0)"},
      {"a built pair written as one text, each number as written",
       builtAt("3, 4", "pos: \"( +3.00006 ,4.0)\""),
       "built pos (+3.00006, 4.0), the timeline gives (3, 4)"},
      {"a built pair written as one text, a space after its comma",
       builtAt("3, 4", "pos: \"(3.00006, 4)\""),
       "built pos (3.00006, 4), the timeline gives (3, 4)"},
      // A stated number longer than a name is shown is cut as a long name is, with its length;
      // where the bytes kept do not read as it (zeros before its digits, an exponent after the
      // cut), the number it reads as follows the length.
      {"a built number of 100,002 bytes", builtAt("3, 4", "pos: [4." + zeros + ", 4]"),
       "built pos (4." + zeros.substr(0, kShownBytes - 2) +
           "... (100002 bytes), 4), the timeline gives (3, 4)\n"},
      {"a built number of 100,002 bytes, its digits after the cut",
       builtAt("3, 4", "pos: [3, " + zeros + "40]"),
       "built pos (3, " + zeros.substr(0, kShownBytes) +
           "... (100002 bytes, 40)), the timeline gives (3, 4)\n"},
      {"a built number of 100,005 bytes, its exponent after the cut",
       builtAt("3, 4", "pos: [3." + zeros + "e-3, 4]"),
       "built pos (3." + zeros.substr(0, kShownBytes - 2) +
           "... (100005 bytes, 0.003), 4), the timeline gives (3, 4)\n"},
      {"a built scale of one number for both, as written", builtAt("0, 0", "scale: 1.00010"),
       "built scale (1.00010, 1.00010), the timeline gives (1, 1)"},
      // Each reads back within a tenth of what sets the two apart: neither as the other, nor
      // rounded to four decimals far from its own value.
      {"a built value below the fourth decimal", builtAt("0.0001, 0", "pos: [0.00004, 0]"),
       "built pos (0.00004, 0), the timeline gives (0.0001, 0)"},
      {"a stated value in the eighth decimal",
       rig("        visible: \"0: shown\"\n        alpha: \"0: 0.00005\"\n", "[[act1, 0, 9]]",
           "expect:\n  at: [\"0: s alpha 0.00004999\"]\n"),
       "at frame 0 `s` alpha is 0.00005, stated 0.00004999"},
      {"a key in the sixth decimal, stated to the fifth",
       rig(good, "[[act1, 0, 9]]", "expect:\n  at: [\"0: b scale 0.99980\"]\n",
           "    position: \"0: (0, 0)\"\n    scale: \"0: 0.999781\"\n    skew: \"0: 0\"\n"),
       "at frame 0 `b` scale is (0.99978, 0.99978), stated 0.99980"},
      {"a built value that only an exponent writes",
       rig("        visible: \"0: shown\"\n        alpha: \"0: 0\"\n"
           "        built: {opacity: 1e-20}\n",
           "[[act1, 0, 9]]"),
       "built opacity 1e-20, the timeline gives 0"},
      {"a key near the largest double, written in its digits",
       rig(good, "[[act1, 0, 9]]", "",
           "    position: \"0: (1e308, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"),
       "key 1 \"0: (1e308, 0)\": 1000000000000000010979"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res({{"test/Rig.yaml", c.yaml}});
    auto text = findings(res, "test.Rig");
    if (c.expect.empty())
      EXPECT_EQ(text, "");
    else
      EXPECT_NE(text.find(c.expect), std::string::npos) << text;
  }
  pbtest::TempRes res({{"test/Rig.yaml", rig(good, "[[act1, 0, 9]]")}});
  EXPECT_EQ(findings(res, "test.Rig"), "");
}

// A skin that repeats an earlier bone's skin name is reached in statements as `bone/skin`.
TEST(Check, StatementsReachARepeatedNameThroughItsBone) {
  const std::string second =
      "  - bone: c\n    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
      "    skins:\n      - skin: s\n        frame: t\n        size: [10, 10]\n        repeatsName: "
      "true\n"
      "        visible: \"0: hidden; 5: shown\"\n        alpha: \"0: 127\"\n";
  const std::string first =
      "        visible: \"0: shown\"\n        alpha: \"0: 255; 9: 255 h\"\n" + second;
  struct Case {
    const char* statement;
    const char* expect;
  };
  const Case cases[] = {
      {"5: s visible shown, alpha 255", ""},  // the lookup finds the first, on `b`
      {"4: c/s visible hidden, alpha 127", ""},
      {"5: b/s alpha 255", ""},
      {"5: c/s alpha 255", "at frame 5 `c/s` alpha is 127, stated 255"},
      {"5: c/x alpha 255", "no node `c/x`; did you mean `c/s`?"},
      {"5: b/s/x alpha 255", "no node `b/s/x`"},
      // A bone that is no node has no skins to suggest: none of another bone's, nor the tree's.
      {"5: q/s alpha 255", "no node `q/s`\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.statement);
    pbtest::TempRes res(
        {{"test/Rig.yaml", rig(first, "[[act1, 0, 9]]",
                               std::string("expect:\n  at: [\"") + c.statement + "\"]\n")}});
    auto text = findings(res, "test.Rig");
    if (*c.expect)
      EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    else
      EXPECT_EQ(text, "");
  }

  // One name misspelt under two bones, `b/shadwo` and `c/shadwo`: each is told its own bone's
  // skin, whichever is stated first, not the other's answer.
  std::string two = second;
  two.replace(two.find("skin: s"), 7, "skin: shade");
  two.replace(two.find("repeatsName: true"), 17, "repeatsName: false");
  const std::string bones = "        visible: \"0: shown\"\n        alpha: \"0: 255\"\n" + two;
  for (const char* order : {"[\"0: b/shadwo alpha 255\", \"0: c/shadwo alpha 255\"]",
                            "[\"0: c/shadwo alpha 255\", \"0: b/shadwo alpha 255\"]"}) {
    SCOPED_TRACE(order);
    std::string yaml = rig(bones, "[[act1, 0, 9]]", std::string("expect:\n  at: ") + order + "\n");
    yaml.replace(yaml.find("skin: s\n"), 8, "skin: shadow\n");
    pbtest::TempRes res({{"test/Rig.yaml", yaml}});
    std::set<std::string> told;
    for (auto& f : res.check("test.Rig")) told.insert(f.reason);
    EXPECT_EQ(told, (std::set<std::string>{"no node `b/shadwo`; did you mean `b/shadow`?",
                                           "no node `c/shadwo`; did you mean `c/shade`?"}));
  }
}

// A bone of many skins: each statement of `bone/skin` finds its child by name among them at
// once, not by going along them (10,000 skins, 50,000 statements: near what one description
// may hold).
TEST(Check, StatementsFindTheChildOfABoneOfManySkins) {
  const int skins = 10000, statements = 50000;
  std::string yaml =
      "kind: component\natlas: test_1\nblend: [770, 771]\npose: 0\nbones:\n  - bone: b\n"
      "    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n"
      "      - {skin: s0, frame: s, size: [1, 1], visible: &v \"0: shown\", alpha: &a \"0: "
      "255\"}\n";
  for (int i = 1; i < skins; ++i)
    yaml += "      - {skin: s" + std::to_string(i) +
            ", frame: s, size: [1, 1], visible: *v, alpha: *a}\n";
  yaml += "clips: [[act1, 0, 0]]\nexpect:\n  at:\n";
  // Every other statement names no child; the others each a child, the last wrongly.
  for (int i = 0; i < statements; ++i)
    yaml += i % 2 ? "    - \"0: b/zz\"\n"
                  : "    - \"0: b/s" + std::to_string(skins - 1 - i % skins) + " alpha " +
                        (i + 2 == statements ? "1" : "255") + "\"\n";
  pbtest::TempRes res({{"test/Rig.yaml", yaml}});
  auto found = res.check("test.Rig");
  ASSERT_EQ(found.size(), statements / 2u + 1);
  std::size_t children = 0;
  for (auto& f : found)
    if (f.reason != "no node `b/zz`; did you mean `b/s0`, `b/s1` or `b/s2`?") {
      ++children;
      EXPECT_EQ(f.reason, "at frame 0 `b/s" + std::to_string(skins - 1 - (statements - 2) % skins) +
                              "` alpha is 255, stated 1");
    }
  EXPECT_EQ(children, 1u);
}

// The suggestions of one description: each name misspelt is answered once, and of
// kRememberedNames names, no more (the next name gets none, one answered before its answer
// again); and all of them, statements and plays alike, within one bound of work sized by the
// description, past which the names misspelt get none.
TEST(Check, TheSuggestionsOfADescriptionAreBounded) {
  const std::string skins =
      "    skins:\n      - {skin: abcdefghijklmnop, frame: s, size: [1, 1], visible: \"0: shown\", "
      "alpha: \"0: 255\"}\n";
  const std::string bone =
      "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, "
      "0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n";
  {
    // kRememberedNames + 1 names, each the skin's name with one letter changed, then the first
    // again.
    std::vector<std::string> names;
    for (std::size_t i = 0; names.size() <= kRememberedNames; ++i) {
      std::string name = "abcdefghijklmnop";
      name[i % name.size()] = static_cast<char>('0' + i / name.size());
      names.push_back(name);
    }
    names.push_back(names.front());
    std::string yaml = bone + skins + "clips: [[act1, 0, 0]]\nexpect:\n  at:\n";
    for (auto& n : names) yaml += "    - \"0: " + n + " alpha 255\"\n";
    pbtest::TempRes res({{"test/Rig.yaml", yaml}});
    auto found = res.check("test.Rig");
    ASSERT_EQ(found.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(found[i].reason,
                "no node `" + names[i] + "`" +
                    (i == kRememberedNames ? std::string()
                                           : std::string("; did you mean `abcdefghijklmnop`?")))
          << i;
  }
  {
    // 300 skins and 300 clips of like names, and as many statements and plays of none of them,
    // each a letter more than one and a few edits from every other: far more searching than the
    // description's bound allows.
    auto named = [](std::size_t i) {
      const std::string n = std::to_string(1000 + i);
      return "name_" + n + "_of_many_names_alike_" + n;
    };
    std::string yaml = bone + "    skins:\n", clips = "clips:\n  - [act1, 0, 0]\n",
                at = "expect:\n  at:\n", plays = "  plays:\n";
    for (std::size_t i = 0; i < 300; ++i) {
      yaml += "      - {skin: " + named(i) +
              ", frame: s, size: [1, 1], visible: \"0: shown\", alpha: \"0: 255\"}\n";
      clips += "  - [" + named(i) + ", 0, 0]\n";
      at += "    - \"0: " + named(i) + "x alpha 255\"\n";
      plays += "    " + named(i) + "x: \"\"\n";
    }
    pbtest::TempRes res({{"test/Rig.yaml", yaml + clips + at + plays}});
    auto found = res.check("test.Rig");
    ASSERT_EQ(found.size(), 600u);
    // Told the name it misspells, until one is told none (where, the bound says); after that
    // none is told any, the statements found first, the plays after them.
    std::size_t told = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::string name = named(i % 300);
      const std::string none = (i < 300 ? "no node `" : "no clip `") + name + "x`";
      if (found[i].reason != none) {
        ASSERT_EQ(told, i) << found[i].reason;
        ASSERT_EQ(found[i].reason, none + "; did you mean `" + name + "`?");
        ++told;
      }
    }
    EXPECT_GT(told, 0u);
    EXPECT_LT(told, found.size());
  }
}

// The bound of a description covers every search about it, whatever each costs: its embeds of
// no module (the build's and the walk's), its frames and, as it is read, its inserts of no
// module and its fragments' tags. A description whose mistakes cost less to search than it
// cost to read is told of every one, a mistake repeated searched once; one of more is told of
// some, then of none: a search the bound refuses leaves nothing for one after it, however
// small.
TEST(Check, EverySearchAboutADescriptionIsWithinItsBound) {
  std::map<std::string, std::string> files;
  const std::string view = "kind: view\nsize: [10, 10]\nnodes: [{panel: p}]\n";
  auto embedding = [](const std::vector<std::string>& modules, const std::string& first = "") {
    std::string yaml = "kind: view\nsize: [10, 10]\natlas: big_1\nnodes:\n" + first;
    for (auto& m : modules) yaml += "  - {embed: " + m + "}\n";
    return yaml;
  };
  // 400 views of long names: a short name misspelt is searched for among them cheaply, a long
  // one at far more than a small description's bound.
  for (int i = 0; i < 400; ++i) files["zz/" + longViewName(i).substr(3) + ".yaml"] = view;
  files["zz/Near.yaml"] = view;
  const std::string costly = misspeltView(7);
  files["zz/Few.yaml"] = embedding({"zz.Neer", "zz.Naer", "zz.Nea", "zz.Nearr", "zz.NEAR"});
  std::vector<std::string> same(200, "zz.Neer"), many;
  same.push_back("zz.Naer");
  files["zz/Same.yaml"] = embedding(same);
  for (int i = 0; i < 300; ++i) many.push_back("zz.Near" + std::to_string(100 + i));
  files["zz/Many.yaml"] = embedding(many);
  files["zz/Mixed.yaml"] = embedding({"zz.Neer", costly, "zz.Naer"});
  // The same, then a fragment whose node misspells an embed: searched within the fragment's
  // bound, which the view's mistakes leave whole.
  files["zz/Slip.yaml"] = "kind: fragment\nnodes:\n  - {embed: zz.Nera}\n";
  files["zz/MixedInserting.yaml"] = files["zz/Mixed.yaml"] + "  - insert: zz.Slip\n";
  // Ten costly embeds misspelt, and the same after an insert of a fragment whose one embed is
  // costly too: searched within the fragment's bound (too small for it, its finding told last),
  // it leaves the view's whole.
  std::vector<std::string> ten;
  for (int i = 20; i < 30; ++i) ten.push_back(misspeltView(i));
  files["zz/Ten.yaml"] = embedding(ten);
  files["zz/CostlySlip.yaml"] = "kind: fragment\nnodes:\n  - {embed: " + misspeltView(8) + "}\n";
  files["zz/InsertingFirst.yaml"] = embedding(ten, "  - insert: zz.CostlySlip\n");
  // An atlas of 8,000 frames, more than a small description's bound may search.
  std::string plist = "<plist><dict><key>frames</key><dict>";
  for (int i = 0; i < 8000; ++i)
    plist += "<key>frame_" + std::to_string(10000 + i) + ".png</key><dict/>";
  files["art/big/texture/big_1.plist"] = plist + "</dict></dict></plist>";
  files["art/small/texture/small_1.plist"] =
      "<plist><dict><key>frames</key><dict><key>frame_10000.png</key><dict/></dict></dict></plist>";
  auto image = [](const std::string& frame) {
    return "  - {image: i, frame: " + frame + ", size: [1, 1]}\n";
  };
  files["zz/FrameFirst.yaml"] = embedding({"zz.Neer"}, image("frame_1000x"));
  files["zz/FrameRight.yaml"] = embedding({"zz.Neer"}, image("frame_10000"));
  for (const char* atlas : {"big", "small"})
    files[std::string("zz/") + atlas + ".yaml"] =
        std::string("kind: component\natlas: ") + atlas +
        "_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n"
        "    skew: \"0: 0\"\n    skins:\n      - {skin: s, frame: frame_1000x, size: [1, 1], "
        "visible: \"0: shown\", alpha: \"0: 255\"}\nclips: [[act1, 0, 0]]\n";
  // A fragment's tag misspelt: of a fragment of one node, and of one of 60 nodes of 256-byte
  // names alike, each a few slips of case from every other and many from the tag, whose search
  // takes far more than reading them.
  files["zz/F.yaml"] = "kind: fragment\nnodes:\n  - {panel: button}\n";
  files["zz/Tagged.yaml"] =
      "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.F\n    tags: {buton: 3}\n";
  // An insert of no module, as the description is read: of a name cheap to search for, and of
  // one that costs more than reading it.
  for (auto& [name, module] :
       {std::pair<std::string, std::string>{"Inserting", "zz.Neer"}, {"InsertingCostly", costly}})
    files["zz/" + name + ".yaml"] =
        "kind: view\nsize: [10, 10]\nnodes:\n  - insert: " + module + "\n";
  std::string run;
  for (std::uint32_t r = 7; run.size() < kLongestSuggested;) {
    r = r * 1103515245u + 12345u;
    run += static_cast<char>('A' + (r >> 16) % 26);
  }
  std::string alike = "kind: fragment\nnodes:\n", tag = run;
  for (int i = 0; i < 60; ++i) {
    std::string name = run;
    for (int bits = i + 1, at = 0; bits; bits >>= 1, at += 7)
      if (bits & 1) name[at] = static_cast<char>(name[at] - 'A' + 'a');
    alike += "  - {panel: " + name + "}\n";
  }
  for (char& c : tag) c = static_cast<char>(c - 'A' + 'a');
  tag[0] = tag[1] = '0';
  files["zz/Alike.yaml"] = alike;
  files["zz/TaggedAlike.yaml"] =
      "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.Alike\n    tags: {" + tag + ": 3}\n";
  pbtest::TempRes res(files);
  res.library().setArtDirectory(res.path("art"));
  res.library().setStrict(true);

  // Of each finding, whether it is told a suggestion: `told` gives each ('y', 'n'), or "some"
  // where some are told and the rest, after them, not.
  const std::pair<const char*, std::string> cases[] = {
      {"zz.Few", "yyyyy"},
      {"zz.Same", std::string(201, 'y')},
      {"zz.Many", "some"},
      {"zz.Mixed", "ynn"},
      {"zz.MixedInserting", "ynny"},
      {"zz.Ten", "ynnnnnnnnn"},
      {"zz.InsertingFirst", "ynnnnnnnnnn"},
      {"zz.FrameFirst", "nn"},
      {"zz.FrameRight", "y"},
      {"zz.big", "n"},
      {"zz.small", "y"},
      {"zz.Inserting", "y"},
      {"zz.InsertingCostly", "n"},
      {"zz.Tagged", "y"},
      {"zz.TaggedAlike", "n"},
  };
  for (auto& [module, told] : cases) {
    SCOPED_TRACE(module);
    std::string got;
    for (auto& f : res.check(module))
      got += f.reason.find("; did you mean `") != std::string::npos ? 'y' : 'n';
    if (told != "some") {
      EXPECT_EQ(got, told);
      continue;
    }
    EXPECT_EQ(got.size(), 300u);
    EXPECT_EQ(got.front(), 'y');
    EXPECT_EQ(got.back(), 'n');
    EXPECT_EQ(got.find('y', got.find('n')), std::string::npos) << got;
  }
}

// A finding's text, its suggestion included, is that of the files it is about: the same in any
// order of the modules named, on a library's second check, after a create, after a check of
// others; and one mistake is one finding, though the build meets it as well as the walk.
TEST(Check, AFindingSaysTheSameWhateverWasCheckedOrCreatedBefore) {
  std::map<std::string, std::string> files;
  const std::string view = "kind: view\nsize: [10, 10]\nnodes: [{panel: p}]\n";
  auto embedding = [](const std::vector<std::string>& modules) {
    std::string yaml = "kind: view\nsize: [10, 10]\nnodes:\n";
    for (auto& m : modules) yaml += "  - {embed: " + m + "}\n";
    return yaml;
  };
  // 400 views of long names alike.
  for (int i = 0; i < 400; ++i) files["zz/" + longViewName(i).substr(3) + ".yaml"] = view;
  files["zz/Near.yaml"] = view;
  files["zz/S.yaml"] = embedding({misspeltView(17)});
  files["zz/A.yaml"] = embedding({"zz.Neer"});
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back(misspeltView(i));
  many.push_back("zz.Neer");
  files["zz/B.yaml"] = embedding(many);
  // 30 components, each misspelling another frame of one atlas of 60 (listed by their names
  // alone: frames of the atlas's folder), and a view embedding the last of them.
  auto frame = [](int i) { return "frame_" + std::to_string(100 + i) + "_of_sixty_frames_alike"; };
  std::string plist = "<plist><dict><key>frames</key><dict>";
  for (int i = 0; i < 60; ++i) plist += "<key>" + frame(i) + ".png</key><dict/>";
  files["art/zt/texture/zt_1.plist"] = plist + "</dict></dict></plist>";
  const std::string rig =
      "kind: component\natlas: zt_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
      "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n";
  auto skin = [](const std::string& name, const std::string& frame) {
    return "      - {skin: " + name + ", frame: " + frame +
           ", size: [1, 1], visible: \"0: shown\", alpha: \"0: 255\"}\n";
  };
  std::vector<std::string> components;
  for (int i = 0; i < 30; ++i) {
    std::string wrong = frame(2 * i);
    wrong[1] = 'x';
    components.push_back("zz.C" + std::to_string(i));
    files["zz/C" + std::to_string(i) + ".yaml"] =
        rig + skin("s", wrong) + "clips: [[act1, 0, 0]]\n";
  }
  files["zz/V.yaml"] = embedding({components.back()});
  // A view whose build meets a frame misspelt first, and whose walk a long name misspelt that
  // its bound cannot search.
  std::string wrongFrame = frame(1);
  wrongFrame[1] = 'x';
  files["zz/P.yaml"] =
      "kind: view\nsize: [10, 10]\natlas: zt_1\nnodes:\n  - {image: i, frame: " + wrongFrame +
      ", size: [1, 1]}\n  - {embed: " + misspeltView(3) + "}\n";
  // Statements and plays misspelt; a fragment's tag misspelt.
  files["zz/R.yaml"] = rig + skin("shadow", frame(0)) +
                       "clips: [[act1, 0, 0], [walking, 0, 0]]\nexpect:\n  at: [\"0: shadwo "
                       "alpha 255\"]\n  plays:\n    walkign: \"\"\n";
  files["zz/F.yaml"] = "kind: fragment\nnodes:\n  - {panel: button}\n";
  files["zz/T.yaml"] =
      "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.F\n    tags: {buton: 3}\n";
  pbtest::TempRes res(files);

  std::vector<std::string> named = {"zz.S", "zz.A", "zz.B", "zz.V", "zz.P", "zz.R", "zz.T"};
  named.insert(named.end(), components.begin(), components.end());
  // A library of its own, reading the folder, with the atlas and strict art.
  auto library = [&] { return strictLibrary(res); };
  auto texts = [](const std::vector<Finding>& found) {
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.text());
    return out;
  };
  // Each module checked alone, by a library that has done nothing else.
  std::map<std::string, std::vector<std::string>> alone;
  for (auto& m : named) alone[m] = texts(checkModules(*library(), {m}));
  ASSERT_NE(alone["zz.A"].front().find("did you mean `zz.Near`?"), std::string::npos);
  ASSERT_NE(alone["zz.C0"].front().find("did you mean `frame_100_of_sixty_frames_alike`?"),
            std::string::npos);
  ASSERT_NE(alone["zz.R"].front().find("did you mean `shadow`?"), std::string::npos);
  ASSERT_NE(alone["zz.R"].back().find("did you mean `walking`?"), std::string::npos);
  ASSERT_NE(alone["zz.T"].front().find("did you mean `button`?"), std::string::npos);
  ASSERT_NE(alone["zz.P"].back().find("did you mean `frame_101_of_sixty_frames_alike`?"),
            std::string::npos);

  // What the modules `checked` give, checked so: each finding one that a module gives alone,
  // each that they give alone once, and no two of one place.
  auto expect = [&](const std::vector<std::string>& checked, const std::vector<Finding>& found) {
    std::set<std::string> want, places;
    for (auto& m : checked) want.insert(alone[m].begin(), alone[m].end());
    for (auto& f : found) {
      EXPECT_TRUE(want.count(f.text())) << f.text();
      EXPECT_TRUE(places.insert(f.file + ":" + std::to_string(f.line) + ":" + f.place).second)
          << "twice: " << f.text();
    }
    EXPECT_EQ(found.size(), want.size());
  };
  for (auto& m : named) {
    SCOPED_TRACE(m);
    EXPECT_EQ(std::set<std::string>(alone[m].begin(), alone[m].end()).size(), alone[m].size());
    expect({m}, checkModules(*library(), {m}));
  }
  std::vector<std::string> reversed(named.rbegin(), named.rend());
  // Each module checked by itself, one after the other, a finding told before not told again.
  auto oneAtATime = [](Library& lib, const std::vector<std::string>& modules) {
    std::vector<Finding> all;
    std::set<std::string> seen;
    for (auto& m : modules)
      for (auto& f : checkModules(lib, {m}))
        if (seen.insert(f.key()).second) all.push_back(f);
    return all;
  };
  struct Order {
    const char* what;
    std::function<std::vector<Finding>(Library&)> check;
  };
  const Order orders[] = {
      {"all named at once", [&](Library& lib) { return checkModules(lib, named); }},
      {"all named at once, in reverse", [&](Library& lib) { return checkModules(lib, reversed); }},
      {"checked twice by one library, the second told",
       [&](Library& lib) {
         checkModules(lib, named);
         return checkModules(lib, named);
       }},
      {"each created first",
       [&](Library& lib) {
         for (auto& m : named) {
           try {
             lib.create(m);
           } catch (const LayoutError&) {
           }
         }
         return checkModules(lib, named);
       }},
      {"one at a time by one library, each after the others before it",
       [&](Library& lib) { return oneAtATime(lib, named); }},
      {"one at a time in reverse by one library",
       [&](Library& lib) { return oneAtATime(lib, reversed); }},
  };
  for (auto& o : orders) {
    SCOPED_TRACE(o.what);
    expect(named, o.check(*library()));
  }
}

// A mistake written in a fragment is the fragment's: one finding, whose text (its suggestion
// included) is what the fragment's own files give, in whatever order the modules are named and
// whichever layouts insert it; the insert it names is one of the modules checked, whatever
// their order. Here a view whose own misspelt embeds spend its bound before it inserts the
// fragment, a view that only inserts it, and under strict art a fragment's frame misspelt,
// which only the builds of the views that insert it meet, one view large and one small; and a
// fragment whose frame, too costly to search, comes before an embed misspelt.
TEST(Check, AFragmentsMistakeIsOneFindingWhereverItIsInserted) {
  std::map<std::string, std::string> files;
  const std::string view = "kind: view\nsize: [10, 10]\nnodes: [{panel: p}]\n";
  for (int i = 0; i < 100; ++i) files["zz/" + longViewName(i).substr(3) + ".yaml"] = view;
  files["zz/F.yaml"] = "kind: fragment\nnodes:\n  - {embed: " + misspeltView(5) + "}\n";
  std::string spent = "kind: view\nsize: [10, 10]\nnodes:\n";
  for (int i = 10; i < 20; ++i) spent += "  - {embed: " + misspeltView(i) + "}\n";
  files["zz/S.yaml"] = spent + "  - insert: zz.F\n";
  files["zz/T.yaml"] = "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.F\n";
  std::string plist = "<plist><dict><key>frames</key><dict>";
  for (int i = 0; i < 1000; ++i)
    plist += "<key>frame_" + std::to_string(10000 + i) + "_of_a_thousand.png</key><dict/>";
  files["art/zt/texture/zt_1.plist"] = plist + "</dict></dict></plist>";
  files["zz/G.yaml"] =
      "kind: fragment\natlas: zt_1\nnodes:\n  - {image: i, frame: frame_10517_of_a_thousnad, "
      "size: [1, 1]}\n";
  std::string big = "kind: view\nsize: [10, 10]\nnodes:\n";
  for (int i = 0; i < 400; ++i) big += "  - {panel: p" + std::to_string(i) + "}\n";
  files["zz/Big.yaml"] = big + "  - insert: zz.G\n";
  files["zz/Bare.yaml"] = "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.G\n";
  files["zz/H.yaml"] =
      "kind: fragment\natlas: zt_1\nnodes:\n  - {image: i, frame: frame_10517_of_a_thousnad, "
      "size: [1, 1]}\n  - {embed: " +
      misspeltView(6) + "}\n";
  files["zz/U.yaml"] = "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.H\n";
  // A fragment's fragment: zz.F1 spends its own bound on ten costly embeds misspelt, and inserts
  // zz.F2, whose one embed misspelt is searched within F2's bound, its node F2's wherever it is.
  std::string outer = "kind: fragment\nnodes:\n  - insert: zz.F2\n";
  for (int i = 30; i < 40; ++i) outer += "  - {embed: " + misspeltView(i) + "}\n";
  files["zz/F1.yaml"] = outer;
  files["zz/F2.yaml"] = "kind: fragment\nnodes:\n  - {embed: " + misspeltView(40) + "}\n";
  files["zz/V.yaml"] = "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.F1\n";
  pbtest::TempRes res(files);
  auto library = [&] { return strictLibrary(res); };
  // The findings about the fragments' nodes, in their files.
  const std::set<std::string> fragments = {res.path("zz/F.yaml"), res.path("zz/G.yaml"),
                                           res.path("zz/H.yaml"), res.path("zz/F1.yaml"),
                                           res.path("zz/F2.yaml")};
  auto ofFragments = [&](const std::vector<Finding>& found) {
    std::vector<Finding> out;
    for (auto& f : found)
      if (fragments.count(f.file)) out.push_back(f);
    return out;
  };
  auto at = [](const Finding& f) { return f.file + ":" + std::to_string(f.line); };
  // What the fragment's files give, by place: an embed as the fragment's check tells it, a frame
  // as the build of the view that inserts the fragment alone does (searched within the
  // fragment's bound, which the large view's reading does not widen: too small for its atlas).
  std::map<std::string, std::string> reason;
  for (auto& m : {"zz.F", "zz.H", "zz.Bare", "zz.U", "zz.F1", "zz.F2"})
    for (auto& f : ofFragments(checkModules(*library(), {m}))) reason.emplace(at(f), f.reason);
  ASSERT_EQ(reason.size(), 15u);
  ASSERT_NE(reason[res.path("zz/F.yaml") + ":3"].find("; did you mean `" + longViewName(5) + "`?"),
            std::string::npos);
  ASSERT_NE(reason[res.path("zz/G.yaml") + ":4"].find("not in atlas"), std::string::npos);
  ASSERT_NE(reason[res.path("zz/H.yaml") + ":5"].find("; did you mean `" + longViewName(6) + "`?"),
            std::string::npos);
  ASSERT_NE(
      reason[res.path("zz/F2.yaml") + ":3"].find("; did you mean `" + longViewName(40) + "`?"),
      std::string::npos);
  ASSERT_EQ(reason[res.path("zz/F1.yaml") + ":13"].find("; did you mean"), std::string::npos);

  const std::vector<std::vector<std::string>> sets = {{"zz.F", "zz.S"},
                                                      {"zz.S", "zz.T"},
                                                      {"zz.F", "zz.S", "zz.T"},
                                                      {"zz.Big", "zz.Bare"},
                                                      {"zz.G", "zz.Big", "zz.Bare"},
                                                      {"zz.U"},
                                                      {"zz.H", "zz.U"},
                                                      {"zz.V"},
                                                      {"zz.F2", "zz.V"},
                                                      {"zz.F1", "zz.F2", "zz.V"}};
  for (auto set : sets) {
    std::sort(set.begin(), set.end());
    SCOPED_TRACE(pbtest::joined(set));
    std::optional<std::vector<std::string>> first;
    do {
      std::vector<std::string> told;
      for (auto& f : ofFragments(checkModules(*library(), set))) {
        EXPECT_EQ(f.reason, reason[at(f)]) << pbtest::joined(set);
        told.push_back(f.text());
      }
      std::set<std::string> places;
      for (auto& t : told)
        EXPECT_TRUE(places.insert(t.substr(0, t.find(':', t.find(':') + 1))).second) << t;
      if (!first)
        first = told;
      else
        EXPECT_EQ(told, *first) << "named " << pbtest::joined(set);
    } while (std::next_permutation(set.begin(), set.end()));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->empty());
  }
  // Every module of the folder: each mistake once, as the fragment's files give it.
  std::vector<Finding> all = ofFragments(checkAll(*library()));
  ASSERT_EQ(all.size(), 15u);
  for (auto& f : all) EXPECT_EQ(f.reason, reason[at(f)]);
}

// Of the inserts a fragment's mistake is found at, the one named is in the layout whose path
// sorts first (the outermost, where fragments insert fragments), at its insert of the least line,
// then likewise by the inserts within it; one finding through every entry point of the check.
TEST(Check, TheInsertNamedIsTheOutermostLayoutsThatSortsFirst) {
  std::string twice = "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.F\n";
  for (int i = 0; i < 7; ++i) twice += "  - {panel: p" + std::to_string(i) + "}\n";
  twice += "  - insert: zz.F\n";
  const std::string inserting = "kind: view\nsize: [10, 10]\nnodes:\n  - {panel: a}\n";
  pbtest::TempRes res(std::map<std::string, std::string>{
      {"zz/F.yaml", "kind: fragment\nnodes:\n  - {embed: zz.Gone}\n"},
      {"zz/Twice.yaml", twice},
      {"zz/A.yaml", "kind: fragment\nnodes:\n  - {panel: a}\n  - insert: zz.F\n"},
      {"zz/B.yaml", inserting + "  - insert: zz.F\n"},
      {"zz/Z.yaml", inserting + "  - insert: zz.A\n"},
      {"zz/Y.yaml", inserting + "  - {panel: b}\n  - insert: zz.A\n  - insert: zz.F\n"}});
  auto at = [&](const std::string& file, int line) {
    return res.path("zz/" + file + ".yaml") + ":" + std::to_string(line);
  };
  // How the modules are checked, and where the one finding about F's node is inserted at.
  struct Case {
    std::function<std::vector<Finding>(Library&)> check;
    std::string insertedAt;
  };
  auto modules = [](std::vector<std::string> named) {
    return [named](Library& lib) { return checkModules(lib, named); };
  };
  auto one = [](std::string module) {
    return [module](Library& lib) { return checkModule(lib, module); };
  };
  const std::pair<const char*, Case> cases[] = {
      {"checkModule Twice", {one("zz.Twice"), at("Twice", 4)}},
      {"checkModules Twice", {modules({"zz.Twice"}), at("Twice", 4)}},
      {"checkModule Y", {one("zz.Y"), at("A", 4) + ", " + at("Y", 6)}},
      {"B and Z", {modules({"zz.B", "zz.Z"}), at("B", 5)}},
      {"Z and B", {modules({"zz.Z", "zz.B"}), at("B", 5)}},
      {"Z and Y", {modules({"zz.Z", "zz.Y"}), at("A", 4) + ", " + at("Y", 6)}},
      {"A and Z", {modules({"zz.A", "zz.Z"}), at("A", 4) + ", " + at("Z", 5)}},
      {"F and Z", {modules({"zz.F", "zz.Z"}), at("A", 4) + ", " + at("Z", 5)}},
      {"all", {[](Library& lib) { return checkAll(lib); }, at("B", 5)}},
  };
  for (auto& [what, c] : cases) {
    SCOPED_TRACE(what);
    Library lib;
    lib.setResourceDir(res.path("."));
    std::vector<std::string> inserts;
    for (auto& f : c.check(lib))
      if (f.file == res.path("zz/F.yaml")) inserts.push_back(f.insertedAt);
    EXPECT_EQ(inserts, std::vector<std::string>{c.insertedAt});
  }
}

// A fragment checked itself tells what the build of every layout that inserts it meets, in the
// words of that layout's check but for where it is inserted: a frame its atlas lacks, an embed
// of a fragment, and each search made within the fragment's bound in the order of the build of
// a layout inserting it (the embeds of no module first, then a frame). What only a layout's
// place for it reaches is not its own: layouts embedding one another past the limit.
TEST(Check, AFragmentCheckedItselfTellsWhatTheBuildsInsertingItMeet) {
  std::map<std::string, std::string> files;
  const std::string view = "kind: view\nsize: [10, 10]\nnodes: [{panel: p}]\n";
  for (int i = 0; i < 100; ++i) files["zz/" + longViewName(i).substr(3) + ".yaml"] = view;
  std::string plist = "<plist><dict><key>frames</key><dict><key>apple.png</key><dict/>";
  for (int i = 0; i < 900; ++i)
    plist += "<key>frame_" + std::to_string(10000 + i) + "_of_many.png</key><dict/>";
  files["art/zz/texture/zz_1.plist"] = plist + "</dict></dict></plist>";
  auto fragment = [&](const std::string& name, const std::string& nodes) {
    files["zz/" + name + ".yaml"] = "kind: fragment\natlas: zz_1\nnodes:\n" + nodes;
    files["zz/In" + name + ".yaml"] =
        "kind: view\nsize: [10, 10]\nnodes:\n  - {panel: a}\n  - insert: zz." + name + "\n";
  };
  fragment("Frame", "  - {sprite: sp, frame: appel, size: [1, 1]}\n");
  fragment("Embed", "  - {panel: q}\n  - {embed: zz.Frame}\n");
  fragment("Order", "  - {image: i, frame: frame_10117_of_mnay, size: [1, 1]}\n  - {embed: " +
                        misspeltView(5) + "}\n");
  // zz.X1 embeds zz.X2, ... zz.X15 embeds zz.X16: within the limit from zz.X1, past it from a
  // layout that embeds zz.X1.
  for (int i = 1; i <= 16; ++i)
    files["zz/X" + std::to_string(i) + ".yaml"] =
        "kind: view\nsize: [10, 10]\nnodes:\n" +
        (i < 16 ? "  - {embed: zz.X" + std::to_string(i + 1) + "}\n" : "  - {panel: p}\n");
  fragment("Deep", "  - {embed: zz.X1}\n");
  pbtest::TempRes res(files);

  auto texts = [](std::vector<Finding> found) {
    std::vector<std::string> out;
    for (auto& f : found) {
      f.insertedAt.clear();
      out.push_back(f.text());
    }
    return out;
  };
  const std::pair<const char*, bool> cases[] = {
      {"Frame", true}, {"Embed", true}, {"Order", true}, {"Deep", false}};
  for (auto& [name, own] : cases) {
    SCOPED_TRACE(name);
    const std::string module = std::string("zz.") + name;
    const auto inserting = texts(checkModule(*strictLibrary(res), "zz.In" + std::string(name)));
    ASSERT_FALSE(inserting.empty());
    const auto alone = texts(checkModule(*strictLibrary(res), module));
    EXPECT_EQ(alone, own ? inserting : std::vector<std::string>{});
  }
}

// A clip's finding is known once what it delivered passes what is stated, with as much of it
// as a finding quotes: a thousand clips over 150,000 cues, each stated to play none, cost what
// is stated, not what each clip plays. The length a finding gives is still the whole clip's.
TEST(Check, AClipStatedWronglyIsPlayedNoFurtherThanItsFinding) {
  const int cues = 150000, clips = 1000;
  // Each cue `FRAME e`: of the frames before each, the bytes that their cues take.
  std::vector<std::size_t> before{0};
  std::string events;
  for (int f = 0; f < cues; ++f) {
    const std::string cue = std::to_string(f) + " e";
    before.push_back(before.back() + cue.size());
    events += (f ? "; " : "") + std::to_string(f) + ": e";
  }
  std::string list = "[[act1, 0, " + std::to_string(cues - 1) + "]", plays = "expect:\n  plays:\n";
  auto from = [&](int i) { return i * 97; };
  auto to = [&](int i) { return cues - 1 - i * 3; };
  for (int i = 0; i < clips; ++i) {
    list += ", [c" + std::to_string(i) + ", " + std::to_string(from(i)) + ", " +
            std::to_string(to(i)) + "]";
    plays += "    c" + std::to_string(i) + ": \"\"\n";
  }
  pbtest::TempRes res(
      {{"test/Rig.yaml", rig("        visible: \"0: shown\"\n        alpha: \"0: 255\"\n"
                             "    events: \"" +
                                 events + "\"\n",
                             list + "]", plays)}});
  std::size_t played = 0;
  for (auto& f : res.check("test.Rig")) {
    if (!f.place.starts_with("expect plays ")) continue;
    const int i = std::stoi(f.place.substr(std::string("expect plays c").size()));
    std::string text;
    for (int c = from(i); text.size() <= kMaxQuoted; ++c)
      text += (text.empty() ? "" : "; ") + std::to_string(c) + " e";
    const std::size_t bytes = before[static_cast<std::size_t>(to(i)) + 1] -
                              before[static_cast<std::size_t>(from(i))] +
                              2 * static_cast<std::size_t>(to(i) - from(i));
    ASSERT_EQ(f.reason, "delivers \"" + text.substr(0, kMaxQuoted) + "... (" +
                            std::to_string(bytes) + " bytes)\", stated \"\"");
    ++played;
  }
  EXPECT_EQ(played, static_cast<std::size_t>(clips));
}

// A library whose strict mode, suggesting or art folder changes between two checks tells, on
// the second, what a fresh library of those settings would: the description's bound and
// answers begin again, and the atlases and files are those of the art folder now set, as they
// are on disk when it is set (the same folder set again reads them again). The first check of
// zz.W runs out its bound on 300 embeds of no module (names long and costly to search for);
// after it, the build meets the frame misspelt first, and a fresh bound has room for its
// search.
TEST(Check, ALibraryWhoseSettingsChangeTellsWhatAFreshOneWould) {
  std::map<std::string, std::string> files;
  const std::string view = "kind: view\nsize: [10, 10]\nnodes: [{panel: p}]\n";
  for (int i = 0; i < 400; ++i) files["zz/" + longViewName(i).substr(3) + ".yaml"] = view;
  const std::string lamp =
      "kind: view\nsize: [10, 10]\natlas: t_1\nnodes:\n  - {image: i, frame: lamp_off, size: "
      "[1, 1]}\n";
  files["zz/V.yaml"] = lamp;
  std::string embeds;
  for (int i = 0; i < 300; ++i) embeds += "  - {embed: " + misspeltView(i) + "}\n";
  files["zz/W.yaml"] = lamp + embeds;
  files["zz/I.yaml"] =
      "kind: view\nsize: [10, 10]\nnodes:\n  - {image: i, file: lamp.png, size: [1, 1]}\n";
  files["a/lamp.png"] = "";
  auto atlas = [](const char* frame) {
    return std::string("<plist><dict><key>frames</key><dict><key>") + frame +
           ".png</key><dict/></dict></dict></plist>";
  };
  files["a/t/texture/t_1.plist"] = atlas("lamp_on");
  files["b/t/texture/t_1.plist"] = atlas("lamp_off");
  pbtest::TempRes res(files);

  struct Settings {
    bool strict = true, suggesting = true;
    const char* art = "a";
  };
  auto set = [&](Library& lib, const Settings& s) {
    lib.setStrict(s.strict);
    innerOf(lib).setSuggesting(s.suggesting);
    lib.setArtDirectory(res.path(s.art));
  };
  auto texts = [](const std::vector<Finding>& found) {
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.text());
    return out;
  };
  auto told = [](const std::vector<std::string>& found, const std::string& what) {
    return std::count_if(found.begin(), found.end(),
                         [&](auto& t) { return t.find(what) != std::string::npos; });
  };
  auto fresh = [&](const std::string& module, const Settings& s) {
    Library lib;
    lib.setResourceDir(res.path("."));
    set(lib, s);
    return texts(checkModules(lib, {module}));
  };
  // What a fresh library tells: strict, the frame told the one of folder a's atlas within a
  // bound the embeds then run out; of folder b's atlas, the frame found.
  const std::string lampOn = "not in atlas \"t/texture/t_1.plist\"; did you mean `lamp_on`?";
  const auto strictW = fresh("zz.W", {});
  ASSERT_EQ(told(strictW, lampOn), 1) << strictW.back();
  ASSERT_GT(told(strictW, "no layout module"), told(strictW, "did you mean")) << strictW.front();
  const auto strictV = fresh("zz.V", {});
  ASSERT_EQ(strictV.size(), 1u);
  ASSERT_EQ(told(strictV, lampOn), 1) << strictV.front();
  ASSERT_EQ(fresh("zz.V", {.art = "b"}), std::vector<std::string>{});
  // The image's file in folder a, and none in folder b.
  ASSERT_EQ(fresh("zz.I", {}), std::vector<std::string>{});
  const auto noFile = fresh("zz.I", {.art = "b"});
  ASSERT_EQ(noFile.size(), 1u);
  ASSERT_EQ(told(noFile, "file not found: looked for " + res.path("b/lamp.png")), 1)
      << noFile.front();

  struct Row {
    const char* what;
    const char* module;
    Settings first, then;
    bool rewritten = false;  // folder a's atlas written anew on disk, listing lamp_off, and the
                             // folder set again
  };
  const Row rows[] = {
      {"strict mode switched on", "zz.W", {.strict = false}, {}},
      {"suggestions switched off, then on", "zz.W", {.suggesting = false}, {}},
      {"another art folder", "zz.V", {}, {.art = "b"}},
      {"another art folder, then the first again", "zz.V", {.art = "b"}, {}},
      {"another art folder, without the image's file", "zz.I", {}, {.art = "b"}},
      {"the same art folder again, its atlas changed on disk", "zz.V", {}, {}, true},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    Library lib;
    lib.setResourceDir(res.path("."));
    set(lib, row.first);
    const auto before = texts(checkModules(lib, {row.module}));
    EXPECT_EQ(before, fresh(row.module, row.first));
    // Only what changes is set, so that nothing else begins the bound again.
    if (row.then.strict != row.first.strict) lib.setStrict(row.then.strict);
    if (row.then.suggesting != row.first.suggesting)
      innerOf(lib).setSuggesting(row.then.suggesting);
    if (row.rewritten) std::ofstream(res.path("a/t/texture/t_1.plist")) << atlas("lamp_off");
    if (std::string_view(row.then.art) != row.first.art || row.rewritten)
      lib.setArtDirectory(res.path(row.then.art));
    const auto after = texts(checkModules(lib, {row.module})), want = fresh(row.module, row.then);
    EXPECT_EQ(told(after, lampOn), told(want, lampOn));  // the frame the build meets first
    EXPECT_EQ(after, want);
    if (row.rewritten) std::ofstream(res.path("a/t/texture/t_1.plist")) << atlas("lamp_on");
  }
}

// A `*` in a stated pair leaves that number open: a height stated without its x.
TEST(Check, AStarLeavesOneNumberOfAPairOpen) {
  const std::string skin = "        visible: \"0: shown\"\n        alpha: \"0: 255; 9: 255 h\"\n";
  const AtStatement cases[] = {
      {"4: b pos (*, 0)", ""},
      {"4: b pos (0, *), scale (*, 1)", ""},
      {"4: b pos ( * , 0)", ""},
      {"4: b pos (*, 2.5)", "at frame 4 `b` pos is (0, 0), stated (*, 2.5)"},
      {"4: b pos (3, *)", "at frame 4 `b` pos is (0, 0), stated (3, *)"},
      {"4: b scale (*, 2)", "at frame 4 `b` scale is (1, 1), stated (*, 2)"},
      {"4: b pos *", "cannot read `pos *`"},
      {"4: b pos (*)", "cannot read `pos (*)`"},
  };
  checkStatements(skin, "[[act1, 0, 9]]", kStill, cases);
}

// A stated number holds to half a unit of its last written digit, an exponent counted: one
// below zero moves that digit down, one above zero counts as none. That holds at every
// precision and at both ends of the half unit, the noise of doubles aside: a few units in the
// last place of the numbers compared and of the keys a tweened value lies between.
TEST(Check, AStatedNumberHoldsToHalfAUnitOfItsLastDigit) {
  const std::string skin = "        visible: \"0: shown\"\n        alpha: \"0: 255\"\n";
  const std::string bone =
      "    position: \"0: (0.4, 255); 1: (1.0000000045, 0.0010000000045); 2: (1.0000000055, "
      "0.0010000000055); 3: (3.5e-19, 255.003); 4: (999999.95, 0) h; 5: (100, 0); 7: (-99.7, 0); "
      "8: (999999.9, 0); 1008: (0.1, 0)\"\n"
      "    scale: \"0: (0.0014, 0.0016)\"\n    skew: \"0: 0\"\n";
  const AtStatement cases[] = {
      {"0: b pos (4e-1, 255)", ""},
      {"0: b pos (0.4, 2.55e2)", ""},
      {"0: b pos (0.4, 2.55e+2)", ""},
      {"0: b pos (0.4, 0.0255e4)", ""},
      {"0: b pos (1e-3, 255)", "at frame 0 `b` pos is (0.4, 255), stated (1e-3, 255)"},
      {"0: b pos (1E-1, 255)", "at frame 0 `b` pos is (0.4, 255), stated (1E-1, 255)"},
      {"0: b pos (0.4, 2.5e2)", "at frame 0 `b` pos is (0.4, 255), stated (0.4, 2.5e2)"},
      // 1e-3 covers 0.0005 to 0.0015; 1.5e-3 covers 0.00145 to 0.00155.
      {"0: b scale (1e-3, 2e-3)", ""},
      {"0: b scale (1.4E-3, 16e-4)", ""},
      {"0: b scale (1e-3, 1e-3)", "at frame 0 `b` scale is (0.0014, 0.0016), stated (1e-3, 1e-3)"},
      {"0: b scale (1.5e-3, 1.5e-3)",
       "at frame 0 `b` scale is (0.0014, 0.0016), stated (1.5e-3, 1.5e-3)"},
      {"0: b scale (0e-99999999999, 0)",
       "at frame 0 `b` scale is (0.0014, 0.0016), stated (0e-99999999999, 0)"},
      // 2.55e2 has two decimals, its exponent none: it covers 254.995 to 255.005.
      {"3: b pos (*, 2.55e2)", ""},
      // Eight decimals cover half a unit of the eighth, 5e-9; moved down by e-3, 5e-12.
      {"1: b pos (1.00000000, 1.00000000e-3)", ""},
      {"2: b pos (1.00000000, *)",
       "at frame 2 `b` pos is (1.000000006, 0.001), stated (1.00000000, *)"},
      {"2: b pos (*, 1.00000000e-3)",
       "at frame 2 `b` pos is (1, 0.001000000005), stated (*, 1.00000000e-3)"},
      // Eighteen decimals cover 3.5e-19, nineteen do not.
      {"3: b pos (0.000000000000000000, *)", ""},
      {"3: b pos (0.0000000000000000000, *)",
       "at frame 3 `b` pos is (3.5e-19, 255.003), stated (0.0000000000000000000, *)"},
      // The ends of the half unit hold, where the double's difference is past it by its noise.
      {"4: b pos (1000000.0, 0)", ""},
      // Halfway from 100 to -99.7 the tween gives 0.15000000000000568: its noise is of the keys.
      {"6: b pos (0.1, 0)", ""},
      {"6: b pos (0.2, 0)", ""},
      // 995 frames from 999999.9 to 0.1 it gives 5000.098999999929: out by 7e-11, within the
      // noise of the key before, though past that of the key after and of the value itself.
      {"1003: b pos (5000.0990000000, 0)", ""},
  };
  checkStatements(skin, "[[act1, 0, 1008]]", bone, cases);
}

// A comma outside parentheses parts two properties of a statement where a property's name
// follows it; any other stays in the value, so that a number written with a decimal comma is one
// property that cannot be read, told how to write it where written so it would be read.
TEST(Check, AStatementsCommaPartsPropertiesOnlyBeforeAName) {
  const std::string skin = "        visible: \"0: shown\"\n        alpha: \"0: 255\"\n";
  const std::string advice = "; write the decimal point as a point: ";
  struct Case {
    const char* statement;
    std::vector<std::string> found;  // the reasons, in order
  };
  const Case cases[] = {
      {"0: s alpha 255, visible shown", {}},
      {"0: s alpha 255,visible shown", {}},
      {"0: s alpha 25, x 3", {"at frame 0 `s` alpha is 255, stated 25", "cannot read `x 3`"}},
      {"0: s alpha 25,5", {"`alpha 25,5` has a decimal comma" + advice + "`25.5`"}},
      {"0: s alpha 25,5, visible hidden",
       {"`alpha 25,5` has a decimal comma" + advice + "`25.5`",
        "at frame 0 `s` visible is shown, stated hidden"}},
      {"0: b pos (1,5, 2)", {"`pos (1,5, 2)` has a decimal comma" + advice + "`(1.5, 2)`"}},
      {"0: b pos (*, 1,5)", {"`pos (*, 1,5)` has a decimal comma" + advice + "`(*, 1.5)`"}},
      {"0: s alpha 25, 5", {"cannot read `alpha 25, 5`"}},
      {"0: s alpha 255,", {"cannot read `alpha 255,`"}},
      // Not where written with a point it would not be read either.
      {"0: s alpha 300,5", {"cannot read `alpha 300,5`"}},
      {"0: s z 1,5", {"cannot read `z 1,5`"}},
      {"0: s alpha 0,5,5", {"cannot read `alpha 0,5,5`"}},
      {"0: s alfa 25,5", {"cannot read `alfa 25,5`"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.statement);
    pbtest::TempRes res(
        {{"test/Rig.yaml",
          rig(skin, "[[act1, 0, 9]]", std::string("expect:\n  at: [\"") + c.statement + "\"]\n")}});
    std::vector<std::string> found;
    for (auto& f : res.check("test.Rig")) {
      EXPECT_EQ(f.place, "expect at");
      found.push_back(f.reason);
    }
    EXPECT_EQ(found, c.found);
  }
}

TEST(Check, ScenesEmbedOnlyModulesThatExistAndPinsAgree) {
  pbtest::TempRes res(std::map<std::string, std::string>{
      {"S.yaml",
       "kind: scene\nnodes:\n  - panel: p\n    pos: [10, 20]\n    size: [100, 50]\n"
       "    pin: {left: 10.0004, right: 851}\n    children:\n      - embed: gone.Away\n"}});
  auto text = findings(res, "S");
  EXPECT_NE(text.find("embed `gone.Away`: no layout module `gone.Away`"), std::string::npos)
      << text;
  EXPECT_NE(text.find("pinned right 851, the rule gives 850"), std::string::npos) << text;
  EXPECT_EQ(text.find("pinned left"), std::string::npos) << text;  // within the fourth decimal
}

// A fragment's top-level node is placed where a layout inserts it: its pin is checked there,
// against the parent that layout gives it, and not where no layout places it. A pin of a node
// within the fragment's own is the fragment's, wherever it is inserted.
TEST(Check, AFragmentsPinIsHeldToWhereALayoutPlacesIt) {
  pbtest::TempRes res(std::map<std::string, std::string>{
      {"zz/F.yaml",
       "kind: fragment\nnodes:\n  - panel: p\n    pos: [1, 1]\n    size: [2, 2]\n"
       "    pin: {right: 7}\n    children:\n      - panel: q\n        pos: [1, 1]\n"
       "        size: [1, 1]\n        pin: {right: 3}\n"},
      {"zz/A.yaml", "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.F\n"},
      {"zz/B.yaml", "kind: view\nsize: [20, 20]\nnodes:\n  - insert: zz.F\n"}});
  const std::string inA = " (inserted at " + res.path("zz/A.yaml") + ":4)";
  const std::string inB = " (inserted at " + res.path("zz/B.yaml") + ":4)";
  const std::string top = res.path("zz/F.yaml") + ":6: `p`: pinned right 7, the rule gives 17";
  const std::string inner = res.path("zz/F.yaml") + ":11: `q`: pinned right 3, the rule gives 0";
  // In the order the findings come, which the check leaves open.
  using Texts = std::multiset<std::string>;
  auto texts = [](const std::vector<Finding>& found) {
    Texts out;
    for (auto& f : found) out.insert(f.text());
    return out;
  };
  const std::pair<std::vector<std::string>, Texts> cases[] = {
      {{"zz.F"}, {inner}},
      {{"zz.A"}, {inner + inA}},
      {{"zz.B"}, {top + inB, inner + inB}},
      {{"zz.F", "zz.A"}, {inner + inA}},
      {{"zz.F", "zz.B", "zz.A"}, {top + inB, inner + inA}},
  };
  for (auto& [modules, want] : cases) {
    SCOPED_TRACE(pbtest::joined(modules));
    Library lib;
    lib.setResourceDir(res.path("."));
    EXPECT_EQ(texts(checkModules(lib, modules)), want);
  }
  Library lib;
  lib.setResourceDir(res.path("."));
  EXPECT_EQ(texts(checkAll(lib)), (Texts{top + inB, inner + inA}));
}

TEST(Check, PinsOnAnInnerRootAreStoredAndCompared) {
  // An inner root counts as size 0 and is placed by its origin.
  pbtest::TempRes res(std::map<std::string, std::string>{
      {"standins.yaml", "test.Thing: component\n"},
      {"S.yaml",
       "kind: scene\nnodes:\n  - panel: p\n    pos: [10, 20]\n    size: [100, 50]\n"
       "    children:\n      - embed: test.Thing\n        pos: [40, 10]\n"
       "        pin: {left: 40, right: 59, top: 40.0004, percentX: 0.4}\n"}});
  auto text = findings(res, "S");
  EXPECT_NE(text.find("pinned right 59, the rule gives 60"), std::string::npos) << text;
  EXPECT_EQ(text.find("pinned left"), std::string::npos) << text;
  EXPECT_EQ(text.find("pinned top"), std::string::npos) << text;
  EXPECT_EQ(text.find("pinned percentX"), std::string::npos) << text;
  auto inner = res.create("S").node("test_Thing");
  ASSERT_TRUE(inner && inner->layout);
  EXPECT_EQ(inner->layout->right, 59);  // the stated value is what the layout component keeps
  EXPECT_EQ(inner->layout->top, 40.0004);
}

// The modules named are checked with every layout they embed, as a check of everything checks
// them, in whichever order they are named and whatever was checked before.
TEST(Check, ModulesNamedFindWhatTheyEmbedInAnyOrder) {
  // a.V0 embeds a.V1, ... a.V16 embeds a.V17, a panel: a.V0 and a.V1 embed past the limit.
  std::map<std::string, std::string> files;
  for (int i = 0; i <= 17; ++i)
    files["a/V" + std::to_string(i) + ".yaml"] =
        "kind: view\nsize: [10, 10]\nnodes: [" +
        (i < 17 ? "{embed: a.V" + std::to_string(i + 1) + "}" : std::string("{panel: p}")) + "]\n";
  // The findings, each a line, sorted; the folder written $RES/.
  auto texts = [](pbtest::TempRes& res, const std::vector<Finding>& found) {
    std::vector<std::string> lines;
    for (auto& f : found) {
      std::string t = f.text();
      lines.push_back(t.replace(0, res.path("").size(), "$RES/"));
    }
    std::sort(lines.begin(), lines.end());
    return pbtest::joined(lines);
  };
  auto chain = [](int from, int to) {
    std::string c;
    for (int i = from; i <= to; ++i) c += (c.empty() ? "a.V" : " -> a.V") + std::to_string(i);
    return c;
  };
  const std::string deep = ": layouts embed one another more than 16 deep: ";
  pbtest::TempRes all(files);
  const std::string every = texts(all, checkAll(all.library()));
  EXPECT_EQ(every, "$RES/a/V15.yaml:3: embed `a.V16`" + deep + chain(0, 16) +
                       " $RES/a/V16.yaml:3: embed `a.V17`" + deep + chain(1, 17));
  const std::vector<std::string> orders[] = {
      {"a.V0"}, {"a.V1", "a.V0"}, {"a.V2", "a.V0"}, {"a.V17", "a.V9", "a.V2", "a.V1", "a.V0"}};
  for (auto& named : orders) {
    SCOPED_TRACE(pbtest::joined(named));
    pbtest::TempRes res(files);
    EXPECT_EQ(texts(res, checkModules(res.library(), named)), every);
  }
}

// Listing what the modules named embed reads their descriptions and searches nothing outside
// them: a module of no file (an insert of none, a stand-in, a name of none) is told, with what
// is spelt nearest it, by the check of the module that names it, within its bound.
TEST(Check, ListingWhatModulesEmbedSearchesNothing) {
  pbtest::TempRes res(
      {{"zz/V.yaml", "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.Mising\n"},
       {"zz/W.yaml", "kind: view\nsize: [10, 10]\nnodes:\n  - insert: zz.F\n  - {embed: zz.L}\n"},
       {"zz/F.yaml", "kind: fragment\nnodes:\n  - insert: zz.Misingg\n"},
       {"zz/L.yaml", "kind: view\nsize: [1, 1]\nnodes:\n  - insert: zz.Mis\n"},
       {"zz/Missing.yaml", "kind: fragment\nnodes: [{panel: p}]\n"},
       {"standins.yaml", "zz.Thing: view\n"}});
  const std::vector<std::string> named = {"zz.V", "zz.W", "zz.Thing", "zz.Nothing"};
  // What the registry keeps once the modules are read, and nothing else asked of it.
  pb::Library read;
  read.setResourceDir(res.path("."));
  for (auto& m : {"zz.V", "zz.W", "zz.F", "zz.L"}) {
    try {
      innerOf(read).registry().description(m);
    } catch (const LayoutError&) {
    }
  }
  EXPECT_EQ(modulesChecked(res.library(), named),
            (std::vector<std::string>{"zz.V", "zz.W", "zz.L", "zz.Thing", "zz.Nothing"}));
  EXPECT_EQ(res.registry().rememberedBytes(), innerOf(read).registry().rememberedBytes());
  // The checks still tell each, spelt nearest.
  std::string text;
  for (auto& f : checkModules(res.library(), {"zz.V", "zz.W"})) text += f.reason + "\n";
  EXPECT_NE(text.find("no layout module `zz.Mising`; did you mean `zz.Missing`?"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("no layout module `zz.Misingg`; did you mean `zz.Missing`?"),
            std::string::npos)
      << text;
}

// What the check walks for what a module embeds: its description as written, its inserts left
// as they are, where it reads or does not read only for them; where a value of its own does not
// read, what its node lists as written embed and insert; where its text is no YAML or it has
// no file, the error that says so.
TEST(Check, AModuleAsWrittenHoldsWhatItEmbedsWhereverItsTextReadsAsYaml) {
  struct Case {
    const char* what;
    std::string text;  // of S.yaml
    std::string held;  // what it embeds and inserts, in tree order, or its error's reason
    std::string module = "S";
  };
  const std::string scene = "kind: scene\nnodes:\n", embed = "      - embed: t.V\n";
  // An embed below `panels` nested panels, the outer one holding `own` of its own.
  auto nested = [&](int panels, const std::string& own) {
    std::string inner = "[{embed: t.V}]";
    for (int i = 1; i < panels; ++i) inner = "[{panel: p, children: " + inner + "}]";
    return scene + "  - panel: p\n" + own + "    children: " + inner + "\n";
  };
  const Case cases[] = {
      {"a scene that reads", scene + "  - panel: p\n    children:\n" + embed, "embed t.V"},
      {"a tag its fragment lacks",
       scene + "  - embed: t.V\n  - insert: fragments.a\n    tags: {nothing: 1}\n",
       "embed t.V, insert fragments.a"},
      {"a value of its own",
       scene + "  - panel: p\n    tag: x\n    children:\n" + embed + "  - insert: fragments.a\n",
       "embed t.V, insert fragments.a"},
      {"a value of its own at the top, and a kind misspelt",
       "kind: veiw\nsize: [1, x]\nnodes:\n  - list: l\n    direction: up\n    items:\n"
       "      - embed: t.V\n",
       "embed t.V"},
      {"a list that holds itself through an alias, walked once",
       "kind: scene\nnodes: &a\n  - panel: p\n    tag: x\n    children: *a\n  - embed: t.V\n",
       "embed t.V"},
      // No deeper than the reader reads nodes.
      {"a scene that reads, an embed below as many nested panels as nodes nest",
       nested(kMaxChildrenDepth, ""), "embed t.V"},
      {"an embed below as many nested panels as nodes nest",
       nested(kMaxChildrenDepth, "    tag: x\n"), "embed t.V"},
      {"an embed below one nested panel more", nested(kMaxChildrenDepth + 1, "    tag: x\n"), ""},
      {"an embed and an insert of no module path, in a text that does not read",
       scene + "  - embed: ../x\n  - insert: [a]\n  - panel: p\n    tag: x\n", ""},
      {"a text that is no YAML", scene + "\t- embed: t.V\n",
       "a tab in the indentation of line 3: indent with spaces (YAML: illegal block entry)"},
      {"a module of no file", scene, "no layout module `t.W`; did you mean `t.V`?", "t.W"},
      {"the list of stand-ins", scene, "the list of stand-ins is not a layout module", "standins"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res({{"S.yaml", c.text},
                         {"t/V.yaml", "kind: view\nsize: [1, 1]\n"},
                         {"fragments/a.yaml", "kind: fragment\nnodes:\n  - panel: x\n"},
                         {"standins.yaml", "t.Thing: view\n"}});
    std::string held;
    try {
      std::function<void(const std::vector<NodeDesc>&)> walk = [&](auto& nodes) {
        for (auto& n : nodes) {
          if (n.entry != NodeDesc::Entry::Node)
            held += (held.empty() ? "" : ", ") +
                    std::string(n.entry == NodeDesc::Entry::Embed ? "embed " : "insert ") +
                    n.module;
          walk(n.children);
        }
      };
      walk(res.registry().asWritten(c.module)->nodes);
    } catch (const LayoutError& e) {
      held = e.reason();
    }
    EXPECT_EQ(held, c.held);
  }
}

// Fragments nested past the limit or inserting one another are told as each module alone tells
// them, whatever was read before: a fragment reads the same whoever inserts it. K1 ... K12 each
// insert the next (K3's chain below is nine long, K4's eight); V1 ... V5 each insert one of
// K1 ... K5; F and G insert each other, V inserting F and W inserting G; C1 ... C11 each insert
// the next and C11 C1, X inserting C7 (a long cycle is told by its first members and its length).
// Each set, checked in
// every order, tells the findings of its modules checked each alone, each once; each view's
// build refuses as its check alone tells, whatever was built before.
TEST(Check, FragmentsNestedTooDeepOrInsertingEachOtherAreToldAsAlone) {
  std::map<std::string, std::string> files;
  const std::string fragment = "kind: fragment\nnodes:\n", view = "kind: view\nsize: [10, 10]\n";
  for (int i = 1; i <= 12; ++i)
    files["zz/K" + std::to_string(i) + ".yaml"] =
        fragment + (i < 12 ? "  - insert: zz.K" + std::to_string(i + 1) + "\n" : "  - panel: p\n");
  for (int i = 1; i <= 5; ++i)
    files["zz/V" + std::to_string(i) + ".yaml"] =
        view + "nodes:\n  - insert: zz.K" + std::to_string(i) + "\n";
  files["zz/F.yaml"] = fragment + "  - insert: zz.G\n";
  files["zz/G.yaml"] = fragment + "  - panel: x\n  - insert: zz.F\n";
  files["zz/V.yaml"] = view + "nodes:\n  - insert: zz.F\n";
  files["zz/W.yaml"] = view + "nodes:\n  - {panel: q}\n  - insert: zz.G\n";
  for (int i = 1; i <= 11; ++i)
    files["zz/C" + std::to_string(i) + ".yaml"] =
        fragment + "  - insert: zz.C" + std::to_string(i % 11 + 1) + "\n";
  files["zz/X.yaml"] = view + "nodes:\n  - insert: zz.C7\n";
  pbtest::TempRes res(files);
  auto library = [&] {
    auto lib = std::make_unique<Library>();
    lib->setResourceDir(res.path("."));
    return lib;
  };
  auto texts = [](const std::vector<Finding>& found) {
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.text());
    return out;
  };
  std::vector<std::string> modules;
  for (auto& [file, _] : files) modules.push_back("zz." + file.substr(3, file.size() - 8));
  std::map<std::string, std::vector<std::string>> alone;
  for (auto& m : modules) alone[m] = texts(checkModules(*library(), {m}));

  // Where each is told: at the insert whose chain below is too long, and at the cycle's member
  // whose module sorts first.
  std::string chain;
  for (int i = 4; i <= 12; ++i) chain += " -> zz.K" + std::to_string(i);
  const std::string deep = "insert `zz.K4`: fragments nest more than 8 levels deep: ";
  const std::vector<std::string> k3 = {res.path("zz/K3.yaml") + ":3: " + deep + "zz.K3" + chain},
                                 cycle = {
                                     res.path("zz/F.yaml") +
                                     ":3: insert `zz.G`: inserts itself: zz.F -> zz.G -> zz.F"};
  for (auto& m : {"zz.K1", "zz.K2", "zz.K3", "zz.V1", "zz.V2", "zz.V3"})
    EXPECT_EQ(alone[m], k3) << m;
  EXPECT_EQ(alone["zz.V4"],
            std::vector<std::string>{res.path("zz/V4.yaml") + ":4: " + deep + "zz.V4" + chain});
  for (auto& m : {"zz.K4", "zz.K5", "zz.V5"}) EXPECT_EQ(alone[m], std::vector<std::string>{}) << m;
  for (auto& m : {"zz.F", "zz.G", "zz.V", "zz.W"}) EXPECT_EQ(alone[m], cycle) << m;
  std::string round;
  for (int i = 1; i <= 9; ++i) round += "zz.C" + std::to_string(i) + " -> ";
  for (auto& m : {"zz.C1", "zz.C7", "zz.C11", "zz.X"})
    EXPECT_EQ(alone[m], std::vector<std::string>{res.path("zz/C1.yaml") +
                                                 ":3: insert `zz.C2`: inserts itself: " + round +
                                                 "... -> zz.C1 (11 in the cycle)"})
        << m;

  const std::vector<std::vector<std::string>> sets = {{"zz.V1", "zz.V2", "zz.V3", "zz.V4"},
                                                      {"zz.K1", "zz.K2"},
                                                      {"zz.K5", "zz.V4"},
                                                      {"zz.K3", "zz.K4", "zz.V5"},
                                                      {"zz.V", "zz.W"},
                                                      {"zz.G", "zz.V"},
                                                      {"zz.F", "zz.G", "zz.W"},
                                                      {"zz.K2", "zz.W", "zz.V4", "zz.G"},
                                                      {"zz.X", "zz.C5"},
                                                      {"zz.C11", "zz.X", "zz.V"}};
  for (auto set : sets) {
    std::sort(set.begin(), set.end());
    SCOPED_TRACE(pbtest::joined(set));
    std::set<std::string> expected;
    for (auto& m : set) expected.insert(alone[m].begin(), alone[m].end());
    do {
      auto told = texts(checkModules(*library(), set));
      EXPECT_EQ(std::set<std::string>(told.begin(), told.end()), expected)
          << "named " << pbtest::joined(set);
      EXPECT_EQ(told.size(), expected.size()) << "named " << pbtest::joined(set);
    } while (std::next_permutation(set.begin(), set.end()));
  }
  // One library checking, then building, module after module, either way round.
  auto built = [](Library& lib, const std::string& m) -> std::vector<std::string> {
    try {
      lib.create(m);
      return {};
    } catch (const LayoutError& e) {
      return {Finding{e.file(), e.place(), e.reason(), e.line(), e.insertedAt()}.text()};
    }
  };
  for (bool reversed : {false, true}) {
    auto order = modules;
    if (reversed) std::reverse(order.begin(), order.end());
    auto checking = library(), building = library();
    for (auto& m : order) {
      EXPECT_EQ(texts(checkModules(*checking, {m})), alone[m])
          << m << (reversed ? " reversed" : "");
      if (m.find("zz.V") == 0 || m == "zz.W" || m == "zz.X") {
        EXPECT_EQ(built(*building, m), alone[m]) << m << (reversed ? " reversed" : "");
      }
    }
  }
}

// A fragment that inserts itself, directly or through another, is one finding of the view that
// inserts it, and the walk for what the view embeds ends: each fragment is walked once. (Its
// test has a time limit of its own, of seconds: a walk that does not end fails there.)
TEST(Check, AFragmentInsertingItselfIsOneFindingAndAnEnd) {
  struct Case {
    const char* what;
    std::string a, b;  // fragments.a and fragments.b
    std::string found;
  };
  const std::string fragment = "kind: fragment\nnodes:\n";
  const Case cases[] = {
      {"directly", fragment + "  - insert: fragments.a\n", fragment,
       "fragments/a.yaml:3: insert `fragments.a`: inserts itself: fragments.a -> fragments.a"},
      {"through another", fragment + "  - insert: fragments.b\n",
       fragment + "  - panel: x\n  - insert: fragments.a\n",
       "fragments/a.yaml:3: insert `fragments.b`: inserts itself: fragments.a -> fragments.b -> "
       "fragments.a"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res({{"V.yaml", "kind: view\nsize: [1, 1]\nnodes:\n  - insert: fragments.a\n"},
                         {"fragments/a.yaml", c.a},
                         {"fragments/b.yaml", c.b}});
    std::vector<std::string> found;
    for (auto& f : checkModules(res.library(), {"V"})) found.push_back(f.text());
    EXPECT_EQ(found, std::vector<std::string>{res.path(c.found)});
  }
}
