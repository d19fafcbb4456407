/*
 * Exercises layout, rig checks and the atlas cache through built trees, temporary YAML resources
 * and a small art folder. The layout tests compare node positions before and after relayout, or
 * against worked numbers. The check test writes one resource per case and searches the text of its
 * findings. The cache test fills a private Library leniently, then turns strict mode on and asks
 * for the same pictures again, so its steps depend on their order.
 */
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
                     l->percentSize.x, l->percentSize.y}) {
      layout += ' ';  // appended: GCC 12 sees a false overlap (-Wrestrict) in `" " + num(v)`
      layout += num(v);
    }
  // Parents are written before their children, so index i in two lists names the same node as long
  // as the tree keeps its shape. A node without a layout component simply ends after its
  // description.
  out.push_back(pathOf(n) + " " + describe(n) + layout);
  for (auto& c : n.children()) describeAll(*c, out);
}

}  // namespace

TEST(Runtime, RelayoutEveryLayoutAsBuiltStaysAsBuilt) {
  for (auto& m : innerOf(Library::shared()).registry().modules()) {
    if (!m.error.empty()) continue;
    SCOPED_TRACE(m.path);
    auto r = create(m.path);
    std::vector<std::string> before, after;
    describeAll(*r.root, before);
    relayout(*r.root);
    describeAll(*r.root, after);
    // An ASSERT, because the loop below indexes both lists by the length of the first.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]);
  }
}

TEST(Runtime, RelayoutASceneOfNoSizePlacesAgainstTheDesignArea) {
  struct Row {
    NodeKind kind;
    Size size;
    Vec2 pos;
  };
  // The design area is 960 x 640, so half of it gives (480, 320). It stands in when both sides are
  // zero: a size of 1136 x 0 gives (568, 0), not (568, 320).
  const Row rows[] = {
      {NodeKind::Scene, {0, 0}, {480, 320}},       // as built: the design area
      {NodeKind::Scene, {1136, 768}, {568, 384}},  // a real size counts
      {NodeKind::Scene, {1136, 0}, {568, 0}},      // and so does one side of it
      {NodeKind::Scene, {0, 768}, {0, 384}},
      {NodeKind::Layer, {0, 0}, {0, 0}},  // only a Scene stands for the design area
  };
  for (auto& row : rows) {
    std::string trace = kindName(row.kind);  // appended, as above
    trace += ' ';
    trace += num(row.size.w);
    SCOPED_TRACE(trace);
    Node root(row.kind);
    root.size = row.size;
    auto logo = std::make_shared<ImageView>();
    // The component must exist before the arrow accesses below reach into it.
    logo->layout = LayoutComponent{};
    logo->layout->percentPosXEnabled = logo->layout->percentPosYEnabled = true;
    logo->layout->percentPos = {0.5, 0.5};
    root.addChild(logo);
    relayout(root);
    EXPECT_EQ(logo->position, row.pos);
  }
}

TEST(Runtime, CheckPoseRangesBoneZOrdersAndPercentPins) {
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
  // The scene states no size, so percentages count against the design width of 960. An x of 480.1
  // gives 0.50010, within 0.00015 of the pinned 0.5; 480.2 gives 0.50021 and is reported; 481.3
  // gives 0.50135, printed as 0.5014.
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
    // A non-empty expectation is matched as a part of the text, so other findings may stand beside
    // it. An empty one demands that there are no findings at all.
    if (*c.expect)
      EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    else
      EXPECT_EQ(text, "");
  }
}

TEST(Runtime, AtlasesStrictModeReportsPlaceholdersCachedBefore) {
  Library lib;  // a cache of its own
  auto& cache = innerOf(lib).frames();
  auto art = std::filesystem::temp_directory_path() / "pb-art-runtime";
  std::filesystem::create_directories(art / "real/texture");
  // The stream is a temporary that closes at the end of the statement, so the plist is complete on
  // disk before the cache reads it.
  std::ofstream(art / "real/texture/real_1.plist")
      << "<plist><dict><key>frames</key><dict><key>a.png</key><dict/></dict></dict></plist>";
  std::filesystem::create_directories(art / "broken/texture");
  // The tags are left open on purpose: this atlas must fail to parse.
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
  // Three matches the atlases asked for so far: the broken one, the real one and the bedroom one.
  // The second request for a.png added no load.
  EXPECT_EQ(cache.loads(), 3u);
  // The same requests that passed before the switch. The one for b.png shows that a frame missing
  // from a held, readable atlas is reported too, not just an atlas that cannot be read.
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
