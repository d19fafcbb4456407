#include "print.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <unordered_map>

#include "picturebook/layout_error.h"
#include "picturebook/sprite_frame.h"
#include "picturebook/timeline.h"

namespace pb {

namespace {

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
std::string quoted(const std::string& s) { return "\"" + shown(s, std::string::npos) + "\""; }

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
// The z-order a rig gives a bone: N down to 1 in creation order.
int boneZ(const Node& bone, Known* known) {
  return static_cast<int>(bone.parent()->children().size()) - indexIn(bone, known);
}

// The blend every skin of a rig shares, where they share one.
std::optional<BlendFunc> sharedSkinBlend(const Node& rig) {
  std::optional<BlendFunc> shared;
  for (auto& bone : rig.children())
    for (auto& skin : bone->children()) {
      if (!skin->blend || (shared && *shared != *skin->blend)) return std::nullopt;
      shared = skin->blend;
    }
  return shared;
}
std::optional<BlendFunc> skinBlend(const Node& rig, Known* known) {
  if (!known) return sharedSkinBlend(rig);
  auto [it, fresh] = known->skinBlends.try_emplace(&rig);
  if (fresh) it->second = sharedSkinBlend(rig);
  return it->second;
}

bool touchByDefault(NodeKind k) {
  return k == NodeKind::Button || k == NodeKind::ListView || k == NodeKind::PageView;
}

// What a node's layout component holds beyond what the placement rule gives it: percents
// that follow the parent, centred edges, stored values the rule does not give (pins).
void layoutWords(const Node& n, std::vector<std::string>& w) {
  if (!n.layout) return;
  auto& l = *n.layout;
  if (l.percentPosXEnabled || l.percentPosYEnabled) w.push_back("percentPos=" + pair(l.percentPos.x, l.percentPos.y));
  if (l.percentWidthEnabled || l.percentHeightEnabled) w.push_back("percentSize=" + pair(l.percentSize.x, l.percentSize.y));
  if (l.horizontalEdge == LayoutComponent::kCentre) w.push_back("centred");
  // A root is placed by nothing (an embedding places it again); a list places its items
  // itself and leaves their layout components as they were.
  if (!n.parent() || n.parent()->kind == NodeKind::ListView) return;
  LayoutComponent rule = placementRule(n.position, n.anchor, n.size, l.derivedIn);
  std::string pins;
  for (const char* pin : kPinNames) {
    if (std::string_view(pin).starts_with("percent")) {
      bool followsParent = (pin == std::string_view("percentX") || pin == std::string_view("percentY"))
                               ? (l.percentPosXEnabled || l.percentPosYEnabled)
                               : (l.percentWidthEnabled || l.percentHeightEnabled);
      if (followsParent) continue;  // shown above
    }
    double stored = pinValue(l, pin), derived = round4(pinValue(rule, pin));
    if (std::fabs(stored - derived) <= 0.00005) continue;
    if (!pins.empty()) pins += ' ';
    pins += pin;
    pins += '=';
    pins += num(stored);
  }
  if (!pins.empty()) w.push_back("pin{" + pins + "}");
}

// The display width of UTF-8 text: East Asian wide characters count two columns.
std::size_t columns(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : 0;
    if (len == 3 && i + 2 < s.size())
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    n += (cp >= 0x1100 && (cp <= 0x115F || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
                           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6))) || len == 4
             ? 2 : 1;
    i += len;
  }
  return n;
}

// The words joined on lines of at most kWidth columns, the first after `indent` spaces and
// the rest after `indent` + 4.
constexpr std::size_t kWidth = 100;
void wrapped(std::ostream& out, const std::vector<std::string>& words, std::size_t indent) {
  std::size_t col = indent;
  out << std::string(indent, ' ');
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::size_t w = columns(words[i]);
    if (i > 0 && col + 1 + w > kWidth) {
      out << "\n" << std::string(indent + 4, ' ');
      col = indent + 4;
    } else if (i > 0) {
      out << ' ';
      ++col;
    }
    out << words[i];
    col += w;
  }
  out << "\n";
}

std::vector<std::string> timelineWords(const Timeline& t) {
  std::vector<std::string> w{"timeline:", "duration " + std::to_string(t.duration) + ",",
                             "speed " + num(t.timeSpeed) + ","};
  w.push_back(std::to_string(t.tracks().size()) + " tracks" + (t.clips().empty() ? ", no clips" : "; clips"));
  for (std::size_t i = 0; i < t.clips().size(); ++i) {
    auto& c = t.clips()[i];
    // A clip and its frames stay on one line.
    std::string frames = c.startIndex == c.endIndex ? std::to_string(c.startIndex)
                                                    : std::to_string(c.startIndex) + "-" + std::to_string(c.endIndex);
    w.push_back(c.name + " " + frames + (i + 1 < t.clips().size() ? "," : ""));
  }
  return w;
}

std::vector<std::string> words(const Node& n, Known* known);

void tree(std::ostream& out, const Node& n, std::size_t depth, const Timeline* own, Known& known) {
  wrapped(out, words(n, &known), depth * 2);
  if (const Timeline* t = own ? own : n.animation().get()) wrapped(out, timelineWords(*t), depth * 2 + 2);
  int i = 0;
  for (auto& c : n.children()) known.index.emplace(c.get(), i++);
  for (auto& c : n.children()) tree(out, *c, depth + 1, nullptr, known);
}

std::vector<std::string> words(const Node& n, Known* known) {
  std::vector<std::string> w{std::string(kindName(n.kind)) + " " + n.name};
  auto add = [&](std::string s) { w.push_back(std::move(s)); };
  const bool rig = inRig(n);
  const Node* bone = rig && n.kind == NodeKind::Sprite ? n.parent() : nullptr;
  if (n.tag && !(rig && *n.tag == 0) && !(n.kind == NodeKind::Skeleton && *n.tag == 0)) add("tag=" + std::to_string(*n.tag));
  int z = 0;  // what the rig gives it
  if (rig && n.kind == NodeKind::Bone) z = boneZ(n, known);
  if (n.parent() && n.parent()->kind == NodeKind::ListView) z = indexIn(n, known);  // item k has z-order k
  if (bone && bone->kind == NodeKind::Bone && n.localZ == boneZ(*bone, known)) z = n.localZ;
  if (n.localZ != z) add("z=" + std::to_string(n.localZ));
  if (!n.visible) add("hidden");
  if (n.anchor != defaultAnchor(n.kind)) add("anchor=" + pair(n.anchor.x, n.anchor.y));
  if (n.position != Vec2{}) add("pos=" + pair(n.position.x, n.position.y));
  if (n.size != Size{}) add("size=" + num(n.size.w) + "x" + num(n.size.h));
  if (n.scaleX != 1 || n.scaleY != 1) add("scale=" + pair(n.scaleX, n.scaleY));
  if (n.skewX != 0 || n.skewY != 0) add("skew=" + pair(n.skewX, n.skewY));
  if (n.opacity != 255) add("opacity=" + num(n.opacity));
  if (n.color != Color{}) add("color=" + colour(n.color));
  if (n.touch != touchByDefault(n.kind) && takesTaps(n.kind)) add(n.touch ? "touch" : "no touch");
  if (n.kind == NodeKind::Skeleton)
    if (auto b = skinBlend(n, known); b && *b != BlendFunc{770, 771}) add("skinBlend=" + blend(*b));
  if (n.blend && n.kind != NodeKind::Bone) {
    BlendFunc usual = n.kind == NodeKind::ParticleEmitter ? BlendFunc{770, 1} : BlendFunc{1, 771};
    if (bone) usual = skinBlend(*bone->parent(), known).value_or(BlendFunc{770, 771});
    if (*n.blend != usual) add("blend=" + blend(*n.blend));
  }
  switch (n.kind) {
    case NodeKind::Panel: {
      auto& p = static_cast<const Panel&>(n);
      if (p.drawsBackground()) add("bg=" + colour(p.bgColor));
      if (p.bgOpacity != 102) add("bgOpacity=" + std::to_string(p.bgOpacity));
      break;
    }
    case NodeKind::ImageView: {
      auto& p = static_cast<const ImageView&>(n);
      add((p.source == 0 ? "file=" : "frame=") + quoted(p.texture));
      break;
    }
    case NodeKind::Button: {
      auto& p = static_cast<const Button&>(n);
      add("frame=" + quoted(p.normalImage));
      if (!p.title.empty()) add("title=" + quoted(p.title));
      if (p.titleFont) add("titleFont=" + quoted(*p.titleFont));
      if (p.titleSize != 14) add("titleSize=" + num(p.titleSize));
      if (p.titleColor) add("titleColor=" + colour(*p.titleColor));
      if (p.nineSlice)
        add("capInsets=" + tuple({p.capInsets[0], p.capInsets[1], p.capInsets[2], p.capInsets[3]}));
      break;
    }
    case NodeKind::Text: {
      auto& p = static_cast<const Text&>(n);
      add("string=" + quoted(p.string));
      if (p.fontSize != 0) add("fontSize=" + num(p.fontSize));
      if (p.font) add("font=" + quoted(*p.font));
      if (!p.sizeFollowsContent) add("fixed");
      if (p.outline)
        add("outline=" + tuple({p.outline->r, p.outline->g, p.outline->b, p.outline->a}) + " width " +
            num(p.outline->width));
      if (p.textColor) add("textColor=" + colour(*p.textColor));
      break;
    }
    case NodeKind::ListView: {
      auto& p = static_cast<const ListView&>(n);
      if (p.direction != 1) add("direction=" + std::to_string(p.direction));
      if (p.gravity != 0) add("gravity=" + std::to_string(p.gravity));
      if (p.bgOpacity != 102) add("bgOpacity=" + std::to_string(p.bgOpacity));
      break;
    }
    case NodeKind::PageView: {
      auto& p = static_cast<const PageView&>(n);
      if (p.bgOpacity != 102) add("bgOpacity=" + std::to_string(p.bgOpacity));
      break;
    }
    case NodeKind::ProgressBar: {
      auto& p = static_cast<const ProgressBar&>(n);
      add("frame=" + quoted(p.texture));
      if (p.percent != 100) add("percent=" + num(p.percent));
      break;
    }
    case NodeKind::Sprite: {
      auto& p = static_cast<const Sprite&>(n);
      if (p.frame) add("frame=" + quoted(p.frame->name));
      break;
    }
    case NodeKind::ParticleEmitter:
      add("file=" + quoted(static_cast<const ParticleEmitter&>(n).file));
      break;
    default: break;
  }
  layoutWords(n, w);
  return w;
}

}  // namespace

std::vector<std::string> properties(const Node& n) { return words(n, nullptr); }

std::string describe(const Node& n) {
  std::string s;
  for (auto& w : properties(n)) s += (s.empty() ? "" : " ") + w;
  if (auto t = n.animation())
    for (auto& w : timelineWords(*t)) s += " " + w;
  return s;
}

std::string pathOf(const Node& n) {
  std::string p = n.name;
  for (const Node* q = n.parent(); q; q = q->parent()) p = q->name + "/" + p;
  return p;
}

void printTree(std::ostream& out, const Node& root, const Timeline* own) {
  Known known;
  tree(out, root, 0, own && (!own->clips().empty() || !own->tracks().empty()) ? own : nullptr, known);
}

}  // namespace pb
