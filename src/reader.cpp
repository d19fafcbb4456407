#include "reader.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "merge_keys.h"
#include "nearest.h"
#include "node_kinds.h"
#include "paths.h"
#include "scoped.h"
#include "track_kinds.h"
#include "utf8.h"
#include "yaml_scan.h"

namespace pb {

namespace {

std::optional<Description::Kind> kindNamed(std::string_view k) {
  if (k == "scene") return Description::Kind::Scene;
  if (k == "view") return Description::Kind::View;
  if (k == "component") return Description::Kind::Component;
  if (k == "fragment") return Description::Kind::Fragment;
  return std::nullopt;
}

}  // namespace

std::optional<Description::Kind> describedKind(std::string_view yaml) {
  // A text of more values than a description may hold is not built for its kind.
  if (withinYamlValues(yaml)) {
    try {
      const YAML::Node root = YAML::Load(std::string(yaml));
      if (!root.IsMap()) return std::nullopt;
      const YAML::Node kind = root["kind"];
      return kind && kind.IsScalar() ? kindNamed(kind.Scalar()) : std::nullopt;
    } catch (const YAML::Exception&) {
    }
  }
  // No YAML: the line that starts with `kind:`, its value up to a comment.
  while (!yaml.empty()) {
    auto end = yaml.find('\n');
    std::string_view line = yaml.substr(0, end);
    yaml = end == std::string_view::npos ? std::string_view() : yaml.substr(end + 1);
    if (!line.starts_with("kind:")) continue;
    line.remove_prefix(5);
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
        line.back() == line.front())
      line = line.substr(1, line.size() - 2);
    return kindNamed(line);
  }
  return std::nullopt;
}

void Reader::count(const YAML::Node& at, const std::string& place) {
  // A node written once is reached again only through an alias (it starts where it did).
  if (!aliased_ && !counted_.insert(at.Mark().pos).second) aliased_ = true;
  if (++nodes_ > kMaxNodes)
    fail(at, place,
         std::string("too many nodes (") + (aliased_ ? "aliases expand to " : "") + "more than " +
             std::to_string(kMaxNodes) + ")");
}

namespace {

// The lines on which the `;`-separated parts of a scalar's text begin, found by walking the
// text from the scalar's first character: in a quoted text up to its closing quote, with
// its escapes and doubled quotes taken as one character each.
class PartLines {
 public:
  PartLines(std::string_view text, std::size_t pos, int line, std::size_t parts,
            std::vector<int>& out)
      : text_(text), pos_(pos), line_(line), parts_(parts), out_(out), quote_(openingQuote()) {}

  void walk() {
    for (i_ = pos_; i_ < text_.size() && parts_ > 0; ++i_) {
      const char c = text_[i_];
      if (c == '\n') ++line_;
      const bool doubled = doubledQuote(c);
      if (closesText(c, doubled)) break;
      if (atStart_ && (doubled || opensPart(c))) beginPart();
      if (c == ';') atStart_ = true;
      if (doubled || escapes(c)) skipEscaped();
    }
    // A `;` written as an escape ("\x3b") is in the value but not in the text: the parts it
    // starts get the line the text ends on.
    while (parts_-- > 0) out_.push_back(line_);
  }

 private:
  // The quote the text opens with, or 0 for a plain or block text.
  char openingQuote() const {
    if (pos_ >= text_.size()) return 0;
    const char c = text_[pos_];
    return c == '"' || c == '\'' ? c : 0;
  }
  // '' in a single-quoted text: one quote.
  bool doubledQuote(char c) const {
    return quote_ == '\'' && c == '\'' && i_ + 1 < text_.size() && text_[i_ + 1] == '\'';
  }
  bool closesText(char c, bool doubled) const {
    return quote_ && i_ > pos_ && c == quote_ && !doubled;
  }
  // A character a part's text can begin with: no blank, quote or block indicator.
  static bool opensPart(char c) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '"' && c != '\'' && c != '|' &&
           c != '>' && c != '-';
  }
  void beginPart() {
    out_.push_back(line_);
    atStart_ = false;
    --parts_;
  }
  // A backslash in a double-quoted text escapes the character after it.
  bool escapes(char c) const { return quote_ == '"' && c == '\\' && i_ + 1 < text_.size(); }
  void skipEscaped() {
    ++i_;
    if (text_[i_] == '\n') ++line_;
  }

  std::string_view text_;
  std::size_t pos_, i_ = 0;
  int line_;
  std::size_t parts_;  // still to find
  std::vector<int>& out_;
  const char quote_;
  bool atStart_ = true;  // before a part's first character
};

}  // namespace

void Reader::segmentLines(const YAML::Node& n, std::vector<int>& out) const {
  const auto& value = n.Scalar();
  const auto parts = static_cast<std::size_t>(std::count(value.begin(), value.end(), ';')) + 1;
  PartLines(source_, static_cast<std::size_t>(std::max(0, n.Mark().pos)), lineOf(n), parts, out)
      .walk();
}

KeyListPtr Reader::keys(const YAML::Node& n, TrackKind kind, const std::string& place,
                        std::vector<int>* keyLines) {
  std::string text;
  if (n.IsScalar()) {
    text = n.as<std::string>();
  } else if (n.IsSequence()) {
    for (auto part : n) text += str(part, place, trackKindName(kind)) + ";";
  } else {
    fail(n, place,
         std::string("`") + trackKindName(kind) +
             "` expects a key list, \"FRAME: VALUE; ...\" or a list of them, not " + asWritten(n));
  }
  std::vector<int> lines;  // of each `;`-separated part of the text, for errors
  bool located = false;
  auto locate = [&] {
    if (n.IsScalar()) {
      segmentLines(n, lines);
    } else {
      for (auto part : n) segmentLines(part, lines);
    }
    located = true;
  };
  const int first = lineOf(n);
  auto lineOfPart = [&](std::size_t part) { return part < lines.size() ? lines[part] : first; };
  if (keyLines) {
    const int at = n.Mark().pos;
    if (auto known = keyLines_.find(at); at >= 0 && known != keyLines_.end()) {
      *keyLines = known->second;
    } else {
      locate();
      std::string_view rest = text;  // the parts that hold a key, as parseKeys counts them
      for (std::size_t part = 0; !rest.empty(); ++part) {
        auto semi = rest.find(';');
        if (!trim(rest.substr(0, semi)).empty()) keyLines->push_back(lineOfPart(part));
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      }
      if (at >= 0) keyLines_.emplace(at, *keyLines);
    }
  }
  // Shared lists (YAML aliases) are read once.
  auto& cache = shared_[static_cast<int>(kind)];
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  if (!located) locate();
  std::string where = place + " " + trackKindName(kind);
  auto list = parseKeys(text, kind, file_, where, lineOfPart);
  cache.emplace(text, list);
  return list;
}

KeyListPtr Reader::keys(const YAML::Node& map, const char* key, TrackKind kind,
                        const std::string& place, std::vector<KeyListLines>& lines) {
  const YAML::Node n = map[key];
  KeyListLines at{kind, lineOf(n), {}};
  for (auto entry : map)  // the line of the key itself: a block list or an alias starts elsewhere
    if (entry.first.IsScalar() && entry.first.Scalar() == key) at.line = lineOf(entry.first);
  auto list = keys(n, kind, place, &at.keys);
  lines.push_back(std::move(at));
  return list;
}

void Reader::addKeyLines(const YAML::Node& map, KeyLines& lines, const std::string& prefix,
                         std::initializer_list<std::string_view> only) {
  if (!map.IsMap()) return;
  for (auto entry : map)
    if (entry.first.IsScalar() &&
        (only.size() == 0 ||
         std::find(only.begin(), only.end(), entry.first.Scalar()) != only.end()))
      lines.emplace_back(prefix + entry.first.Scalar(), lineOf(entry.first));
}

Built Reader::built(const YAML::Node& n, const std::string& place, KeyLines& lines) {
  allow(n, place + " built", {"visible", "opacity", "pos", "scale", "skew", "z"});
  addKeyLines(n, lines, "built ");
  Built b;
  // Reads the value of `key` into `out`; gives it as written (a list's items joined by commas).
  // A number that is a YAML value of its own, an item of a list or one number standing for the
  // value, is read as every such value is (scalarNumber); a pair written as one text, "(x, y)",
  // as a key list reads its values.
  auto val = [&](const char* key, TrackKind kind, double out[3]) {
    auto v = n[key];
    auto text = v.IsScalar() ? v.Scalar() : std::string();
    const TrackKindInfo& info = trackKindInfo(kind);
    std::string expected = std::string("`") + key + "` expects " + info.builtForm;
    std::fill(out, out + 3, 0.0);
    bool read = false, nonFinite = false;
    auto one = [&](const std::optional<double>& x, int i) {
      if (x) out[i] = *x;
      nonFinite = nonFinite || (x && !std::isfinite(*x));
      return x.has_value();
    };
    if (v.IsSequence()) {
      // A list holds the value's numbers, one an item: one of another length (any list, for a
      // value of one number) is refused for that first, before what its items hold.
      if (info.numbers < 2) fail(v, place + " built", expected + ", not " + asWritten(v));
      if (v.size() != static_cast<std::size_t>(info.numbers))
        fail(v, place + " built",
             expected + ", a list of " + std::to_string(info.numbers) + " numbers, not " +
                 std::to_string(v.size()));
      text = "(";
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].IsScalar())
          fail(v[i], place + " built",
               expected + ": item " + std::to_string(i + 1) + " is " + asWritten(v[i]));
        if (!one(scalarNumber(v[i]), static_cast<int>(i)))
          fail(v[i], place + " built",
               expected + ": item " + std::to_string(i + 1) + ", " + asWritten(v[i]) +
                   ", is not a number" + numberAdvice(v[i], boundsOf(kind)));
        text += (i ? "," : "") + v[i].Scalar();
      }
      text += ")";
      read = true;
    } else if (kind != TrackKind::Visibility && (info.numbers == 1 || info.oneForBoth) &&
               !trim(text).starts_with('(')) {
      read = one(scalarNumber(v), 0);
      if (info.oneForBoth) out[1] = out[0];
    } else {
      read = parseValue(text, kind, out, &nonFinite);
    }
    if (nonFinite) fail(v, place + " built", std::string("`") + key + "` expects a finite number");
    if (!read)
      fail(v, place + " built",
           expected + ", not " + asWritten(v) + decimalPointAdvice(text, kind));
    for (int i = 0; i < 3; ++i)
      if (const char* why = outOfRange(kind, out[i]))
        fail(v, place + " built", std::string("`") + key + "` " + why);
    return text;
  };
  // The pair read, with its numbers as `written`: the parts of "(x, y)", or the one number that
  // stands for both.
  auto pair = [&](const std::string& written, const double v[3]) {
    std::string_view t = trim(written);
    if (t.starts_with('(')) t = t.substr(1, t.size() - 2);  // read as "(x,y)": it holds a comma
    const auto comma = t.find(',');
    return BuiltPair{{v[0], v[1]},
                     std::string(trim(t.substr(0, comma))),
                     std::string(trim(comma == std::string_view::npos ? t : t.substr(comma + 1)))};
  };
  double v[3] = {0, 0, 0};
  if (n["visible"]) {
    val("visible", TrackKind::Visibility, v);
    b.visible = v[0] != 0;
  }
  if (n["opacity"]) {
    val("opacity", TrackKind::Alpha, v);
    b.opacity = v[0];
  }
  if (n["pos"]) {
    b.pos = pair(val("pos", TrackKind::Position, v), v);
  }
  if (n["scale"]) {
    b.scale = pair(val("scale", TrackKind::Scale, v), v);
  }
  if (n["skew"]) {
    b.skew = pair(val("skew", TrackKind::Skew, v), v);
  }
  if (n["z"]) {
    val("z", TrackKind::ZOrder, v);
    b.z = static_cast<int>(v[0]);
  }
  return b;
}

template <typename Read>
std::shared_ptr<Description> Reader::namingYamlErrors(std::string_view text, Read read) {
  source_ = text;
  try {
    return read();
  } catch (const YAML::Exception& e) {
    throw LayoutError(file_, "", yamlProblem(e.msg, text, e.mark.line),
                      e.mark.line >= 0 ? e.mark.line + 1 : 0);
  }
}

std::shared_ptr<Description> Reader::read(const std::string& module, std::string_view text) {
  return namingYamlErrors(text, [&] { return readYaml(module, text); });
}

YAML::Node Reader::load(std::string_view text, YamlSize& scanned) const {
  scanned = scanYaml(text, file_);
  YAML::Node root = YAML::Load(std::string(text));
  mergeKeys(root, file_);
  return root;
}

namespace {

// The nodes of the list `n` in outline, to `out`: each by its entry, the module an embed or an
// insert names and the nodes under it (`children`, a list's `items`); what is no node is left
// out. A list is walked once, however many aliases name it (one that holds itself among
// them), and no deeper than nodes nest.
void outlineList(const YAML::Node& n, int depth, std::set<std::size_t>& walked,
                 std::vector<NodeDesc>& out) {
  if (!n.IsSequence() || depth > kMaxChildrenDepth ||
      !walked.insert(static_cast<std::size_t>(n.Mark().pos)).second)
    return;
  for (const auto& item : n) {
    if (!item.IsMap() || item.size() == 0 || !item.begin()->first.IsScalar()) continue;
    NodeDesc d;
    const std::string kind = item.begin()->first.Scalar();
    const YAML::Node head = item.begin()->second;
    if ((kind == "embed" || kind == "insert") && head.IsScalar() &&
        validModulePath(head.Scalar())) {
      d.entry = kind == "embed" ? NodeDesc::Entry::Embed : NodeDesc::Entry::Insert;
      d.module = head.Scalar();
    }
    for (const char* key : {"children", "items"})
      if (const YAML::Node list = item[key]) outlineList(list, depth + 1, walked, d.children);
    out.push_back(std::move(d));
  }
}

}  // namespace

std::shared_ptr<Description> Reader::outline(const std::string& module, std::string_view text) {
  return namingYamlErrors(text, [&] {
    auto d = std::make_shared<Description>();
    d->module = module;
    d->file = file_;
    YamlSize scanned;
    const YAML::Node root = load(text, scanned);
    if (!root.IsMap()) return d;
    if (const YAML::Node kind = root["kind"]; kind && kind.IsScalar())
      d->kind = kindNamed(kind.Scalar()).value_or(Description::Kind::Scene);
    std::set<std::size_t> walked;
    outlineList(root["nodes"], 0, walked, d->nodes);
    return d;
  });
}

std::shared_ptr<Description> Reader::readYaml(const std::string& module, std::string_view text) {
  auto d = std::make_shared<Description>();
  // Its bytes are those of its text, or of its expansion where aliases make that longer.
  YamlSize scanned;
  YAML::Node root = load(text, scanned);
  d->bytes = std::max<std::uint64_t>(scanned.bytes, text.size());
  d->values = scanned.values;
  d->module = module;
  d->file = file_;
  if (!root.IsMap()) fail(root, "", "a description is a map");
  allow(root, "",
        {"kind", "size", "atlas", "nodes", "blend", "pose", "boneTracks", "bones", "clips",
         "expect"});
  auto kind = kindNamed(root["kind"] ? str(root["kind"], "", "kind") : std::string());
  if (!kind)
    fail(root["kind"], "kind",
         "must be scene, view, component or fragment" +
             (root["kind"] && root["kind"].IsScalar()
                  ? didYouMean(nearestNames(root["kind"].Scalar(),
                                            {"scene", "view", "component", "fragment"}))
                  : std::string()));
  d->kind = *kind;
  if (d->kind != Description::Kind::Fragment) nodes_ = 1;  // the root of the tree it builds
  if (root["atlas"]) {
    atlas_ = artPath(root["atlas"], "", "atlas", resolveAtlas(str(root["atlas"], "", "atlas")));
    KeyLines top;
    addKeyLines(root, top, {}, {"atlas"});
    atlasLine_ = pb::lineOf(top, "atlas");
  }

  if (d->kind == Description::Kind::View) {
    if (!root["size"]) fail(root, "", "a view needs `size`");
    d->size = size(root["size"], "size", "size");
  } else if (root["size"]) {
    fail(root["size"], "size",
         "only views have this (a scene fills the design area, a rig's skins have their own)");
  }
  if (d->kind == Description::Kind::Component) {
    readComponent(root, *d);
  } else {
    for (const char* k : {"blend", "pose", "boneTracks", "bones", "clips", "expect"})
      if (root[k]) fail(root[k], k, "only components have this");
    if (root["nodes"]) d->nodes = nodeList(root["nodes"], "nodes", 0);
  }
  d->nodeCount = nodes_;
  return d;
}

void Reader::readComponent(const YAML::Node& root, Description& d) {
  if (root["nodes"]) fail(root["nodes"], "nodes", "a component has bones, not nodes");
  if (root["blend"]) d.skinBlend = blend(root["blend"], "blend");
  if (!root["pose"])
    fail(root, "",
         "a component needs `pose: FRAME`, the frame its nodes are built as (`pose: 0`, the "
         "first)");
  d.pose = whole(root["pose"], "pose", "pose", 0, kMaxFrame);
  d.boneTracks = root["boneTracks"] && flag(root["boneTracks"], "boneTracks", "boneTracks");
  if (!root["bones"] || !root["bones"].IsSequence() || root["bones"].size() == 0)
    fail(root, "bones", "a component needs a list of bones");
  int i = 0;
  for (auto b : root["bones"]) d.bones.push_back(bone(b, i++, d.boneTracks));
  checkRigNames(d);
  giveZOrders(d);
  readClips(root, d);
  addKeyLines(root, d.lines, {}, {"clips", "pose", "blend", "bones"});
  if (auto e = root["expect"]) readExpect(e, d);
}

void Reader::checkRigNames(const Description& d) {
  std::set<std::string> names;  // a lookup by name reaches every bone and skin
  for (auto& b : d.bones)
    if (!names.insert(b.name).second)
      throw LayoutError(file_, "bone " + quote(b.name), "two bones share this name", b.line);
  // A skin may knowingly repeat the name of a skin on an earlier bone (`repeatsName`): the
  // lookup finds the earlier one, and this one is reached through its bone.
  std::map<std::string, const BoneDesc*> firstBone;
  for (auto& b : d.bones)
    for (auto& s : b.skins) {
      std::string place = "skin " + quote(s.name);
      auto earlier = firstBone.find(s.name);
      bool repeats = s.repeatsName && earlier != firstBone.end() && earlier->second != &b;
      if (s.repeatsName && earlier == firstBone.end())
        throw LayoutError(
            file_, place,
            "`repeatsName`, but no skin of an earlier bone bears the name " + quote(s.name),
            s.line);
      if (!names.insert(s.name).second && !repeats)
        throw LayoutError(file_, place, "two nodes of the rig share the name " + quote(s.name),
                          s.line);
      firstBone.emplace(s.name, &b);
    }
}

void Reader::giveZOrders(Description& d) {
  for (std::size_t i = 0; i < d.bones.size(); ++i) {
    auto& b = d.bones[i];
    b.z = boneZOrder(i, d.bones.size());
    for (auto& s : b.skins) {
      s.z = d.boneTracks ? 0 : b.z;
      if (!d.boneTracks) s.zorder = zorderKey(s.z);
    }
  }
}

void Reader::readClips(const YAML::Node& root, Description& d) {
  if (!root["clips"] || !root["clips"].IsSequence()) fail(root, "clips", "a component needs clips");
  for (auto c : root["clips"]) {
    if (!c.IsSequence() || c.size() != 3) fail(c, "clips", "a clip is [name, first, last]");
    Clip clip{name(c[0], "clips", "clip name"), whole(c[1], "clips", "first frame"),
              whole(c[2], "clips", "last frame")};
    // Each frame from 0 to kMaxFrame, the first not after the last: every rule the two break
    // is named.
    const std::string first = std::to_string(clip.startIndex), last = std::to_string(clip.endIndex);
    std::string broken;
    auto breaks = [&](const std::string& rule) { broken += (broken.empty() ? "" : "; ") + rule; };
    auto inRange = [&](int frame, const char* which, const std::string& text) {
      const std::string named = std::string("the ") + which + " frame, " + text;
      if (frame < 0) breaks(named + ", is below 0");
      if (frame > kMaxFrame)
        breaks(named + ", is past " + std::to_string(kMaxFrame) + ", the last a timeline has");
    };
    inRange(clip.startIndex, "first", first);
    if (clip.endIndex < clip.startIndex)
      breaks("the first frame, " + first + ", is after the last, " + last);
    inRange(clip.endIndex, "last", last);
    if (!broken.empty()) fail(c, "clip " + shown(clip.name), broken);
    d.duration = std::max(d.duration, clip.endIndex);
    d.clips.push_back(std::move(clip));
    d.clipLines.push_back(lineOf(c));
  }
}

void Reader::readExpect(const YAML::Node& e, Description& d) {
  allow(e, "expect", {"tracks", "keys", "holds", "duration", "at", "plays"});
  if (e["tracks"]) d.expect.tracks = whole(e["tracks"], "expect", "tracks", 0);
  if (e["keys"]) d.expect.keys = whole(e["keys"], "expect", "keys", 0);
  if (e["holds"]) d.expect.holds = whole(e["holds"], "expect", "holds", 0);
  if (e["duration"]) d.expect.duration = whole(e["duration"], "expect", "duration", 0);
  addKeyLines(e, d.lines, "expect ", {"tracks", "keys", "holds", "duration"});
  if (e["at"]) {
    if (!e["at"].IsSequence()) fail(e["at"], "expect at", "a list of statements");
    for (auto s : e["at"]) d.expect.at.push_back({s.Mark().line + 1, str(s, "expect at", "at")});
  }
  if (e["plays"]) {
    if (!e["plays"].IsMap()) fail(e["plays"], "expect plays", "a map of clip: events");
    for (auto p : e["plays"])
      d.expect.plays.push_back(
          {key(p.first, "expect plays"),
           {lineOf(p.first), p.second.IsNull() ? "" : str(p.second, "expect plays", "plays")}});
  }
}

BoneDesc Reader::bone(const YAML::Node& n, int index, bool boneTracks) {
  // Every error about the bone names it by its name, from its first key on; only one that
  // has none (or is no map) is named by its place in `bones`.
  std::string place = "bones[" + std::to_string(index) + "]";
  BoneDesc b;
  if (n.IsMap() && n["bone"]) {
    b.name = name(n["bone"], place, "bone");
    place = "bone " + quote(b.name);
  }
  allow(n, place,
        {"bone", "skins", "position", "scale", "skew", "events", "zorder", "color", "alpha",
         "blendTrack", "built"});
  count(n, place);
  b.line = n.Mark().line + 1;
  addKeyLines(n, b.lines, {}, {"blendTrack"});  // and those of `built`, below
  if (!n["bone"]) fail(n, place, "a bone needs its name in `bone`");
  if (n["position"]) b.position = keys(n, "position", TrackKind::Position, place, b.keyLines);
  if (n["scale"]) b.scale = keys(n, "scale", TrackKind::Scale, place, b.keyLines);
  if (n["skew"]) b.skew = keys(n, "skew", TrackKind::Skew, place, b.keyLines);
  if (n["events"]) {
    if (index != 0) fail(n["events"], place, "the event track belongs on the first bone");
    b.events = keys(n, "events", TrackKind::Event, place, b.keyLines);
  }
  for (const char* k : {"zorder", "color", "alpha", "blendTrack"})
    if (n[k] && !boneTracks)
      fail(n[k], place, std::string("`") + k + "` on a bone needs `boneTracks: true`");
  if (n["zorder"]) b.zorder = keys(n, "zorder", TrackKind::ZOrder, place, b.keyLines);
  if (n["color"]) b.color = keys(n, "color", TrackKind::Color, place, b.keyLines);
  if (n["alpha"]) b.alpha = keys(n, "alpha", TrackKind::Alpha, place, b.keyLines);
  b.blendTrack = n["blendTrack"] && flag(n["blendTrack"], place, "blendTrack");
  if (n["built"]) b.built = built(n["built"], place, b.lines);
  if (!n["skins"] || !n["skins"].IsSequence()) fail(n, place, "a bone needs a list of skins");
  if (n["skins"].size() == 0) fail(n["skins"], place, "a bone needs one or more skins");
  for (auto s : n["skins"]) b.skins.push_back(skin(s, place, boneTracks));
  return b;
}

SkinDesc Reader::skin(const YAML::Node& n, const std::string& bonePlace, bool boneTracks) {
  allow(n, bonePlace + " skin",
        {"skin", "frame", "atlas", "size", "anchor", "scale", "skew", "visible", "alpha", "color",
         "built", "repeatsName"});
  count(n, bonePlace + " skin");
  SkinDesc s;
  s.line = n.Mark().line + 1;
  addKeyLines(n, s.lines, {}, {"atlas", "frame"});  // and those of `built`, below
  if (!n["skin"]) fail(n, bonePlace, "a skin needs its name in `skin`");
  s.name = name(n["skin"], bonePlace, "skin");
  std::string place = "skin " + quote(s.name);
  s.atlas = frameAtlas(n["atlas"], n, place, "skin", s.lines);
  if (!n["frame"]) fail(n, place, "a skin needs `frame`");
  s.frame = framePath(n["frame"], place, s.atlas);
  if (!n["size"]) fail(n, place, "a skin needs its drawn `size`");
  s.size = size(n["size"], place, "size");
  if (n["anchor"]) s.anchor = pair(n["anchor"], place, "anchor");
  if (n["scale"]) s.scale = pairOrOne(n["scale"], place, "scale");
  if (n["skew"]) s.skew = pairOrOne(n["skew"], place, "skew");
  if (n["visible"]) s.visible = keys(n, "visible", TrackKind::Visibility, place, s.keyLines);
  if (boneTracks) {
    for (const char* k : {"alpha", "color"})
      if (n[k]) fail(n[k], place, std::string("skins of this rig carry only `visible`"));
  } else {
    if (n["alpha"]) s.alpha = keys(n, "alpha", TrackKind::Alpha, place, s.keyLines);
    if (n["color"])
      s.color = keys(n, "color", TrackKind::Color, place, s.keyLines);
    else if (s.alpha)
      s.color = whiteLike(s.alpha);
  }
  if (n["built"]) s.built = built(n["built"], place, s.lines);
  s.repeatsName = n["repeatsName"] && flag(n["repeatsName"], place, "repeatsName");
  return s;
}

std::string Reader::frameAtlas(const YAML::Node& atlas, const YAML::Node& at,
                               const std::string& place, const char* what, KeyLines& lines) {
  if (atlas) return artPath(atlas, place, "atlas", resolveAtlas(str(atlas, place, "atlas")));
  if (atlas_.empty())
    fail(at, place, std::string("no atlas: set `atlas` on the file or the ") + what);
  lines.emplace_back("atlas", atlasLine_);
  return atlas_;
}

std::string Reader::framePath(const YAML::Node& frame, const std::string& place,
                              const std::string& atlas) {
  std::string name = str(frame, place, "frame");
  if (name.empty()) fail(frame, place, "`frame` is empty: it names a frame of the atlas");
  return artPath(frame, place, "frame", resolveFrame(name, atlas));
}

KeyListPtr Reader::zorderKey(int z) {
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

KeyListPtr Reader::whiteLike(const KeyListPtr& alpha) {
  if (auto it = white_.find(alpha.get()); it != white_.end()) return it->second;
  auto list = std::make_shared<KeyList>();
  for (auto k : alpha->keys) {
    k.v[0] = k.v[1] = k.v[2] = 255;
    list->keys.push_back(k);
  }
  white_.emplace(alpha.get(), list);
  return list;
}

std::vector<NodeDesc> Reader::nodeList(const YAML::Node& n, const std::string& place, int depth) {
  if (!n.IsSequence()) fail(n, place, "expected a list of nodes");
  for (auto& outer : lists_)
    if (n.is(outer)) fail(n, place, "an alias names a node list that holds it");
  if (depth > kMaxChildrenDepth)
    fail(n, place, "nodes nest more than " + std::to_string(kMaxChildrenDepth) + " levels deep");
  ScopedPush<YAML::Node> inProgress(lists_, n);
  std::vector<NodeDesc> out;
  int i = 0;
  for (auto item : n) {
    std::string here = place + "[" + std::to_string(i++) + "]";
    if (!item.IsMap() || item.size() == 0 || !item.begin()->first.IsScalar())
      fail(item, here, "a node is a map whose first key is its kind");
    auto first = item.begin()->first.Scalar();
    if (first == "insert") {
      out.push_back(insert(item, here));
      continue;
    }
    out.push_back(node(item, here, first, depth));
  }
  return out;
}

NodeDesc Reader::insert(const YAML::Node& item, const std::string& here) {
  NodeDesc d;
  d.entry = NodeDesc::Entry::Insert;
  d.kind = NodeKind::Layer;
  d.module = str(item["insert"], here, "insert");
  d.line = item.Mark().line + 1;
  d.place = here;
  allow(item, here, {"insert", "tags"});
  if (!validModulePath(d.module)) fail(item, here, quote(d.module) + " is not a module path");
  if (auto tags = item["tags"]) {  // the tags this layout gives the fragment's nodes
    if (!tags.IsMap()) fail(tags, here, "`tags` maps node names to tags");
    for (auto t : tags)
      d.tags.push_back(
          {key(t.first, here), whole(t.second, here, "tags"), t.first.Mark().line + 1});
  }
  return d;
}
std::shared_ptr<Description> parseDescription(const std::string& module, std::string_view yaml,
                                              const std::string& file) {
  Reader r(file.empty() ? "res/" + moduleFile(module) : file);
  return r.read(module, yaml);
}

std::shared_ptr<Description> readOutline(const std::string& module, std::string_view yaml,
                                         const std::string& file) {
  Reader r(file.empty() ? "res/" + moduleFile(module) : file);
  return r.outline(module, yaml);
}

}  // namespace pb
