#include "print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <unordered_map>

#include "defaults.h"
#include "node_kinds.h"
#include "number.h"
#include "picturebook/layout_error.h"
#include "picturebook/sprite_frame.h"
#include "picturebook/timeline.h"
#include "pins.h"
#include "placement.h"
#include "utf8.h"

namespace pb {

namespace {

using Words = std::vector<Word>;

std::string tuple(std::initializer_list<double> values) {
  std::string s = "(";
  for (double v : values) {
    if (s.size() > 1) s += ", ";
    s += num(v);
  }
  return s += ")";
}
std::string pair(double a, double b) { return tuple({a, b}); }
std::string colour(const Color& c) { return tuple({c.r, c.g, c.b}); }
// A text between quotes, its control characters escaped as errors show them: a text may
// hold a newline, but the tree stays a node a line and drives no terminal.
std::string quoted(const std::string& s) {
  std::string q = "\"";
  q += shown(s, std::string::npos);
  q += '"';
  return q;
}

std::string blend(const BlendFunc& b) {
  if (const char* name = blendName(b)) return name;
  std::string s = "(";
  s += std::to_string(b.src);
  s += ", ";
  s += std::to_string(b.dst);
  s += ')';
  return s;
}

bool inRig(const Node& n) {
  for (const Node* p = n.parent(); p; p = p->parent()) {
    if (p->kind == NodeKind::Skeleton) return true;
    if (p->kind != NodeKind::Bone) return false;
  }
  return false;
}

// What the printing of one tree works out once rather than at every node that asks: the
// place of each node among its siblings, and the blend the skins of each rig share.
struct Known {
  std::unordered_map<const Node*, int> index;
  std::unordered_map<const Node*, std::optional<BlendFunc>> skinBlends;
};

int indexIn(const Node& n, Known* known) {
  if (known)
    if (auto it = known->index.find(&n); it != known->index.end()) return it->second;
  auto& siblings = n.parent()->children();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == &n) return static_cast<int>(i);
  return 0;
}
// The z-order a rig gives a bone.
int boneZ(const Node& bone, Known* known) {
  return boneZOrder(static_cast<std::size_t>(indexIn(bone, known)),
                    bone.parent()->children().size());
}

// The blend the skins of a rig share (sharedSkinBlend), worked out once a rig in a tree.
std::optional<BlendFunc> skinBlend(const Node& rig, Known* known) {
  if (!known) return sharedSkinBlend(rig);
  auto [it, fresh] = known->skinBlends.try_emplace(&rig);
  if (fresh) it->second = sharedSkinBlend(rig);
  return it->second;
}

// What a node's layout component holds beyond what the placement rule gives it: percents
// that follow the parent, centred edges, stored values the rule does not give (pins).
void layoutWords(const Node& n, Words& w) {
  if (!n.layout) return;
  auto& l = *n.layout;
  if (l.percentPosXEnabled || l.percentPosYEnabled)
    w.push_back({"percentPos=" + pair(l.percentPos.x, l.percentPos.y), "percentPos"});
  if (l.percentWidthEnabled || l.percentHeightEnabled)
    w.push_back({"percentSize=" + pair(l.percentSize.x, l.percentSize.y), "percentSize"});
  if (l.horizontalEdge == LayoutComponent::kCentre) w.push_back({"centred", "centred"});
  std::string pins;
  for (auto& [name, stored] : storedPins(n)) {
    if (!pins.empty()) pins += ' ';
    pins += name;
    pins += '=';
    pins += num(stored);
  }
  if (!pins.empty()) w.push_back({"pin{" + pins + "}", "pin"});
}

// The East Asian wide characters of the Basic Multilingual Plane: Hangul Jamo, CJK and Kana,
// Hangul syllables, CJK compatibility ideographs and forms, full-width forms.
constexpr std::pair<char32_t, char32_t> kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}};

// The display width of UTF-8 text: wide characters, and those past the plane, count two.
std::size_t columns(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : 0;
    if (len == 3 && i + 2 < s.size())
      cp = static_cast<char32_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
    bool wide = len == 4 || std::any_of(std::begin(kWide), std::end(kWide),
                                        [&](auto& r) { return cp >= r.first && cp <= r.second; });
    n += wide ? 2 : 1;
    i += len;
  }
  return n;
}

// The words joined on lines of at most kWidth columns, the first after `indent` spaces and
// the rest after `indent` + 4.
constexpr std::size_t kWidth = 100;
void wrapped(std::ostream& out, const Words& words, std::size_t indent) {
  std::size_t col = indent;
  out << std::string(indent, ' ');
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::size_t w = columns(words[i].text);
    if (i > 0 && col + 1 + w > kWidth) {
      out << "\n" << std::string(indent + 4, ' ');
      col = indent + 4;
    } else if (i > 0) {
      out << ' ';
      ++col;
    }
    out << words[i].text;
    col += w;
  }
  out << "\n";
}

Words timelineWords(const Timeline& t) {
  Words w{{"timeline:", "timeline"},
          {"duration " + std::to_string(t.duration) + ",", "timeline"},
          {"speed " + num(t.timeSpeed) + ",", "timeline"}};
  w.push_back({std::to_string(t.tracks().size()) + " tracks" +
                   (t.clips().empty() ? ", no clips" : "; clips"),
               "timeline"});
  for (std::size_t i = 0; i < t.clips().size(); ++i) {
    auto& c = t.clips()[i];
    // A clip and its frames stay on one line.
    std::string frames = c.startIndex == c.endIndex
                             ? std::to_string(c.startIndex)
                             : std::to_string(c.startIndex) + "-" + std::to_string(c.endIndex);
    w.push_back({c.name + " " + frames + (i + 1 < t.clips().size() ? "," : ""), "timeline"});
  }
  return w;
}

// Where a node stands, as far as what its place gives it goes: inside a rig (a bone or a
// skin), and for a skin its bone; and what the printing of its tree worked out, if it is
// printed with its tree.
struct Place {
  bool rig = false;
  const Node* bone = nullptr;  // a skin's bone
  Known* known = nullptr;
};

Place placeOf(const Node& n, Known* known) {
  Place p;
  p.known = known;
  p.rig = inRig(n);
  if (p.rig && n.kind == NodeKind::Sprite && n.parent()->kind == NodeKind::Bone)
    p.bone = n.parent();
  return p;
}

// The z-order a node gets in its place: a bone's from its rig, a list item k's k; a skin at
// its bone's z-order shows none.
int placeZ(const Node& n, const Place& place) {
  if (place.bone && n.localZ == boneZ(*place.bone, place.known)) return n.localZ;
  if (n.parent() && n.parent()->kind == NodeKind::ListView)
    return itemZOrder(static_cast<std::size_t>(indexIn(n, place.known)));
  if (place.rig && n.kind == NodeKind::Bone) return boneZ(n, place.known);
  return 0;
}

// Tag, z-order and visibility, where they differ from what the node's place gives it (a
// rig gives itself, its bones and its skins its tag).
void placeWords(const Node& n, const Place& place, Words& w) {
  bool rigTag = place.rig || n.kind == NodeKind::Skeleton;
  if (n.tag && !(rigTag && *n.tag == kRigDefaults.tag))
    w.push_back({"tag=" + std::to_string(*n.tag), "tag"});
  if (n.localZ != placeZ(n, place)) w.push_back({"z=" + std::to_string(n.localZ), "zorder"});
  if (!n.visible) w.push_back({"hidden", "visible"});
}

void transformWords(const Node& n, Words& w) {
  if (n.anchor != defaultAnchor(n.kind))
    w.push_back({"anchor=" + pair(n.anchor.x, n.anchor.y), "anchor"});
  if (n.position != Vec2{}) w.push_back({"pos=" + pair(n.position.x, n.position.y), "position"});
  if (n.size != Size{}) w.push_back({"size=" + num(n.size.w) + "x" + num(n.size.h), "size"});
  if (n.scaleX != 1 || n.scaleY != 1) w.push_back({"scale=" + pair(n.scaleX, n.scaleY), "scale"});
  if (n.skewX != 0 || n.skewY != 0) w.push_back({"skew=" + pair(n.skewX, n.skewY), "skew"});
}

// The blend a node of its kind gets in its place: a skin the one its rig's skins share.
std::optional<BlendFunc> usualBlend(const Node& n, const Place& place) {
  if (place.bone)
    return skinBlend(*place.bone->parent(), place.known).value_or(kRigDefaults.skinBlend);
  return kindRow(n.kind).blend;
}

// Opacity, colour, touch and blends, where they differ from the kind's.
void lookWords(const Node& n, const Place& place, Words& w) {
  if (n.opacity != 255) w.push_back({"opacity=" + num(n.opacity), "opacity"});
  if (n.color != Color{}) w.push_back({"color=" + colour(n.color), "colour"});
  if (n.touch != kindRow(n.kind).touch && takesTaps(n.kind))
    w.push_back({n.touch ? "touch" : "no touch", "touch"});
  if (n.kind == NodeKind::Skeleton)
    if (auto b = skinBlend(n, place.known); b && *b != kRigDefaults.skinBlend)
      w.push_back({"skinBlend=" + blend(*b), "skinBlend"});
  if (n.blend && n.kind != NodeKind::Bone && *n.blend != usualBlend(n, place))
    w.push_back({"blend=" + blend(*n.blend), "blend"});
}

// The properties of each kind of its own, where they differ from the kind's.
void bgOpacityWord(const Node& n, int bgOpacity, Words& w) {
  if (bgOpacity != kindRow(n.kind).bgOpacity)
    w.push_back({"bgOpacity=" + std::to_string(bgOpacity), "bgOpacity"});
}

void panelWords(const Node& n, Words& w) {
  auto& p = static_cast<const Panel&>(n);
  if (p.drawsBackground()) w.push_back({"bg=" + colour(p.bgColor), "bg"});
  bgOpacityWord(n, p.bgOpacity, w);
}

void buttonWords(const Node& n, Words& w) {
  auto& p = static_cast<const Button&>(n);
  if (!p.title.empty()) w.push_back({"title=" + quoted(p.title), "text"});
  if (p.titleFont) w.push_back({"titleFont=" + quoted(*p.titleFont), "titleFont"});
  if (p.titleSize != ButtonProps{}.titleSize)
    w.push_back({"titleSize=" + num(p.titleSize), "titleSize"});
  if (p.titleColor) w.push_back({"titleColor=" + colour(*p.titleColor), "titleColor"});
  if (p.nineSlice)
    w.push_back(
        {"capInsets=" + tuple({p.capInsets[0], p.capInsets[1], p.capInsets[2], p.capInsets[3]}),
         "capInsets"});
}

void textWords(const Node& n, Words& w) {
  auto& p = static_cast<const Text&>(n);
  w.push_back({"string=" + quoted(p.string), "text"});
  if (p.fontSize != 0) w.push_back({"fontSize=" + num(p.fontSize), "fontSize"});
  if (p.font) w.push_back({"font=" + quoted(*p.font), "font"});
  if (!p.sizeFollowsContent) w.push_back({"fixed", "fixed"});
  if (p.outline)
    w.push_back({"outline=" + tuple({p.outline->r, p.outline->g, p.outline->b, p.outline->a}) +
                     " width " + num(p.outline->width),
                 "outline"});
  if (p.textColor) w.push_back({"textColor=" + colour(*p.textColor), "textColor"});
}

void listWords(const Node& n, Words& w) {
  auto& p = static_cast<const ListView&>(n);
  if (p.direction != 1) w.push_back({"direction=" + std::to_string(p.direction), "direction"});
  if (p.gravity != 0) w.push_back({"gravity=" + std::to_string(p.gravity), "gravity"});
  bgOpacityWord(n, p.bgOpacity, w);
}

void pageWords(const Node& n, Words& w) {
  bgOpacityWord(n, static_cast<const PageView&>(n).bgOpacity, w);
}

void progressWords(const Node& n, Words& w) {
  auto& p = static_cast<const ProgressBar&>(n);
  if (p.percent != 100) w.push_back({"percent=" + num(p.percent), "percent"});
}

constexpr std::pair<NodeKind, void (*)(const Node&, Words&)> kKindWords[] = {
    {NodeKind::Panel, panelWords},   {NodeKind::Button, buttonWords},
    {NodeKind::Text, textWords},     {NodeKind::ListView, listWords},
    {NodeKind::PageView, pageWords}, {NodeKind::ProgressBar, progressWords},
};

// The artwork first (as its kind's row names it), then what is the kind's own.
void kindWords(const Node& n, Words& w) {
  if (auto art = kindRow(n.kind).art)
    if (ArtName a = art(n); a.name) w.push_back({a.key + ("=" + quoted(*a.name)), a.key});
  for (auto& [kind, words] : kKindWords)
    if (kind == n.kind) words(n, w);
}

Words words(const Node& n, Known* known) {
  Words w{{std::string(kindName(n.kind)) + " " + n.name, "name"}};
  const Place place = placeOf(n, known);
  placeWords(n, place, w);
  transformWords(n, w);
  lookWords(n, place, w);
  kindWords(n, w);
  layoutWords(n, w);
  return w;
}

std::string joined(const Words& words) {
  std::string s;
  for (auto& w : words) s += (s.empty() ? "" : " ") + w.text;
  return s;
}

void tree(std::ostream& out, const Node& n, std::size_t depth, const Timeline* own, Known& known) {
  wrapped(out, words(n, &known), depth * 2);
  if (const Timeline* t = own ? own : n.animation().get())
    wrapped(out, timelineWords(*t), depth * 2 + 2);
  int i = 0;
  for (auto& c : n.children()) known.index.emplace(c.get(), i++);
  for (auto& c : n.children()) tree(out, *c, depth + 1, nullptr, known);
}

}  // namespace

std::vector<Word> properties(const Node& n) {
  Words w = words(n, nullptr);
  if (auto t = n.animation())
    for (auto& word : timelineWords(*t)) w.push_back(std::move(word));
  return w;
}

std::string describe(const Node& n) { return joined(properties(n)); }

std::string describe(const Timeline& t) { return joined(timelineWords(t)); }

std::optional<BlendFunc> sharedSkinBlend(const Node& rig) {
  std::optional<BlendFunc> shared;
  for (auto& bone : rig.children())
    for (auto& skin : bone->children()) {
      if (!skin->blend || (shared && *shared != *skin->blend)) return std::nullopt;
      shared = skin->blend;
    }
  return shared;
}

std::vector<StoredPin> storedPins(const Node& n) {
  std::vector<StoredPin> pins;
  // A root is placed by nothing (an embedding places it again); a list places its items
  // itself and leaves their layout components as they were.
  if (!n.layout || !n.parent() || n.parent()->kind == NodeKind::ListView) return pins;
  auto& l = *n.layout;
  LayoutComponent rule = placementRule(n.position, n.anchor, n.size, derivedIn(l));
  for (const Pin& pin : kPins) {
    bool followsParent =
        pin.kind == Pin::PositionPercent ? (l.percentPosXEnabled || l.percentPosYEnabled)
        : pin.kind == Pin::SizePercent   ? (l.percentWidthEnabled || l.percentHeightEnabled)
                                         : false;
    if (followsParent) continue;  // shown as the percent it is
    double stored = pin.get(l), derived = round4(pin.get(rule));
    if (std::fabs(stored - derived) > 0.00005) pins.push_back({pin.name, stored});
  }
  return pins;
}

std::string pathOf(const Node& n) {
  std::string p = n.name;
  for (const Node* q = n.parent(); q; q = q->parent()) p = q->name + "/" + p;
  return p;
}

void printTree(std::ostream& out, const Node& root, const Timeline* own) {
  Known known;
  tree(out, root, 0, own && (!own->clips().empty() || !own->tracks().empty()) ? own : nullptr,
       known);
}

}  // namespace pb
