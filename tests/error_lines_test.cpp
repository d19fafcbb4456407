// Errors in the form editors jump to, FILE:LINE: place: reason: the path the description was
// read from, the line of the offending key or key-list entry, and what was expected.
#include <gtest/gtest.h>

#include "picturebook/layout_error.h"
#include "support.h"

using namespace pb;
using Files = std::map<std::string, std::string>;

namespace {

// A one-bone rig whose bone's tracks are `tracks` (from line 6 on).
std::string rig(const std::string& tracks) {
  return "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n" + tracks +
         "    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n"
         "        visible: \"0: shown\"\n        alpha: \"0: 255\"\n"
         "clips: [[act1, 0, 0]]\n";
}
const std::string kScene = "kind: scene\nnodes:\n";

// `text` with its first `from` made `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The text is taken by value, so the caller's copy keeps its wording. Where `from` does not
  // occur the text comes back unchanged, so `from` has to match the YAML letter for letter for a
  // case to test what it says.
  if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// Reads one small layout for each case and compares the whole message, so that a wrong path, line,
// place, reason or suggestion fails alike. The cases go from values of the wrong type, through
// entries inside key lists, to YAML that does not parse, where the parser's own words follow in
// brackets.
TEST(ErrorLines, NameTheLineOfTheKeyOrEntryAndWhatWasExpected) {
  // A run of aliases of `a` that nearly fills a file of the largest size allowed. The loop stops
  // at most 97 bytes short of going over: the last step starts at 101 or more below the limit and
  // adds 4. The case that uses it writes 74 bytes around it, so the file stays under the limit and
  // is refused for its unknown alias, not for its size.
  std::string aliases;
  while (aliases.size() < kMaxYamlBytes - 100) aliases += "*a, ";
  // A layout that must be refused, with its message. `error` starts at the colon before the line
  // number, because the folder in front of it is known only once the case's files are written.
  struct Case {
    const char* what;
    std::string yaml;
    const char* error;  // what() after the file's path
  };
  const Case cases[] = {
      {"a pair holding a text", kScene + "  - panel: p\n    pos: [480, \"x\"]\n",
       ":4: nodes[0] `p`: `pos` expects [x, y], a list of 2 numbers: item 2, `x`, is not a number"},
      // A number of a pair or a list written with a decimal comma is told how to write it, where
      // written so it would be taken there (no size is below 0).
      {"a pair holding a number written with a decimal comma",
       kScene + "  - panel: p\n    pos: [\"1,5\", 2]\n",
       ":4: nodes[0] `p`: `pos` expects [x, y], a list of 2 numbers: item 1, `1,5`, is not a "
       "number; write the decimal point as a point: `1.5`"},
      {"a size holding a number written with a decimal comma, on its own line",
       kScene + "  - panel: p\n    size:\n      - 10\n      - 2,5\n",
       ":6: nodes[0] `p`: `size` expects [x, y], a list of 2 numbers: item 2, `2,5`, is not a "
       "number; write the decimal point as a point: `2.5`"},
      {"a skin's size holding a number written with a decimal comma",
       replaced(rig("    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"),
                "size: [10, 10]", "size: [\"10,5\", 10]"),
       ":12: skin `s`: `size` expects [x, y], a list of 2 numbers: item 1, `10,5`, is not a "
       "number; write the decimal point as a point: `10.5`"},
      {"a size holding a number below 0 written with a decimal comma",
       kScene + "  - panel: p\n    size: [\"-1,5\", 2]\n",
       ":4: nodes[0] `p`: `size` expects [x, y], a list of 2 numbers: item 1, `-1,5`, is not a "
       "number"},
      {"a pair holding commas that points make no number of",
       kScene + "  - panel: p\n    pos: [\"0,5,5\", 2]\n",
       ":4: nodes[0] `p`: `pos` expects [x, y], a list of 2 numbers: item 1, `0,5,5`, is not a "
       "number"},
      {"a colour holding a number past 255 written with a decimal comma",
       kScene + "  - panel: p\n    color: [\"255,5\", 0, 0]\n",
       ":4: nodes[0] `p`: `color` expects `white` or [r, g, b], a list of 3 numbers: item 1, "
       "`255,5`, is not a number"},
      {"a pair of three", kScene + "  - panel: p\n    size: [1, 2, 3]\n",
       ":4: nodes[0] `p`: `size` expects [x, y], a list of 2 numbers, not 3"},
      {"a word for a whole number", kScene + "  - panel: p\n    tag: abc\n",
       ":4: nodes[0] `p`: `tag` expects a whole number, not `abc`"},
      {"a word for a flag", kScene + "  - panel: p\n    visible: maybe\n",
       ":4: nodes[0] `p`: `visible` expects true or false, not `maybe`"},
      {"a list for a colour", kScene + "  - panel: p\n    color: 7\n",
       ":4: nodes[0] `p`: `color` expects `white` or [r, g, b], a list of 3 numbers, not `7`"},
      {"an unknown key, by its own line",
       kScene + "  - panel: p\n    pos: [1, 2]\n    colour: white\n",
       ":5: nodes[0] `p`: unknown key `colour` for a panel; did you mean `color`?"},
      {"an entry of a key list written over several lines",
       rig("    position: \"0: (0, 0);\n      5: (1, 1);\n      9: (2, x)\"\n    scale: \"0: 1\"\n "
           "   skew: \"0: 0\"\n"),
       ":8: bone `b` position, key 3 \"9: (2, x)\": not a position value: expected (x, y)"},
      {"an entry after a `;` written as an escape, at the line its text ends on",
       rig("    position: \"0: (0, 0)\\x3b\n      5: (1, x)\"\n    scale: \"0: 1; 2: y\"\n    "
           "skew: \"0: 0\"\n"),
       ":7: bone `b` position, key 2 \"5: (1, x)\": not a position value: expected (x, y)"},
      {"an entry of a literal block",
       rig("    position: \"0: (0, 0)\"\n    scale: |\n      0: 1;\n\n      4: x\n    skew: \"0: "
           "0\"\n"),
       ":10: bone `b` scale, key 2 \"4: x\": not a scale value: expected (x, y) or one number"},
      {"an entry of a YAML list of key lists",
       rig("    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew:\n      - \"0: 0\"\n      - "
           "\"3: 1; 4: y\"\n"),
       ":10: bone `b` skew, key 3 \"4: y\": not a skew value: expected (x, y) or one number"},
      {"an entry of a list reused by an alias, where the list is written",
       "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    skins:\n      - skin: s\n"
       "        frame: s\n        size: [10, 10]\n        visible: \"0: shown\"\n"
       "        alpha: &a \"0: 1;\n          4: x\"\n"
       "    position: \"0: (0, 0)\"\n    scale: *a\n    skew: \"0: 0\"\nclips: [[act1, 0, 0]]\n",
       ":12: bone `b` scale, key 2 \"4: x\": not a scale value: expected (x, y) or one number"},
      {"a merged value, where the merged map writes it",
       kScene + "  - panel: p\n    <<: &look\n      size: [1, x]\n  - panel: q\n    <<: *look\n",
       ":5: nodes[0] `p`: `size` expects [x, y], a list of 2 numbers: item 2, `x`, is not a "
       "number"},
      {"a key out of line", kScene + "  - panel: a\n    pos: [1, 2]\n   size: [3, 4]\n",
       ":5: the indentation does not line up: a list's `-` entries must start in one column, and a "
       "line "
       "that belongs to an entry must be indented under it (YAML: end of sequence not found)"},
      {"a key indented too deep", kScene + "  - panel: a\n    pos: [1, 2]\n      size: [3, 4]\n",
       ":5: the indentation does not line up: the keys of one map must start in one column, and a "
       "value "
       "that goes on under its key must be indented further than the key (YAML: end of map not "
       "found)"},
      {"a tab", kScene + "\t- panel: a\n",
       ":3: a tab in the indentation of line 3: indent with spaces (YAML: illegal block entry)"},
      {"an open list", kScene + "  - panel: a\n    pos: [1, 2\n  - panel: b\n",
       ":5: a `[` list is not closed by `]` (or holds a `:` or `#` that needs quotes) (YAML: end "
       "of "
       "sequence flow not found)"},
      {"an alias of nothing", kScene + "  - panel: a\n    pos: *nope\n",
       ":4: the alias `*nope` names no anchor `&nope` written before it (YAML: the referenced "
       "anchor is "
       "not defined)"},
      // The anchors are looked for once, not again before each alias of the line.
      {"an alias of nothing after a file's worth of aliases on its line",
       kScene + "  - panel: a\n    tag: &a 1\n  - panel: b\n    pos: [" + aliases + "*zz]\n",
       ":6: the alias `*zz` names no anchor `&zz` written before it (YAML: the referenced anchor "
       "is not defined)"},
      // An anchor counts from where it is written on the alias's own line, and not before.
      {"an alias of an anchor written after it on its line",
       kScene + "  - {panel: a, tag: &a 1, pos: [*a, *b, &b 2]}\n",
       ":3: the alias `*b` names no anchor `&b` written before it (YAML: the referenced anchor "
       "is not defined)"},
  };
  // The cases share nothing: each gets a resource folder of its own, so no description read for
  // one can answer for the next.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res(Files{{"S.yaml", c.yaml}});
    try {
      // Asking for the description is enough to raise these errors; no nodes are created.
      res.registry().description("S");
      // Records the failure and goes on, where `FAIL()` would return from the test and leave the
      // remaining cases untried.
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e.what(), res.path("S.yaml") + c.error);
    }
  }
}

// These mistakes do not stop the layout from being read: the check compares what the file states
// with what the timeline gives, and returns its findings as a list instead of throwing.
TEST(ErrorLines, TheCheckNamesTheLineOfWhatItFinds) {
  pbtest::TempRes res(
      Files{{"S.yaml", rig("    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
                           "    built: {pos: [1, 0]}\n") +
                           "expect:\n  tracks: 9\n"}});
  std::vector<std::string> found;
  for (auto& f : res.check("S")) found.push_back(f.text());
  const std::string file = res.path("S.yaml");
  // The lists are compared whole, so an extra finding or another order fails too. The parentheses
  // around the vector keep the macro from taking the commas between its braces as separators of
  // its own arguments.
  EXPECT_EQ(found, (std::vector<std::string>{
                       file + ":9: bone `b`: built pos (1, 0), the timeline gives (0, 0)",
                       file + ":18: expect tracks: states 9, built 7",
                   }));
}

// A finding about a key that a node, bone or skin writes stands at the line of that key (in a
// map written over several lines too, and for an atlas the file gives, at the file's `atlas`),
// not at the line where the node starts; artwork in strict mode as much as the rest.
TEST(ErrorLines, TheCheckFindsAtTheLineOfTheKeyItIsAbout) {
  // Bone `b` at line 5, its skin `s` at line 10 with its frame at 11; `skin` written from
  // line 15 on, then `bone` (the bone's keys after its skins), then the clips and `more`.
  auto rig = [](const std::string& skin, const std::string& bone = "", const std::string& more = "",
                const std::string& frame = "s") {
    return "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n"
           "    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
           "    skins:\n      - skin: s\n        frame: " +
           frame +
           "\n        size: [10, 10]\n        visible: \"0: shown\"\n"
           "        alpha: \"0: 255\"\n" +
           skin + bone + "clips: [[act1, 0, 0]]\n" + more;
  };
  const std::string pinned =
      "  - panel: p\n    size: [10, 10]\n    pin:\n      left: 0\n"
      "      right: 5\n";
  // The end of two findings, one for an atlas the skin names and one for the atlas of the file.
  // The short name `zz_1` is looked for as `zz/texture/zz_1.plist`.
  const std::string notFound = "atlas file not found: looked for $ART/zz/texture/zz_1.plist";
  // One layout, with any fragments it inserts, and the full list of what the check must say of it.
  // The marks `$RES/` and `$ART/` stand for folders that are not known until the files are
  // written.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // S.yaml the module checked
    bool strict;                               // with an atlas of the frame `s` at hand
    std::vector<std::string> found;            // $RES/ and $ART/ the folders
  };
  const Case cases[] = {
      {"a bone's built value, in a map over several lines",
       {{"S.yaml", rig("", "    built:\n      pos: [0, 0]\n      scale: 1.01\n")}},
       false,
       {"$RES/S.yaml:17: bone `b`: built scale (1.01, 1.01), the timeline gives (1, 1)"}},
      {"a skin's built values, each at its own key",
       {{"S.yaml", rig("        built:\n          visible: hidden\n          opacity: 200\n")}},
       false,
       {"$RES/S.yaml:16: skin `s`: built visible hidden, the timeline gives shown",
        "$RES/S.yaml:17: skin `s`: built opacity 200, the timeline gives 255"}},
      {"no blend-function track, for `blendTrack: false`",
       {{"S.yaml",
         "kind: component\natlas: test_1\npose: 0\nboneTracks: true\nbones:\n  - bone: b\n"
         "    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
         "    zorder: \"0: 1\"\n    color: \"0: white\"\n    alpha: \"0: 255\"\n    skins:\n"
         "      - skin: s\n        frame: s\n        size: [10, 10]\n        visible: \"0: "
         "shown\"\n"
         "    blendTrack: false\nclips: [[act1, 0, 0]]\n"}},
       false,
       {"$RES/S.yaml:18: bone `b`: no empty blend-function track (`blendTrack: true`)"}},
      {"no clip act1, at `clips` where the list starts below it",
       {{"S.yaml", replaced(rig(""), "clips: [[act1, 0, 0]]", "clips:\n  - [act2, 0, 0]")}},
       false,
       {"$RES/S.yaml:15: clips: no clip act1"}},
      {"a clip's events stated on the line below it",
       {{"S.yaml", rig("", "", "expect:\n  plays:\n    act1:\n      \"0 a\"\n")}},
       false,
       {"$RES/S.yaml:18: expect plays act1: delivers \"\", stated \"0 a\""}},
      {"a pinned margin, in a map over several lines",
       {{"S.yaml", kScene + pinned}},
       false,
       {"$RES/S.yaml:7: `p`: pinned right 5, the rule gives 950"}},
      {"a pinned margin of a node a fragment brings, in the fragment's file",
       {{"S.yaml", kScene + "  - insert: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n" + pinned}},
       false,
       {"$RES/fragments/a.yaml:7: `p`: pinned right 5, the rule gives 950 (inserted at "
        "$RES/S.yaml:3)"}},
      // The atlas lists its frame by its path: a layout writes it short, `s`.
      {"a skin's frame misspelt, with the frames spelt nearest",
       {{"S.yaml", rig("", "", "", "t")}},
       true,
       {"$RES/S.yaml:11: skin `s`, frame \"test/texture/t.png\": not in atlas "
        "\"test/texture/test_1.plist\"; did you mean `s`?"}},
      {"a skin's own atlas that is not there",
       {{"S.yaml", rig("        atlas: zz_1\n")}},
       true,
       {"$RES/S.yaml:15: skin `s`, atlas \"zz/texture/zz_1.plist\": " + notFound}},
      {"the file's atlas that is not there, for a skin",
       {{"S.yaml", replaced(rig(""), "atlas: test_1", "atlas: zz_1")}},
       true,
       {"$RES/S.yaml:2: skin `s`, atlas \"zz/texture/zz_1.plist\": " + notFound}},
      {"a node's frame misspelt, with the frames spelt nearest",
       {{"S.yaml",
         "kind: scene\natlas: test_1\nnodes:\n  - image: i\n    pos: [1, 1]\n"
         "    frame: t\n"}},
       true,
       {"$RES/S.yaml:6: `i`, frame \"test/texture/t.png\": not in atlas "
        "\"test/texture/test_1.plist\"; did you mean `s`?"}},
      {"a node's image file that is not there",
       {{"S.yaml", kScene + "  - image: i\n    pos: [1, 1]\n    file: x.png\n"}},
       true,
       {"$RES/S.yaml:5: `i`, file \"x.png\": file not found: looked for $ART/x.png"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because the case is const and the atlas below has to be added to its files.
    auto files = c.files;
    // Written for the cases that are not strict too. It lists a single frame,
    // `test/texture/s.png`, so the short name `s` is found, while `t` is missing and has `s` as
    // the nearest spelling to suggest.
    files["art/test/texture/test_1.plist"] =
        "<plist><dict><key>frames</key><dict><key>test/texture/s.png</key><dict/></dict></dict>"
        "</plist>";
    pbtest::TempRes res(files);
    // Strict mode and the art folder are both set before `check` runs, so that the missing frames
    // and files are looked for in this case's own `art` folder.
    res.library().setStrict(c.strict);
    res.library().setArtDirectory(res.path("art"));
    std::vector<std::string> found, expected;
    for (auto& f : res.check("S")) found.push_back(f.text());
    // The path of `S.yaml` less its file name leaves the folder with its closing slash, which is
    // why `$RES/` can be replaced by `dir` as it is, while the `art` path below needs a slash
    // added.
    std::string dir = res.path("S.yaml");
    dir.resize(dir.size() - std::string("S.yaml").size());
    // Taken by value, as the marks are replaced in place and the case is const.
    for (std::string f : c.found) {
      // Each mark is replaced wherever it occurs, as a finding inside a fragment holds `$RES/`
      // twice, for the fragment and for the insert. The search starts again from the front after a
      // replacement, so it ends only if the folder's path does not itself contain the mark. The
      // first pair spells out its type because the list's type is deduced from it; the second pair
      // is then converted to it.
      for (auto [from, to] :
           {std::pair<std::string, std::string>{"$RES/", dir}, {"$ART/", res.path("art") + "/"}})
        for (auto at = f.find(from); at != std::string::npos; at = f.find(from))
          f.replace(at, from.size(), to);
      expected.push_back(f);
    }
    EXPECT_EQ(found, expected);
  }
}

// A key list's mistake is found once, at the line of the list's key (`scale:`), or of the
// entry that writes the offending key where the list goes on over several lines.
TEST(ErrorLines, TheCheckNamesAKeyListsOwnLineOnceForEachMistake) {
  // Bone `b` at line 5, its scale at line 7; skin `s` at line 10, its visibility at line 13
  // and its alpha (none where it is empty) at line 14; `more` from line 15. Frames 0 to 10,
  // the end of `act2` on the last line.
  auto rig = [](const std::string& scale, const std::string& visible, const std::string& alpha,
                const std::string& more = "", const std::string& skew = "\"0: 0\"") {
    return "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n"
           "    position: \"0: (0, 0)\"\n    scale: " +
           scale + "\n    skew: " + skew +
           "\n    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n"
           "        visible: " +
           visible + "\n" + (alpha.empty() ? "" : "        alpha: " + alpha + "\n") + more +
           "clips: [[act1, 0, 0], [act2, 0, 10]]\n";
  };
  // Values without a mistake, for the tracks a case is not about, so that its findings come from
  // the one list it changes.
  const std::string shown = "\"0: shown\"", opaque = "\"0: 255\"";
  struct Case {
    const char* what;
    std::string yaml;
    std::vector<std::string> found;  // each finding after the file's path
  };
  const Case cases[] = {
      {"a list that starts late",
       rig("\"2: 1\"", shown, opaque),
       {":7: bone `b` scale: no key at frame 0"}},
      {"a key past the end, the colour that follows the alpha not told apart",
       rig("\"0: 1\"", shown, "\"0: 255; 14: 100\""),
       {":14: skin `s` alpha: key at frame 14 beyond the duration 10, the end of clip `act2` at "
        "line 15"}},
      {"a key past the end, in a list written over several lines",
       rig("\"0: 1\"", shown, "\"0: 255;\n          14: 100\""),
       {":15: skin `s` alpha: key at frame 14 beyond the duration 10, the end of clip `act2` at "
        "line 16"}},
      {"a key past the end, in a YAML list of key lists",
       rig("\"0: 1\"", shown, "\n          - \"0: 255\"\n          - \"14: 100\""),
       {":16: skin `s` alpha: key at frame 14 beyond the duration 10, the end of clip `act2` at "
        "line 17"}},
      {"a list reused by an alias, at each key that names it",
       rig("&late \"2: 1\"", shown, opaque, "", "*late"),
       {":7: bone `b` scale: no key at frame 0", ":8: bone `b` skew: no key at frame 0"}},
      {"a visibility key marked to tween",
       rig("\"0: 1\"", "\"0: shown; 5: hidden t\"", opaque),
       {":13: skin `s` visible: key at frame 5 must hold"}},
      {"an event past the end",
       rig("\"0: 1\"", shown, opaque, "    events: \"0: a; 12: b\"\n"),
       {":15: bone `b` events: key at frame 12 beyond the duration 10, the end of clip `act2` at "
        "line 16"}},
      {"a written colour that starts late",
       rig("\"0: 1\"", shown, opaque, "        color: \"3: white\"\n"),
       {":15: skin `s` color: no key at frame 0"}},
      {"no alpha, and so no colour either",
       rig("\"0: 1\"", shown, ""),
       {":10: skin `s`: no alpha track"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res(Files{{"S.yaml", c.yaml}});
    std::vector<std::string> found;
    for (auto& f : res.check("S")) found.push_back(f.text());
    std::vector<std::string> expected;
    // The expected texts start at the colon before the line number, so the path of this case's
    // file goes in front.
    for (auto& f : c.found) expected.push_back(res.path("S.yaml") + f);
    EXPECT_EQ(found, expected);
  }
}

// Two scenes insert the same fragment, and its one mistake must be reported a single time, at the
// fragment's own line, with the first scene's insert named after it.
TEST(ErrorLines, AFragmentsFindingNamesTheFragmentOnceWhereverItIsInserted) {
  const std::string scene = kScene + "  - panel: p\n  - insert: fragments.a\n";
  pbtest::TempRes res(Files{{"S1.yaml", scene},
                            {"S2.yaml", scene},
                            {"fragments/a.yaml",
                             "kind: fragment\nnodes:\n  - panel: x\n    children:\n"
                             "      - embed: common.gestur\n"},
                            {"common/gesture.yaml", "kind: view\nsize: [1, 1]\n"}});
  std::vector<std::string> found;
  // Checks the whole library, not one module, as a repeat could show only where both scenes are
  // looked at together.
  for (auto& f : checkAll(res.library())) found.push_back(f.text());
  const std::string fragment = res.path("fragments/a.yaml"),
                    inserted = " (inserted at " + res.path("S1.yaml") + ":4)";
  // One finding in all: a second one for `S2`, or one for the fragment read by itself, would make
  // the lists differ.
  EXPECT_EQ(found,
            (std::vector<std::string>{
                fragment +
                    ":5: embed `common.gestur`: no layout module `common.gestur`; did you mean "
                    "`common.gesture`?" +
                    inserted,
            }));
}
