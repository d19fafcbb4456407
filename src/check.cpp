#include "check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "description.h"
#include "key_list.h"
#include "library_inner.h"
#include "lookup.h"
#include "node_properties.h"
#include "number.h"
#include "paths.h"
#include "picturebook/layout.h"
#include "picturebook/layout_check.h"
#include "picturebook/layout_error.h"
#include "picturebook/limits.h"
#include "pins.h"
#include "placement.h"
#include "standins.h"
#include "track_kinds.h"
#include "utf8.h"

namespace pb {

namespace {

// A layout error as a finding.
Finding found(const LayoutError& e) {
  return {e.file(), e.place(), e.reason(), e.line(), e.insertedAt()};
}

class Checker {
 public:
  Checker(LibraryInner& lib, const Description& d, const FindingSink& out)
      : lib_(lib), d_(d), out_(out) {}

  void run() {
    if (d_.kind == Description::Kind::Component) return component();
    nodes(d_.nodes, d_.kind == Description::Kind::View ? d_.size : kDesignArea);
    if (d_.kind != Description::Kind::Fragment) resolved();  // builds, or says why not
  }

 private:
  void find(const std::string& place, const std::string& reason, int line = 0) {
    out_({d_.file, place, reason, line});
  }
  // A finding about a node, in the file it is written in (a fragment's, for one it brings).
  void find(const NodeDesc& n, const std::string& place, const std::string& reason) {
    out_(about(n, place, reason));
  }
  Finding about(const NodeDesc& n, const std::string& place, const std::string& reason) const {
    return {n.fromFile.empty() ? d_.file : n.fromFile, place, reason, n.line, n.insertedAt};
  }

  // The resolved layout, or null where it does not build: then the first mistake the build
  // meets is a finding, unless it is one the check has already found (an embed of no module).
  LayoutDataPtr resolved() {
    try {
      return lib_.layout(d_.module);
    } catch (const LayoutError& e) {
      Finding f = found(e);
      if (!badEmbeds_.count(f.key())) out_(std::move(f));
      return nullptr;
    }
  }

  void component() {
    clips();
    if (!(d_.skinBlend == BlendFunc{770, 771} || d_.skinBlend == BlendFunc{1, 771}))
      find("blend", "skins blend {770, 771} or {1, 771}", d_.lineOf("blend"));
    if (d_.pose < 0 || d_.pose > d_.duration)
      find("",
           "pose " + std::to_string(d_.pose) + " is outside the timeline 0.." +
               std::to_string(d_.duration),
           d_.lineOf("pose"));
    forEachRigTrack(d_, [&](const RigTrack& t) { rigTrack(t); });
    // A ready form that lost what only the check reads would leave nothing to check.
    if (auto yaml = lib_.registry().yamlReading(d_.module))
      if (auto what = recordsDiffer(d_, *yaml); !what.empty())
        find("", "the compiled-in ready form differs from its YAML in " + what +
                     ": the check would compare other values than the YAML states");
    // Built values and stated values, against the resolved layout.
    data_ = resolved();
    if (!data_) return;
    builtValues();
    counts();
    if (!d_.expect.at.empty()) index();
    for (auto& s : d_.expect.at) statement(s);
    for (auto& [clip, s] : d_.expect.plays) plays(clip, s);
  }

  // For the statements: the track of each node and property (the last one, where several
  // drive it), and the node each name finds, as the lookup finds it (the shallowest, level by
  // level in child order), so that no statement searches the tree.
  void index() {
    auto& own = data_->timeline;
    for (auto& tr : own.data->tracks())
      tracks_[{data_->nodes[(*own.bind)[tr.target]].proto, tr.kind}] = &tr;
    visitByLevels(*data_->prototype, [&](const NodePtr& c) {
      named_.emplace(c->name, c.get());  // the first one of a name stays
      return false;
    });
  }

  // Every clip once, act1 among them, every frame in one, no two long ones overlapping.
  void clips() {
    auto clipLine = [&](std::size_t i) {
      return i < d_.clipLines.size() ? d_.clipLines[i] : d_.lineOf("clips");
    };
    std::set<std::string> names;
    std::vector<std::pair<int, int>> spans;
    for (std::size_t i = 0; i < d_.clips.size(); ++i) {
      auto& c = d_.clips[i];
      if (!names.insert(c.name).second)
        find("clip " + shown(c.name), "declared twice", clipLine(i));
      spans.push_back({c.startIndex, c.endIndex});
    }
    if (!names.count("act1")) find("clips", "no clip act1", d_.lineOf("clips"));
    std::sort(spans.begin(), spans.end());
    int covered = -1;  // every frame up to here is in a clip
    for (auto [from, to] : spans) {
      if (from > covered + 1)
        find("clips",
             "frames " + std::to_string(covered + 1) + "-" + std::to_string(from - 1) +
                 " are in no clip",
             d_.lineOf("clips"));
      covered = std::max(covered, to);
    }

    // Clips of more than one frame by their first frame: each that starts before the
    // farthest end so far overlaps the clip that reaches there (named in declared order).
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < d_.clips.size(); ++i)
      if (d_.clips[i].endIndex != d_.clips[i].startIndex) runs.push_back(i);
    std::stable_sort(runs.begin(), runs.end(), [&](std::size_t a, std::size_t b) {
      return d_.clips[a].startIndex < d_.clips[b].startIndex;
    });
    const Clip* reach = nullptr;
    std::size_t reachIndex = 0;
    for (std::size_t i : runs) {
      auto& c = d_.clips[i];
      if (reach && c.startIndex <= reach->endIndex) {
        auto [a, b] = reachIndex < i ? std::pair(reach, &c) : std::pair(&c, reach);
        find("clips " + shown(a->name) + " and " + shown(b->name), "overlap",
             clipLine(std::max(reachIndex, i)));
      }
      if (!reach || c.endIndex > reach->endIndex) {
        reach = &c;
        reachIndex = i;
      }
    }
  }

  // The values recorded as built, against the resolved saved pose.
  void builtValues() {
    const Node& root = *data_->prototype;
    for (std::size_t i = 0; i < d_.bones.size(); ++i) {
      auto& b = d_.bones[i];
      const Node& bone = *root.children()[i];
      built("bone " + quote(b.name), b.line, bone, b.built);
      for (std::size_t j = 0; j < b.skins.size(); ++j)
        built("skin " + quote(b.skins[j].name), b.skins[j].line, *bone.children()[j],
              b.skins[j].built);
    }
  }

  // The stated counts of tracks, keys and holds and the duration.
  void counts() {
    auto& tl = *data_->timeline.data;
    if (d_.expect.tracks && static_cast<int>(tl.tracks().size()) != *d_.expect.tracks)
      find("expect tracks",
           "states " + std::to_string(*d_.expect.tracks) + ", built " +
               std::to_string(tl.tracks().size()),
           d_.lineOf("expect tracks"));
    std::size_t keys = 0, holds = 0;
    for (auto& t : tl.tracks())
      for (auto& k : t.keys->keys) {
        ++keys;
        holds += !k.tween;
      }
    if (d_.expect.keys && static_cast<int>(keys) != *d_.expect.keys)
      find("expect keys",
           "states " + std::to_string(*d_.expect.keys) + ", built " + std::to_string(keys),
           d_.lineOf("expect keys"));
    if (d_.expect.holds && static_cast<int>(holds) != *d_.expect.holds)
      find("expect holds",
           "states " + std::to_string(*d_.expect.holds) + " hold keys, built " +
               std::to_string(holds),
           d_.lineOf("expect holds"));
    if (d_.expect.duration && tl.duration() != *d_.expect.duration)
      find("expect duration",
           "states " + std::to_string(*d_.expect.duration) + " frames, built " +
               std::to_string(tl.duration()),
           d_.lineOf("expect duration"));
  }

  // Where a key list's findings are filed: the line of the list's key, and of each key's entry
  // (the line of the bone or skin where the description records none).
  struct ListLines {
    int list;
    const std::vector<int>* keys;
    int key(std::size_t i) const { return keys && i < keys->size() ? (*keys)[i] : list; }
  };

  void rigTrack(const RigTrack& t) {
    auto& b = d_.bones[t.bone];
    std::string place = t.skin ? "skin " + quote(t.skin->name) : "bone " + quote(b.name);
    int line = t.skin ? t.skin->line : b.line;
    const KeyListLines* written = linesOf(t.skin ? t.skin->keyLines : b.keyLines, t.kind);
    const ListLines at{written ? written->line : line, written ? &written->keys : nullptr};
    if (t.kind == TrackKind::Event) {
      if (t.keys) eventTrack(place, at, *t.keys);
      return;
    }
    if (t.kind == TrackKind::Blend) {
      if (t.required && !t.keys)
        find(place, "no empty blend-function track (`blendTrack: true`)", line);
      return;
    }
    if (!t.required) return;  // derived by the builder
    // A skin's colour left out follows its alpha: a mistake there is the alpha's, found once.
    if (t.skin && t.kind == TrackKind::Color && !written) return;
    track(place, line, at, t.kind, t.keys);
    if (!t.skin && t.kind == TrackKind::ZOrder && t.keys) {
      const auto& z = t.keys->keys;
      if (!(z.size() == 1 && z.front().frame == 0 && z.front().v[0] == b.z))
        find(place + " zorder",
             "must be one key at frame 0 holding the bone's z-order " + std::to_string(b.z) +
                 ": no track ever changes a bone's z-order",
             at.list);
    }
  }

  void track(const std::string& place, int line, const ListLines& at, TrackKind kind,
             const KeyListPtr& keys) {
    std::string where = place + " " + trackKindName(kind);
    if (!keys) {
      find(place, std::string("no ") + trackKindName(kind) + " track", line);
      return;
    }
    if (keys->keys.empty() || keys->keys.front().frame != 0)
      find(where, "no key at frame 0", at.list);
    for (std::size_t i = 0; i < keys->keys.size(); ++i) {
      auto& k = keys->keys[i];
      if (k.frame > d_.duration)
        find(where,
             "key at frame " + std::to_string(k.frame) + " beyond the duration " +
                 std::to_string(d_.duration),
             at.key(i));
      if (tweensWhereHeld(kind, k))
        find(where, "key at frame " + std::to_string(k.frame) + " must hold", at.key(i));
      const TrackKindInfo& info = trackKindInfo(kind);
      if (info.outside)  // a range narrower than every number's
        for (int j = 0; j < info.numbers; ++j)
          if (!(k.v[j] >= info.lo && k.v[j] <= info.hi)) {  // NaN too
            find(where,
                 "key at frame " + std::to_string(k.frame) + ": " + num(k.v[j]) + " is outside " +
                     num(info.lo) + ".." + num(info.hi),
                 at.key(i));
            break;
          }
    }
  }

  void eventTrack(const std::string& place, const ListLines& at, const KeyList& keys) {
    for (std::size_t i = 0; i < keys.keys.size(); ++i) {
      auto& k = keys.keys[i];
      if (tweensWhereHeld(TrackKind::Event, k))
        find(place + " events", "key at frame " + std::to_string(k.frame) + " must hold",
             at.key(i));
      if (k.frame > d_.duration)
        find(place + " events",
             "key at frame " + std::to_string(k.frame) + " beyond the duration " +
                 std::to_string(d_.duration),
             at.key(i));
    }
  }

  static bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

  void built(const std::string& place, int line, const Node& n, const Built& b) {
    auto bad = [&](const char* what, const std::string& stated, const std::string& got) {
      find(place, std::string("built ") + what + " " + stated + ", the timeline gives " + got,
           line);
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
      for (std::size_t i = dot + 1;
           i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        ++digits;
      tol = 0.5 * std::pow(10.0, -static_cast<double>(digits));
    }
    return tol + 1e-9;
  }

  // "FRAME: NODE PROP VALUE[, PROP VALUE ...]": the node's tracks at the frame give each
  // value stated, within the precision it is written in.
  void statement(const Statement& s) {
    const std::string place = "expect at";
    auto find = [&](const std::string& where, const std::string& reason) {
      Checker::find(where, reason, s.line);
    };
    const std::string_view text = s.text;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
      return find(place, "expected FRAME: NODE PROPERTY VALUE within the timeline");
    // The frame read as a key list reads its frames: the whole number, or none.
    const auto written = trim(text.substr(0, colon));
    const auto read = frameNumber(written);
    if (!read || *read > d_.duration)
      return find(place, "the frame " + quote(written) + " is no whole number from 0 to " +
                             std::to_string(d_.duration) +
                             ": expected FRAME: NODE PROPERTY VALUE within the timeline");
    const int frame = *read;
    const std::string_view rest = trim(text.substr(colon + 1));
    auto sp = rest.find(' ');
    std::string name(rest.substr(0, sp));
    const Node* node = statementNode(name);
    if (!node) return find(place, "no node " + quote(name));
    for (auto part : splitProperties(sp == std::string_view::npos ? std::string_view()
                                                                  : trim(rest.substr(sp)))) {
      auto stated = readStated(part);
      if (!stated) {
        find(place, "cannot read " + quote(part));
        continue;
      }
      auto track = tracks_.find({node, stated->kind});
      if (track == tracks_.end()) {
        find(place, quote(name) + " has no " + stated->prop + " track");
        continue;
      }
      Value3 got = evaluate(*track->second->keys, frame);
      if (!agrees(*stated, got))
        find(place, "at frame " + std::to_string(frame) + " " + quote(name) + " " + stated->prop +
                        " is " + shownValue(stated->kind, got) + ", stated " +
                        std::string(stated->value));
    }
  }

  // The node a statement names: as the lookup finds the name, or `bone/skin`, a node that the
  // lookup does not reach (a repeated name), through its parent. Null where there is none.
  const Node* statementNode(std::string_view name) {
    auto slash = name.find('/');
    auto first = named_.find(name.substr(0, slash));
    const Node* node = first == named_.end() ? nullptr : first->second;
    while (node && slash != std::string_view::npos) {
      auto next = name.find('/', slash + 1);
      node = childNamed(
          *node, name.substr(slash + 1, next == std::string_view::npos ? next : next - slash - 1));
      slash = next;
    }
    return node;
  }

  // The first child of a name, in child order (as Node::childNamed finds it), from an index of
  // the node's children made the first time a statement goes through it.
  const Node* childNamed(const Node& parent, std::string_view name) {
    auto [at, fresh] = children_.try_emplace(&parent);
    if (fresh)
      for (auto& c : parent.children()) at->second.emplace(c->name, c.get());  // the first stays
    auto child = at->second.find(name);
    return child == at->second.end() ? nullptr : child->second;
  }

  // The properties of a statement: split on commas outside parentheses.
  static std::vector<std::string_view> splitProperties(std::string_view t) {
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
    return parts;
  }

  // One property of a statement, "PROP VALUE": the track kind of the property, its value as
  // written and the numbers it states; a `*` for a number of a pair leaves it open ("pos (*,
  // 106.4)" states the height alone).
  struct Stated {
    std::string prop;
    std::string_view value;
    TrackKind kind;
    double want[3] = {0, 0, 0};
    bool open[3] = {false, false, false};
  };
  static std::optional<Stated> readStated(std::string_view part) {
    auto ps = part.find(' ');
    Stated st;
    st.prop = std::string(part.substr(0, ps));
    st.value = ps == std::string_view::npos ? std::string_view() : trim(part.substr(ps));
    std::string text(st.value);
    if (text.starts_with('(')) {
      std::size_t i = 0, at = 1;
      while (i < 3 && at < text.size()) {
        auto end = text.find_first_of(",)", at);
        if (end == std::string::npos) break;
        if (trim(std::string_view(text).substr(at, end - at)) == "*") {
          st.open[i] = true;
          text[text.find('*', at)] = '0';
        }
        at = text.find_first_of(",)", at) + 1;
        ++i;
      }
    }
    auto kind = propertyKind(st.prop);
    if (!kind || !parseValue(text, *kind, st.want)) return std::nullopt;
    st.kind = *kind;
    return st;
  }

  // The track kind that a statement's property names.
  static std::optional<TrackKind> propertyKind(std::string_view prop) {
    for (auto& info : kTrackKindInfo)
      if (info.statement && prop == info.statement) return info.kind;
    return std::nullopt;
  }

  // Whether the value a track gives agrees with the one stated: each number within half a
  // unit of its own last written decimal, open ones aside.
  static bool agrees(const Stated& st, const Value3& got) {
    const int n = trackKindInfo(st.kind).numbers;
    std::vector<double> tol;
    std::string v(st.value);
    for (char& c : v)
      if (c == '(' || c == ')' || c == ',') c = ' ';
    std::istringstream in(v);
    std::string w;
    while (in >> w) tol.push_back(tolerance(w));
    while (static_cast<int>(tol.size()) < n) tol.push_back(tol.empty() ? 1e-9 : tol.back());
    bool ok = true;
    for (int i = 0; i < n; ++i)
      ok = ok && (st.open[i] || near(got.v[i], st.want[i], tol[static_cast<std::size_t>(i)]));
    return ok;
  }

  // A track's value as a statement writes it.
  static std::string shownValue(TrackKind kind, const Value3& got) {
    if (kind == TrackKind::Visibility) return got.v[0] != 0 ? "shown" : "hidden";
    const int n = trackKindInfo(kind).numbers;
    return n == 1   ? num(got.v[0])
           : n == 2 ? "(" + num(got.v[0]) + ", " + num(got.v[1]) + ")"
                    : "(" + num(got.v[0]) + ", " + num(got.v[1]) + ", " + num(got.v[2]) + ")";
  }

  // A list of events as a finding quotes it, between double quotes: the first kMaxQuoted bytes
  // (to a whole character), and where it is longer, its length (`text` holds at least those
  // bytes of a list of `bytes`).
  static std::string quotedList(const std::string& text, std::size_t bytes) {
    if (bytes <= kMaxQuoted) return "\"" + text + "\"";
    std::size_t cut = kMaxQuoted;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + text.substr(0, cut) + "... (" + std::to_string(bytes) + " bytes)\"";
  }

  // An event as a finding writes it, "FRAME NAME" (`""` for the empty name): the frame's
  // digits are its own, the name is the one given.
  struct Written {
    char digits[16];
    std::string_view frame, name;
    Written(int f, std::string_view n)
        : frame(digits,
                static_cast<std::size_t>(std::to_chars(digits, digits + 16, f).ptr - digits)),
          name(n.empty() ? std::string_view("\"\"") : n) {}
    Written(const Written&) = delete;  // `frame` points into its own digits
    std::size_t size() const { return frame.size() + 1 + name.size(); }
  };

  // The bytes of what each event track delivers, as a finding writes the events: for each key,
  // the bytes of the entries of the keys before it. A clip delivers every event key from its
  // first frame to its last once, so that the length of what it delivers is known without
  // playing it to its end.
  struct EventBytes {
    const KeyList* keys;
    std::vector<std::size_t> before;  // one more than the keys
  };
  void countEventBytes(const TimelineData& data) {
    for (auto& t : data.tracks()) {
      if (t.kind != TrackKind::Event || !t.keys) continue;
      auto& list = *t.keys;
      EventBytes e{&list, {0}};
      e.before.reserve(list.keys.size() + 1);
      for (auto& k : list.keys) {
        // The name as the timeline delivers it: none for an index outside the names.
        const double i = k.v[0];
        const std::string_view name =
            i >= 0 && i < static_cast<double>(list.names.size())
                ? std::string_view(list.names[static_cast<std::size_t>(i)])
                : std::string_view();
        e.before.push_back(e.before.back() + Written(k.frame, name).size());
      }
      eventBytes_.push_back(std::move(e));
    }
  }
  // The bytes of "FRAME NAME; ..." that `clip` delivers.
  std::size_t deliveredBytes(const Clip& clip) const {
    std::size_t bytes = 0, events = 0;
    for (auto& e : eventBytes_) {
      auto& k = e.keys->keys;
      auto frame = [](const Key& key, int f) { return key.frame < f; };
      auto from = std::lower_bound(k.begin(), k.end(), clip.startIndex, frame) - k.begin();
      auto to = std::lower_bound(k.begin(), k.end(), clip.endIndex + 1, frame) - k.begin();
      bytes += e.before[static_cast<std::size_t>(to)] - e.before[static_cast<std::size_t>(from)];
      events += static_cast<std::size_t>(to - from);
    }
    return events ? bytes + 2 * (events - 1) : 0;
  }

  void plays(const std::string& clip, const Statement& s) {
    const std::string place = "expect plays " + shown(clip);
    auto find = [&](const std::string& where, const std::string& reason) {
      Checker::find(where, reason, s.line);
    };
    if (!player_.root) {
      player_ = instantiate(*lib_.layout(d_.module));  // one instance plays every clip
      countEventBytes(*player_.animation->data());
    }
    auto& tl = *player_.animation;
    // The stated list, each event as a delivered one is written ("FRAME NAME").
    std::vector<std::string> want;
    std::string wantText;
    std::string_view t = s.text;
    while (!t.empty()) {
      auto semi = t.find(';');
      auto item = trim(t.substr(0, semi));
      t = semi == std::string_view::npos ? std::string_view() : t.substr(semi + 1);
      if (item.empty()) continue;
      auto sp = item.find(' ');
      std::string f(item.substr(0, sp));
      std::string n =
          sp == std::string_view::npos ? std::string("\"\"") : std::string(trim(item.substr(sp)));
      want.push_back(f + " " + n);
      wantText += (wantText.empty() ? "" : "; ") + want.back();
    }
    // The delivered ones, compared as they come; of their text only what a finding quotes is
    // kept. Once they differ from the stated ones and that text is cut, the finding is known:
    // the clip is stopped there, so that a long clip costs no more than what is stated.
    std::string got;
    std::size_t delivered = 0;
    bool differs = false;
    tl.setEventListener([&](std::string_view name, int frame) {
      const Written w(frame, name);
      if (!differs) {
        const std::string_view stated =
            delivered < want.size() ? want[delivered] : std::string_view();
        differs = stated.size() != w.size() || !stated.starts_with(w.frame) ||
                  stated[w.frame.size()] != ' ' || !stated.ends_with(w.name);
      }
      ++delivered;
      if (got.size() <= kMaxQuoted) {
        if (delivered > 1) got += "; ";
        got.append(w.frame).append(" ").append(w.name);
      }
      if (differs && got.size() > kMaxQuoted) tl.stop();
    });
    tl.timeSpeed = 1.0;
    const bool played = tl.play(clip);
    // Played once, a clip runs to its end in one step, every event on the way delivered.
    if (played) tl.step(std::numeric_limits<double>::infinity());
    tl.setEventListener(nullptr);
    if (!played) return find(place, "no clip " + quote(clip));
    if (differs || delivered != want.size())
      find(place, "delivers " + quotedList(got, deliveredBytes(*tl.clip(clip))) + ", stated " +
                      quotedList(wantText, wantText.size()));
  }

  void nodes(const std::vector<NodeDesc>& list, Size parent) {
    for (auto& n : list) {
      std::string place = quote(n.name);
      // Every embed of no module, in the words of the build, which stops at the first.
      if (n.entry == NodeDesc::Entry::Embed && !lib_.registry().exists(n.module)) {
        Finding f = about(n, "embed " + quote(n.module), lib_.registry().unknownModule(n.module));
        badEmbeds_.insert(f.key());
        out_(std::move(f));
      }
      if (!n.pins.empty()) {
        auto rule = placementRule(n.pos.value_or(Vec2{}), n.anchor.value_or(defaultAnchor(n.kind)),
                                  n.size.value_or(Size{}), parent);
        // Margins agree within 0.0015 points, percents (fractions) within 0.00015.
        for (auto& [k, v] : n.pins) {
          const Pin* pin = pinNamed(k);
          if (!pin) continue;  // the reader takes no other
          double r = pin->get(rule);
          if (!(std::fabs(r - v) <= (pin->kind == Pin::Margin ? 0.0015 : 0.00015)))
            find(n, place, "pinned " + k + " " + num(v) + ", the rule gives " + num(r));
        }
      }
      nodes(n.children, n.size.value_or(Size{}));
    }
  }

  LibraryInner& lib_;
  const Description& d_;
  const FindingSink& out_;
  LayoutDataPtr data_;
  std::map<std::pair<const Node*, TrackKind>, const TrackData*> tracks_;
  std::unordered_map<std::string_view, const Node*> named_;  // names into the nodes' own
  // Of each node a statement goes through, its children by name.
  std::unordered_map<const Node*, std::unordered_map<std::string_view, const Node*>> children_;
  LayoutResult player_;                        // the instance that plays the clips of `plays`
  std::vector<EventBytes> eventBytes_;         // of its timeline's event tracks
  std::unordered_set<std::string> badEmbeds_;  // the findings of embeds of no module, by key
};

// The findings of one module, as they come.
void checkOne(Library& lib, const std::string& module, const FindingSink& sink) {
  try {
    auto d = innerOf(lib).registry().description(module);
    Checker(innerOf(lib), *d, sink).run();
  } catch (const LayoutError& e) {
    sink(found(e));
  }
}

// The findings as they come, into a list.
std::vector<Finding> listed(const std::function<void(const FindingSink&)>& check) {
  std::vector<Finding> out;
  check([&](Finding&& f) { out.push_back(std::move(f)); });
  return out;
}

// Hands on the findings that it has not handed on yet: a finding that several modules share
// (of a layout they embed, or of a fragment they insert, wherever it is inserted) is reported
// once.
class Once {
 public:
  explicit Once(const FindingSink& sink) : sink_(sink) {}
  void check(Library& lib, const std::string& module) {
    checkOne(lib, module, [&](Finding&& f) {
      if (seen_.insert(f.key()).second) sink_(std::move(f));
    });
  }

 private:
  const FindingSink& sink_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

std::vector<Finding> checkModule(Library& lib, const std::string& module) {
  return listed([&](const FindingSink& sink) { checkOne(lib, module, sink); });
}

void checkModules(Library& lib, const std::vector<std::string>& modules, const FindingSink& sink) {
  Once once(sink);
  for (auto& m : modules) once.check(lib, m);
}

std::vector<Finding> checkModules(Library& lib, const std::vector<std::string>& modules) {
  return listed([&](const FindingSink& sink) { checkModules(lib, modules, sink); });
}

void checkAll(Library& lib, const FindingSink& sink) {
  Once once(sink);
  auto& registry = innerOf(lib).registry();
  for (auto& file : registry.files()) {
    if (file == kStandinsFile) continue;
    auto module = moduleOfFile(file);
    if (!module) {
      sink({registry.displayPath(file), "", "the file's path is no module path"});
      continue;
    }
    once.check(lib, *module);
  }
}

std::vector<Finding> checkAll(Library& lib) {
  return listed([&](const FindingSink& sink) { checkAll(lib, sink); });
}

std::vector<Finding> checkModule(const std::string& module) {
  return checkModule(Library::shared(), module);
}
std::vector<Finding> checkAll() { return checkAll(Library::shared()); }

}  // namespace pb
