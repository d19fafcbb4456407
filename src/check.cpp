#include "check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "description.h"
#include "error.h"
#include "keys.h"
#include "layout.h"
#include "print.h"
#include "registry.h"

namespace pb {

namespace {

class Checker {
 public:
  Checker(const Description& d, std::vector<Finding>& out) : d_(d), out_(out) {}

  void run() {
    if (d_.kind == Description::Kind::Component) component();
    else nodes(d_.nodes, d_.kind == Description::Kind::View ? d_.size : kDesignArea);
  }

 private:
  void find(const std::string& place, const std::string& reason) {
    out_.push_back({d_.file, place, reason});
  }
  static std::string line(int l) { return "line " + std::to_string(l); }

  void component() {
    // Clips.
    std::set<std::string> names;
    std::vector<std::pair<int, int>> spans;
    for (auto& c : d_.clips) {
      if (!names.insert(c.name).second) find("clip " + c.name, "declared twice");
      spans.push_back({c.startIndex, c.endIndex});
    }
    if (!names.count("act1")) find("clips", "no clip act1");
    std::sort(spans.begin(), spans.end());
    int covered = -1;  // every frame up to here is in a clip
    for (auto [from, to] : spans) {
      if (from > covered + 1)
        find("clips", "frames " + std::to_string(covered + 1) + "-" + std::to_string(from - 1) +
                          " are in no clip");
      covered = std::max(covered, to);
    }

    for (std::size_t i = 0; i < d_.clips.size(); ++i)
      for (std::size_t j = i + 1; j < d_.clips.size(); ++j) {
        auto &a = d_.clips[i], &b = d_.clips[j];
        if (a.endIndex == a.startIndex || b.endIndex == b.startIndex) continue;
        if (a.startIndex <= b.endIndex && b.startIndex <= a.endIndex)
          find("clips " + a.name + " and " + b.name, "overlap");
      }
    if (!(d_.skinBlend == BlendFunc{770, 771} || d_.skinBlend == BlendFunc{1, 771}))
      find("blend", "skins blend {770, 771} or {1, 771}");
    if (d_.pose < 0 || d_.pose > d_.duration)
      find("", "pose " + std::to_string(d_.pose) + " is outside the timeline 0.." +
                       std::to_string(d_.duration));

    // Tracks.
    for (auto& b : d_.bones) {
      std::string bp = "bone `" + b.name + "`";
      for (auto& s : b.skins) {
        std::string sp = "skin `" + s.name + "`, " + line(s.line);
        track(sp, TrackKind::Visibility, s.visible);
        if (!d_.boneTracks) {
          track(sp, TrackKind::Alpha, s.alpha);
          track(sp, TrackKind::Color, s.color);
        }
      }
      bp += ", " + line(b.line);
      track(bp, TrackKind::Position, b.position);
      track(bp, TrackKind::Scale, b.scale);
      track(bp, TrackKind::Skew, b.skew);
      if (d_.boneTracks) {
        track(bp, TrackKind::ZOrder, b.zorder);
        track(bp, TrackKind::Color, b.color);
        track(bp, TrackKind::Alpha, b.alpha);
        if (!b.blendTrack) find(bp, "no empty blend-function track (`blendTrack: true`)");
        const auto* z = b.zorder ? &b.zorder->keys : nullptr;
        if (z && !(z->size() == 1 && z->front().frame == 0 && z->front().v[0] == b.z))
          find(bp + " zorder", "must be one key at frame 0 holding the bone's z-order " +
                                   std::to_string(b.z) + ": no track ever changes a bone's z-order");
      }
      if (b.events) eventTrack(bp, *b.events);
    }

    // Built values and stated values, against a fresh instance.
    LayoutResult r;
    try {
      r = create(d_.module);
    } catch (const LayoutError& e) {
      find(e.place(), e.reason());
      return;
    }
    for (auto& b : d_.bones) {
      NodePtr bone = r.root->childNamed(b.name);
      built("bone `" + b.name + "`, " + line(b.line), *bone, b.built);
      for (std::size_t i = 0; i < b.skins.size(); ++i)
        built("skin `" + b.skins[i].name + "`, " + line(b.skins[i].line), *bone->children()[i],
              b.skins[i].built);
    }
    auto& tl = *r.animation;
    if (d_.expect.tracks && static_cast<int>(tl.tracks().size()) != *d_.expect.tracks)
      find("expect tracks", "states " + std::to_string(*d_.expect.tracks) + ", built " +
                                std::to_string(tl.tracks().size()));
    std::size_t keys = 0, holds = 0;
    for (auto& t : tl.tracks())
      for (auto& k : t.keys->keys) {
        ++keys;
        holds += !k.tween;
      }
    if (d_.expect.keys && static_cast<int>(keys) != *d_.expect.keys)
      find("expect keys", "states " + std::to_string(*d_.expect.keys) + ", built " + std::to_string(keys));
    if (d_.expect.holds && static_cast<int>(holds) != *d_.expect.holds)
      find("expect holds", "states " + std::to_string(*d_.expect.holds) + " hold keys, built " + std::to_string(holds));
    if (d_.expect.duration && tl.duration != *d_.expect.duration)
      find("expect duration", "states " + std::to_string(*d_.expect.duration) + " frames, built " +
                                  std::to_string(tl.duration));
    for (auto& s : d_.expect.at) statement(r, s);
    for (auto& [clip, s] : d_.expect.plays) plays(clip, s);
  }

  void track(const std::string& place, TrackKind kind, const KeyListPtr& keys) {
    std::string where = place + " " + trackKindName(kind);
    if (!keys) {
      find(place, std::string("no ") + trackKindName(kind) + " track");
      return;
    }
    if (keys->keys.empty() || keys->keys.front().frame != 0) find(where, "no key at frame 0");
    for (auto& k : keys->keys) {
      if (k.frame > d_.duration)
        find(where, "key at frame " + std::to_string(k.frame) + " beyond the duration " +
                        std::to_string(d_.duration));
      if (alwaysHolds(kind) && k.tween)
        find(where, "key at frame " + std::to_string(k.frame) + " must hold");
      if (kind == TrackKind::Alpha || kind == TrackKind::Color)
        for (int i = 0; i < (kind == TrackKind::Color ? 3 : 1); ++i)
          if (!(k.v[i] >= 0 && k.v[i] <= 255)) {  // NaN too
            find(where, "key at frame " + std::to_string(k.frame) + ": " + num(k.v[i]) +
                            " is outside 0..255");
            break;
          }
    }
  }

  void eventTrack(const std::string& place, const KeyList& keys) {
    for (auto& k : keys.keys) {
      if (k.tween) find(place + " events", "key at frame " + std::to_string(k.frame) + " must hold");
      if (k.frame > d_.duration) find(place + " events", "key beyond the duration");
    }
  }

  static bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

  void built(const std::string& place, const Node& n, const Built& b) {
    auto bad = [&](const char* what, const std::string& stated, const std::string& got) {
      find(place, std::string("built ") + what + " " + stated + ", the timeline gives " + got);
    };
    const double tol = 0.00005 + 1e-9;
    if (b.visible && *b.visible != n.visible)
      bad("visible", *b.visible ? "shown" : "hidden", n.visible ? "shown" : "hidden");
    if (b.opacity && *b.opacity != n.opacity) bad("opacity", num(*b.opacity), num(n.opacity));
    if (b.z && *b.z != n.localZ) bad("z", std::to_string(*b.z), std::to_string(n.localZ));
    auto two = [&](const char* what, std::optional<Vec2> s, double x, double y) {
      if (s && (!near(s->x, x, tol) || !near(s->y, y, tol)))
        bad(what, "(" + num(s->x) + ", " + num(s->y) + ")", "(" + num(x) + ", " + num(y) + ")");
    };
    two("pos", b.pos, n.position.x, n.position.y);
    two("scale", b.scale, n.scaleX, n.scaleY);
    two("skew", b.skew, n.skewX, n.skewY);
  }

  // Half a unit of the last written decimal.
  static double tolerance(std::string_view text) {
    double tol = 0.5;
    auto dot = text.find('.');
    if (dot != std::string_view::npos) {
      std::size_t digits = 0;
      for (std::size_t i = dot + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
      tol = 0.5 * std::pow(10.0, -static_cast<double>(digits));
    }
    return tol + 1e-9;
  }

  // "FRAME: NODE PROP VALUE[, PROP VALUE ...]"
  void statement(const LayoutResult& r, const Statement& s) {
    std::string place = "expect at, line " + std::to_string(s.line);
    std::string_view t = s.text;
    auto colon = t.find(':');
    int frame = -1;
    try {
      if (colon != std::string_view::npos) frame = std::stoi(std::string(t.substr(0, colon)));
    } catch (...) {
    }
    if (frame < 0 || frame > d_.duration) return find(place, "expected FRAME: NODE PROPERTY VALUE within the timeline");
    t = trim(t.substr(colon + 1));
    auto sp = t.find(' ');
    std::string name(t.substr(0, sp));
    // `bone/skin`: a node that the lookup does not reach (a repeated name), through its parent.
    auto slash = name.find('/');
    NodePtr node = findNode(*r.root, name.substr(0, slash));
    while (node && slash != std::string::npos) {
      auto next = name.find('/', slash + 1);
      node = node->childNamed(name.substr(slash + 1, next == std::string::npos ? next : next - slash - 1));
      slash = next;
    }
    if (!node) return find(place, "no node `" + name + "`");
    t = sp == std::string_view::npos ? std::string_view() : trim(t.substr(sp));
    // Split the properties on commas outside parentheses.
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
      if (i < t.size() && t[i] == '(') ++depth;
      if (i < t.size() && t[i] == ')') --depth;
      if (i == t.size() || (t[i] == ',' && depth == 0)) {
        parts.push_back(trim(t.substr(from, i - from)));
        from = i + 1;
      }
    }
    static const std::map<std::string, TrackKind> props = {
        {"visible", TrackKind::Visibility}, {"alpha", TrackKind::Alpha},
        {"color", TrackKind::Color},        {"pos", TrackKind::Position},
        {"scale", TrackKind::Scale},        {"skew", TrackKind::Skew},
        {"z", TrackKind::ZOrder}};
    for (auto part : parts) {
      auto ps = part.find(' ');
      std::string prop(part.substr(0, ps));
      std::string_view value = ps == std::string_view::npos ? std::string_view() : trim(part.substr(ps));
      auto k = props.find(prop);
      double want[3] = {0, 0, 0};
      // A `*` for a number of a pair leaves it open: "pos (*, 106.4)" states the height alone.
      std::string text(value);
      bool open[3] = {false, false, false};
      if (text.starts_with('(')) {
        std::size_t i = 0, at = 1;
        while (i < 3 && at < text.size()) {
          auto end = text.find_first_of(",)", at);
          if (end == std::string::npos) break;
          if (trim(std::string_view(text).substr(at, end - at)) == "*") {
            open[i] = true;
            text.replace(text.find('*', at), 1, "0");
          }
          at = text.find_first_of(",)", at) + 1;
          ++i;
        }
      }
      if (k == props.end() || !parseValue(text, k->second, want)) {
        find(place, "cannot read `" + std::string(part) + "`");
        continue;
      }
      const Track* track = nullptr;
      for (auto& tr : r.animation->tracks())
        if (tr.node == node && tr.kind == k->second) track = &tr;
      if (!track) {
        find(place, "`" + name + "` has no " + prop + " track");
        continue;
      }
      Value3 got = evaluate(*track->keys, frame);
      int n = (k->second == TrackKind::Color) ? 3
              : (k->second == TrackKind::Position || k->second == TrackKind::Scale || k->second == TrackKind::Skew) ? 2 : 1;
      // Each number keeps its own written precision.
      std::vector<double> tol;
      {
        std::string v(value);
        for (char& c : v) if (c == '(' || c == ')' || c == ',') c = ' ';
        std::istringstream in(v);
        std::string w;
        while (in >> w) tol.push_back(tolerance(w));
        while (static_cast<int>(tol.size()) < n) tol.push_back(tol.empty() ? 1e-9 : tol.back());
      }
      bool ok = true;
      for (int i = 0; i < n; ++i)
        ok = ok && (open[i] || near(got.v[i], want[i], tol[static_cast<std::size_t>(i)]));
      if (!ok) {
        std::string g = n == 1 ? num(got.v[0]) : n == 2 ? "(" + num(got.v[0]) + ", " + num(got.v[1]) + ")"
                                                       : "(" + num(got.v[0]) + ", " + num(got.v[1]) + ", " + num(got.v[2]) + ")";
        if (k->second == TrackKind::Visibility) g = got.v[0] ? "shown" : "hidden";
        find(place, "at frame " + std::to_string(frame) + " `" + name + "` " + prop + " is " + g +
                        ", stated " + std::string(value));
      }
    }
  }

  void plays(const std::string& clip, const Statement& s) {
    std::string place = "expect plays " + clip + ", line " + std::to_string(s.line);
    LayoutResult r = create(d_.module);
    std::string got;
    r.animation->setEventListener([&](std::string_view name, int frame) {
      got += (got.empty() ? "" : "; ") + std::to_string(frame) + " " +
             (name.empty() ? std::string("\"\"") : std::string(name));
    });
    r.animation->timeSpeed = 1.0;
    if (!r.animation->play(clip)) return find(place, "no clip " + clip);
    for (int i = 0; i <= d_.duration + 1 && r.animation->playing(); ++i) r.animation->step(1.0 / 60);
    // Normalise the stated list the same way.
    std::string want;
    std::string_view t = s.text;
    while (!t.empty()) {
      auto semi = t.find(';');
      auto item = trim(t.substr(0, semi));
      t = semi == std::string_view::npos ? std::string_view() : t.substr(semi + 1);
      if (item.empty()) continue;
      auto sp = item.find(' ');
      std::string f(item.substr(0, sp));
      std::string n = sp == std::string_view::npos ? std::string("\"\"") : std::string(trim(item.substr(sp)));
      want += (want.empty() ? "" : "; ") + f + " " + n;
    }
    if (got != want) find(place, "delivers \"" + got + "\", stated \"" + want + "\"");
  }

  void nodes(const std::vector<NodeDesc>& list, Size parent) {
    for (auto& n : list) {
      std::string place = "`" + n.name + "`, " + line(n.line);
      if (n.kind == NodeDesc::Kind::Embed && !Registry::shared().exists(n.module))
        find(place, "embeds `" + n.module + "`, which is no layout module");
      if (!n.pins.empty()) {
        Vec2 anchor = n.anchor.value_or(defaultAnchor(nodeKind(n.kind)));
        Vec2 p = n.pos.value_or(Vec2{});
        Size s = n.size.value_or(Size{});
        std::map<std::string, double> rule = {
            {"left", p.x - anchor.x * s.w}, {"right", parent.w - p.x - (1 - anchor.x) * s.w},
            {"bottom", p.y - anchor.y * s.h}, {"top", parent.h - p.y - (1 - anchor.y) * s.h},
            {"percentX", parent.w > 0 ? p.x / parent.w : 0}, {"percentY", parent.h > 0 ? p.y / parent.h : 0},
            {"percentW", parent.w > 0 ? s.w / parent.w : 0}, {"percentH", parent.h > 0 ? s.h / parent.h : 0}};
        // Margins agree within 0.0015 points, percents (fractions) within 0.00015.
        for (auto& [k, v] : n.pins)
          if (!(std::fabs(rule[k] - v) <= (k.starts_with("percent") ? 0.00015 : 0.0015)))
            find(place, "pinned " + k + " " + num(v) + ", the rule gives " + num(rule[k]));
      }
      nodes(n.children, n.size.value_or(Size{}));
    }
  }

  const Description& d_;
  std::vector<Finding>& out_;
};

}  // namespace

std::vector<Finding> checkModule(const std::string& module) {
  std::vector<Finding> out;
  try {
    auto d = Registry::shared().description(module);
    Checker(*d, out).run();
    if (d->kind == Description::Kind::Scene || d->kind == Description::Kind::View) create(module);
  } catch (const LayoutError& e) {
    out.push_back({e.file(), e.place(), e.reason()});
  }
  return out;
}

std::vector<Finding> checkAll() {
  std::vector<Finding> out;
  auto& reg = Registry::shared();
  for (auto& [file, _] : reg.sources()) {
    if (file == "standins.yaml") continue;
    std::string module = file.substr(0, file.size() - 5);
    std::replace(module.begin(), module.end(), '/', '.');
    if (!validModulePath(module)) {
      out.push_back({"res/" + file, "", "the file's path is no module path"});
      continue;
    }
    for (auto& f : checkModule(module)) {
      bool seen = std::any_of(out.begin(), out.end(), [&](const Finding& g) { return g.text() == f.text(); });
      if (!seen) out.push_back(f);
    }
  }
  return out;
}

}  // namespace pb
