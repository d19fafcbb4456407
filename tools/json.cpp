#include "json.h"

#include <cmath>

#include "node_kinds.h"
#include "number.h"
#include "picturebook/geometry.h"
#include "picturebook/sprite_frame.h"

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
            {"colour",
             json::array({jsonNumber(n.color.r), jsonNumber(n.color.g), jsonNumber(n.color.b)})},
            {"zorder", n.localZ},
            {"touch", n.touch}};
  if (auto art = kindRow(n.kind).art)
    if (ArtName a = art(n); a.name) j["frame"] = *a.name;
  if (n.kind == NodeKind::Text) j["text"] = static_cast<const Text&>(n).string;
  if (n.kind == NodeKind::Button && !static_cast<const Button&>(n).title.empty())
    j["text"] = static_cast<const Button&>(n).title;
  if (n.blend) j["blend"] = json::array({n.blend->src, n.blend->dst});
  if (auto t = n.animation() ? n.animation() : n.runningTimeline()) j["timeline"] = toJson(*t);
  if (children) {
    json kids = json::array();
    for (auto& c : n.children()) kids.push_back(toJson(*c));
    j["children"] = std::move(kids);
  }
  return j;
}

}  // namespace pb
