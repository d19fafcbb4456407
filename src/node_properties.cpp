// The node property table: each property's key, the node kinds that take it, how the reader
// reads it and what the builder sets from it; and the reading of a node by it.
#include "node_properties.h"

#include <algorithm>
#include <iterator>

#include "nearest.h"
#include "node_kinds.h"
#include "paths.h"
#include "pins.h"
#include "reader.h"
#include "utf8.h"

namespace pb {

namespace {

// The entries a property is for: a bit a node kind, and one for embeds after them.
constexpr unsigned bit(NodeKind k) { return 1u << static_cast<unsigned>(k); }
// The first bit past the kinds: with 13 kinds they take bits 0 to 12 and embeds take bit 13, so
// the two cannot meet.
constexpr unsigned kEmbed = 1u << kNodeKindCount;
// The entry is asked before the kind because an embed carries the kind Layer, whose bit no
// property has.
constexpr unsigned bitOf(const NodeDesc& d) {
  return d.entry == NodeDesc::Entry::Embed ? kEmbed : bit(d.kind);
}
using K = NodeKind;
// The same three kinds whose rows in kNodeKinds give a background opacity.
constexpr unsigned kBackground = bit(K::Panel) | bit(K::ListView) | bit(K::PageView);
// Every kind a description writes.
const unsigned kWidgets = [] {
  // Worked out at program start, as writtenKinds returns a vector. It has to stay above
  // kNodeProperties, whose rows take its value when they are set up in turn.
  unsigned bits = 0;
  for (auto* row : writtenKinds()) bits |= bit(row->kind);
  return bits;
}();
constexpr unsigned kFramed =
    bit(K::ImageView) | bit(K::Button) | bit(K::ProgressBar) | bit(K::Sprite);

// What a property reads from: the node's map, where it stands and how deep.
struct PropertyContext {
  // References only, so a context is good just for the Reader::node call that makes it.
  Reader& r;
  const YAML::Node& node;
  const Reader::Keys& keys;
  const std::string& place;
  int depth;
  const YAML::Node& at(std::string_view k) const { return r.at(keys, k); }
};

// One property of the node kinds: the key a description writes it under, the kinds that
// take it, and how it is read. Properties are read in this order; an entry without a key
// is a rule checked at its place in the order. The embedding sets exactly the inner name,
// tag, position, scale, rotation-skew, the layout component (a full-screen view also its
// size; stated values pinned) and the time speed.
struct NodeProperty {
  // Null marks a rule, whose read is run whether or not the description writes anything for it.
  const char* key;
  unsigned kinds;
  // May use what rows further up have put in `d`, since the table is read from top to bottom.
  void (*read)(const PropertyContext& c, const YAML::Node& v, NodeDesc& d);
  // What the builder sets from it (none: read together with another, or artwork, which
  // the builder takes from the frame cache).
  void (*apply)(const NodeDesc& d, Node& n) = nullptr;
};

template <class T>
T& as(Node& n) {
  return static_cast<T&>(n);
}

// The order of the rows decides results, not the order of keys in the description. `scale` and
// `skew` stand before their single axes, which write over them; `frame` and `file` stand before
// the rule that asks for one of them; `size` stands before the rule for texts. Check what a row
// reads from `d` before moving it.
const NodeProperty kNodeProperties[] = {
    {"tag", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.tag = c.r.whole(v, c.place, "tag"); },
     [](const NodeDesc& d, Node& n) { n.tag = d.tag; }},
    {"z", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.z = c.r.whole(v, c.place, "z", -kMaxMagnitude, kMaxMagnitude); },
     [](const NodeDesc& d, Node& n) { if (d.z) n.localZ = *d.z; }},
    {"anchor", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.anchor = c.r.pair(v, c.place, "anchor"); },
     [](const NodeDesc& d, Node& n) { if (d.anchor) n.anchor = *d.anchor; }},
    {"pos", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.pos = c.r.pair(v, c.place, "pos"); },
     [](const NodeDesc& d, Node& n) { if (d.pos) n.position = *d.pos; }},
    {"scale", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.scale = c.r.pairOrOne(v, c.place, "scale"); },
     [](const NodeDesc& d, Node& n) { if (d.scale) { n.scaleX = d.scale->x; n.scaleY = d.scale->y; } }},
    {"scaleX", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       // Replaces x and keeps the y that `scale` gave, or 1 without it: a scale of 2, 5 with a
       // scaleX of 3 becomes 3, 5. It needs no apply, as the `scale` row sets both axes from
       // d.scale.
       d.scale = Vec2{c.r.number(v, c.place, "scaleX"), d.scale ? d.scale->y : 1};
     }},
    {"scaleY", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       // By now x may come from `scaleX`: 3 there and 4 here give first 3, 1 and then 3, 4.
       d.scale = Vec2{d.scale ? d.scale->x : 1, c.r.number(v, c.place, "scaleY")};
     }},
    {"skew", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.skew = c.r.pairOrOne(v, c.place, "skew"); },
     [](const NodeDesc& d, Node& n) { if (d.skew) { n.skewX = d.skew->x; n.skewY = d.skew->y; } }},
    {"skewX", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       // The axis left out is 0 here where a scale has 1, the value that leaves it unchanged.
       d.skew = Vec2{c.r.number(v, c.place, "skewX"), d.skew ? d.skew->y : 0};
     }},
    {"skewY", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       d.skew = Vec2{d.skew ? d.skew->x : 0, c.r.number(v, c.place, "skewY")};
     }},
    {"visible", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.visible = c.r.flag(v, c.place, "visible"); },
     [](const NodeDesc& d, Node& n) { if (d.visible) n.visible = *d.visible; }},
    {"opacity", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.opacity = c.r.number(v, c.place, "opacity", 0, 255, "an opacity (0 to 255)"); },
     [](const NodeDesc& d, Node& n) { if (d.opacity) n.opacity = *d.opacity; }},
    {"color", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.color = c.r.color(v, c.place, "color"); },
     [](const NodeDesc& d, Node& n) { if (d.color) n.color = *d.color; }},
    {"touch", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.touch = c.r.flag(v, c.place, "touch"); },
     [](const NodeDesc& d, Node& n) { if (d.touch) n.touch = *d.touch; }},
    {"size", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       d.size = c.r.size(v, c.place, "size");
     },
     [](const NodeDesc& d, Node& n) { if (d.size) n.size = *d.size; }},
    {"percentPos", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.percentPos = c.r.flag(v, c.place, "percentPos"); }},
    {"percentSize", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.percentSize = c.r.flag(v, c.place, "percentSize"); }},
    {"edges", kWidgets, [](auto& c, auto& v, NodeDesc& d) {
       // The key works as a switch: both spellings set the same flag, and any other word is an
       // error rather than being ignored.
       auto e = c.r.str(v, c.place, "edges");
       if (e != "centre" && e != "center") c.r.fail(v, c.place, "`edges` can only be centre");
       d.centreEdges = true;
     }},
    {"pin", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       // Pins are only recorded here, by name, and no row applies them. The prefix given with
       // their lines keeps them apart from the node's own keys in d.lines.
       c.r.allowAny(v, c.place + " pin", kPinNames);
       for (auto it : v) d.pins[c.r.key(it.first, c.place + " pin")] = c.r.number(it.second, c.place, "pin");
       Reader::addKeyLines(v, d.lines, "pin ");
     }},
    {"bgOpacity", kBackground, [](auto& c, auto& v, NodeDesc& d) {
       // Reader::node has already put the kind's 102 in d.bgOpacity. `none` takes it out, so that
       // the apply below returns early and the node keeps its class's value; leaving the key out
       // keeps the 102.
       if (v.IsScalar() && v.Scalar() == "none") d.bgOpacity.reset();
       else d.bgOpacity = c.r.whole(v, c.place, "bgOpacity", 0, 255);
     },
     [](const NodeDesc& d, Node& n) {
       if (!d.bgOpacity) return;
       // Each class has a bgOpacity member of its own, so the kind picks the cast. The last branch
       // takes whatever is left for a PageView: a kind added to kBackground needs its own branch
       // here.
       if (n.kind == NodeKind::Panel) as<Panel>(n).bgOpacity = *d.bgOpacity;
       else if (n.kind == NodeKind::ListView) as<ListView>(n).bgOpacity = *d.bgOpacity;
       else as<PageView>(n).bgOpacity = *d.bgOpacity;
     }},
    {"bgColor", bit(K::Panel), [](auto& c, auto& v, NodeDesc& d) { d.bgColor = c.r.color(v, c.place, "bgColor"); },
     [](const NodeDesc& d, Node& n) {
       // The type is set along with the colour; without `bgColor` both stay as the class made
       // them.
       if (d.bgColor) { as<Panel>(n).bgColorType = 1; as<Panel>(n).bgColor = *d.bgColor; }
     }},
    {"atlas", kFramed, [](auto& c, auto& v, NodeDesc&) { c.r.str(v, c.place, "atlas"); }},  // read with `frame`
    {"frame", kFramed, [](auto& c, auto& v, NodeDesc& d) {
       // The atlas is needed first, because framePath takes it. An `atlas` written without a
       // `frame` is only read as a string by the row above and does not reach `d`.
       d.atlas = c.r.frameAtlas(c.at("atlas"), c.node, c.place, "node", d.lines);
       d.frame = c.r.framePath(v, c.place, d.atlas);
     }},
    {"file", bit(K::ImageView) | bit(K::ParticleEmitter), [](auto& c, auto& v, NodeDesc& d) { d.file = c.r.artPath(v, c.place, "file", c.r.str(v, c.place, "file")); }},
    {nullptr, kWidgets, [](auto& c, auto&, NodeDesc& d) {
       // Asks the map and not `d`, so a key counts as soon as it is written. Only an image takes
       // both keys; for the other kinds one of them has already failed as unknown.
       if (c.at("frame") && c.at("file")) c.r.fail(c.node, c.place, "`frame` or `file`, not both");
       // Asks `d`, so an empty path fails like a missing one. An image passes with either; a
       // button, progress bar or sprite takes no `file`, so for them this means `frame`.
       if ((bitOf(d) & kFramed) && d.frame.empty() && d.file.empty()) c.r.fail(c.node, c.place, "needs `frame`");
       if (d.kind == K::ParticleEmitter && d.file.empty()) c.r.fail(c.node, c.place, "needs `file`");
     }},
    {"titleFont", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) {
       // A key written without a value gives an empty font name. The apply below runs even where
       // the key is missing, so a built button gets the initial value of NodeDesc and not that of
       // Button; the other title rows, and the font and string of a text, do the same.
       d.titleFont = v.IsNull() ? std::string() : c.r.str(v, c.place, "titleFont");
     },
     [](const NodeDesc& d, Node& n) { as<Button>(n).titleFont = d.titleFont; }},
    {"titleSize", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) { d.titleSize = c.r.number(v, c.place, "titleSize", 0, kMaxMagnitude, "a font size (0 or more)"); },
     [](const NodeDesc& d, Node& n) { as<Button>(n).titleSize = d.titleSize; }},
    {"title", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) { d.title = c.r.str(v, c.place, "title"); },
     [](const NodeDesc& d, Node& n) { as<Button>(n).title = d.title; }},
    {"titleColor", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) { d.titleColor = c.r.color(v, c.place, "titleColor"); },
     [](const NodeDesc& d, Node& n) { as<Button>(n).titleColor = d.titleColor; }},
    {"capInsets", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) {
       // All four are read by index below, so `numbers` has to come back with exactly as many as
       // it is asked for.
       auto n = c.r.numbers(v, c.place, "capInsets", 4, nullptr, 0, kMaxMagnitude, "a part of the image (0 or more)");
       d.capInsets = std::array<double, 4>{n[0], n[1], n[2], n[3]};
     },
     [](const NodeDesc& d, Node& n) {
       // Without insets the button keeps its class's nineSlice; with them it is switched on, even
       // if all four are 0.
       if (!d.capInsets) return;
       as<Button>(n).nineSlice = true;
       std::copy(d.capInsets->begin(), d.capInsets->end(), as<Button>(n).capInsets);
     }},
    {"font", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.font = c.r.str(v, c.place, "font"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).font = d.font; }},
    {"fontSize", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.fontSize = c.r.number(v, c.place, "fontSize", 0, kMaxMagnitude, "a font size (0 or more)"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).fontSize = d.fontSize; }},
    {"string", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.string = c.r.str(v, c.place, "string"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).string = d.string; }},
    {"outline", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) {
       // One range serves the colour components and the width alike, so a width above 255 is
       // refused too.
       auto n = c.r.numbers(v, c.place, "outline", 5, nullptr, 0, 255, "a colour component or width (0 to 255)");
       d.outline = Text::Outline{n[0], n[1], n[2], n[3], n[4]};
     },
     [](const NodeDesc& d, Node& n) { as<Text>(n).outline = d.outline; }},
    {"textColor", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.textColor = c.r.color(v, c.place, "textColor"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).textColor = d.textColor; }},
    {"fixed", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.fixed = c.r.flag(v, c.place, "fixed"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).sizeFollowsContent = !d.fixed; }},
    {nullptr, bit(K::Text), [](auto& c, auto&, NodeDesc& d) {
       // Asked of every text, also one whose size follows its content because `fixed` is off.
       if (!d.size) c.r.fail(c.node, c.place, "a text records its `size`");
     }},
    {"direction", bit(K::ListView), [](auto& c, auto& v, NodeDesc& d) { d.direction = c.r.oneOf(v, c.place, "direction", {1, 2}, "1 (vertical) and 2 (horizontal)"); },
     [](const NodeDesc& d, Node& n) { as<ListView>(n).direction = d.direction; }},
    {"gravity", bit(K::ListView), [](auto& c, auto& v, NodeDesc& d) { d.gravity = c.r.oneOf(v, c.place, "gravity", {0, 1}, "0 (left) and 1 (right)"); },
     [](const NodeDesc& d, Node& n) { as<ListView>(n).gravity = d.gravity; }},
    {"percent", bit(K::ProgressBar), [](auto& c, auto& v, NodeDesc& d) { d.percent = c.r.number(v, c.place, "percent", 0, 100, "a percentage (0 to 100)"); },
     [](const NodeDesc& d, Node& n) { if (d.percent) as<ProgressBar>(n).percent = *d.percent; }},
    {"blend", bit(K::Sprite) | bit(K::ParticleEmitter), [](auto& c, auto& v, NodeDesc& d) { d.blend = c.r.blend(v, c.place); },
     [](const NodeDesc& d, Node& n) {
       // Applies without a written `blend` too, and then takes the kind's own: {1, 771} for a
       // sprite, {770, 1} for a particle.
       n.blend = d.blend ? d.blend : kindRow(n.kind).blend;
     }},
    {"name", kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.name = c.r.name(v, c.place, "name"); }},
    {"speed", kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.speed = c.r.number(v, c.place, "speed", 0, kMaxMagnitude, "a time speed (0 or more)"); }},
    {"children", kWidgets, [](auto& c, auto& v, NodeDesc& d) {
       // The key is open to all written kinds, so that a list gets this message instead of one
       // about an unknown key; its nodes go under `items`.
       if (d.kind == K::ListView) c.r.fail(v, c.place, "this kind takes no children here");
       d.children = c.r.children(v, c.place, c.depth + 1);
     }},
    {"items", bit(K::ListView), [](auto& c, auto& v, NodeDesc& d) {
       // Items land in the same d.children as the children of other kinds. The two cannot
       // overwrite each other, as a list that writes `children` has failed just above.
       d.children = c.r.children(v, c.place + " items", c.depth + 1);
     }},
};

// "unknown key `pso` for an image; did you mean `pos`?": the keys that kind takes spelt
// nearest.
std::string unknownKey(const std::string& key, const std::string& kindName, const NodeDesc& d) {
  // Only keys this entry takes are suggested, never one that would fail again on the next try.
  const std::vector<std::string> keys = propertyKeys(d);
  // front() needs a name that is not empty, which holds because the kind has been recognised
  // before its keys are checked. It gives "an image" and "an embed", but "a button".
  bool vowel = std::string_view("aeiou").find(kindName.front()) != std::string_view::npos;
  return "unknown key " + quote(key) + (vowel ? " for an " : " for a ") + kindName +
         didYouMean(nearestNames(key, keys));
}

}  // namespace

// Needs only the entry and the kind of `d`, so it can be asked before any property is read. Rules
// have no key and are left out.
std::vector<std::string> propertyKeys(const NodeDesc& d) {
  std::vector<std::string> keys;
  for (auto& p : kNodeProperties)
    if (p.key && (p.kinds & bitOf(d))) keys.emplace_back(p.key);
  return keys;
}

// `n` must be of the class that d.kind stands for, as the rows cast to it unchecked. For an embed
// only the tag, position, scale, skew and size have something to apply; its name, speed and pins
// are left to others.
void applyProperties(const NodeDesc& d, Node& n) {
  for (auto& p : kNodeProperties)
    if (p.apply && (p.kinds & bitOf(d))) p.apply(d, n);
}

NodeDesc Reader::node(const YAML::Node& n, const std::string& where, const std::string& kind,
                      int depth) {
  const NodeKindRow* row = writtenKind(kind);
  const bool embed = kind == "embed";
  // `insert` and `embed` have no row in the kind table, so they are added to the suggestions by
  // hand. The code below counts on `fail` not returning, since `row` is null here.
  if (!row && !embed) {
    std::vector<std::string> kinds{"insert"};
    for (auto* k : writtenKinds()) kinds.emplace_back(k->name);
    kinds.emplace_back("embed");
    fail(n, where, "unknown node kind " + quote(kind) + didYouMean(nearestNames(kind, kinds)));
  }
  count(n, where);
  NodeDesc d;
  if (embed) {
    d.entry = NodeDesc::Entry::Embed;
    // Layer has no background opacity in its row, so an embed starts without one further down.
    d.kind = NodeKind::Layer;
  } else {
    d.kind = row->kind;
  }
  // yaml-cpp counts lines from 0, so a node on the first line is recorded as 1.
  d.line = n.Mark().line + 1;
  // The map must have at least one entry, as begin() is followed without a check.
  YAML::Node head = n.begin()->second;  // the value of the first key, the kind
  std::string value = name(head, where, kind.c_str());
  std::string place = where + " " + quote(value);
  if (embed) {
    if (!validModulePath(value)) fail(head, place, "not a module path");
    d.module = value;
    d.name = value;
    // A module `ui.shop` is named `ui_shop`, unless a `name` key replaces it when the properties
    // are read.
    std::replace(d.name.begin(), d.name.end(), '.', '_');
  } else {
    d.name = value;
  }
  // The node's keys, looked up once (a lookup in a YAML map converts every key it passes).
  Keys keys;
  bool first = true;
  for (auto it : n) {
    auto name = key(it.first, place);
    keys.emplace(name, it.second);
    // The first key is the kind itself, such as `text`, which is no property and would fail the
    // check below.
    if (first) {
      first = false;
      continue;
    }
    // Known means taken by this kind: `title` is in the table, yet on an image it is an unknown
    // key.
    bool known = std::any_of(
        std::begin(kNodeProperties), std::end(kNodeProperties),
        [&](const NodeProperty& p) { return p.key && name == p.key && (p.kinds & bitOf(d)); });
    if (!known) fail(it.first, place, unknownKey(name, kind, d));
  }
  // The keys that errors of the build are about: the artwork's, an embed's size.
  if (embed)
    addKeyLines(n, d.lines, {}, {"size"});
  else
    addKeyLines(n, d.lines, {}, {"atlas", "frame", "file"});
  // Has to come before the rows are read, so that a written `bgOpacity` can replace or clear it.
  d.bgOpacity = kindRow(d.kind).bgOpacity;  // recorded, as a rule, on backgrounds
  PropertyContext c{*this, n, keys, place, depth};
  for (auto& p : kNodeProperties) {
    if (!(p.kinds & bitOf(d))) continue;
    // A rule gets the empty node as its value and has to look at the context or `d` instead; a row
    // with a key is read only where the map has that key.
    if (!p.key) {
      p.read(c, none_, d);
      continue;
    }
    if (auto& v = at(keys, p.key)) p.read(c, v, d);
  }
  return d;
}

}  // namespace pb
