// The engine's own rules that no description states: how deep inserts may nest, what
// instances share, when a resolution is made again, the ready form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiled.h"
#include "inserts.h"
#include "json.h"
#include "library_inner.h"
#include "node_properties.h"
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
  std::string text;
  for (char c : s.str()) {
    bool space = std::isspace(static_cast<unsigned char>(c));
    if (!space)
      text += c;
    else if (text.empty() || text.back() != ' ')
      text += ' ';
  }
  return text;
}

// A number as the text writes it: in digits, or in words up to twelve; none where it is
// neither.
std::optional<double> numberIn(const std::string& written) {
  static const char* const kWords[] = {"zero",  "one",   "two",  "three", "four",   "five",  "six",
                                       "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (written == kWords[i]) return static_cast<double>(i);
  if (written.empty() || !std::all_of(written.begin(), written.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return std::nullopt;
  return std::stod(written);
}

// What `text` writes in the place of `{}` each time it says `sentence`: a run of letters or
// digits, with the sentence's words on either side.
std::vector<std::string> numbersSaid(const std::string& text, std::string_view sentence) {
  const std::size_t gap = sentence.find("{}");
  const std::string_view before = sentence.substr(0, gap), after = sentence.substr(gap + 2);
  std::vector<std::string> said;
  for (std::size_t at = text.find(before); at != std::string::npos;
       at = text.find(before, at + 1)) {
    std::size_t from = at + before.size(), to = from;
    while (to < text.size() && std::isalnum(static_cast<unsigned char>(text[to]))) ++to;
    if (to > from && text.compare(to, after.size(), after) == 0)
      said.push_back(text.substr(from, to - from));
  }
  return said;
}

}  // namespace

TEST(Engine, InsertDepthCountsFragmentsNotNodes) {
  // An insert under ten plain panels: one fragment deep.
  std::string scene = "kind: scene\natlas: common_1\nnodes:\n";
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
  // Eight fragments inserting one another is as deep as inserts go; a ninth is refused at
  // the insert that makes the chain below too long: the layout's, as each fragment alone
  // nests no more than eight below it.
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
      EXPECT_EQ(e.file(), res.path("S.yaml"));
      EXPECT_EQ(e.line(), 3);
      EXPECT_EQ(e.place(), "insert `fragments.f1`");
      EXPECT_EQ(e.reason(),
                "fragments nest more than 8 levels deep: S -> fragments.f1 -> fragments.f2 -> "
                "fragments.f3 -> fragments.f4 -> fragments.f5 -> fragments.f6 -> "
                "fragments.f7 -> fragments.f8 -> fragments.f9");
    }
    // A fragment read before, seven fragments deep, changes nothing: the same insert is
    // refused.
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

TEST(Engine, LibraryInstancesShareTheResolvedDataAndOwnTheirNodes) {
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

TEST(Engine, LibraryAClearedFrameCacheOrAnotherStrictModeResolvesAgain) {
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

TEST(Engine, LibraryAnotherResourceFolderIsReadAgain) {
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

TEST(Engine, LibraryReadyFormsAndYamlBuildTheSame) {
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
    // And what reading it cost, which the limits of one create are held to.
    EXPECT_EQ(a->values, b->values);
    EXPECT_EQ(a->bytes, b->bytes);
    EXPECT_EQ(a->nodeCount, b->nodeCount);
    // And a reading whose lines differ is told apart, a clip's line as a key's.
    if (!b->clipLines.empty()) {
      Description moved = *b;
      ++moved.clipLines.back();
      EXPECT_EQ(recordsDiffer(*a, moved), "the lines of its keys");
    }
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

TEST(Engine, LibraryReadyFormKeepsEveryPropertyOfEveryKind) {
  // Each key of the node property table, set to a value other than its default on an entry
  // of each kind that takes it, read from YAML and from its ready form: the two entries agree
  // in every field (the compiler's comparison, not a list kept by hand), so that a field the
  // ready form leaves out fails here by its key.
  const std::map<std::string, std::string> values = {
      {"tag", "7"},
      {"z", "3"},
      {"anchor", "[0.25, 0.75]"},
      {"pos", "[10, 20]"},
      {"scale", "[2, 3]"},
      {"scaleX", "2"},
      {"scaleY", "3"},
      {"skew", "[4, 5]"},
      {"skewX", "4"},
      {"skewY", "5"},
      {"visible", "false"},
      {"opacity", "128"},
      {"color", "[1, 2, 3]"},
      {"touch", "true"},
      {"size", "[30, 40]"},
      {"percentPos", "true"},
      {"percentSize", "true"},
      {"edges", "centre"},
      {"pin", "{left: 5, percentW: 0.5}"},
      {"bgOpacity", "50"},
      {"bgColor", "[4, 5, 6]"},
      {"atlas", "common_2"},
      {"frame", "other_frame"},
      {"file", "a/b.png"},
      {"titleFont", "f.ttf"},
      {"titleSize", "20"},
      {"title", "Go"},
      {"titleColor", "[7, 8, 9]"},
      {"capInsets", "[1, 2, 3, 4]"},
      {"font", "g.ttf"},
      {"fontSize", "22"},
      {"string", "hi"},
      {"outline", "[1, 2, 3, 4, 5]"},
      {"textColor", "[10, 11, 12]"},
      {"fixed", "true"},
      {"direction", "2"},
      {"gravity", "1"},
      {"percent", "50"},
      {"blend", "[1, 1]"},
      {"name", "inner"},
      {"speed", "2"},
      {"children", "[{panel: c, tag: 1}]"},
      {"items", "[{panel: i, tag: 2}]"},
  };
  struct Kind {
    const char* key;
    const char* name;                          // an embed's module
    std::map<std::string, std::string> needs;  // the keys it cannot go without
  };
  const Kind kinds[] = {
      {"panel", "n", {}},
      {"image", "n", {{"frame", "f"}}},
      {"button", "n", {{"frame", "f"}}},
      {"text", "n", {{"size", "[1, 1]"}}},
      {"list", "n", {}},
      {"page", "n", {}},
      {"progress", "n", {{"frame", "f"}}},
      {"sprite", "n", {{"frame", "f"}}},
      {"particle", "n", {{"file", "p.plist"}}},
      {"embed", "a.B", {}},
  };
  auto readEntry = [](const std::string& yaml) {
    auto d = parseDescription("a.S", "kind: scene\natlas: common_1\nnodes:\n" + yaml);
    return d->nodes.at(0);
  };
  auto ready = [](const std::string& yaml) {
    auto d = loadCompiled(compileDescription(*parseDescription(
                              "a.S", "kind: scene\natlas: common_1\nnodes:\n" + yaml)),
                          "res/a/S.yaml");
    return d->nodes.at(0);
  };
  std::size_t compared = 0;
  for (auto& k : kinds) {
    std::string head = std::string("  - ") + k.key + ": " + k.name + "\n";
    std::string base = head;
    for (auto& [key, v] : k.needs) base += "    " + key + ": " + v + "\n";
    NodeDesc plain = readEntry(base);
    for (auto& key : propertyKeys(plain)) {
      if (k.key == std::string("list") && key == "children") continue;  // items, refused
      SCOPED_TRACE(std::string(k.key) + " `" + key + "`");
      auto v = values.find(key);
      if (v == values.end()) {
        ADD_FAILURE() << "no value to test `" << key << "` by";
        continue;
      }
      std::string yaml = head;
      for (auto& [need, nv] : k.needs)
        if (need != key && !(need == "frame" && key == "file"))  // an image's file or frame
          yaml += "    " + need + ": " + nv + "\n";
      yaml += "    " + key + ": " + v->second + "\n";
      NodeDesc yamlEntry = readEntry(yaml);
      if (!k.needs.count(key)) {
        EXPECT_FALSE(yamlEntry == plain) << "the value is the default";
      }
      EXPECT_TRUE(yamlEntry == ready(yaml)) << "the ready form loses what `" << key << "` sets";
      ++compared;
    }
  }
  EXPECT_GT(compared, 100u);
  // An insert, until it is expanded: its fragment, its place and the tags it gives.
  const std::string insert = "  - insert: a.F\n    tags: {x: 3}\n";
  EXPECT_TRUE(readEntry(insert) == ready(insert)) << "the ready form loses an insert's fields";
}

TEST(Engine, LimitsTheDeepestTreeAllowedIsBuiltWalkedAndFreed) {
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
TEST(Engine, LimitsResReadmeStatesTheConstants) {
  constexpr std::uint64_t kMiB = 1u << 20;
  struct Row {
    const char* sentence;  // as the text says it, `{}` where it states the number
    double value;          // the constant, in the unit the sentence gives
  };
  const Row rows[] = {
      {"names in errors are shown escaped (`a\\nb`) and cut after {} bytes",
       double(pb::kShownBytes)},
      {"Numbers that are not finite, or beyond {} either way", pb::kMaxMagnitude},
      {"a file over {} MiB (told by its size", double(pb::kMaxYamlBytes / kMiB)},
      {"expanding to more than {} MiB once its aliases and inserts are expanded",
       double(pb::kMaxYamlBytes / kMiB)},
      {"more than {} YAML values (scalars", double(pb::kMaxYamlValues)},
      {"lists and maps nested in one another more than {} levels", double(pb::kMaxYamlDepth)},
      {"more than {} nodes, bones and skins", double(pb::kMaxNodes)},
      {"`children` nested more than {} deep", double(pb::kMaxChildrenDepth)},
      {"fragments inserting fragments more than {} deep", double(pb::kMaxFragmentDepth)},
      {"Fragments may insert fragments, {} levels deep at most", double(pb::kMaxFragmentDepth)},
      {"layouts embedding one another more than {} deep", double(pb::kMaxEmbedDepth)},
      {"nodes nesting more than {} levels below the root", double(pb::kMaxTreeDepth)},
      {"more than {} nodes in one `create`", double(pb::kMaxNodes)},
      {"more than {} MiB of expanded YAML", double(pb::kMaxCreateBytes / kMiB)},
      {"more than {} YAML values in one `create`", double(pb::kMaxCreateValues)},
      {"The largest description they take ({} values", double(pb::kMaxYamlValues)},
      {"values in {} MiB)", double(pb::kMaxYamlBytes / kMiB)},
      {"percent sizes multiply past {} points", pb::kMaxMagnitude},
      {"each list cut after {} bytes", double(pb::kMaxQuoted)},
      {"nor does an atlas file of more than {} MiB", double(pb::kMaxAtlasBytes / kMiB)},
      {"the file is larger than {} bytes", double(pb::kMaxAtlasBytes)},
  };
  const std::string text = readmeText();
  for (const Row& row : rows) {
    const std::vector<std::string> said = numbersSaid(text, row.sentence);
    for (const std::string& number : said) EXPECT_EQ(numberIn(number), row.value) << row.sentence;
    EXPECT_FALSE(said.empty()) << "res/README.md no longer says: " << row.sentence;
  }
}
