// The engine's own rules that no description states: how deep inserts may nest, which nodes
// take taps, what instances share, when a resolution is made again, the ready form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "compiled.h"
#include "inserts.h"
#include "json.h"
#include "library_inner.h"
#include "paths.h"
#include "picturebook/layout.h"
#include "picturebook/layout_error.h"
#include "picturebook/limits.h"
#include "print.h"
#include "reader.h"
#include "registry.h"
#include "support.h"

using namespace pb;

namespace {

// A fragment `fragments.fN` that inserts the next one, down to `fragments.f<last>`.
std::map<std::string, std::string> fragmentChain(int last) {
  std::map<std::string, std::string> files;
  for (int i = 1; i <= last; ++i) {
    std::string body =
        i < last ? "  - insert: fragments.f" + std::to_string(i + 1) + "\n" : "  - panel: leaf\n";
    files["fragments/f" + std::to_string(i) + ".yaml"] = "kind: fragment\nnodes:\n" + body;
  }
  return files;
}

// The format reference, res/README.md.
std::string readmeText() {
  std::ifstream in(std::filesystem::path(PB_RES_DIR) / "README.md", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // One space for every run of white space, so that a sentence reads the same however the
  // lines of the text are broken.
  return std::regex_replace(s.str(), std::regex("\\s+"), " ");
}

// A number as the text writes it: in digits, or in words up to twelve.
double numberIn(const std::string& written) {
  static const char* const kWords[] = {"zero",  "one",   "two",  "three", "four",   "five",  "six",
                                       "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (written == kWords[i]) return static_cast<double>(i);
  return std::stod(written);
}

}  // namespace

TEST(Insert, DepthCountsFragmentsNotNodes) {
  // An insert under ten plain panels: one fragment deep.
  std::string scene = "kind: scene\nnodes:\n";
  std::string indent = "  ";
  for (int i = 0; i < 10; ++i) {
    scene += indent + "- panel: p" + std::to_string(i) + "\n" + indent + "  children:\n";
    indent += "    ";
  }
  scene += indent + "- insert: fragments.f1\n";
  {
    auto files = fragmentChain(1);
    files["S.yaml"] = scene;
    pbtest::TempRes res(files);
    auto r = res.create("S");
    ASSERT_TRUE(r.node("leaf"));
    EXPECT_EQ(r.node("leaf")->parent()->name, "p9");
  }
  // Eight fragments inserting one another is as deep as inserts go; a ninth is refused by
  // the fragment that asks for it.
  {
    auto files = fragmentChain(8);
    files["S.yaml"] = "kind: scene\nnodes:\n  - insert: fragments.f1\n";
    pbtest::TempRes res(files);
    EXPECT_TRUE(res.create("S").node("leaf"));
  }
  {
    auto files = fragmentChain(9);
    files["S.yaml"] = "kind: scene\nnodes:\n  - insert: fragments.f1\n";
    pbtest::TempRes res(files);
    try {
      res.create("S");
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e.file(), res.path("fragments/f8.yaml"));
      EXPECT_EQ(e.line(), 3);
      EXPECT_EQ(e.place(), "insert `fragments.f9`");
      EXPECT_EQ(e.reason(),
                "fragments nest more than 8 levels deep: S -> fragments.f1 -> fragments.f2 -> "
                "fragments.f3 -> fragments.f4 -> fragments.f5 -> fragments.f6 -> "
                "fragments.f7 -> fragments.f8 -> fragments.f9");
    }
    // A fragment read before, seven fragments deep, still counts them all: the insert that
    // makes nine is refused, wherever it stands.
    pbtest::TempRes again(files);
    ASSERT_NO_THROW(again.registry().description("fragments.f2"));
    try {
      again.registry().description("S");
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e.file(), again.path("S.yaml"));
      EXPECT_EQ(e.line(), 3);
      EXPECT_EQ(e.place(), "insert `fragments.f1`");
      EXPECT_EQ(e.reason(),
                "fragments nest more than 8 levels deep: S -> fragments.f1 -> fragments.f2 -> "
                "fragments.f3 -> fragments.f4 -> fragments.f5 -> fragments.f6 -> "
                "fragments.f7 -> fragments.f8 -> fragments.f9");
    }
  }
}

TEST(Touch, PlainNodesAndRigsLetTapsThrough) {
  // Over a touch panel, a node of each kind with touch on, of the same size.
  struct Case {
    NodeKind kind;
    bool takes;
  };
  const Case cases[] = {
      {NodeKind::Scene, false},      {NodeKind::Layer, false},    {NodeKind::Skeleton, false},
      {NodeKind::Panel, true},       {NodeKind::ImageView, true}, {NodeKind::Button, true},
      {NodeKind::Text, true},        {NodeKind::ListView, true},  {NodeKind::PageView, true},
      {NodeKind::ProgressBar, true}, {NodeKind::Sprite, true},    {NodeKind::ParticleEmitter, true},
      {NodeKind::Bone, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(kindName(c.kind));
    auto root = std::make_shared<Node>(NodeKind::Scene);
    auto below = std::make_shared<Panel>();
    below->size = {100, 100};
    below->touch = true;
    root->addChild(below);
    auto over = std::make_shared<Node>(c.kind);
    over->size = {100, 100};
    over->anchor = {0, 0};
    over->touch = true;
    root->addChild(over);
    EXPECT_EQ(hitTest(*root, {50, 50}), c.takes ? over.get() : below.get());
  }
}

TEST(Touch, ATouchEnabledPhotoFrameRootLetsTheDoorTakeTheTap) {
  auto r = create("BedRoomScene");
  r.node("photo1")->visible = false;
  auto photo2 = r.node("photo2");
  findNode(*photo2, "mask")->visible = false;
  photo2->touch = true;  // driving code switching the view's touch on
  Node* hit = hitTest(*r.root, {600, 300});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->name, "door_1_door_2_1");
}

TEST(Library, InstancesShareTheResolvedDataAndOwnTheirNodes) {
  Library lib;
  auto one = lib.create("BedRoomScene"), two = lib.create("BedRoomScene");
  auto door1 = one.node("bedroom_TDoor"), door2 = two.node("bedroom_TDoor");
  ASSERT_TRUE(door1 && door2);
  ASSERT_NE(door1, door2);
  auto t1 = door1->animation(), t2 = door2->animation();
  // One set of tracks and keys; each instance binds its own nodes.
  EXPECT_EQ(t1->data(), t2->data());
  EXPECT_EQ(t1->data(), lib.create("bedroom.TDoor").animation->data());
  for (std::size_t i = 0; i < t1->tracks().size(); ++i) {
    EXPECT_EQ(t1->tracks()[i].keys, t2->tracks()[i].keys);
    EXPECT_NE(t1->tracks()[i].node, t2->tracks()[i].node);
  }
  // Driving one instance leaves the other as built.
  t1->play("act2");
  for (int i = 0; i < 8; ++i) door1->update(1.0 / 60);
  EXPECT_EQ(t1->currentFrame(), 8);
  EXPECT_EQ(t2->currentFrame(), lib.create("bedroom.TDoor").animation->currentFrame());
}

TEST(Library, AClearedFrameCacheOrAnotherStrictModeResolvesAgain) {
  Library lib;
  const std::string atlas = "bedroom/texture/bedroom_4.plist";
  lib.create("bedroom.TBeizi");
  EXPECT_TRUE(innerOf(lib).frames().holdsAtlas(atlas));
  innerOf(lib).frames().clear();
  lib.create("bedroom.TBeizi");  // loads its atlas again
  EXPECT_TRUE(innerOf(lib).frames().holdsAtlas(atlas));
  innerOf(lib).frames().setStrict(true);  // no atlas files at all: every frame is missing
  EXPECT_THROW(lib.create("bedroom.TBeizi"), LayoutError);
  innerOf(lib).frames().setStrict(false);
  EXPECT_NO_THROW(lib.create("bedroom.TBeizi"));
}

TEST(Library, AnotherResourceFolderIsReadAgain) {
  using Files = std::map<std::string, std::string>;
  pbtest::TempRes one(Files{{"S.yaml", "kind: scene\nnodes:\n  - panel: first\n"}}),
      two(Files{{"S.yaml", "kind: scene\nnodes:\n  - panel: second\n"}});
  Library lib;
  lib.setResourceDir(one.path(""));
  EXPECT_TRUE(lib.create("S").node("first"));
  lib.setResourceDir(two.path(""));
  auto r = lib.create("S");
  EXPECT_TRUE(r.node("second"));
  EXPECT_FALSE(r.node("first"));
}

TEST(Library, ReadyFormsAndYamlBuildTheSame) {
  // Every compiled-in description, read from its ready form, against its YAML text.
  Library ready;
  std::size_t records = 0;
  for (auto& m : innerOf(ready).registry().modules()) {
    if (m.standin || !m.error.empty()) continue;
    SCOPED_TRACE(m.path);
    auto a = innerOf(ready).registry().description(m.path);
    auto text = innerOf(ready).registry().sources();
    auto it = std::find_if(text.begin(), text.end(),
                           [&](auto& s) { return s.first == moduleFile(m.path); });
    ASSERT_NE(it, text.end());
    auto b = parseDescription(m.path, it->second);
    expandInserts(*b,
                  [&](const std::string& f) { return innerOf(ready).registry().description(f); });
    EXPECT_EQ(compileDescription(*a), compileDescription(*b));
    // What only the check reads, field by field rather than through the ready form's own
    // list of fields, which could leave one out of both readings alike.
    EXPECT_EQ(recordsDiffer(*a, *b), "");
    EXPECT_EQ(innerOf(ready).registry().yamlReading(m.path) != nullptr, true);
    records += b->expect.at.size() + b->expect.plays.size();
    for (auto& bone : b->bones) {
      records += bone.built.any();
      for (auto& skin : bone.skins) records += skin.built.any();
    }
  }
  EXPECT_GT(records, 0u);  // the shipped layouts state values for the check
  EXPECT_THROW(loadCompiled("nonsense", "res/x.yaml"), LayoutError);
  auto good = compileDescription(*innerOf(ready).registry().description("bedroom.TDoor"));
  EXPECT_THROW(loadCompiled(std::string_view(good).substr(0, good.size() / 2), "res/x.yaml"),
               LayoutError);
}

TEST(Limits, TheDeepestTreeAllowedIsBuiltWalkedAndFreed) {
  // Sixteen layouts, each embedding the next at the bottom of fifteen nested panels: 256
  // levels of nodes, resolved through sixteen layouts at once, as deep as one create goes.
  std::map<std::string, std::string> files;
  for (int i = 0; i < 16; ++i) {
    std::string y = "kind: view\nsize: [10, 10]\nnodes:\n";
    std::string indent = "  ";
    for (int l = 0; l < 15; ++l) {
      y += indent + "- panel: p" + std::to_string(l) + "\n" + indent + "  size: [10, 10]\n" +
           indent + "  touch: true\n" + indent + "  children:\n";
      indent += "  ";
    }
    y += indent + (i < 15 ? "- embed: a.V" + std::to_string(i + 1) + "\n" : "- panel: leaf\n");
    files[i == 0 ? "S.yaml" : "a/V" + std::to_string(i) + ".yaml"] = y;
  }
  pbtest::TempRes res(files);
  auto r = res.create("S");
  auto leaf = r.node("leaf");
  ASSERT_TRUE(leaf);
  int depth = 0;
  for (Node* n = leaf.get(); n->parent(); n = n->parent()) ++depth;
  EXPECT_EQ(depth, 256);
  // Every walk of the tree: update, taps, re-placement, the tool's print and JSON.
  r.root->update(1.0 / 60);
  EXPECT_NE(hitTest(*r.root, {5, 5}), nullptr);
  r.root->size = {20, 20};
  relayout(*r.root);
  std::ostringstream out;
  printTree(out, *r.root);
  EXPECT_FALSE(toJson(*r.root).dump().empty());
  EXPECT_EQ(res.check("S").size(), 0u);
  // One more level anywhere is refused.
  auto& last = files["a/V15.yaml"];
  last.insert(last.find("- panel: leaf") + 13,
              "\n" + std::string(34, ' ') + "children: [{panel: deeper}]");
  pbtest::TempRes deeper(files);
  try {
    deeper.create("S");
    ADD_FAILURE() << "no error";
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.file(), deeper.path("a/V15.yaml"));
    EXPECT_EQ(e.line(), 65);
    EXPECT_EQ(e.place(), "`deeper`");
    EXPECT_NE(e.reason().find("nodes nest more than 256 levels deep in one create: S -> a.V1 -> "),
              std::string::npos);
  }
}

// Every number the format reference states of a limit is the library's constant: each
// sentence below is found in res/README.md at least once, and every time with that number.
TEST(Limits, ResReadmeStatesTheConstants) {
  constexpr std::uint64_t kMiB = 1u << 20;
  struct Row {
    const char* sentence;  // a regular expression whose one group is the number
    double value;          // the constant, in the unit the sentence gives
  };
  const Row rows[] = {
      {"names in errors are shown escaped \\(`a\\\\nb`\\) and cut after (\\d+) bytes",
       double(pb::kShownBytes)},
      {"Numbers that are not finite, or beyond (\\d+) either way", pb::kMaxMagnitude},
      {"a file over (\\d+) MiB \\(told by its size", double(pb::kMaxYamlBytes / kMiB)},
      {"expanding to more than (\\d+) MiB once its aliases and inserts are expanded",
       double(pb::kMaxYamlBytes / kMiB)},
      {"more than (\\d+) YAML values", double(pb::kMaxYamlValues)},
      {"more than (\\d+) nodes, bones and skins", double(pb::kMaxNodes)},
      {"`children` nested more than (\\d+) deep", double(pb::kMaxChildrenDepth)},
      {"fragments inserting fragments more than (\\d+) deep", double(pb::kMaxFragmentDepth)},
      {"Fragments may insert fragments, (\\w+) levels deep at most", double(pb::kMaxFragmentDepth)},
      {"layouts embedding one another more than (\\d+) deep", double(pb::kMaxEmbedDepth)},
      {"nodes nesting more than (\\d+) levels below the root", double(pb::kMaxTreeDepth)},
      {"more than (\\d+) nodes in one `create`", double(pb::kMaxNodes)},
      {"more than (\\d+) MiB of expanded YAML", double(pb::kMaxCreateBytes / kMiB)},
      {"percent sizes multiply past (\\d+) points", pb::kMaxMagnitude},
  };
  const std::string text = readmeText();
  for (const Row& row : rows) {
    const std::regex re(row.sentence);
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it, ++found)
      EXPECT_EQ(numberIn((*it)[1].str()), row.value) << row.sentence;
    EXPECT_GT(found, 0) << "res/README.md no longer says: " << row.sentence;
  }
}
