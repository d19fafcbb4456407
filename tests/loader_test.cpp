/*
 * Writes small sets of YAML descriptions into temporary folders, reads or creates them, and
 * compares the outcome with what is expected, down to the file, line, place and wording of an
 * error. The helpers at the top produce the texts; many are sized from the library's own limits,
 * so that a description lands exactly on a limit or one step past it. Table-driven tests give each
 * row a folder and library of its own and take `S` as the module to read, so no row depends on an
 * earlier one. Later tests turn to what outlasts one call: layouts resolved before, the listing of
 * the folder and the names remembered as missing. Expected line numbers are counted from the
 * helpers' texts, so a line added to a helper moves them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "description.h"
#include "number.h"
#include "picturebook/layout_error.h"
#include "registry.h"
#include "support.h"
#include "utf8.h"
#include "yaml_scan.h"

using namespace pb;

namespace {

// A one-bone rig: bone `b` at line 5, skin `s` at line 10; what `skin`, then `bone`, add starts at
// line 14.
std::string rig(const std::string& skin, const std::string& bone = "",
                const std::string& extra = "") {
  return "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, "
         "0)\"\n"
         "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n      - skin: s\n        frame: s\n"
         "        size: [10, 10]\n        visible: \"0: shown\"\n" +
         skin + bone + "clips: [[act1, 0, 0]]\n" + extra;
}

// Five lists, each holding ten aliases of the one before: 23,000 nodes (past kMaxNodes) from
// 1.5 KB, whose 450 KB once expanded stay within kMaxYamlBytes.
std::string aliasBomb() {
  std::string y = "kind: scene\nnodes:\n  - panel: l0\n    children: &c0 [{panel: p}]\n";
  // Level `i` defines the anchor that level `i + 1` repeats, so the levels have to be written in
  // rising order: a YAML alias can only name an anchor that stands before it.
  for (int i = 1; i <= 4; ++i) {
    y += "  - panel: l" + std::to_string(i) + "\n    children: &c" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j)
      y += (j ? ", " : "") + std::string("{panel: q, children: *c") + std::to_string(i - 1) + "}";
    y += "]\n";
  }
  return y;
}

// What a refused name (or path: `kind`) is told.
std::string plainName(const std::string& character, const std::string& kind = "a name") {
  // The text begins with a space because the expected reasons put it right after the quoted name
  // or path. `character` is the code point in the `U+000A` form, and only the first offending one
  // is named: a name holding a newline, a tab and a NUL is told of the newline.
  return " holds a control character (" + character + "): " + kind + " is one line of plain text";
}

// Room is reserved at once because some callers repeat an item kMaxYamlValues times. A count of 0
// gives an empty text.
std::string repeated(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `text` followed by a comment, `bytes` in all.
std::string sized(const std::string& text, std::size_t bytes) {
  // `bytes` has to be larger than the text, since the subtraction is unsigned and would wrap. The
  // text should end with a newline, so that `#` begins a line and is a comment. For example, the
  // 12 bytes of `kind: scene` and its newline, sized to 20, get the `#` and 7 spaces.
  return text + "#" + std::string(bytes - text.size() - 1, ' ');
}

// Only the first occurrence is replaced, and `from` has to be there: with no match, `find` gives
// npos and `replace` throws std::out_of_range. A row whose text no longer holds what it means to
// change so fails loudly and does not pass unchanged.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  return s.replace(s.find(from), from.size(), to);
}

// A 100 KB name repeated by nine levels of three-way aliases: 2 GB once expanded, past
// kMaxYamlBytes at the third level (line 9).
std::string nameBomb() {
  std::string y = "kind: scene\nnodes:\n  - panel: &n0 " + std::string(100000, 'x') + "\n";
  // The first level writes its inner list out and repeats only the name, an alias of a text; from
  // the second level on, `prev` is an alias of a whole list. Both kinds of alias therefore count
  // towards the size.
  std::string prev = "[{panel: *n0}]";
  for (int l = 1; l <= 9; ++l) {
    std::string c = "{panel: q, children: " + prev + "}";
    y += "  - panel: l" + std::to_string(l) + "\n    children: &c" + std::to_string(l) + " [" + c +
         ", " + c + ", " + c + "]\n";
    prev = "*c" + std::to_string(l);
  }
  return y;
}

// `count` panels, written out: the nodes of a scene (`kind` scene) or a view.
std::string panels(const std::string& kind, std::size_t count) {
  // Panel `i` is on line `i + 3` of a scene and on line `i + 4` of a view, whose `size` takes one
  // more line. The root is a node too, so `count` panels make a tree of `count + 1` nodes.
  std::string y = "kind: " + kind + (kind == "view" ? "\nsize: [1, 1]" : "") + "\nnodes:\n";
  for (std::size_t i = 0; i < count; ++i) y += "  - {panel: p" + std::to_string(i) + "}\n";
  return y;
}

// A rig of one bone whose `count` skins are written out, one a line from line 7.
std::string skins(std::size_t count) {
  std::string y = "kind: component\natlas: t_1\npose: 0\nbones:\n  - bone: b\n    skins:\n";
  for (std::size_t i = 0; i < count; ++i)
    y += "      - {skin: s" + std::to_string(i) + ", frame: s, size: [1, 1]}\n";
  return y + "clips: [[act1, 0, 0]]\n";
}

// A rig stating `count` empty statements (a value each), and 41 values besides.
std::string statements(std::size_t count) {
  // `count` has to be 1 or more: one statement is written by hand after the repeated ones, so that
  // no comma is left at the end, and `count - 1` is unsigned.
  return rig("", "", "expect:\n  at: [" + repeated("'', ", count - 1) + "'']\n");
}

// A fragment of `count` panels of 20 values each.
std::string fragmentOf(std::size_t count) {
  // The 20 values of a panel are its map, the key and name of the panel, four each for `pos`,
  // `size` and `scale` (key, list and two numbers) and five for `color`. A caller that wants a
  // given number of values divides it by 20, and a change to this line would break that sum.
  std::string y = "kind: fragment\nnodes:\n";
  for (std::size_t i = 0; i < count; ++i)
    y += "  - {panel: p, pos: [1, 2], size: [3, 4], scale: [1, 1], color: [1, 2, 3]}\n";
  return y;
}

// Scene S embeds C0, C1, ... C<count - 1>, one a line from line 3, each described by `text`.
std::map<std::string, std::string> embedsOf(std::size_t count, const std::string& text) {
  std::map<std::string, std::string> files{{"S.yaml", "kind: scene\nnodes:\n"}};
  // The reference stays good while files are added below, because inserting into a std::map does
  // not move its other elements.
  std::string& scene = files["S.yaml"];
  // Embed `i` is on line `i + 3` of S, so an error expected at the last of `count` embeds is on
  // line `count + 2`.
  for (std::size_t i = 0; i < count; ++i) {
    std::string c = "C";  // appended, not prefixed: GCC's -Wrestrict then finds nothing
    c += std::to_string(i);
    scene += "  - embed: " + c + "\n";
    files[c + ".yaml"] = text;
  }
  return files;
}

// Scene S embeds three rigs of statements, C0 to C2, holding with S `total` YAML values in all
// (the last rig takes what the others leave).
std::map<std::string, std::string> createOfValues(std::size_t total) {
  // The values are counted by the library's own scanner and not worked out here, so the totals
  // stay exact when the text of `rig` or `embedsOf` changes.
  auto values = [](const std::string& yaml) { return scanYaml(yaml, "x").values; };
  const std::size_t each = total / 3;
  auto files = embedsOf(3, statements(each));
  // The three rigs start out equal and together overshoot, since each holds more than its
  // statements; the last is then written again with the excess taken off. For a total of 3000,
  // each rig has 1000 statements and 1041 values, S has 14, and the sum is 3137. C2 is given 1000
  // + 3000 - 3137 = 863 statements, so 904 values, and 14 + 1041 + 1041 + 904 is 3000. The total
  // has to be large enough for that difference to stay above 0.
  const std::size_t now = values(files["S.yaml"]) + 3 * values(files["C0.yaml"]);
  files["C2.yaml"] = statements(each + total - now);  // one statement is one value
  return files;
}

// S embeds a.V1, which embeds a.V2, ... down to a.V<last>.
std::map<std::string, std::string> embedChain(int last) {
  std::map<std::string, std::string> files{
      {"S.yaml", "kind: view\nsize: [1, 1]\nnodes: [{embed: a.V1}]\n"}};
  for (int i = 1; i <= last; ++i)
    files["a/V" + std::to_string(i) + ".yaml"] =
        i < last ? "kind: view\nsize: [1, 1]\nnodes: [{embed: a.V" + std::to_string(i + 1) + "}]\n"
                 : "kind: view\nsize: [1, 1]\n";
  return files;
}

// S embeds a.V1 ten times, a.V1 embeds a.V2 ten times, ... and a.V<last> holds one panel.
std::map<std::string, std::string> fanOut(int last) {
  // The files stay few and small while the tree they make grows tenfold with each step up: the
  // last layout is 2 nodes, the one above it 1 + 10 x 2 = 21, then 211, 2111 and 21,111 for
  // `fanOut(4)`. No single description comes near a limit, so only a count kept over the whole
  // create can refuse it.
  std::map<std::string, std::string> files;
  for (int i = 0; i <= last; ++i) {
    std::string y = "kind: view\nsize: [1, 1]\nnodes:\n";
    // Ten embeds of one module would share a name, so each is given its own, `n0` to `n9`. The
    // last layout skips this loop, as there is nothing below it to embed.
    for (int j = 0; j < 10 && i < last; ++j)
      y += "  - embed: a.V" + std::to_string(i + 1) + "\n    name: n" + std::to_string(j) + "\n";
    if (i == last) y += "  - panel: p\n";
    files[i == 0 ? "S.yaml" : "a/V" + std::to_string(i) + ".yaml"] = y;
  }
  return files;
}

// S, a.V1 and a.V2 each nest 90 panels and embed the next at the bottom: 270 levels in all.
std::map<std::string, std::string> deepViews() {
  std::map<std::string, std::string> files;
  for (int i = 0; i <= 2; ++i) {
    std::string y = "kind: view\nsize: [1, 1]\nnodes:\n";
    std::string indent = "  ";
    for (int l = 0; l < 90; ++l) {
      y += indent + "- panel: p" + std::to_string(l) + "\n" + indent + "  children:\n";
      // Two spaces put the next list in the column of the `children` key above it, which YAML
      // allows for a list in a map. Each panel so costs two levels of YAML nesting, a list and a
      // map: 90 panels take about 180 of the 256 levels that are read.
      indent += "  ";
    }
    y += indent + (i < 2 ? "- embed: a.V" + std::to_string(i + 1) + "\n" : "- panel: leaf\n");
    files[i == 0 ? "S.yaml" : "a/V" + std::to_string(i) + ".yaml"] = y;
  }
  return files;
}

}  // namespace

// Each row is a folder of files and the one error that S has to give, compared in full: file,
// line, place, reason and, for what a fragment brought, where it was inserted. Comparing all of
// them keeps a right message at a wrong line from passing. A reworded error has to be changed in
// its rows as well.
TEST(Loader, MalformedDescriptionsGiveOneClearError) {
  const std::string scene = "kind: scene\nnodes:\n";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // S.yaml is the module read
    const char* file;                          // in the res/ folder read
    std::string place;
    int line;
    std::string reason;
    bool create = false;  // the error comes as the layout is built, not as it is read
    std::string insertedAt =
        "";  // where the fragment that holds the place is inserted ($RES/: the folder)
  };
  const std::string rigOfBoneTracks =
      "kind: component\natlas: test_1\npose: 0\nboneTracks: true\nbones:\n"
      "  - bone: b\n    zorder: \"0: 2.5\"\n    skins:\n      - skin: s\n"
      "        frame: s\n        size: [1, 1]\nclips: [[act1, 0, 0]]\n";
  const std::string artwork =
      " is no path inside the art folder (a relative name, without `.` or `..` parts)";
  // The chain ends at `a.V16`, the seventeenth layout with S and the first too many. The files of
  // that row go on to `a.V17`, which the error does not mention, because the build stops at the
  // embed in a.V15.
  std::string chain = "S";
  for (int i = 1; i <= 16; ++i) chain += " -> a.V" + std::to_string(i);
  // Panels nested a level deeper than nodes nest, and the place of the innermost one's list.
  std::string pastDeepest = "[]", deepest = "nodes";
  // The bound is inclusive, so one panel more than the limit is wrapped around the empty list.
  // With a limit of 2 there would be three panels, and the place would read "nodes" followed by
  // "[0] `p`" three times. The text grows from the inside out and the place from the outside in,
  // which comes to the same because the panels are all alike.
  for (int i = 0; i <= kMaxChildrenDepth; ++i) {
    pastDeepest = "[{panel: p, children: " + pastDeepest + "}]";
    deepest += "[0] `p`";
  }
  // The messages below are put together from the library's constants, so a changed limit changes
  // the expected text with it; only a change of wording has to be followed by hand.
  const std::string tooLarge =
      "the file is larger than " + std::to_string(kMaxYamlBytes) + " bytes";
  const std::string expands = "the description expands to more than " +
                              std::to_string(kMaxYamlBytes) +
                              " bytes (aliases repeat what they name)";
  const std::string tooMany = "the description holds more than " + std::to_string(kMaxYamlValues) +
                              " YAML values (scalars, lists and maps)";
  // This is the reason for nodes that are written out. The row that passes the same limit through
  // aliases expects another wording, which tells the reader to look at the aliases.
  const std::string tooManyNodes = "too many nodes (more than " + std::to_string(kMaxNodes) + ")";
  // This number is written out, unlike the limits above, and so are the values that rows put past
  // it, such as 2000000 and 1e10. A change of the range has to be made here and in those rows.
  const std::string beyond = " is beyond 1000000 either way";
  // fanOut(4): each a.V1 is a tree of 2,111 nodes, S's root and ten of them 21,111; the
  // embed that takes S past kMaxNodes, at line 4 + 2i for the i-th (from 0).
  const int fannedOut = 4 + 2 * static_cast<int>((kMaxNodes - 1) / 2111);
  const Case cases[] = {
      {"a fragment inserting itself",
       {{"S.yaml", scene + "  - insert: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - insert: fragments.a\n"}},
       "fragments/a.yaml",
       "insert `fragments.a`",
       3,
       "inserts itself: fragments.a -> fragments.a"},
      {"two fragments inserting each other",
       {{"S.yaml", scene + "  - insert: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - insert: fragments.b\n"},
        {"fragments/b.yaml", "kind: fragment\nnodes:\n  - panel: x\n  - insert: fragments.a\n"}},
       "fragments/a.yaml",
       "insert `fragments.b`",
       3,
       "inserts itself: fragments.a -> fragments.b -> fragments.a"},
      {"a map key that is a list",
       {{"S.yaml", scene + "  - panel: p\n    ? [a, b]\n    : 1\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "a key must be a plain name, not a list or a map"},
      {"a map as bgOpacity",
       {{"S.yaml", scene + "  - panel: p\n    bgOpacity: {a: 1}\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`bgOpacity` expects a whole number, not a map"},
      {"a list inside a built pair",
       {{"S.yaml", rig("", "    built: {pos: [[1, 2], 3]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`pos` expects [x, y]: item 1 is a list"},
      // A built number is read as a node's is: nothing before it.
      {"a space before a number of a built pair",
       {{"S.yaml", rig("", "    built: {pos: [\" 3\", 4]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`pos` expects [x, y]: item 1, ` 3`, is not a number"},
      {"a space before one built number for a scale",
       {{"S.yaml", rig("", "    built: {scale: \" 1\"}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`scale` expects one number or [x, y], not ` 1`"},
      {"a list as a clip name in plays",
       {{"S.yaml", rig("", "", "expect:\n  plays:\n    ? [act1]\n    : \"\"\n")}},
       "S.yaml",
       "expect plays",
       17,
       "a key must be a plain name, not a list or a map"},
      {"a list as a node's kind",
       {{"S.yaml", scene + "  - {[a]: b}\n"}},
       "S.yaml",
       "nodes[0]",
       3,
       "a node is a map whose first key is its kind"},
      {"a map in standins.yaml",
       {{"S.yaml", scene}, {"standins.yaml", "x.Y: view\nx.Z: {a: 1}\n"}},
       "standins.yaml",
       "`x.Z`",
       2,
       "a stand-in is a component or a view"},
      {"a stand-in with a description of its own",
       {{"S.yaml", scene}, {"standins.yaml", "x.Y: view\nS: view\n"}},
       "standins.yaml",
       "`S`",
       2,
       "has a description of its own"},
      {"standins.yaml as a list",
       {{"S.yaml", scene}, {"standins.yaml", "- x.Y\n"}},
       "standins.yaml",
       "",
       1,
       "standins.yaml must be a map of module: component|view"},
      {"aliases blowing up",
       {{"S.yaml", aliasBomb()}},
       "S.yaml",
       "nodes[4] `l4`[8] `q`[3] `q`[6] `q`[1] `q`[0]",
       4,
       "too many nodes (aliases expand to more than " + std::to_string(kMaxNodes) + ")"},
      // A tree holds kMaxNodes nodes, its root among them, however they are reached.
      {"a scene of a node more than a tree holds, none through an alias",
       {{"S.yaml", panels("scene", kMaxNodes)}},
       "S.yaml",
       "nodes[" + std::to_string(kMaxNodes - 1) + "]",
       static_cast<int>(kMaxNodes) + 2,
       tooManyNodes},
      {"a rig of a skin more than a tree holds, none through an alias",
       {{"S.yaml", skins(kMaxNodes - 1)}},
       "S.yaml",
       "bone `b` skin",
       static_cast<int>(kMaxNodes) + 5,
       tooManyNodes},
      {"a view of as many nodes as a tree holds, embedded",
       {{"S.yaml", scene + "  - embed: V\n"}, {"V.yaml", panels("view", kMaxNodes - 1)}},
       "S.yaml",
       "embed `V`",
       3,
       "one create would make more than " + std::to_string(kMaxNodes) + " nodes: S -> V",
       true},
      {"an alias inside itself",
       {{"S.yaml", scene + "  - panel: p\n    children: &c [{panel: q, children: *c}]\n"}},
       "S.yaml",
       "nodes[0] `p`[0] `q`",
       4,
       "an alias names a node list that holds it"},
      {"a key the embedding does not use",
       {{"S.yaml", scene + "  - embed: x.Y\n    pos: [1, 2]\n    z: 5\n"}},
       "S.yaml",
       "nodes[0] `x.Y`",
       5,
       "unknown key `z` for an embed"},
      {"nan in a key list",
       {{"S.yaml", rig("        alpha: \"0: 255; 3: nan\"\n")}},
       "S.yaml",
       "skin `s` alpha, key 2 \"3: nan\"",
       14,
       "not a finite number"},
      {"infinity in a pair",
       {{"S.yaml", scene + "  - panel: p\n    pos: [.inf, 0]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`pos` expects [x, y], a list of 2 numbers: item 1, `.inf`, is not a finite number"},
      // A number written with a decimal comma, told how to write it where it may have a
      // fraction (a whole number may have a thousands separator in mind).
      {"a scale written with a decimal comma",
       {{"S.yaml", scene + "  - panel: p\n    scale: 0,5\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`scale` expects one number or [x, y], not `0,5`; write the decimal point as a point: "
       "`0.5`"},
      {"a key written with a decimal comma",
       {{"S.yaml", rig("        alpha: \"0: 255; 67: 0,5 h\"\n")}},
       "S.yaml",
       "skin `s` alpha, key 2 \"67: 0,5 h\"",
       14,
       "not an alpha value: expected a number, 0 to 255; write the decimal point as a point: "
       "`0.5`"},
      {"a key of three numbers written with decimal commas",
       {{"S.yaml", rig("        alpha: \"0: 255\"\n        color: \"0: (25,5, 0, 0,5)\"\n")}},
       "S.yaml",
       "skin `s` color, key 1 \"0: (25,5, 0, 0,5)\"",
       15,
       "not a color value: expected white or (r, g, b); write the decimal point as a point: "
       "`(25.5, 0, 0.5)`"},
      {"a built value written with a decimal comma",
       {{"S.yaml", rig("        alpha: \"0: 255\"\n        built:\n          opacity: 25,5\n")}},
       "S.yaml",
       "skin `s` built",
       16,
       "`opacity` expects a number, not `25,5`; write the decimal point as a point: `25.5`"},
      {"a whole number written with a comma",
       {{"S.yaml", scene + "  - panel: p\n    tag: 1,500\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`tag` expects a whole number, not `1,500`"},
      {"an opacity written with a decimal comma",
       {{"S.yaml", scene + "  - panel: p\n    opacity: 254,5\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`opacity` expects a number, not `254,5`; write the decimal point as a point: `254.5`"},
      {"a scale written with a decimal comma, as far as any screen reaches",
       {{"S.yaml", scene + "  - panel: p\n    scale: 1,0e6\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`scale` expects one number or [x, y], not `1,0e6`; write the decimal point as a point: "
       "`1.0e6`"},
      // An item of a built pair is one number, never two parted by its comma.
      {"a built position holding a number written with a decimal comma",
       {{"S.yaml", rig("", "    built: {pos: [\"1,5\", 0]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`pos` expects [x, y]: item 1, `1,5`, is not a number; write the decimal point as a point: "
       "`1.5`"},
      // A built list of the wrong length is refused for that first: written with points it
      // would be refused still.
      {"a built position of one item written with a decimal comma",
       {{"S.yaml", rig("", "    built: {pos: [\"1,5\"]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`pos` expects [x, y], a list of 2 numbers, not 1"},
      {"a built position of three items, one written with a decimal comma",
       {{"S.yaml", rig("", "    built: {pos: [\"1,5\", 2, 3]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`pos` expects [x, y], a list of 2 numbers, not 3"},
      {"a built scale of one item written with a decimal comma",
       {{"S.yaml", rig("", "    built: {scale: [\"0,5\"]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`scale` expects one number or [x, y], a list of 2 numbers, not 1"},
      {"a built skew of three items, one written with a decimal comma",
       {{"S.yaml", rig("", "    built: {skew: [0, \"1,5\", 0]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`skew` expects one number or [x, y], a list of 2 numbers, not 3"},
      {"a built opacity as a list of one item written with a decimal comma",
       {{"S.yaml",
         rig("        alpha: \"0: 255\"\n        built:\n          opacity: [\"254,5\"]\n")}},
       "S.yaml",
       "skin `s` built",
       16,
       "`opacity` expects a number, not a list"},
      {"a built scale holding a number written with a decimal comma",
       {{"S.yaml", rig("", "    built: {scale: [2, \"0,5\"]}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`scale` expects one number or [x, y]: item 2, `0,5`, is not a number; write the decimal "
       "point as a point: `0.5`"},
      // Not where written with a point it would be refused as well: a whole number, a number
      // outside the place's range or past any screen, or no number at all.
      {"a z-order key written with a decimal comma",
       {{"S.yaml", replaced(rigOfBoneTracks, "0: 2.5", "0: 1,5")}},
       "S.yaml",
       "bone `b` zorder, key 1 \"0: 1,5\"",
       7,
       "not a zorder value: expected a whole number"},
      {"a built z-order written with a decimal comma",
       {{"S.yaml", rig("", "    built: {z: \"1,5\"}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`z` expects a whole number, not `1,5`"},
      {"an opacity written with a decimal comma, outside 0 to 255",
       {{"S.yaml", scene + "  - panel: p\n    opacity: 300,5\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`opacity` expects a number, not `300,5`"},
      {"a built opacity written with a decimal comma, outside 0 to 255",
       {{"S.yaml", rig("        alpha: \"0: 255\"\n        built:\n          opacity: 300,5\n")}},
       "S.yaml",
       "skin `s` built",
       16,
       "`opacity` expects a number, not `300,5`"},
      {"a key written with a decimal comma, outside 0 to 255",
       {{"S.yaml", rig("        alpha: \"0: 255; 67: -0,5\"\n")}},
       "S.yaml",
       "skin `s` alpha, key 2 \"67: -0,5\"",
       14,
       "not an alpha value: expected a number, 0 to 255"},
      {"a scale written with a decimal comma, past any screen",
       {{"S.yaml", scene + "  - panel: p\n    scale: 1,5e9\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`scale` expects one number or [x, y], not `1,5e9`"},
      {"a colour key whose second number, written with a decimal comma, is outside 0 to 255",
       {{"S.yaml", rig("        alpha: \"0: 255\"\n        color: \"0: (10,5, 300,5, 0)\"\n")}},
       "S.yaml",
       "skin `s` color, key 1 \"0: (10,5, 300,5, 0)\"",
       15,
       "not a color value: expected white or (r, g, b)"},
      {"a key of commas that points make no number of",
       {{"S.yaml", rig("        alpha: \"0: 255; 5: 0,5,5\"\n")}},
       "S.yaml",
       "skin `s` alpha, key 2 \"5: 0,5,5\"",
       14,
       "not an alpha value: expected a number, 0 to 255"},
      {"a bone without skins",
       {{"S.yaml",
         "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n    skins: []\n"
         "clips: [[act1, 0, 0]]\n"}},
       "S.yaml",
       "bone `b`",
       6,
       "a bone needs one or more skins"},
      {"a skin named like a bone",
       {{"S.yaml", rig("      - skin: b\n        frame: s\n        size: [10, 10]\n")}},
       "S.yaml",
       "skin `b`",
       14,
       "two nodes of the rig share the name `b`"},
      {"a skin named like a skin of an earlier bone",
       {{"S.yaml", rig("",
                       "  - bone: c\n    skins:\n      - skin: s\n        frame: s\n        size: "
                       "[10, 10]\n")}},
       "S.yaml",
       "skin `s`",
       16,
       "two nodes of the rig share the name `s`"},
      {"a repeated name on the same bone",
       {{"S.yaml", rig("      - skin: s\n        frame: t\n        size: [10, 10]\n        "
                       "repeatsName: true\n")}},
       "S.yaml",
       "skin `s`",
       14,
       "two nodes of the rig share the name `s`"},
      {"a repeated name that no earlier skin bears",
       {{"S.yaml", rig("      - skin: t\n        frame: t\n        size: [10, 10]\n        "
                       "repeatsName: true\n")}},
       "S.yaml",
       "skin `t`",
       14,
       "`repeatsName`, but no skin of an earlier bone bears the name `t`"},
      // One YAML document, each key once in a map, UTF-8 text.
      {"a second `pos`",
       {{"S.yaml", scene + "  - panel: p\n    pos: [1, 2]\n    pos: [3, 4]\n"}},
       "S.yaml",
       "",
       5,
       "the key `pos` stands twice in one map (first at line 4)"},
      {"a second `nodes`",
       {{"S.yaml", scene + "  - panel: a\nnodes:\n  - panel: b\n"}},
       "S.yaml",
       "",
       4,
       "the key `nodes` stands twice in one map (first at line 2)"},
      {"a second `kind`",
       {{"S.yaml", "kind: scene\nkind: component\n"}},
       "S.yaml",
       "",
       2,
       "the key `kind` stands twice in one map (first at line 1)"},
      {"a second document",
       {{"S.yaml", scene + "  - panel: a\n---\nkind: component\n"}},
       "S.yaml",
       "",
       4,
       "a description is one YAML document; a second one starts here"},
      {"a name that is not UTF-8",
       {{"S.yaml", scene + "  - panel: p\xff\n"}},
       "S.yaml",
       "",
       3,
       "not UTF-8 text (byte 0xff)"},
      {"a DEL byte",
       {{"S.yaml", scene + "  - panel: p\x7f\n"}},
       "S.yaml",
       "",
       3,
       "a control character (byte 0x7f)"},
      {"a second byte-order mark",
       {{"S.yaml", "\xEF\xBB\xBF\xEF\xBB\xBFkind: scene\n"}},
       "S.yaml",
       "",
       1,
       "a byte-order mark (U+FEFF) past the start of the text: a file may begin with one, and "
       "holds no other"},
      {"line ends of carriage returns alone",
       {{"S.yaml", "kind: scene\rnodes:\r  - panel: p\r"}},
       "S.yaml",
       "",
       1,
       "a carriage return that no line feed follows: end lines with LF or CR LF, not CR alone"},
      {"a carriage return that ends the file",
       {{"S.yaml", "kind: scene\nnodes:\n  - panel: p\r"}},
       "S.yaml",
       "",
       3,
       "a carriage return that no line feed follows: end lines with LF or CR LF, not CR alone"},
      {"lists nested 500 deep",
       {{"S.yaml", "kind: scene\nnodes: " + std::string(500, '[') + std::string(500, ']') + "\n"}},
       "S.yaml",
       "",
       2,
       "lists and maps nest more than 256 levels deep"},
      {"lists nested a level past the limit",
       {{"S.yaml", "kind: scene\nnodes: " + std::string(256, '[') + std::string(256, ']') + "\n"}},
       "S.yaml",
       "",
       2,
       "lists and maps nest more than 256 levels deep"},
      {"lists nested as deep as YAML is read",  // the root map and 255 lists
       {{"S.yaml", "kind: scene\nnodes: " + std::string(255, '[') + std::string(255, ']') + "\n"}},
       "S.yaml",
       "nodes[0]",
       2,
       "a node is a map whose first key is its kind"},
      {"nodes nested a level past the limit",
       {{"S.yaml", "kind: scene\nnodes: " + pastDeepest + "\n"}},
       "S.yaml",
       deepest,
       2,
       "nodes nest more than " + std::to_string(kMaxChildrenDepth) + " levels deep"},
      {"a NUL byte",
       {{"S.yaml", scene + std::string("  - panel: p\0\n", 14)}},
       "S.yaml",
       "",
       3,
       "a control character (byte 0x00)"},
      // Values within the model's ranges.
      {"an opacity past 255",
       {{"S.yaml", scene + "  - panel: p\n    opacity: 1000000\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`opacity` is 1000000, not an opacity (0 to 255)"},
      {"a colour past 255",
       {{"S.yaml", scene + "  - panel: p\n    color: [999, -5, 1e9]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`color` is 999, not a colour component (0 to 255)"},
      {"a negative background opacity",
       {{"S.yaml", scene + "  - panel: p\n    bgOpacity: -70000\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`bgOpacity` is -70000, not a whole number from 0 to 255"},
      {"a negative size",
       {{"S.yaml", scene + "  - panel: p\n    size: [-10, -20]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`size` is -10, not a size (0 or more)"},
      {"a negative percent",
       {{"S.yaml", scene + "  - progress: bar\n    atlas: t_1\n    frame: f\n    percent: -500\n"}},
       "S.yaml",
       "nodes[0] `bar`",
       6,
       "`percent` is -500, not a percentage (0 to 100)"},
      {"a list direction of no list",
       {{"S.yaml", scene + "  - list: l\n    direction: 77\n"}},
       "S.yaml",
       "nodes[0] `l`",
       4,
       "`direction` is 77, not one of 1 (vertical) and 2 (horizontal)"},
      {"a blend factor of no blend",
       {{"S.yaml", scene + "  - sprite: s\n    atlas: t_1\n    frame: f\n    blend: [3, 771]\n"}},
       "S.yaml",
       "nodes[0] `s`",
       6,
       "`blend` is 3, not a GL blend factor (0, 1, 768 to 776, 32769 to 32772)"},
      {"a tag of no whole number",
       {{"S.yaml", scene + "  - panel: p\n    tag: 2.5\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`tag` is 2.5, not a whole number"},
      // All of a value's text is the one number, or it is none.
      {"a number with a space before it",
       {{"S.yaml", scene + "  - panel: p\n    pos: [\" 1\", 0]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`pos` expects [x, y], a list of 2 numbers: item 1, ` 1`, is not a number"},
      {"a whole number with letters after it",
       {{"S.yaml", scene + "  - panel: p\n    tag: 1abc\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`tag` expects a whole number, not `1abc`"},
      {"a tag past a million",
       {{"S.yaml", scene + "  - panel: p\n    tag: 2000000\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`tag`" + beyond},
      {"an insert of no module, at the insert, with the paths spelt nearest",
       {{"S.yaml", scene + "  - insert: fragments.b\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - panel: x\n"}},
       "S.yaml",
       "insert `fragments.b`",
       3,
       "no layout module `fragments.b`; did you mean `fragments.a`?"},
      {"a tag given to a node the fragment does not have, with the names spelt nearest",
       {{"S.yaml", scene + "  - insert: fragments.a\n    tags: {x: 1, common_gestrue: 2}\n"},
        {"fragments/a.yaml",
         "kind: fragment\nnodes:\n  - panel: x\n    children:\n      - embed: common.gesture\n"}},
       "S.yaml",
       "nodes[0]",
       4,
       "the fragment `fragments.a` has no node `common_gestrue`; did you mean `common_gesture`?"},
      {"a tag a fragment is given past a million",
       {{"S.yaml", scene + "  - insert: fragments.a\n    tags: {x: -2000000}\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - panel: x\n"}},
       "S.yaml",
       "nodes[0]",
       4,
       "`tags`" + beyond},
      {"a stated count past a million",
       {{"S.yaml", rig("", "", "expect:\n  tracks: 2000000\n")}},
       "S.yaml",
       "expect",
       16,
       "`tracks`" + beyond},
      {"a z-order key of no whole number",
       {{"S.yaml", rigOfBoneTracks}},
       "S.yaml",
       "bone `b` zorder, key 1 \"0: 2.5\"",
       7,
       "2.5 is not a whole number"},
      {"a z-order key past any integer",
       {{"S.yaml", replaced(rigOfBoneTracks, "0: 2.5", "0: 1e10")}},
       "S.yaml",
       "bone `b` zorder, key 1 \"0: 1e10\"",
       7,
       "10000000000 is beyond 1000000 either way"},
      {"a built z-order past any integer",
       {{"S.yaml", rig("", "    built: {z: 1e10}\n")}},
       "S.yaml",
       "bone `b` built",
       14,
       "`z` is beyond 1000000 either way"},
      {"a position past any screen",
       {{"S.yaml", scene + "  - panel: p\n    pos: [1e300, 0]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`pos` is beyond 1000000 either way"},
      {"a position past any screen, below it",
       {{"S.yaml", scene + "  - panel: p\n    pos: [-2e6, 0]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`pos`" + beyond},
      {"a time speed below 0",
       {{"S.yaml", scene + "  - embed: x.Y\n    speed: -1\n"}},
       "S.yaml",
       "nodes[0] `x.Y`",
       4,
       "`speed` is -1, not a time speed (0 or more)"},
      {"a time speed not a number",
       {{"S.yaml", scene + "  - embed: x.Y\n    speed: .nan\n"}},
       "S.yaml",
       "nodes[0] `x.Y`",
       4,
       "`speed` is not a finite number"},
      {"one number for a scale past any screen",
       {{"S.yaml", scene + "  - panel: p\n    scale: 5000000\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`scale` is beyond 1000000 either way"},
      {"one number for a scale past any screen, below it",
       {{"S.yaml", scene + "  - panel: p\n    scale: -5000000\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`scale`" + beyond},
      {"one number for an embed's skew past any angle",
       {{"S.yaml", scene + "  - embed: x.Y\n    skew: 1e300\n"}},
       "S.yaml",
       "nodes[0] `x.Y`",
       4,
       "`skew` is beyond 1000000 either way"},
      {"one number for an embed's skew past any angle, below it",
       {{"S.yaml", scene + "  - embed: x.Y\n    skew: -1e300\n"}},
       "S.yaml",
       "nodes[0] `x.Y`",
       4,
       "`skew`" + beyond},
      {"one number for a skin's scale past any screen",
       {{"S.yaml", rig("        scale: 9e9\n")}},
       "S.yaml",
       "skin `s`",
       14,
       "`scale` is beyond 1000000 either way"},
      // What is written is used, or refused.
      {"a size on a scene",
       {{"S.yaml", "kind: scene\nsize: [100, 100]\n"}},
       "S.yaml",
       "size",
       2,
       "only views have this (a scene fills the design area, a rig's skins have their own)"},
      {"a size on a component",
       {{"S.yaml", rig("", "", "size: [100, 100]\n")}},
       "S.yaml",
       "size",
       15,
       "only views have this (a scene fills the design area, a rig's skins have their own)"},
      {"an empty frame",
       {{"S.yaml", scene + "  - image: i\n    atlas: t_1\n    frame: \"\"\n"}},
       "S.yaml",
       "nodes[0] `i`",
       5,
       "`frame` is empty: it names a frame of the atlas"},
      {"a skin's empty frame",
       {{"S.yaml", replaced(rig(""), "frame: s", "frame: ''")}},
       "S.yaml",
       "skin `s`",
       11,
       "`frame` is empty: it names a frame of the atlas"},
      {"a key frame past a million",
       {{"S.yaml", rig("        alpha: \"0: 255; 1000001: 0\"\n")}},
       "S.yaml",
       "skin `s` alpha, key 2 \"1000001: 0\"",
       14,
       "the frame is not a whole number from 0 to 1000000"},
      {"percent sizes multiplying past any screen",
       {{"S.yaml", scene + "  - embed: V\n    size: [200, 200]\n"},
        {"V.yaml",
         "kind: view\nsize: [100, 100]\nnodes:\n  - panel: p\n    size: [10, 10]\n    percentSize: "
         "true\n"
         "    pin: {percentW: 1000000, percentH: 1}\n"}},
       "S.yaml",
       "embed `V`",
       4,
       "at its size here, percent sizes multiply past 1000000 points: `p` becomes 200000000x200 at "
       "(0, 0)",
       true},
      // Artwork paths inside the art folder.
      {"an absolute atlas",
       {{"S.yaml", "kind: scene\natlas: \"/abs/x.plist\"\n"}},
       "S.yaml",
       "",
       2,
       "`atlas` `/abs/x.plist`" + artwork},
      {"an atlas above the art folder",
       {{"S.yaml", scene + "  - image: i\n    atlas: \"../x.plist\"\n    frame: f\n"}},
       "S.yaml",
       "nodes[0] `i`",
       4,
       "`atlas` `../x.plist`" + artwork},
      {"an absolute image file",
       {{"S.yaml", scene + "  - image: i\n    file: /etc/passwd\n"}},
       "S.yaml",
       "nodes[0] `i`",
       4,
       "`file` `/etc/passwd`" + artwork},
      {"a particle file far above",
       {{"S.yaml", scene + "  - particle: x\n    file: ../../../../outside/name\n"}},
       "S.yaml",
       "nodes[0] `x`",
       4,
       "`file` `../../../../outside/name`" + artwork},
      {"an image file holding NUL",
       {{"S.yaml", scene + "  - image: i\n    file: \"a.png\\0/x\"\n"}},
       "S.yaml",
       "nodes[0] `i`",
       4,
       "`file` `a.png\\x00/x`" + plainName("U+0000", "a path")},
      {"an atlas driving a terminal",
       {{"S.yaml", scene + "  - image: i\n    atlas: \"\\e[2J\"\n    frame: f\n"}},
       "S.yaml",
       "nodes[0] `i`",
       4,
       "`atlas` `\\x1b[2J/texture/\\x1b[2J.plist`" + plainName("U+001B", "a path")},
      {"a frame through a `..`",
       {{"S.yaml", rig("").replace(rig("").find("frame: s"), 8, "frame: a/../s")}},
       "S.yaml",
       "skin `s`",
       11,
       "`frame` `a/../s`" + artwork},
      // Names of one line of plain text, refused otherwise and shown escaped, and cut when long.
      {"a name holding a newline, a tab, a vertical tab and NUL",
       {{"S.yaml", scene + "  - panel: \"a\\nb\\tc\\vd\\0\"\n    colour: 1\n"}},
       "S.yaml",
       "nodes[0]",
       3,
       "`panel` `a\\nb\\tc\\x0bd\\x00`" + plainName("U+000A")},
      {"a name driving a terminal",
       {{"S.yaml", scene + "  - panel: \"\\e[31m\"\n"}},
       "S.yaml",
       "nodes[0]",
       3,
       "`panel` `\\x1b[31m`" + plainName("U+001B")},
      {"a name turning the line right to left",
       {{"S.yaml", scene + "  - panel: \"a\\u202Eb\"\n"}},
       "S.yaml",
       "nodes[0]",
       3,
       "`panel` `a\\u202eb`" + plainName("U+202E")},
      {"an embed's name holding a C1 control",
       {{"S.yaml", scene + "  - embed: x.Y\n    name: \"a\\x85\"\n"}},
       "S.yaml",
       "nodes[0] `x.Y`",
       4,
       "`name` `a\\u0085`" + plainName("U+0085")},
      {"a skin's name holding a newline",
       {{"S.yaml", rig("      - skin: \"t\\nu\"\n        frame: t\n        size: [10, 10]\n")}},
       "S.yaml",
       "bone `b`",
       14,
       "`skin` `t\\nu`" + plainName("U+000A")},
      {"a clip's name holding a tab",
       {{"S.yaml", replaced(rig(""), "[[act1, 0, 0]]", "[[\"act\\t1\", 0, 0]]")}},
       "S.yaml",
       "clips",
       14,
       "`clip name` `act\\t1`" + plainName("U+0009")},
      // What every component and skin needs, said with what to write.
      {"a component without its pose",
       {{"S.yaml", replaced(rig(""), "pose: 0\n", "")}},
       "S.yaml",
       "",
       1,
       "a component needs `pose: FRAME`, the frame its nodes are built as (`pose: 0`, the first)"},
      {"a skin without its frame",
       {{"S.yaml", replaced(rig(""), "        frame: s\n", "")}},
       "S.yaml",
       "skin `s`",
       10,
       "a skin needs `frame`"},
      {"a skin without its size",
       {{"S.yaml", replaced(rig(""), "        size: [10, 10]\n", "")}},
       "S.yaml",
       "skin `s`",
       10,
       "a skin needs its drawn `size`"},
      {"a skin of no atlas",
       {{"S.yaml", replaced(rig(""), "atlas: test_1\n", "")}},
       "S.yaml",
       "skin `s`",
       9,
       "no atlas: set `atlas` on the file or the skin"},
      {"a cue holding a space",
       {{"S.yaml", rig("", "    events: \"0: music click\"\n")}},
       "S.yaml",
       "bone `b` events, key 1 \"0: music click\"",
       14,
       "an event name has no spaces"},
      {"a cue holding a bell",
       {{"S.yaml", rig("", "    events: \"0: a\\a\"\n")}},
       "S.yaml",
       "bone `b` events, key 1 \"0: a\\x07\"",
       14,
       "an event name holds no control characters (it holds U+0007)"},
      {"a skin alpha that is no number",
       {{"S.yaml", rig("        alpha: \"0: x\"\n")}},
       "S.yaml",
       "skin `s` alpha, key 1 \"0: x\"",
       14,
       "not an alpha value: expected a number, 0 to 255"},
      // A bone is named as its key lists name it, whatever the error is about.
      {"a misspelt key of a bone",
       {{"S.yaml", rig("", "    sacle: \"0: 1\"\n")}},
       "S.yaml",
       "bone `b`",
       14,
       "unknown key `sacle`; did you mean `scale`?"},
      {"a bone whose name is no text",
       {{"S.yaml", replaced(rig(""), "bone: b", "bone: [b]")}},
       "S.yaml",
       "bones[0]",
       5,
       "`bone` expects a text, not a list"},
      {"a misspelt key of a bone without a name",
       {{"S.yaml", replaced(rig(""), "- bone: b", "- bnoe: b")}},
       "S.yaml",
       "bones[0]",
       5,
       "unknown key `bnoe`; did you mean `bone`?"},
      {"an escape of no character",
       {{"S.yaml", scene + "  - panel: \"\\ud800\"\n"}},
       "S.yaml",
       "",
       3,
       "not YAML: invalid unicode: 55296"},  // the YAML reader's own words
      {"a long name",
       {{"S.yaml", scene + "  - panel: " + std::string(100, 'n') + "\n    colour: 1\n"}},
       "S.yaml",
       "nodes[0] `" + std::string(64, 'n') + "... (100 bytes)`",
       4,
       "unknown key `colour` for a panel; did you mean `color`?"},
      {"a value that would drive a terminal, quoted escaped and cut",
       {{"S.yaml",
         scene + "  - panel: p\n    pos: [1, \"\\e[2J" + std::string(100, 'v') + "\"]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`pos` expects [x, y], a list of 2 numbers: item 2, `\\x1b[2J" + std::string(57, 'v') +
           "... (104 bytes)`, is not a number"},
      {"a long clip name",
       {{"S.yaml",
         "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n"
         "    skins: [{skin: s, frame: s, size: [1, 1]}]\nclips: [[act1, 0, 0], [" +
             std::string(100, 'c') + ", 0, -1]]\n"}},
       "S.yaml",
       "clip " + std::string(64, 'c') + "... (100 bytes)",
       7,
       "the first frame, 0, is after the last, -1; the last frame, -1, is below 0"},
      {"a clip whose first frame is after its last",
       {{"S.yaml", replaced(rig(""), "[[act1, 0, 0]]", "[[act1, 0, 0], [act2, 12, 0]]")}},
       "S.yaml",
       "clip act2",
       14,
       "the first frame, 12, is after the last, 0"},
      {"a clip from a frame below 0",
       {{"S.yaml", replaced(rig(""), "[[act1, 0, 0]]", "[[act1, 0, 0], [act2, -1, 12]]")}},
       "S.yaml",
       "clip act2",
       14,
       "the first frame, -1, is below 0"},
      // Every rule the frames break is named.
      {"a clip after its last frame, which is below 0",
       {{"S.yaml", replaced(rig(""), "[[act1, 0, 0]]", "[[act1, 0, 0], [act2, 5, -3]]")}},
       "S.yaml",
       "clip act2",
       14,
       "the first frame, 5, is after the last, -3; the last frame, -3, is below 0"},
      // The stand-ins read as any description is.
      {"a stand-in twice",
       {{"S.yaml", scene}, {"standins.yaml", "x.Y: view\nx.Y: component\n"}},
       "standins.yaml",
       "",
       2,
       "the key `x.Y` stands twice in one map (first at line 1)"},
      {"stand-ins in two documents",
       {{"S.yaml", scene}, {"standins.yaml", "x.Y: view\n---\nx.Z: view\n"}},
       "standins.yaml",
       "",
       2,
       "a description is one YAML document; a second one starts here"},
      {"stand-ins that are not UTF-8",
       {{"S.yaml", scene}, {"standins.yaml", "x.Y: view\xff\n"}},
       "standins.yaml",
       "",
       1,
       "not UTF-8 text (byte 0xff)"},
      // Sizes, told before a file is read, and values, counted before they are built.
      {"as many numbers in one list as a description holds values",
       {{"S.yaml", scene + "  - panel: p\n    pos: [" + repeated("1, ", kMaxYamlValues) + "1]\n"}},
       "S.yaml",
       "",
       4,
       tooMany},
      // Ten values before the list: the map, `kind`, `scene`, `nodes`, its list, the node's
      // map, `panel`, `p`, `pos` and the list of `pos`.
      {"values to the limit",
       {{"S.yaml",
         scene + "  - panel: p\n    pos: [" + repeated("1, ", kMaxYamlValues - 11) + "1]\n"}},
       "S.yaml",
       "nodes[0] `p`",
       4,
       "`pos` expects [x, y], a list of 2 numbers, not " + std::to_string(kMaxYamlValues - 10)},
      {"values to the limit and one",
       {{"S.yaml",
         scene + "  - panel: p\n    pos: [" + repeated("1, ", kMaxYamlValues - 10) + "1]\n"}},
       "S.yaml",
       "",
       4,
       tooMany},
      {"a file of the size limit",
       {{"S.yaml", sized("kind: scene\nsize: [1, 1]\n", kMaxYamlBytes)}},
       "S.yaml",
       "size",
       2,
       "only views have this (a scene fills the design area, a rig's skins have their own)"},
      {"a file a byte past the size limit",
       {{"S.yaml", sized("kind: scene\nsize: [1, 1]\n", kMaxYamlBytes + 1)}},
       "S.yaml",
       "",
       0,
       tooLarge},
      // A text and its alias, each its length and one byte, and 18 bytes besides: the map (1),
      // `kind` (5), `scene` (6), `size` (5) and its list (1).
      {"a text repeated to the expanded size limit",
       {{"S.yaml",
         "kind: scene\nsize: [&a " + std::string((kMaxYamlBytes - 20) / 2, 'x') + ", *a]\n"}},
       "S.yaml",
       "size",
       2,
       "only views have this (a scene fills the design area, a rig's skins have their own)"},
      {"a text repeated a byte past the expanded size limit",  // an empty text is one byte
       {{"S.yaml",
         "kind: scene\nsize: [&a " + std::string((kMaxYamlBytes - 20) / 2, 'x') + ", *a, '']\n"}},
       "S.yaml",
       "",
       2,
       expands},
      {"a file past the size limit",
       {{"S.yaml", scene + std::string(kMaxYamlBytes, '#')}},
       "S.yaml",
       "",
       0,
       tooLarge},
      {"stand-ins past the size limit",
       {{"S.yaml", scene}, {"standins.yaml", "#" + std::string(kMaxYamlBytes, ' ')}},
       "standins.yaml",
       "",
       0,
       tooLarge},
      // Aliases counted in bytes.
      {"a long name repeated by aliases", {{"S.yaml", nameBomb()}}, "S.yaml", "", 9, expands},
      // Limits over the whole build, each at the embed that passes it, with the chain.
      {"embeds 17 deep", embedChain(17), "a/V15.yaml", "embed `a.V16`", 3,
       "layouts embed one another more than 16 deep: " + chain, true},
      {"nodes past the limit by fan-out", fanOut(4), "S.yaml", "embed `a.V1`", fannedOut,
       "one create would make more than " + std::to_string(kMaxNodes) + " nodes: S -> a.V1", true},
      {"values past the limit of one create", createOfValues(kMaxCreateValues + 1), "S.yaml",
       "embed `C2`", 5,
       "one create would be made of more than " + std::to_string(kMaxCreateValues) +
           " YAML values: S -> C2",
       true},
      // A description counts its text where that is longer than its expansion (comments).
      {"comments past the bytes of one create",
       embedsOf(kMaxCreateBytes / kMaxYamlBytes,
                sized("kind: view\nsize: [1, 1]\n", kMaxYamlBytes)),
       "S.yaml", "embed `C" + std::to_string(kMaxCreateBytes / kMaxYamlBytes - 1) + "`",
       static_cast<int>(kMaxCreateBytes / kMaxYamlBytes) + 2,
       "one create would be made of more than " + std::to_string(kMaxCreateBytes) +
           " bytes of expanded YAML: S -> C" + std::to_string(kMaxCreateBytes / kMaxYamlBytes - 1),
       true},
      {"comments past the bytes of a description with the fragments inserted",
       {{"S.yaml", scene + "  - insert: fragments.a\n  - insert: fragments.b\n"},
        {"fragments/a.yaml", sized("kind: fragment\n", kMaxYamlBytes / 2)},
        {"fragments/b.yaml", sized("kind: fragment\n", kMaxYamlBytes / 2)}},
       "S.yaml",
       "insert `fragments.b`",
       4,
       "the description is more than " + std::to_string(kMaxYamlBytes) +
           " bytes of YAML with the fragments it inserts"},
      {"values past the limit with the fragments inserted",
       {{"S.yaml", scene + "  - insert: fragments.a\n  - insert: fragments.b\n"},
        {"fragments/a.yaml", fragmentOf(kMaxYamlValues * 3 / 5 / 20)},
        {"fragments/b.yaml", fragmentOf(kMaxYamlValues * 3 / 5 / 20)}},
       "S.yaml",
       "insert `fragments.b`",
       4,
       "the description holds more than " + std::to_string(kMaxYamlValues) +
           " YAML values with the fragments it inserts"},
      {"270 levels of nodes over three files", deepViews(), "a/V2.yaml", "`p74`", 152,
       "nodes nest more than 256 levels deep in one create: S -> a.V1 -> a.V2", true},
      {"an embedded fragment",
       {{"S.yaml", scene + "  - panel: p\n    children:\n      - embed: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - panel: x\n"}},
       "S.yaml",
       "embed `fragments.a`",
       5,
       "`fragments.a` is a fragment: `insert` it, an embed takes a layout",
       true},
      {"a layout embedding itself",
       {{"S.yaml", scene + "  - panel: p\n  - embed: S\n"}},
       "S.yaml",
       "embed `S`",
       4,
       "embeds itself: S -> S",
       true},
      // A node a fragment brings, at its line in the fragment, and where it is inserted.
      {"a fragment's embed of no module",
       {{"S.yaml", scene + "  - panel: p\n  - insert: fragments.a\n"},
        {"fragments/a.yaml",
         "kind: fragment\nnodes:\n  - panel: x\n    children:\n      - embed: common.gestur\n"}},
       "fragments/a.yaml",
       "embed `common.gestur`",
       5,
       "no layout module `common.gestur`",
       true,
       "$RES/S.yaml:4"},
      {"a fragment's embed of no module, inserted by a fragment",
       {{"S.yaml", scene + "  - panel: p\n  - insert: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - insert: fragments.b\n"},
        {"fragments/b.yaml", "kind: fragment\nnodes:\n  - embed: x.Y\n"}},
       "fragments/b.yaml",
       "embed `x.Y`",
       3,
       "no layout module `x.Y`",
       true,
       "$RES/fragments/a.yaml:3, $RES/S.yaml:4"},
      {"a fragment's node past the depth of one create",
       {{"S.yaml", deepViews()["S.yaml"]},
        {"a/V1.yaml", deepViews()["a/V1.yaml"]},
        {"a/V2.yaml", "kind: view\nsize: [1, 1]\nnodes:\n  - insert: fragments.deep\n"},
        {"fragments/deep.yaml",
         replaced(deepViews()["a/V2.yaml"], "kind: view\nsize: [1, 1]", "kind: fragment")}},
       "fragments/deep.yaml",
       "`p74`",
       151,
       "nodes nest more than 256 levels deep in one create: S -> a.V1 -> a.V2",
       true,
       "$RES/a/V2.yaml:4"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder and a new library for each row: nothing read or remembered for one row can
    // answer for the next.
    pbtest::TempRes res(c.files);
    try {
      // Reading S checks its own text and the fragments it inserts. Embedded layouts come in only
      // with `create`, so cycles, depths and totals over several layouts need the flag.
      if (c.create)
        res.create("S");
      else
        res.registry().description("S");
      // ADD_FAILURE and not FAIL, so that the remaining rows still run after one that gives no
      // error.
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
      // The whole path is compared, so a mistake in a fragment has to be reported in the
      // fragment's file and not in S, which inserts it.
      EXPECT_EQ(e.file(), res.path(c.file));
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.place(), c.place);
      EXPECT_EQ(e.reason(), c.reason);
      // The row is const, so the marker is replaced in a copy. The folder's path is known only
      // once the row runs, which is why the table cannot hold it. A row may name two places, as in
      // `$RES/fragments/a.yaml:3, $RES/S.yaml:4`, hence the loop; a row without an insert leaves
      // the text empty, and the error then has to give none either.
      std::string insertedAt = c.insertedAt;
      for (auto at = insertedAt.find("$RES/"); at != std::string::npos;
           at = insertedAt.find("$RES/"))
        insertedAt.replace(at, 5, res.path(""));
      EXPECT_EQ(e.insertedAt(), insertedAt);
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);  // one line
    }
    if (c.files.count("standins.yaml") || c.create) continue;
    // The module list reports the module as unreadable, with the same error.
    bool listed = false;
    for (auto& m : res.registry().modules())
      if (m.path == "S") {
        listed = true;
        // A search and not a comparison, because the listed error holds the file and place around
        // the reason.
        EXPECT_NE(m.error.find(c.reason), std::string::npos) << m.error;
      }
    // Without this, a module missing from the list would pass, since the loop above would then
    // check nothing.
    EXPECT_TRUE(listed);
  }
}

// A create refuses what a library that created nothing before refuses, with the same error,
// whatever was created (or refused) before: a layout resolved before brings how deep its embeds
// and nodes nest to every layout that embeds it.
TEST(Loader, TheLimitsOfOneCreateHoldWhateverWasCreatedBefore) {
  // The first field names the row in a failure; `before` is the history given to one of two
  // libraries over the same files. The other creates S with no history, and its answer is the one
  // expected, so the table holds no error texts.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // S.yaml is the module created
    std::vector<std::string> before;           // created first, built or refused
  };
  std::vector<std::string> bottomUp;  // a.V17 (one panel) to a.V2, each building
  // From the bottom up, each layout finds the one it embeds already resolved, so the depth is put
  // together from remembered parts one step at a time and is not found by walking the chain.
  for (int i = 17; i >= 2; --i) bottomUp.push_back("a.V" + std::to_string(i));
  // In the row with steps of 15, a.V25 to a.V40 are 16 layouts, just as many as may nest, so a.V25
  // builds. The chain from a.V10 has a.V25 as its sixteenth layout and goes on below it, so a.V10
  // is refused, but only if the depth remembered with a.V25 is added to the way there. S then has
  // to be refused at the same embed as in a library that created nothing before.
  const Case cases[] = {
      // S embeds a.V1, ... a.V16 embeds a.V17: 18 layouts, where a.V2 and those below build.
      {"embeds past the limit, the deepest layout that builds created first",
       embedChain(17),
       {"a.V2"}},
      {"embeds past the limit, each layout that builds created bottom-up", embedChain(17),
       bottomUp},
      {"embeds past the limit, created in steps of 15 from the bottom",
       embedChain(40),
       {"a.V40", "a.V25", "a.V10"}},
      {"nodes nesting past the depth, the view embedded created first", deepViews(), {"a.V1"}},
      {"nodes nesting past the depth, the innermost view created first", deepViews(), {"a.V2"}},
  };
  // The two libraries read from different folders, so the folder's path is taken out of the
  // message before the texts are compared. `replaced` needs that path to be in the message, which
  // holds as long as these errors name a file. The word `built` stands for no error at all.
  auto refusal = [](pbtest::TempRes& res) {
    try {
      res.create("S");
    } catch (const LayoutError& e) {
      return replaced(e.what(), res.path(""), "$RES/");
    }
    return std::string("built");
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes fresh(c.files);
    const std::string expect = refusal(fresh);
    // A row that builds would compare `built` with `built` further down and prove nothing, so it
    // has to fail here.
    ASSERT_NE(expect, "built");
    pbtest::TempRes res(c.files);
    for (auto& m : c.before) {
      // Some of the earlier creates are meant to be refused, a.V10 among them. What matters is
      // only what the library keeps from them, so their errors are dropped and not compared.
      try {
        res.create(m);
      } catch (const LayoutError&) {
      }
    }
    EXPECT_EQ(refusal(res), expect);
  }
}

// The counterpart of the table of errors: texts that stand right on a limit, or use a less common
// spelling, have to be read, and read as the right values. Together the two keep a limit from
// being moved by one in either direction.
TEST(Loader, WhatTheRulesTakeIsRead) {
  const std::string scene = "kind: scene\nnodes:\n";
  const std::string view = "kind: view\nsize: [10, 10]\nnodes:\n  - panel: p\n";
  // Every node of a tree below `n`, `name=tag` for those named `name`.
  std::function<std::string(const Node&, const std::string&)> tags = [&](const Node& n,
                                                                         const std::string& name) {
    // The lambda calls itself, which is why it is a std::function captured by reference and not
    // `auto`. A node comes before its own children, and each match leaves a space behind it, so
    // two nodes tagged 7 give `x=7 x=7 ` with the space at the end. A tag that was not set reads
    // `none`, which tells it from a tag of 0.
    std::string out;
    for (auto& c : n.children()) {
      if (c->name == name) out += name + "=" + (c->tag ? std::to_string(*c->tag) : "none") + " ";
      out += tags(*c, name);
    }
    return out;
  };
  // The nodes of the tree S makes, its root among them.
  std::function<std::size_t(const Node&)> size = [&](const Node& n) {
    // The count starts at 1 for the node itself, so a root without children counts as one node,
    // the same way the limit counts it.
    std::size_t count = 1;
    for (auto& c : n.children()) count += size(*c);
    return count;
  };
  // The result of `create` is a temporary that lives to the end of the whole expression, so the
  // tree is still there while it is counted.
  auto made = [&](pbtest::TempRes& res) { return std::to_string(size(*res.create("S").root)); };
  // `read` turns whatever a row looks at into text, so that node counts, flags, numbers and paths
  // can all be compared by the same line at the end.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // S.yaml is the module read
    std::function<std::string(pbtest::TempRes&)> read;
    std::string expect;
  };
  const std::string most = std::to_string(kMaxNodes);
  // The first four rows come to kMaxNodes in different ways: a root and kMaxNodes - 1 panels; a
  // root, a bone and kMaxNodes - 2 skins; two roots, of S and of V, and kMaxNodes - 2 panels; a
  // root, kMaxNodes - 2 panels and one panel from a fragment. If the fragment brought a root of
  // its own, the last of these would be refused. The first three have a row one node larger among
  // the errors above.
  const Case cases[] = {
      // As many nodes as a tree holds, its root among them, however they are reached.
      {"a scene of as many nodes as a tree holds",
       {{"S.yaml", panels("scene", kMaxNodes - 1)}},
       made,
       most},
      {"a rig of as many", {{"S.yaml", skins(kMaxNodes - 2)}}, made, most},
      {"a view of as many, embedded",
       {{"S.yaml", scene + "  - embed: V\n"}, {"V.yaml", panels("view", kMaxNodes - 2)}},
       made,
       most},
      {"a scene of as many with a fragment inserted, which brings no root",
       {{"S.yaml", panels("scene", kMaxNodes - 2) + "  - insert: fragments.a\n"},
        {"fragments/a.yaml", "kind: fragment\nnodes:\n  - panel: x\n"}},
       made,
       most},
      {"a create of as many YAML values as one reads", createOfValues(kMaxCreateValues),
       [](pbtest::TempRes& res) { return std::to_string(res.create("S").root->children().size()); },
       "3"},
      {"centred edges, spelt either way",
       {{"S.yaml", scene + "  - panel: a\n    edges: centre\n  - panel: b\n    edges: center\n"}},
       [](pbtest::TempRes& res) {
         // Only the description is read, since the flag is looked at before any node is built. Two
         // flags that are true make the text `11`, and one spelling not understood would make it
         // `10` or `01`.
         auto d = res.registry().description("S");
         return std::to_string(d->nodes[0].centreEdges) + std::to_string(d->nodes[1].centreEdges);
       },
       "11"},
      {"an embed's skews",
       {{"S.yaml", scene + "  - embed: V\n    skewX: 3\n    skewY: 5\n"}, {"V.yaml", view}},
       [](pbtest::TempRes& res) {
         // The result is kept in a variable because `v` below refers to a node inside its tree.
         auto r = res.create("S");
         auto& v = *r.root->children()[0];
         return num(v.skewX) + " " + num(v.skewY);
       },
       "3 5"},
      {"a fragment's tag on every node of the name",
       {{"S.yaml", scene + "  - insert: fragments.a\n    tags: {x: 7}\n"},
        {"fragments/a.yaml",
         "kind: fragment\nnodes:\n  - panel: x\n  - panel: q\n    children:\n      - panel: x\n"}},
       [&](pbtest::TempRes& res) { return tags(*res.create("S").root, "x"); },
       "x=7 x=7 "},
      {"an atlas named with underscores, in the area before the last",
       {{"S.yaml", scene + "  - image: i\n    atlas: candy_boss_1\n    frame: f\n"}},
       [](pbtest::TempRes& res) { return res.registry().description("S")->nodes[0].atlas; },
       "candy_boss/texture/candy_boss_1.plist"},
      {"an image's artwork at the image's size, from an atlas and from a file",
       {{"S.yaml", scene + "  - image: a\n    atlas: t_1\n    frame: f\n    size: [30, 20]\n"
                           "  - image: b\n    file: t/b.png\n    size: [7, 9]\n"}},
       [](pbtest::TempRes& res) {
         std::string out;
         auto r = res.create("S");
         // The cast is unchecked and relies on both nodes of the text being images; a node of
         // another kind added to this row would need a cast of its own.
         for (auto& c : r.root->children()) {
           auto& size = static_cast<const ImageView&>(*c).frame->size;
           out += num(size.w) + "x" + num(size.h) + " ";
         }
         return out;
       },
       "30x20 7x9 "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    pbtest::TempRes res(c.files);
    // A row that is refused reports the error's text and lets the later rows run; uncaught, the
    // exception would end the test at the first such row.
    try {
      EXPECT_EQ(c.read(res), c.expect);
    } catch (const LayoutError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(Loader, AFileNamedWithADotIsNoModulesFile) {
  // `a.b.yaml` at the top would read as module `a.b`, whose file is `a/b.yaml`.
  pbtest::TempRes res({{"S.yaml", "kind: scene\n"}, {"a.b.yaml", "kind: scene\n"}});
  // The module list and `exists` are asked separately, since either could take the name while the
  // other refuses it.
  for (auto& m : res.registry().modules()) EXPECT_NE(m.path, "a.b");
  EXPECT_FALSE(res.registry().exists("a.b"));
  std::string findings;
  for (auto& f : checkAll(res.library())) findings += f.text() + "\n";
  // The whole text is compared, so S has to draw no finding and the odd file exactly one. The
  // finding names the file without a line, because it is about the path and not about what is in
  // the file.
  EXPECT_EQ(findings, res.path("a.b.yaml") + ": the file's path is no module path\n");
}

// A program may set a locale whose C library classes take more letters (Latin-1's `\xe4`,
// an a with two dots, among them): a module path is of ASCII letters still.
TEST(Loader, AModulePathIsOfAsciiLettersUnderALatin1Locale) {
  // Systems spell the names of these locales in different ways, so several are given. A name alone
  // does not prove the encoding, which is why the last argument asks whether the byte 0xe4 counts
  // as a letter, the very condition this test needs.
  const pbtest::GlobalLocale latin1(
      {"de_DE.ISO-8859-1", "de_DE.iso88591", "de_DE", "fr_FR.ISO-8859-1", "fr_FR.iso88591",
       "en_US.ISO-8859-1", "en_US.iso88591"},
      [] { return std::isalpha(0xe4) != 0; });
  // Skipped and not passed: without such a locale the byte is no letter to the C library either,
  // and the checks below would hold whether or not the library looks at the locale.
  if (!latin1.set()) GTEST_SKIP() << "no Latin-1 locale is installed (locale -a)";
  const std::string bad = std::string("b\xe4") + "d";  // "b\xe4d" would be one escape
  pbtest::TempRes res({{"S.yaml", "kind: scene\n"}, {bad + ".yaml", "kind: scene\n"}});
  // S is the only file with a usable path, so any other entry in the list would be the one with
  // the odd byte.
  for (auto& m : res.registry().modules()) EXPECT_EQ(m.path, "S");
  EXPECT_FALSE(res.registry().exists(bad));
  // Here the byte is a whole part after the dot, where the name above has it between two ASCII
  // letters, so both the first letter of a part and a later one are covered.
  EXPECT_FALSE(res.registry().exists("x.\xe4"));
  std::string findings;
  for (auto& f : checkAll(res.library())) findings += f.text() + "\n";
  // The finding shows the byte escaped, as four plain characters, so a path that is not UTF-8
  // still prints as readable text.
  EXPECT_EQ(findings, res.path("b\\xe4d.yaml") + ": the file's path is no module path\n");
  EXPECT_THROW(res.create(bad), LayoutError);
}

// The first half sets up links of each kind before the folder is listed, and checks that the
// module list, the findings and `create` agree on them. The second half changes a file between the
// listing and the reading, so that the check made when the file is opened is tested by itself.
TEST(Loader, LinksAreReadWhereTheyStayInsideTheFolder) {
  namespace fs = std::filesystem;
  pbtest::TempRes res({{"S.yaml", "kind: scene\n"}, {"sub/T.yaml", "kind: view\nsize: [1, 1]\n"}});
  // The file lies beside the temporary folder and its path begins with the folder's whole path:
  // for a folder `/tmp/x` it is `/tmp/x-outside.yaml`. A check that compared only the beginning of
  // the two paths would take it for a file inside.
  const fs::path outside = fs::path(res.path("S.yaml")).parent_path().string() + "-outside.yaml";
  // The stream is a temporary, closed at the end of the statement, so the text is on the disk
  // before any link to it is followed.
  std::ofstream(outside) << "kind: scene\n";
  // The target of a relative link is resolved from the link's own folder, so this leads from `sub`
  // back up to S.yaml and stays inside, although the target holds `..`.
  fs::create_symlink("../S.yaml", res.path("sub/In.yaml"));
  fs::create_symlink(outside, res.path("Out.yaml"));
  fs::create_symlink("L2.yaml", res.path("L1.yaml"));  // a loop
  fs::create_symlink("L1.yaml", res.path("L2.yaml"));
  fs::create_symlink("none.yaml", res.path("Gone.yaml"));
  // Were this link followed, each file would be listed again below `again`, and again below that
  // without end; the count of modules further down would show it.
  fs::create_symlink(".", res.path("again"));  // a link to a folder: not followed
  struct Case {
    const char* module;
    const char* file;
    const char* reason;  // empty: it reads
  };
  const Case cases[] = {
      {"S", "S.yaml", ""},
      {"sub.In", "sub/In.yaml", ""},
      {"Out", "Out.yaml", "a link to a file outside the layout folder: not read"},
      {"L1", "L1.yaml", "a loop of symbolic links: skipped"},
      {"Gone", "Gone.yaml", "a symbolic link to no file: skipped"},
  };
  std::string findings;
  for (auto& f : checkAll(res.library())) findings += f.text() + "\n";
  auto modules = res.registry().modules();
  for (auto& c : cases) {
    SCOPED_TRACE(c.module);
    auto listed =
        std::find_if(modules.begin(), modules.end(), [&](auto& m) { return m.path == c.module; });
    // An ASSERT, because the iterator is dereferenced next and the end of the list must not be.
    ASSERT_NE(listed, modules.end());
    // The same text is expected in two places, alone in the module list and as a full line of the
    // findings. It is empty for a link that is read, so the list then has to show no error.
    const std::string error = *c.reason ? res.path(c.file) + ": " + c.reason : "";
    EXPECT_EQ(listed->error, error);
    if (*c.reason) {
      EXPECT_NE(findings.find(error + "\n"), std::string::npos) << findings;
      EXPECT_THROW(res.create(c.module), LayoutError);
    } else {
      EXPECT_NO_THROW(res.create(c.module));
    }
  }
  EXPECT_EQ(modules.size(), std::size(cases) + 2);  // sub.T and L2 besides
  // A file, or a link that stays inside, made a link out of the folder, or a file made a FIFO,
  // after the folder was listed and before the file is read: refused when it is opened, as
  // the listing refuses it.
  struct Late {
    const char* file;
    std::function<void(const std::string& path)> put;  // what is put in its place
    const char* reason;
  };
  // The rows cover a plain file turned into a link out, an inner link turned into a link out, and
  // a file turned into a FIFO. Opening a FIFO to read it normally waits for a writer, and none
  // comes here, so a library that simply opened it would hang the test and not fail it. The ASSERT
  // can stand inside the lambda because the lambda returns nothing.
  const Late late[] = {
      {"Late.yaml", [&](const std::string& path) { fs::create_symlink(outside, path); },
       "a link to a file outside the layout folder: not read"},
      {"sub/Late.yaml", [&](const std::string& path) { fs::create_symlink(outside, path); },
       "a link to a file outside the layout folder: not read"},
      {"Late.yaml", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "the file cannot be read (not a regular file)"},
  };
  for (const Late& l : late) {
    SCOPED_TRACE(std::string(l.file) + ": " + l.reason);
    // Each row needs a folder that has not been listed yet, since what is tested is a change that
    // comes after the listing.
    pbtest::TempRes later({{"S.yaml", "kind: scene\n"}, {"Late.yaml", "kind: scene\n"}});
    fs::create_directories(later.path("sub"));
    fs::create_symlink("../S.yaml", later.path("sub/Late.yaml"));
    // The rows use just these two files; a row with another file would need its module name worked
    // out here. The std::string makes this a comparison of text and not of pointers.
    const std::string module = l.file == std::string("Late.yaml") ? "Late" : "sub.Late";
    // This call has the folder listed and so fixes the order of events: only now is the file
    // replaced. Without it, the listing itself could meet the replacement and refuse it, and the
    // check at opening would go untested.
    ASSERT_TRUE(later.registry().exists(module));  // listed, not read
    // Removing a symbolic link takes away the link and not its target, so S.yaml is still there in
    // the row that replaces `sub/Late.yaml`.
    fs::remove(later.path(l.file));
    l.put(later.path(l.file));
    try {
      later.create(module);
      ADD_FAILURE() << "read";
    } catch (const LayoutError& e) {
      EXPECT_EQ(std::string(e.what()), later.path(l.file) + ": " + l.reason);
    }
  }
  // The file lies beside the temporary folders and not in one of them, so it is removed by hand
  // once the last row is done with it.
  fs::remove(outside);
}

TEST(Loader, NamesThatHaveNoFileAreAnsweredAgainNotKept) {
  // A long-lived library asked for many modules that are not there keeps no more for them
  // than for a few, and answers a name asked again as it answered it first.
  Library lib;
  // Both outcomes become text, so an answer can be kept and compared with a later one for the same
  // name; `built` marks a name that turned out to have a layout.
  auto answer = [&](const std::string& module) {
    try {
      lib.create(module);
    } catch (const LayoutError& e) {
      return std::string(e.what());
    }
    return std::string("built");
  };
  // The number makes the names differ and the tail makes them long: `m`, 7 and 3 give `m7xxx`.
  auto named = [](std::string name, int i, std::size_t tail) {  // appended, for GCC's -Wrestrict
    name += std::to_string(i);
    name.append(tail, 'x');
    return name;
  };
  // These two answers are taken before the flood of names, one for a name close to a real module
  // and one for a name far too long to be like any. At the end both have to come out the same
  // again, whether they were kept or worked out anew.
  const std::string near = answer("bedroom.TDor"), long0 = answer(named("m", 0, 4000));
  EXPECT_EQ(near, "no layout module `bedroom.TDor`; did you mean `bedroom.TDoor`?");
  // Measured after the first two answers, so that what they leave behind is not held against the
  // names that follow.
  const std::size_t kept = innerOf(lib).registry().rememberedBytes();
  // 299 names of more than 4000 bytes are about 1.2 MB of text, and the 3000 short names after
  // them add more. The growth allowed below is 64 KB, so keeping even a small part of the long
  // names would go past it.
  for (int i = 1; i < 300; ++i) answer(named("m", i, 4000));
  for (int i = 0; i < 3000; ++i) answer(named("missing_", i, 0));
  EXPECT_LT(innerOf(lib).registry().rememberedBytes(), kept + (64 << 10));
  EXPECT_EQ(answer("bedroom.TDor"), near);
  EXPECT_EQ(answer(named("m", 0, 4000)), long0);
  // Of names as long as suggestions are looked for, and that draw none, no more than
  // kRememberedNames are kept at any time: twice as many asked for, so that those kept are
  // all of them once the first are let go.
  std::size_t most = 0;
  // The tail is shortened by the letter and the digits, so each name is exactly kLongestSuggested
  // bytes long whatever its number: for 12 it is `k`, two digits and kLongestSuggested - 3 times
  // `x`. A tail of fixed length would let the names with more digits grow past the length at which
  // suggestions are still looked for.
  for (int i = 0; i < 2 * static_cast<int>(kRememberedNames + 1); ++i) {
    const std::string name = named("k", i, kLongestSuggested - 1 - std::to_string(i).size());
    // The whole message is compared, so a suggestion added to it would fail here: these names have
    // to be looked up in full and come out with none.
    ASSERT_EQ(answer(name), "no layout module " + quote(name));
    // The peak is taken after each name and not once at the end, because the end may fall just
    // after remembered names were let go, when the figure is low and would hide an earlier excess.
    most = std::max(most, innerOf(lib).registry().rememberedBytes());
  }
  // The bound is the text of kRememberedNames names of the full length. It leaves no room for one
  // such name more, so a count that is off by one would show as soon as the names are all of this
  // kind.
  EXPECT_LE(most, kRememberedNames * kLongestSuggested);
}
