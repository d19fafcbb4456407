#include <gtest/gtest.h>

#include "picturebook/layout_error.h"
#include "picturebook/registry.h"
#include "support.h"

using namespace pb;

namespace {

// A one-bone rig: bone `b` at line 5, skin `s` at line 10; what `skin`, then `bone`, add starts at
// line 14.
std::string rig(const std::string& skin, const std::string& bone = "", const std::string& extra = "") {
  return "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
         "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n      - skin: s\n        frame: s\n"
         "        size: [10, 10]\n        visible: \"0: shown\"\n" +
         skin + bone + "clips: [[act1, 0, 0]]\n" + extra;
}

// Seven lists, each holding ten aliases of the one before: a million nodes from 2 KB.
std::string aliasBomb() {
  std::string y = "kind: scene\nnodes:\n  - panel: l0\n    children: &c0 [{panel: p}]\n";
  for (int i = 1; i <= 6; ++i) {
    y += "  - panel: l" + std::to_string(i) + "\n    children: &c" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j) y += (j ? ", " : "") + std::string("{panel: q, children: *c") + std::to_string(i - 1) + "}";
    y += "]\n";
  }
  return y;
}

}  // namespace

TEST(Loader, MalformedDescriptionsGiveOneClearError) {
  const std::string scene = "kind: scene\nnodes:\n";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // S.yaml is the module read
    const char* file;  // in the res/ folder read
    const char* place;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"a fragment inserting itself",
       {{"S.yaml", scene + "  - insert: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - insert: fragments.a\n"}},
       "fragments/a.yaml", "insert `fragments.a`", 3, "inserts itself: fragments.a -> fragments.a"},
      {"two fragments inserting each other",
       {{"S.yaml", scene + "  - insert: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - insert: fragments.b\n"},
        {"fragments/b.yaml", "kind: fragment\nnodes:\n  - panel: x\n  - insert: fragments.a\n"}},
       "fragments/b.yaml", "insert `fragments.a`", 4,
       "inserts itself: fragments.a -> fragments.b -> fragments.a"},
      {"a map key that is a list", {{"S.yaml", scene + "  - panel: p\n    ? [a, b]\n    : 1\n"}},
       "S.yaml", "nodes[0] `p`", 4, "a key must be a plain name, not a list or a map"},
      {"a map as bgOpacity", {{"S.yaml", scene + "  - panel: p\n    bgOpacity: {a: 1}\n"}},
       "S.yaml", "nodes[0] `p`", 4, "`bgOpacity` expects a whole number, not a map"},
      {"a list inside a built pair", {{"S.yaml", rig("", "    built: {pos: [[1, 2], 3]}\n")}},
       "S.yaml", "bone `b` built", 14, "`pos` expects [x, y]: item 1 is a list"},
      {"a list as a clip name in plays",
       {{"S.yaml", rig("", "", "expect:\n  plays:\n    ? [act1]\n    : \"\"\n")}},
       "S.yaml", "expect plays", 17, "a key must be a plain name, not a list or a map"},
      {"a list as a node's kind", {{"S.yaml", scene + "  - {[a]: b}\n"}},
       "S.yaml", "nodes[0]", 3, "a node is a map whose first key is its kind"},
      {"a map in standins.yaml", {{"S.yaml", scene}, {"standins.yaml", "x.Y: view\nx.Z: {a: 1}\n"}},
       "standins.yaml", "`x.Z`", 2, "a stand-in is a component or a view"},
      {"standins.yaml as a list", {{"S.yaml", scene}, {"standins.yaml", "- x.Y\n"}},
       "standins.yaml", "", 1, "standins.yaml must be a map of module: component|view"},
      {"aliases blowing up", {{"S.yaml", aliasBomb()}}, "S.yaml", "nodes[5] `l5`[3] `q`[6] `q`[2] `q`[5] `q`[6] `q`[0]", 4,
       "too many nodes (aliases expand to more than 100000)"},
      {"an alias inside itself", {{"S.yaml", scene + "  - panel: p\n    children: &c [{panel: q, children: *c}]\n"}},
       "S.yaml", "nodes[0] `p`[0] `q`", 4, "an alias names a node list that holds it"},
      {"a key the embedding does not use",
       {{"S.yaml", scene + "  - embed: x.Y\n    pos: [1, 2]\n    z: 5\n"}},
       "S.yaml", "nodes[0] `x.Y`", 5, "unknown key `z` for a embed"},
      {"nan in a key list", {{"S.yaml", rig("        alpha: \"0: 255; 3: nan\"\n")}},
       "S.yaml", "skin `s` alpha, key 2 \"3: nan\"", 14, "not a finite number"},
      {"infinity in a pair", {{"S.yaml", scene + "  - panel: p\n    pos: [.inf, 0]\n"}},
       "S.yaml", "nodes[0] `p`", 4, "`pos` expects [x, y], a list of 2 numbers: item 1, `.inf`, is not a finite number"},
      {"a bone without skins",
       {{"S.yaml", "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    skins: []\n"
                   "clips: [[act1, 0, 0]]\n"}},
       "S.yaml", "bone `b`", 6, "a bone needs one or more skins"},
      {"a skin named like a bone",
       {{"S.yaml", rig("      - skin: b\n        frame: s\n        size: [10, 10]\n")}},
       "S.yaml", "skin `b`", 14, "two nodes of the rig share the name `b`"},
      {"a skin named like a skin of an earlier bone",
       {{"S.yaml", rig("", "  - bone: c\n    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n")}},
       "S.yaml", "skin `s`", 16, "two nodes of the rig share the name `s`"},
      {"a repeated name on the same bone",
       {{"S.yaml", rig("      - skin: s\n        frame: t\n        size: [10, 10]\n        repeatsName: true\n")}},
       "S.yaml", "skin `s`", 14, "two nodes of the rig share the name `s`"},
      {"a repeated name that no earlier skin bears",
       {{"S.yaml", rig("      - skin: t\n        frame: t\n        size: [10, 10]\n        repeatsName: true\n")}},
       "S.yaml", "skin `t`", 14, "`repeatsName`, but no skin of an earlier bone bears the name `t`"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res(c.files);
    try {
      res.registry().description("S");
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e.file(), res.path(c.file));
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.place(), c.place);
      EXPECT_EQ(e.reason(), c.reason);
    }
    if (c.files.count("standins.yaml")) continue;
    // The module list reports the module as unreadable, with the same error.
    bool listed = false;
    for (auto& m : res.registry().modules())
      if (m.path == "S") {
        listed = true;
        EXPECT_NE(m.error.find(c.reason), std::string::npos) << m.error;
      }
    EXPECT_TRUE(listed);
  }
}
