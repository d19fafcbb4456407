// YAML merge keys in descriptions: `<<: *name` reuses a set of properties.
#include <gtest/gtest.h>

#include "json.h"
#include "picturebook/layout_error.h"
#include "support.h"

using namespace pb;
using Files = std::map<std::string, std::string>;

// Each case builds the merged and the written-out layout and compares the JSON dumps of the
// results, so a merge is judged by the nodes and animation it leads to, not by the YAML text. The
// order in which the properties stand in the two texts may differ.
TEST(MergeKeys, BuildAsTheKeysWrittenOut) {
  // Each merged layout against the same written out: own keys win, the first map listed wins
  // over later ones, a merged map may merge in turn, and merges reach rigs, skins and `built`.
  struct Case {
    const char* what;
    const char* merged;
    const char* written;
  };
  // In the first case button b ends with titleSize 20, not the 30 of `look`, although its `<<`
  // stands above its own key. In the second, panel b gets pos [5, 6] from the first map listed,
  // which beats the [1, 2] that `more` takes from `base`; size and opacity still arrive through
  // `more`.
  const Case cases[] = {
      {"buttons sharing their look",
       "kind: scene\natlas: common_2\nnodes:\n"
       "  - button: a\n    <<: &look {frame: guide_btn_2, titleSize: 30, capInsets: [15, 11, 142, "
       "27], size: [172, 49]}\n"
       "    title: A\n"
       "  - button: b\n    <<: *look\n    titleSize: 20\n    tag: 7\n",
       "kind: scene\natlas: common_2\nnodes:\n"
       "  - button: a\n    frame: guide_btn_2\n    titleSize: 30\n    capInsets: [15, 11, 142, "
       "27]\n    size: [172, 49]\n"
       "    title: A\n"
       "  - button: b\n    frame: guide_btn_2\n    titleSize: 20\n    capInsets: [15, 11, 142, "
       "27]\n    size: [172, 49]\n"
       "    tag: 7\n"},
      {"a list of maps, the first before the later, and a merged map that merges",
       "kind: scene\nnodes:\n"
       "  - panel: a\n    <<: &base {pos: [1, 2], size: [10, 10], opacity: 100}\n"
       "  - panel: b\n    <<: [{pos: [5, 6]}, &more {<<: *base, visible: false}]\n",
       "kind: scene\nnodes:\n"
       "  - panel: a\n    pos: [1, 2]\n    size: [10, 10]\n    opacity: 100\n"
       "  - panel: b\n    pos: [5, 6]\n    size: [10, 10]\n    opacity: 100\n    visible: false\n"},
      {"skins of a rig",
       "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
       "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n"
       "      - skin: s\n        <<: &skin {frame: s, size: [10, 10], visible: \"0: shown\", "
       "alpha: \"0: 255\", anchor: [0, 0]}\n"
       "      - skin: t\n        <<: *skin\n        visible: \"0: hidden\"\n"
       "clips: [[act1, 0, 0]]\n",
       "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
       "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n"
       "      - skin: s\n        frame: s\n        size: [10, 10]\n        visible: \"0: shown\"\n "
       "       alpha: \"0: 255\"\n        anchor: [0, 0]\n"
       "      - skin: t\n        frame: s\n        size: [10, 10]\n        visible: \"0: "
       "hidden\"\n        alpha: \"0: 255\"\n        anchor: [0, 0]\n"
       "clips: [[act1, 0, 0]]\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both layouts are stored as S.yaml, each in resources of its own, so the module name can't
    // make the dumps differ.
    pbtest::TempRes merged(Files{{"S.yaml", c.merged}}), written(Files{{"S.yaml", c.written}});
    auto a = merged.create("S"), b = written.create("S");
    EXPECT_EQ(toJson(*a.root).dump(), toJson(*b.root).dump());
    // Scenes without clips pass here too, so this relies on `create` giving them an animation as
    // well.
    EXPECT_EQ(toJson(*a.animation).dump(), toJson(*b.animation).dump());
    // Every finding about the merged layout fails the test with its own text, even when both dumps
    // agree.
    for (auto& f : merged.check("S")) ADD_FAILURE() << f.text();
  }
}

// Loading the description alone must raise the error, before any node is created.
TEST(MergeKeys, WhatIsNoMapToMergeIsAnError) {
  struct Case {
    const char* what;
    const char* yaml;
    const char* reason;
    int line;  // of the offending value, or of the `<<` that names a map holding it
  };
  const Case cases[] = {
      {"a number", "kind: scene\nnodes:\n  - panel: p\n    <<: 3\n",
       "`<<` merges maps: `<<: *name` or `<<: [*a, *b]`, each naming a map", 4},
      {"a list holding a number", "kind: scene\nnodes:\n  - panel: p\n    <<: [{z: 1}, 3]\n",
       "`<<` merges maps: `<<: *name` or `<<: [*a, *b]`, each naming a map", 4},
      {"a map merging itself", "kind: scene\nnodes:\n  - panel: p\n    pos: &m {<<: *m}\n",
       "`<<` names a map that holds it", 4},
      {"a node merging the node that holds it",
       "kind: scene\nnodes:\n  - &n\n    panel: p\n    children:\n      - <<: *n\n",
       "`<<` names a map that holds it", 6},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res(Files{{"S.yaml", c.yaml}});
    try {
      // An exception of another type isn't caught below: it ends the test, and the cases after it
      // don't run.
      res.registry().description("S");
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
      // The whole reason is compared, so rewording the library's message means changing this table
      // too.
      EXPECT_EQ(e.reason(), c.reason);
      EXPECT_EQ(e.line(), c.line);
    }
  }
  // A quoted "<<" is a key like any other, and unknown to a panel.
  pbtest::TempRes res(Files{{"S.yaml", "kind: scene\nnodes:\n  - panel: p\n    \"<<\": {z: 1}\n"}});
  // The value is a map, which an unquoted `<<` would accept, so the error comes from the key and
  // not from what it holds.
  EXPECT_THROW(res.registry().description("S"), LayoutError);
}
