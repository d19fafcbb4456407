#include "json.h"

#include <cmath>

#include "node_kinds.h"
#include "number.h"
#include "picturebook/geometry.h"
#include "picturebook/sprite_frame.h"
#include "print.h"

namespace pb {

using json = nlohmann::ordered_json;

// Four decimals; whole numbers print as integers; a number that is not finite (a world
// position under ancestors whose scales multiply past the range of a double) as null.
json jsonNumber(double v) {
  if (!std::isfinite(v)) return nullptr;
  if (!(std::fabs(v) < 1e15)) return v;  // no decimals to round, and no integer holds it
  double r = round4(v);
  if (r == std::trunc(r)) return static_cast<long long>(r);
  return r;
}
static json pair(double a, double b) { return json::array({jsonNumber(a), jsonNumber(b)}); }
static json rgb(const Color& c) {
  return json::array({jsonNumber(c.r), jsonNumber(c.g), jsonNumber(c.b)});
}
static json blendPair(const BlendFunc& b) { return json::array({b.src, b.dst}); }

json toJson(const Timeline& t) {
  std::size_t keys = 0;
  for (auto& tr : t.tracks()) keys += tr.keys->keys.size();
  json clips = json::array();
  for (auto& c : t.clips()) clips.push_back(json::array({c.name, c.startIndex, c.endIndex}));
  return {{"speed", jsonNumber(t.timeSpeed)},
          {"duration", t.duration},
          {"tracks", t.tracks().size()},
          {"keys", keys},
          {"clips", std::move(clips)}};
}

static json errorJson(const std::string& file, const std::string& place, const std::string& reason,
                      int line) {
  return {{"file", file},
          {"place", place},
          {"reason", reason},
          {"line", line > 0 ? json(line) : json(nullptr)}};
}
json toJson(const Finding& f) { return errorJson(f.file, f.place, f.reason, f.line); }
json toJson(const LayoutError& e) { return errorJson(e.file(), e.place(), e.reason(), e.line()); }

// What a kind holds of its own: the values every node of the kind has, and those it has only
// where they are set.
static void kindJson(const Node& n, json& j) {
  switch (n.kind) {
    case NodeKind::Panel: {
      auto& p = static_cast<const Panel&>(n);
      if (p.drawsBackground()) j["bg"] = rgb(p.bgColor);
      j["bgOpacity"] = p.bgOpacity;
      break;
    }
    case NodeKind::Button: {
      auto& p = static_cast<const Button&>(n);
      if (p.titleFont) j["titleFont"] = *p.titleFont;
      j["titleSize"] = jsonNumber(p.titleSize);
      if (p.titleColor) j["titleColor"] = rgb(*p.titleColor);
      if (p.nineSlice) {
        j["capInsets"] = json::array();
        for (double v : p.capInsets) j["capInsets"].push_back(jsonNumber(v));
      }
      break;
    }
    case NodeKind::Text: {
      auto& p = static_cast<const Text&>(n);
      if (p.font) j["font"] = *p.font;
      j["fontSize"] = jsonNumber(p.fontSize);
      j["fixed"] = !p.sizeFollowsContent;
      if (auto& o = p.outline)  // as a description writes it
        j["outline"] = json::array({jsonNumber(o->r), jsonNumber(o->g), jsonNumber(o->b),
                                    jsonNumber(o->a), jsonNumber(o->width)});
      if (p.textColor) j["textColor"] = rgb(*p.textColor);
      break;
    }
    case NodeKind::ListView: {
      auto& p = static_cast<const ListView&>(n);
      j["direction"] = p.direction;
      j["gravity"] = p.gravity;
      j["bgOpacity"] = p.bgOpacity;
      break;
    }
    case NodeKind::PageView:
      j["bgOpacity"] = static_cast<const PageView&>(n).bgOpacity;
      break;
    case NodeKind::ProgressBar:
      j["percent"] = jsonNumber(static_cast<const ProgressBar&>(n).percent);
      break;
    default:
      break;
  }
}

// What a node's layout component holds beyond what the placement rule gives it, where it
// holds it: percents that follow the parent, a centred edge, stored values (pins).
static void layoutJson(const Node& n, json& j) {
  if (!n.layout) return;
  auto& l = *n.layout;
  if (l.percentPosXEnabled || l.percentPosYEnabled)
    j["percentPos"] = pair(l.percentPos.x, l.percentPos.y);
  if (l.percentWidthEnabled || l.percentHeightEnabled)
    j["percentSize"] = pair(l.percentSize.x, l.percentSize.y);
  if (l.horizontalEdge == LayoutComponent::kCentre) j["centred"] = true;
  json pins = json::object();
  for (auto& [name, value] : storedPins(n)) pins[name] = jsonNumber(value);
  if (!pins.empty()) j["pin"] = std::move(pins);
}

json toJson(const Node& n, bool children) {
  Vec2 origin = n.worldTransform().apply({n.anchor.x * n.size.w, n.anchor.y * n.size.h});
  json j = {{"name", n.name},
            {"kind", kindName(n.kind)},
            {"tag", n.tag ? json(*n.tag) : json(nullptr)},
            {"visible", n.visible},
            {"position", pair(n.position.x, n.position.y)},
            {"world", pair(origin.x, origin.y)},
            {"anchor", pair(n.anchor.x, n.anchor.y)},
            {"size", pair(n.size.w, n.size.h)},
            {"scale", pair(n.scaleX, n.scaleY)},
            {"skew", pair(n.skewX, n.skewY)},
            {"opacity", jsonNumber(n.opacity)},
            {"colour", rgb(n.color)},
            {"zorder", n.localZ},
            {"touch", n.touch}};
  // The artwork under `frame`, whatever it is, and a plain file under `file` too.
  if (auto art = kindRow(n.kind).art)
    if (ArtName a = art(n); a.name) {
      j["frame"] = *a.name;
      j[a.key] = *a.name;
    }
  if (n.kind == NodeKind::Text) j["text"] = static_cast<const Text&>(n).string;
  if (n.kind == NodeKind::Button && !static_cast<const Button&>(n).title.empty())
    j["text"] = static_cast<const Button&>(n).title;
  kindJson(n, j);
  if (n.blend) j["blend"] = blendPair(*n.blend);
  if (n.kind == NodeKind::Skeleton)
    if (auto b = sharedSkinBlend(n)) j["skinBlend"] = blendPair(*b);
  layoutJson(n, j);
  if (auto t = n.animation() ? n.animation() : n.runningTimeline()) j["timeline"] = toJson(*t);
  if (children) {
    json kids = json::array();
    for (auto& c : n.children()) kids.push_back(toJson(*c));
    j["children"] = std::move(kids);
  }
  return j;
}

}  // namespace pb
