#include "description.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "error.h"
#include "scoped.h"
#include "keys.h"

namespace pb {

const char* kindName(Description::Kind k) {
  switch (k) {
    case Description::Kind::Scene: return "scene";
    case Description::Kind::View: return "view";
    case Description::Kind::Component: return "component";
    case Description::Kind::Fragment: return "fragment";
  }
  return "?";
}

std::string Description::rootName() const {
  switch (kind) {
    case Kind::Scene: return "Scene";
    case Kind::View: return "Layer";
    default: {
      auto dot = module.rfind('.');
      return dot == std::string::npos ? module : module.substr(dot + 1);
    }
  }
}

NodeKind nodeKind(NodeDesc::Kind k) {
  switch (k) {
    case NodeDesc::Kind::Panel: return NodeKind::Panel;
    case NodeDesc::Kind::Image: return NodeKind::ImageView;
    case NodeDesc::Kind::Button: return NodeKind::Button;
    case NodeDesc::Kind::Text: return NodeKind::Text;
    case NodeDesc::Kind::List: return NodeKind::ListView;
    case NodeDesc::Kind::Pages: return NodeKind::PageView;
    case NodeDesc::Kind::Progress: return NodeKind::ProgressBar;
    case NodeDesc::Kind::Sprite: return NodeKind::Sprite;
    case NodeDesc::Kind::Particle: return NodeKind::ParticleEmitter;
    case NodeDesc::Kind::Embed: return NodeKind::Layer;  // an inner root: anchored at its origin
  }
  return NodeKind::Layer;
}

bool validModulePath(std::string_view m) {
  auto part = [](std::string_view p) {
    if (p.empty() || !(std::isalpha(static_cast<unsigned char>(p[0])) || p[0] == '_')) return false;
    return std::all_of(p.begin(), p.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
  };
  auto dot = m.find('.');
  if (dot == std::string_view::npos) return part(m);
  return part(m.substr(0, dot)) && part(m.substr(dot + 1));
}

std::string moduleFile(std::string_view m) {
  std::string f(m);
  std::replace(f.begin(), f.end(), '.', '/');
  return f + ".yaml";
}

std::string resolveAtlas(std::string_view a) {
  if (a.find('/') != std::string_view::npos) return std::string(a);
  auto us = a.rfind('_');
  std::string area(us == std::string_view::npos ? a : a.substr(0, us));
  return area + "/texture/" + std::string(a) + ".plist";
}

std::string resolveFrame(std::string_view frame, std::string_view atlas) {
  if (frame.find('/') != std::string_view::npos) return std::string(frame);
  auto slash = atlas.rfind('/');
  std::string dir(slash == std::string_view::npos ? std::string_view() : atlas.substr(0, slash + 1));
  return dir + std::string(frame) + ".png";
}

namespace {

constexpr int kMaxFrame = 1000000;  // over four hours at 60 frames a second
constexpr int kMaxNodes = 100000;   // nodes, bones and skins read from one file, aliases expanded
constexpr int kMaxDepth = 100;      // levels of `children` / `items`

// Reads one description, keeping the file name and the place for every error.
class Reader {
 public:
  Reader(std::string file, const FragmentSource& fragments)
      : file_(std::move(file)), fragments_(fragments) {}

  [[noreturn]] void fail(const YAML::Node& at, const std::string& place, const std::string& why) {
    std::string where = place;
    if (at.IsDefined() && at.Mark().line >= 0)
      where += (where.empty() ? "" : ", ") + std::string("line ") + std::to_string(at.Mark().line + 1);
    throw LayoutError(file_, where, why);
  }

  void allow(const YAML::Node& map, const std::string& place, std::initializer_list<const char*> keys) {
    if (!map.IsMap()) fail(map, place, "expected a map");
    for (auto it : map) {
      auto k = key(it.first, place);
      if (std::none_of(keys.begin(), keys.end(), [&](const char* a) { return k == a; }))
        fail(it.first, place, "unknown key `" + k + "`" +
                                  (k.find(')') != std::string::npos
                                       ? " (inside { } write a pair as [x, y])" : ""));
    }
  }

  // A map key: a plain name, never a list or a map.
  std::string key(const YAML::Node& k, const std::string& place) {
    if (!k.IsScalar()) fail(k, place, "a key must be a plain name, not a list or a map");
    return k.Scalar();
  }

  template <class T>
  T scalar(const YAML::Node& n, const std::string& place, const char* what) {
    try {
      return n.as<T>();
    } catch (const YAML::Exception&) {
      fail(n, place, std::string("`") + what + "` is not a valid value");
    }
  }

  std::string str(const YAML::Node& n, const std::string& place, const char* what) {
    if (!n.IsScalar()) fail(n, place, std::string("`") + what + "` must be a text");
    return n.as<std::string>();
  }

  bool flag(const YAML::Node& n, const std::string& place, const char* what) {
    return scalar<bool>(n, place, what);
  }

  double number(const YAML::Node& n, const std::string& place, const char* what) {
    double v = scalar<double>(n, place, what);
    if (!std::isfinite(v)) fail(n, place, std::string("`") + what + "` is not a finite number");
    return v;
  }

  // One more node, bone or skin read; aliases must not blow a small file up.
  void count(const YAML::Node& at, const std::string& place, std::size_t n = 1) {
    nodes_ += n;
    if (nodes_ > kMaxNodes)
      fail(at, place, "too many nodes (aliases expand to more than " + std::to_string(kMaxNodes) + ")");
  }

  std::vector<double> numbers(const YAML::Node& n, const std::string& place, const char* what,
                              std::size_t count) {
    if (!n.IsSequence() || n.size() != count)
      fail(n, place, std::string("`") + what + "` must be a list of " + std::to_string(count) + " numbers");
    std::vector<double> v;
    for (auto x : n) v.push_back(number(x, place, what));
    return v;
  }

  Vec2 pair(const YAML::Node& n, const std::string& place, const char* what) {
    auto v = numbers(n, place, what, 2);
    return {v[0], v[1]};
  }
  Vec2 pairOrOne(const YAML::Node& n, const std::string& place, const char* what) {
    if (n.IsScalar()) {
      double v = number(n, place, what);
      return {v, v};
    }
    return pair(n, place, what);
  }
  Color color(const YAML::Node& n, const std::string& place, const char* what) {
    if (n.IsScalar() && n.Scalar() == "white") return {};
    auto v = numbers(n, place, what, 3);
    return {v[0], v[1], v[2]};
  }

  KeyListPtr keys(const YAML::Node& n, TrackKind kind, const std::string& place) {
    std::string text;
    if (n.IsScalar()) {
      text = n.as<std::string>();
    } else if (n.IsSequence()) {
      for (auto part : n) text += str(part, place, trackKindName(kind)) + ";";
    } else {
      fail(n, place, std::string("`") + trackKindName(kind) + "` must be a key list");
    }
    // Shared lists (YAML aliases) are read once.
    auto& cache = shared_[static_cast<int>(kind)];
    if (auto it = cache.find(text); it != cache.end()) return it->second;
    std::string where = place + " " + trackKindName(kind);
    if (n.Mark().line >= 0) where += " (line " + std::to_string(n.Mark().line + 1) + ")";
    auto list = parseKeys(text, kind, file_, where);
    cache.emplace(text, list);
    return list;
  }

  Built built(const YAML::Node& n, const std::string& place) {
    allow(n, place + " built", {"visible", "opacity", "pos", "scale", "skew", "z"});
    Built b;
    auto val = [&](const char* key, TrackKind kind, double out[3]) {
      auto v = n[key];
      auto text = v.IsScalar() ? v.Scalar() : std::string();
      if (v.IsSequence()) {
        text = "(";
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (!v[i].IsScalar()) fail(v[i], place + " built", std::string("bad `") + key + "`");
          text += (i ? "," : "") + v[i].Scalar();
        }
        text += ")";
      }
      bool nonFinite = false;
      if (!parseValue(text, kind, out, &nonFinite))
        fail(v, place + " built", nonFinite ? std::string("`") + key + "` is not a finite number"
                                            : std::string("bad `") + key + "`");
    };
    double v[3];
    if (n["visible"]) { val("visible", TrackKind::Visibility, v); b.visible = v[0] != 0; }
    if (n["opacity"]) { val("opacity", TrackKind::Alpha, v); b.opacity = v[0]; }
    if (n["pos"]) { val("pos", TrackKind::Position, v); b.pos = Vec2{v[0], v[1]}; }
    if (n["scale"]) { val("scale", TrackKind::Scale, v); b.scale = Vec2{v[0], v[1]}; }
    if (n["skew"]) { val("skew", TrackKind::Skew, v); b.skew = Vec2{v[0], v[1]}; }
    if (n["z"]) { val("z", TrackKind::ZOrder, v); b.z = static_cast<int>(v[0]); }
    return b;
  }

  // Any YAML error not turned into a clearer one below still names the file and the line.
  std::shared_ptr<Description> read(const std::string& module, std::string_view text) {
    try {
      return readYaml(module, text);
    } catch (const YAML::Exception& e) {
      throw LayoutError(file_, e.mark.line >= 0 ? "line " + std::to_string(e.mark.line + 1) : "", e.msg);
    }
  }

 private:
  std::shared_ptr<Description> readYaml(const std::string& module, std::string_view text) {
    YAML::Node root = YAML::Load(std::string(text));
    auto d = std::make_shared<Description>();
    d->module = module;
    d->file = file_;
    if (!root.IsMap()) fail(root, "", "a description is a map");
    allow(root, "", {"kind", "size", "atlas", "nodes", "blend", "pose", "boneTracks", "bones",
                     "clips", "expect"});
    auto kind = root["kind"] ? str(root["kind"], "", "kind") : std::string();
    if (kind == "scene") d->kind = Description::Kind::Scene;
    else if (kind == "view") d->kind = Description::Kind::View;
    else if (kind == "component") d->kind = Description::Kind::Component;
    else if (kind == "fragment") d->kind = Description::Kind::Fragment;
    else fail(root["kind"], "kind", "must be scene, view, component or fragment");
    atlas_ = root["atlas"] ? resolveAtlas(str(root["atlas"], "", "atlas")) : std::string();

    if (d->kind == Description::Kind::View) {
      if (!root["size"]) fail(root, "", "a view needs `size`");
      auto s = pair(root["size"], "size", "size");
      d->size = {s.x, s.y};
    }
    if (d->kind == Description::Kind::Component) {
      readComponent(root, *d);
    } else {
      for (const char* k : {"blend", "pose", "boneTracks", "bones", "clips", "expect"})
        if (root[k]) fail(root[k], k, "only components have this");
      if (root["nodes"]) d->nodes = nodeList(root["nodes"], "nodes", 0);
    }
    return d;
  }

  // A blend pair: two GL factor numbers.
  BlendFunc blend(const YAML::Node& n, const std::string& place) {
    auto b = numbers(n, place, "blend", 2);
    for (double f : b)
      if (f != std::floor(f) || f < 0 || f > 65535) fail(n, place, "`blend` takes two GL factor numbers");
    return {static_cast<int>(b[0]), static_cast<int>(b[1])};
  }

  void readComponent(const YAML::Node& root, Description& d) {
    if (root["nodes"]) fail(root["nodes"], "nodes", "a component has bones, not nodes");
    if (root["blend"]) {
      d.skinBlend = blend(root["blend"], "blend");
    }
    if (!root["pose"]) fail(root, "", "a component names its saved-pose frame in `pose`");
    d.pose = scalar<int>(root["pose"], "pose", "pose");
    d.boneTracks = root["boneTracks"] && flag(root["boneTracks"], "boneTracks", "boneTracks");
    if (!root["bones"] || !root["bones"].IsSequence() || root["bones"].size() == 0)
      fail(root, "bones", "a component needs a list of bones");
    int i = 0;
    for (auto b : root["bones"]) d.bones.push_back(bone(b, i++, d.boneTracks));
    std::set<std::string> names;  // a lookup by name reaches every bone and skin
    for (auto& b : d.bones)
      if (!names.insert(b.name).second)
        throw LayoutError(file_, "bone `" + b.name + "`, line " + std::to_string(b.line), "two bones share this name");
    // A skin may knowingly repeat the name of a skin on an earlier bone (`repeatsName`): the
    // lookup finds the earlier one, and this one is reached through its bone.
    std::map<std::string, const BoneDesc*> firstBone;
    for (auto& b : d.bones)
      for (auto& s : b.skins) {
        std::string place = "skin `" + s.name + "`, line " + std::to_string(s.line);
        auto earlier = firstBone.find(s.name);
        bool repeats = s.repeatsName && earlier != firstBone.end() && earlier->second != &b;
        if (s.repeatsName && earlier == firstBone.end())
          throw LayoutError(file_, place, "`repeatsName`, but no skin of an earlier bone bears the name `" + s.name + "`");
        if (!names.insert(s.name).second && !repeats)
          throw LayoutError(file_, place, "two nodes of the rig share the name `" + s.name + "`");
        firstBone.emplace(s.name, &b);
      }
    int z = static_cast<int>(d.bones.size());
    for (auto& b : d.bones) {
      b.z = z--;
      for (auto& s : b.skins) {
        s.z = d.boneTracks ? 0 : b.z;
        if (!d.boneTracks) s.zorder = zorderKey(s.z);
      }
    }
    if (!root["clips"] || !root["clips"].IsSequence()) fail(root, "clips", "a component needs clips");
    for (auto c : root["clips"]) {
      if (!c.IsSequence() || c.size() != 3) fail(c, "clips", "a clip is [name, first, last]");
      Clip clip{str(c[0], "clips", "clip name"), scalar<int>(c[1], "clips", "first frame"),
                scalar<int>(c[2], "clips", "last frame")};
      if (clip.startIndex < 0 || clip.endIndex < clip.startIndex || clip.endIndex > kMaxFrame)
        fail(c, "clip " + clip.name,
             "the frames must run from 0 upward, first <= last, at most " + std::to_string(kMaxFrame));
      d.duration = std::max(d.duration, clip.endIndex);
      d.clips.push_back(std::move(clip));
    }
    if (auto e = root["expect"]) {
      allow(e, "expect", {"tracks", "keys", "holds", "duration", "at", "plays"});
      if (e["tracks"]) d.expect.tracks = scalar<int>(e["tracks"], "expect", "tracks");
      if (e["keys"]) d.expect.keys = scalar<int>(e["keys"], "expect", "keys");
      if (e["holds"]) d.expect.holds = scalar<int>(e["holds"], "expect", "holds");
      if (e["duration"]) d.expect.duration = scalar<int>(e["duration"], "expect", "duration");
      if (e["at"]) {
        if (!e["at"].IsSequence()) fail(e["at"], "expect at", "a list of statements");
        for (auto s : e["at"]) d.expect.at.push_back({s.Mark().line + 1, str(s, "expect at", "at")});
      }
      if (e["plays"]) {
        if (!e["plays"].IsMap()) fail(e["plays"], "expect plays", "a map of clip: events");
        for (auto p : e["plays"])
          d.expect.plays.push_back({key(p.first, "expect plays"),
                                    {p.second.Mark().line + 1, p.second.IsNull() ? "" : str(p.second, "expect plays", "plays")}});
      }
    }
  }

  BoneDesc bone(const YAML::Node& n, int index, bool boneTracks) {
    std::string place = "bones[" + std::to_string(index) + "]";
    allow(n, place, {"bone", "skins", "position", "scale", "skew", "events", "zorder", "color",
                     "alpha", "blendTrack", "built"});
    count(n, place);
    BoneDesc b;
    b.line = n.Mark().line + 1;
    if (!n["bone"]) fail(n, place, "a bone needs its name in `bone`");
    b.name = str(n["bone"], place, "bone");
    place = "bone `" + b.name + "`";
    if (n["position"]) b.position = keys(n["position"], TrackKind::Position, place);
    if (n["scale"]) b.scale = keys(n["scale"], TrackKind::Scale, place);
    if (n["skew"]) b.skew = keys(n["skew"], TrackKind::Skew, place);
    if (n["events"]) {
      if (index != 0) fail(n["events"], place, "the event track belongs on the first bone");
      b.events = keys(n["events"], TrackKind::Event, place);
    }
    for (const char* k : {"zorder", "color", "alpha", "blendTrack"})
      if (n[k] && !boneTracks) fail(n[k], place, std::string("`") + k + "` on a bone needs `boneTracks: true`");
    if (n["zorder"]) b.zorder = keys(n["zorder"], TrackKind::ZOrder, place);
    if (n["color"]) b.color = keys(n["color"], TrackKind::Color, place);
    if (n["alpha"]) b.alpha = keys(n["alpha"], TrackKind::Alpha, place);
    b.blendTrack = n["blendTrack"] && flag(n["blendTrack"], place, "blendTrack");
    if (n["built"]) b.built = built(n["built"], place);
    if (!n["skins"] || !n["skins"].IsSequence()) fail(n, place, "a bone needs a list of skins");
    if (n["skins"].size() == 0) fail(n["skins"], place, "a bone needs one or more skins");
    for (auto s : n["skins"]) b.skins.push_back(skin(s, place, boneTracks));
    return b;
  }

  SkinDesc skin(const YAML::Node& n, const std::string& bonePlace, bool boneTracks) {
    allow(n, bonePlace + " skin", {"skin", "frame", "atlas", "size", "anchor", "scale", "skew",
                                   "visible", "alpha", "color", "built", "repeatsName"});
    count(n, bonePlace + " skin");
    SkinDesc s;
    s.line = n.Mark().line + 1;
    if (!n["skin"]) fail(n, bonePlace, "a skin needs its name in `skin`");
    s.name = str(n["skin"], bonePlace, "skin");
    std::string place = "skin `" + s.name + "`";
    s.atlas = n["atlas"] ? resolveAtlas(str(n["atlas"], place, "atlas")) : atlas_;
    if (s.atlas.empty()) fail(n, place, "no atlas: set `atlas` on the file or the skin");
    if (!n["frame"]) fail(n, place, "a skin needs `frame`");
    s.frame = resolveFrame(str(n["frame"], place, "frame"), s.atlas);
    if (!n["size"]) fail(n, place, "a skin needs its drawn `size`");
    auto sz = pair(n["size"], place, "size");
    s.size = {sz.x, sz.y};
    if (n["anchor"]) s.anchor = pair(n["anchor"], place, "anchor");
    if (n["scale"]) s.scale = pairOrOne(n["scale"], place, "scale");
    if (n["skew"]) s.skew = pairOrOne(n["skew"], place, "skew");
    if (n["visible"]) s.visible = keys(n["visible"], TrackKind::Visibility, place);
    if (boneTracks) {
      for (const char* k : {"alpha", "color"})
        if (n[k]) fail(n[k], place, std::string("skins of this rig carry only `visible`"));
    } else {
      if (n["alpha"]) s.alpha = keys(n["alpha"], TrackKind::Alpha, place);
      if (n["color"]) s.color = keys(n["color"], TrackKind::Color, place);
      else if (s.alpha) s.color = whiteLike(s.alpha);
    }
    if (n["built"]) s.built = built(n["built"], place);
    s.repeatsName = n["repeatsName"] && flag(n["repeatsName"], place, "repeatsName");
    return s;
  }

  KeyListPtr zorderKey(int z) {
    auto& list = zkeys_[z];
    if (!list) {
      auto l = std::make_shared<KeyList>();
      Key k;
      k.v[0] = z;
      l->keys.push_back(k);
      list = l;
    }
    return list;
  }

  // White at every frame of an alpha list, with the same tween flags.
  KeyListPtr whiteLike(const KeyListPtr& alpha) {
    if (auto it = white_.find(alpha.get()); it != white_.end()) return it->second;
    auto list = std::make_shared<KeyList>();
    for (auto k : alpha->keys) {
      k.v[0] = k.v[1] = k.v[2] = 255;
      list->keys.push_back(k);
    }
    white_.emplace(alpha.get(), list);
    return list;
  }

  std::vector<NodeDesc> nodeList(const YAML::Node& n, const std::string& place, int depth) {
    if (!n.IsSequence()) fail(n, place, "expected a list of nodes");
    for (auto& outer : lists_)
      if (n.is(outer)) fail(n, place, "an alias names a node list that holds it");
    if (depth > kMaxDepth) fail(n, place, "nodes nest more than " + std::to_string(kMaxDepth) + " levels deep");
    ScopedPush<YAML::Node> inProgress(lists_, n);
    std::vector<NodeDesc> out;
    int i = 0;
    for (auto item : n) {
      std::string here = place + "[" + std::to_string(i++) + "]";
      if (!item.IsMap() || item.size() == 0 || !item.begin()->first.IsScalar())
        fail(item, here, "a node is a map whose first key is its kind");
      auto first = item.begin()->first.Scalar();
      if (first == "insert") {
        std::string mod = str(item["insert"], here, "insert");
        allow(item, here, {"insert", "tags"});
        if (depth > 8) fail(item, here, "fragments nest too deep");
        if (!validModulePath(mod)) fail(item, here, "`" + mod + "` is not a module path");
        DescriptionPtr frag;
        try {
          frag = fragments_ ? fragments_(mod) : nullptr;
        } catch (const InsertCycle& e) {
          fail(item, "insert `" + mod + "`", e.reason());
        }
        if (!frag || frag->kind != Description::Kind::Fragment)
          fail(item, here, "no fragment `" + mod + "`");
        count(item, here, countNodes(frag->nodes));
        auto first = out.insert(out.end(), frag->nodes.begin(), frag->nodes.end());
        if (auto tags = item["tags"]) {  // the tags this layout gives the fragment's nodes
          if (!tags.IsMap()) fail(tags, here, "`tags` maps node names to tags");
          for (auto t : tags) {
            auto name = key(t.first, here);
            int tag = scalar<int>(t.second, here, "tags");
            if (!retag(first, out.end(), name, tag))
              fail(t.first, here, "the fragment has no node `" + name + "`");
          }
        }
        continue;
      }
      out.push_back(node(item, here, first, depth));
    }
    return out;
  }

  static std::size_t countNodes(const std::vector<NodeDesc>& nodes) {
    std::size_t n = nodes.size();
    for (auto& d : nodes) n += countNodes(d.children);
    return n;
  }

  template <class It>
  static bool retag(It from, It to, const std::string& name, int tag) {
    bool found = false;
    for (auto it = from; it != to; ++it) {
      if (it->name == name) { it->tag = tag; found = true; }
      found = retag(it->children.begin(), it->children.end(), name, tag) || found;
    }
    return found;
  }

  NodeDesc node(const YAML::Node& n, const std::string& where, const std::string& kind, int depth) {
    static const std::map<std::string, NodeDesc::Kind> kinds = {
        {"panel", NodeDesc::Kind::Panel},     {"image", NodeDesc::Kind::Image},
        {"button", NodeDesc::Kind::Button},   {"text", NodeDesc::Kind::Text},
        {"list", NodeDesc::Kind::List},       {"page", NodeDesc::Kind::Pages},
        {"progress", NodeDesc::Kind::Progress}, {"sprite", NodeDesc::Kind::Sprite},
        {"particle", NodeDesc::Kind::Particle}, {"embed", NodeDesc::Kind::Embed}};
    auto k = kinds.find(kind);
    if (k == kinds.end()) fail(n, where, "unknown node kind `" + kind + "`");
    count(n, where);
    NodeDesc d;
    d.kind = k->second;
    d.line = n.Mark().line + 1;
    YAML::Node head = n.begin()->second;  // the value of the first key, the kind
    std::string value = str(head, where, kind.c_str());
    std::string place = where + " `" + value + "`";
    if (d.kind == NodeDesc::Kind::Embed) {
      if (!validModulePath(value)) fail(head, place, "not a module path");
      d.module = value;
      d.name = value;
      std::replace(d.name.begin(), d.name.end(), '.', '_');
    } else {
      d.name = value;
    }
    static const std::set<std::string> common = {
        "tag", "z", "anchor", "pos", "scale", "scaleX", "scaleY", "skew", "skewX", "skewY",
        "visible", "opacity", "color", "touch", "size", "children", "percentPos", "percentSize",
        "edges", "pin"};
    static const std::map<NodeDesc::Kind, std::set<std::string>> own = {
        {NodeDesc::Kind::Panel, {"bgColor", "bgOpacity"}},
        {NodeDesc::Kind::Image, {"frame", "file", "atlas"}},
        {NodeDesc::Kind::Button, {"frame", "atlas", "titleFont", "titleSize", "title", "titleColor", "capInsets"}},
        {NodeDesc::Kind::Text, {"font", "fontSize", "string", "outline", "textColor", "fixed"}},
        {NodeDesc::Kind::List, {"direction", "gravity", "bgOpacity", "items"}},
        {NodeDesc::Kind::Pages, {"bgOpacity"}},
        {NodeDesc::Kind::Progress, {"frame", "atlas", "percent"}},
        {NodeDesc::Kind::Sprite, {"frame", "atlas", "blend"}},
        {NodeDesc::Kind::Particle, {"file", "blend"}}};
    // The embedding sets exactly the inner name, tag, position, scale, rotation-skew, the
    // layout component (a full-screen view also its size; stated values pinned) and the
    // time speed.
    static const std::set<std::string> embed = {"name", "speed", "tag", "pos", "scale", "scaleX",
                                                "scaleY", "skew", "skewX", "skewY", "size", "pin"};
    // The node's keys, looked up once (a lookup in a YAML map converts every key it passes).
    std::map<std::string, YAML::Node, std::less<>> keys;
    auto at = [&](std::string_view k) -> const YAML::Node& {
      auto it = keys.find(k);
      return it == keys.end() ? none_ : it->second;
    };
    bool first = true;
    for (auto it : n) {
      auto k = key(it.first, place);
      keys.emplace(k, it.second);
      if (first) { first = false; continue; }
      bool known = d.kind == NodeDesc::Kind::Embed ? embed.count(k) > 0
                                                   : common.count(k) || own.at(d.kind).count(k);
      if (!known) fail(it.first, place, "unknown key `" + k + "` for a " + kind);
    }
    if (at("tag")) d.tag = scalar<int>(at("tag"), place, "tag");
    if (at("z")) d.z = scalar<int>(at("z"), place, "z");
    if (at("anchor")) d.anchor = pair(at("anchor"), place, "anchor");
    if (at("pos")) d.pos = pair(at("pos"), place, "pos");
    if (at("scale")) d.scale = pairOrOne(at("scale"), place, "scale");
    if (at("scaleX")) d.scale = Vec2{number(at("scaleX"), place, "scaleX"), d.scale ? d.scale->y : 1};
    if (at("scaleY")) d.scale = Vec2{d.scale ? d.scale->x : 1, number(at("scaleY"), place, "scaleY")};
    if (at("skew")) d.skew = pairOrOne(at("skew"), place, "skew");
    if (at("skewX")) d.skew = Vec2{number(at("skewX"), place, "skewX"), d.skew ? d.skew->y : 0};
    if (at("skewY")) d.skew = Vec2{d.skew ? d.skew->x : 0, number(at("skewY"), place, "skewY")};
    if (at("visible")) d.visible = flag(at("visible"), place, "visible");
    if (at("opacity")) d.opacity = number(at("opacity"), place, "opacity");
    if (at("color")) d.color = color(at("color"), place, "color");
    if (at("touch")) d.touch = flag(at("touch"), place, "touch");
    if (at("size")) {
      auto s = pair(at("size"), place, "size");
      d.size = Size{s.x, s.y};
    }
    if (at("percentPos")) d.percentPos = flag(at("percentPos"), place, "percentPos");
    if (at("percentSize")) d.percentSize = flag(at("percentSize"), place, "percentSize");
    if (at("edges")) {
      auto e = str(at("edges"), place, "edges");
      if (e != "centre" && e != "center") fail(at("edges"), place, "`edges` can only be centre");
      d.centreEdges = true;
    }
    if (auto p = at("pin")) {
      allow(p, place + " pin", {"left", "right", "top", "bottom", "percentX", "percentY", "percentW", "percentH"});
      for (auto it : p) d.pins[key(it.first, place + " pin")] = number(it.second, place, "pin");
    }
    if (d.kind == NodeDesc::Kind::Panel || d.kind == NodeDesc::Kind::List || d.kind == NodeDesc::Kind::Pages) {
      d.bgOpacity = 102;  // the recorded background opacity, as a rule
      if (at("bgOpacity")) {
        if (at("bgOpacity").IsScalar() && at("bgOpacity").Scalar() == "none") d.bgOpacity.reset();
        else d.bgOpacity = scalar<int>(at("bgOpacity"), place, "bgOpacity");
      }
    }
    if (at("bgColor")) d.bgColor = color(at("bgColor"), place, "bgColor");
    std::string atlas = at("atlas") ? resolveAtlas(str(at("atlas"), place, "atlas")) : atlas_;
    if (at("frame")) {
      if (atlas.empty()) fail(n, place, "no atlas: set `atlas` on the file or the node");
      d.atlas = atlas;
      d.frame = resolveFrame(str(at("frame"), place, "frame"), atlas);
    }
    if (at("file")) d.file = str(at("file"), place, "file");
    if (at("frame") && at("file")) fail(n, place, "`frame` or `file`, not both");
    bool needsPicture = d.kind == NodeDesc::Kind::Image || d.kind == NodeDesc::Kind::Button ||
                        d.kind == NodeDesc::Kind::Progress || d.kind == NodeDesc::Kind::Sprite;
    if (needsPicture && d.frame.empty() && d.file.empty()) fail(n, place, "needs `frame`");
    if (d.kind == NodeDesc::Kind::Particle && d.file.empty()) fail(n, place, "needs `file`");
    if (at("titleFont")) d.titleFont = at("titleFont").IsNull() ? std::string() : str(at("titleFont"), place, "titleFont");
    if (at("titleSize")) d.titleSize = number(at("titleSize"), place, "titleSize");
    if (at("title")) d.title = str(at("title"), place, "title");
    if (at("titleColor")) d.titleColor = color(at("titleColor"), place, "titleColor");
    if (at("capInsets")) {
      auto v = numbers(at("capInsets"), place, "capInsets", 4);
      d.capInsets = std::array<double, 4>{v[0], v[1], v[2], v[3]};
    }
    if (at("font")) d.font = str(at("font"), place, "font");
    if (at("fontSize")) d.fontSize = number(at("fontSize"), place, "fontSize");
    if (at("string")) d.string = str(at("string"), place, "string");
    if (at("outline")) {
      auto v = numbers(at("outline"), place, "outline", 5);
      d.outline = Text::Outline{v[0], v[1], v[2], v[3], v[4]};
    }
    if (at("textColor")) d.textColor = color(at("textColor"), place, "textColor");
    if (at("fixed")) d.fixed = flag(at("fixed"), place, "fixed");
    if (d.kind == NodeDesc::Kind::Text && !d.size) fail(n, place, "a text records its `size`");
    if (at("direction")) d.direction = scalar<int>(at("direction"), place, "direction");
    if (at("gravity")) d.gravity = scalar<int>(at("gravity"), place, "gravity");
    if (at("percent")) d.percent = number(at("percent"), place, "percent");
    if (at("blend")) {
      d.blend = blend(at("blend"), place);
    }
    if (d.kind == NodeDesc::Kind::Embed) {
      if (at("name")) d.name = str(at("name"), place, "name");
      if (at("speed")) d.speed = number(at("speed"), place, "speed");
    }
    if (at("children")) {
      if (d.kind == NodeDesc::Kind::Embed || d.kind == NodeDesc::Kind::List)
        fail(at("children"), place, "this kind takes no children here");
      d.children = nodeList(at("children"), place, depth + 1);
    }
    if (at("items")) d.children = nodeList(at("items"), place + " items", depth + 1);
    return d;
  }

  std::string file_;
  const FragmentSource& fragments_;
  std::string atlas_;
  std::map<std::string, KeyListPtr> shared_[9];
  std::map<const KeyList*, KeyListPtr> white_;
  std::map<int, KeyListPtr> zkeys_;
  std::size_t nodes_ = 0;            // read so far, for kMaxNodes
  std::vector<YAML::Node> lists_;    // the node lists being read, outermost first
  const YAML::Node none_{YAML::NodeType::Undefined};
};

}  // namespace

DescriptionPtr parseDescription(const std::string& module, std::string_view yaml,
                                const FragmentSource& fragments) {
  Reader r("res/" + moduleFile(module), fragments);
  return r.read(module, yaml);
}

}  // namespace pb
