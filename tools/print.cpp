#include "print.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "atlas.h"
#include "timeline.h"

namespace pb {

static std::string tuple(std::initializer_list<double> values) {
  std::string s = "(";
  for (double v : values) {
    if (s.size() > 1) s += ", ";
    s += num(v);
  }
  return s += ")";
}
static std::string pair(double a, double b) { return tuple({a, b}); }
static std::string colour(const Color& c) { return tuple({c.r, c.g, c.b}); }

std::string describe(const Node& n) {
  std::ostringstream o;
  o << kindName(n.kind) << " " << n.name;
  if (n.tag) o << " tag=" << *n.tag;
  if (n.localZ) o << " z=" << n.localZ;
  if (!n.visible) o << " hidden";
  if (n.anchor != defaultAnchor(n.kind)) o << " anchor=" << pair(n.anchor.x, n.anchor.y);
  if (n.position != Vec2{}) o << " pos=" << pair(n.position.x, n.position.y);
  if (n.size != Size{}) o << " size=" << num(n.size.w) << "x" << num(n.size.h);
  if (n.scaleX != 1 || n.scaleY != 1) o << " scale=" << pair(n.scaleX, n.scaleY);
  if (n.skewX != 0 || n.skewY != 0) o << " skew=" << pair(n.skewX, n.skewY);
  if (n.opacity != 255) o << " opacity=" << num(n.opacity);
  if (n.color != Color{}) o << " color=" << colour(n.color);
  if (n.touch) o << " touch";
  if (n.blend && !(n.kind == NodeKind::Bone)) o << " blend={" << n.blend->src << "," << n.blend->dst << "}";
  switch (n.kind) {
    case NodeKind::Panel: {
      auto& p = static_cast<const Panel&>(n);
      if (p.drawsBackground()) o << " bg=" << colour(p.bgColor);
      if (p.bgOpacity != 255) o << " bgOpacity=" << p.bgOpacity;
      break;
    }
    case NodeKind::ImageView: {
      auto& p = static_cast<const ImageView&>(n);
      o << (p.source == 0 ? " file=\"" : " frame=\"") << p.texture << "\"";
      break;
    }
    case NodeKind::Button: {
      auto& p = static_cast<const Button&>(n);
      o << " frame=\"" << p.normalImage << "\"";
      if (!p.title.empty()) o << " title=\"" << p.title << "\"";
      if (p.titleFont) o << " titleFont=\"" << *p.titleFont << "\"";
      o << " titleSize=" << num(p.titleSize);
      if (p.titleColor) o << " titleColor=" << colour(*p.titleColor);
      if (p.nineSlice)
        o << " capInsets={" << num(p.capInsets[0]) << ", " << num(p.capInsets[1]) << ", "
          << num(p.capInsets[2]) << ", " << num(p.capInsets[3]) << "}";
      break;
    }
    case NodeKind::Text: {
      auto& p = static_cast<const Text&>(n);
      o << " string=\"" << p.string << "\" fontSize=" << num(p.fontSize);
      if (p.font) o << " font=\"" << *p.font << "\"";
      if (!p.sizeFollowsContent) o << " fixed";
      if (p.outline)
        o << " outline=(" << num(p.outline->r) << ", " << num(p.outline->g) << ", "
          << num(p.outline->b) << ", " << num(p.outline->a) << ") width " << num(p.outline->width);
      if (p.textColor) o << " textColor=" << colour(*p.textColor);
      break;
    }
    case NodeKind::ListView: {
      auto& p = static_cast<const ListView&>(n);
      o << " direction=" << p.direction << " gravity=" << p.gravity;
      break;
    }
    case NodeKind::ProgressBar: {
      auto& p = static_cast<const ProgressBar&>(n);
      o << " frame=\"" << p.texture << "\" percent=" << num(p.percent);
      break;
    }
    case NodeKind::Sprite: {
      auto& p = static_cast<const Sprite&>(n);
      if (p.frame) o << " frame=\"" << p.frame->name << "\"";
      break;
    }
    case NodeKind::ParticleEmitter:
      o << " file=\"" << static_cast<const ParticleEmitter&>(n).file << "\"";
      break;
    default: break;
  }
  if (auto t = n.animation())
    o << " [timeline duration=" << t->duration << " speed=" << num(t->timeSpeed)
      << " clips=" << t->clips().size() << "]";
  if (n.layout) {
    auto& l = *n.layout;
    o << " | margins l=" << num(l.left) << " r=" << num(l.right) << " t=" << num(l.top)
      << " b=" << num(l.bottom);
    if (l.percentPosXEnabled || l.percentPosYEnabled) o << " percentPos=" << pair(l.percentPos.x, l.percentPos.y);
    if (l.percentWidthEnabled || l.percentHeightEnabled) o << " percentSize=" << pair(l.percentSize.x, l.percentSize.y);
    if (l.horizontalEdge == LayoutComponent::kCentre) o << " centred";
  }
  return o.str();
}

std::string pathOf(const Node& n) {
  std::string p = n.name;
  for (const Node* q = n.parent(); q; q = q->parent()) p = q->name + "/" + p;
  return p;
}

static void tree(std::ostream& out, const Node& n, int depth) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << describe(n) << "\n";
  for (auto& c : n.children()) tree(out, *c, depth + 1);
}

void printTree(std::ostream& out, const Node& root) { tree(out, root, 0); }

}  // namespace pb
