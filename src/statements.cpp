#include "statements.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "description.h"
#include "key_list.h"
#include "layout_data.h"
#include "library_inner.h"
#include "lookup.h"
#include "nearest.h"
#include "node_properties.h"
#include "number.h"
#include "picturebook/limits.h"
#include "track_kinds.h"
#include "utf8.h"

namespace pb {

namespace {

constexpr bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static_assert(
    [] {
      for (auto& info : kTrackKindInfo)
        if (info.statement && !letter(info.statement[0])) return false;
      return true;
    }(),
    "every property of a statement begins with a letter, which tells a comma between two "
    "properties from one inside a value");

// The statements of one description, against its resolved layout: the index of its names and
// tracks is made once, the instance that plays its clips the first time one is played.
class Statements {
 public:
  Statements(LibraryInner& lib, const Description& d, const LayoutData& data,
             const FindingSink& out, Suggestions& suggestions)
      : lib_(lib), d_(d), data_(&data), out_(out), suggestions_(suggestions) {}

  void run() {
    if (!d_.expect.at.empty()) index();
    for (auto& s : d_.expect.at) statement(s);
    for (auto& [clip, s] : d_.expect.plays) plays(clip, s);
  }

 private:
  void find(const std::string& place, const std::string& reason, int line) {
    out_({d_.file, place, reason, line});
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

  // Half a unit of the last written digit, the exponent counted: of the last decimal, moved
  // down by an exponent below zero (`1e-3`: 0.0005, `2.5E-2`: 0.0005); one above zero counts
  // as none (`2.55e2`: 0.005), so that no statement holds more loosely than its decimals.
  static double tolerance(std::string_view text) {
    const auto e = std::min(text.find_first_of("eE"), text.size());
    std::size_t digits = 0;
    if (auto dot = text.substr(0, e).find('.'); dot != std::string_view::npos) digits = e - dot - 1;
    if (e < text.size()) {
      std::string_view exponent = text.substr(e + 1);
      if (exponent.starts_with('+')) exponent.remove_prefix(1);
      int x = 0;
      if (std::from_chars(exponent.data(), exponent.data() + exponent.size(), x).ec != std::errc())
        x = exponent.starts_with('-') ? -1000 : 0;  // past an int: far below, or 0
      digits += static_cast<std::size_t>(-std::clamp(x, -1000, 0));
    }
    return 0.5 * std::pow(10.0, -static_cast<double>(digits));
  }

  // The magnitude of what each number of a track's value at `frame` is made of, for the noise
  // of doubles it may hold: its own, and where it is tweened (none of its keys' own value) the
  // two keys it lies between, as a tween in doubles is as exact as the keys it subtracts and
  // adds (halfway from 100 to -99.7 a tween gives 0.15000000000000568, out by a part of a unit
  // in the last place of 100, thousands of those of 0.15).
  static Value3 madeOf(const KeyList& list, int frame, const Value3& got) {
    auto& k = list.keys;
    auto next = std::upper_bound(k.begin(), k.end(), frame,
                                 [](int f, const Key& key) { return f < key.frame; });
    Value3 m;
    for (int i = 0; i < 3; ++i) {
      m.v[i] = std::fabs(got.v[i]);
      if (next != k.begin() && next != k.end() && got.v[i] != next[-1].v[i])
        m.v[i] = std::max({m.v[i], std::fabs(next[-1].v[i]), std::fabs(next->v[i])});
    }
    return m;
  }

  // "FRAME: NODE PROP VALUE[, PROP VALUE ...]": the node's tracks at the frame give each
  // value stated, within the precision it is written in.
  void statement(const Statement& s) {
    const std::string place = "expect at";
    auto find = [&](const std::string& where, const std::string& reason) {
      Statements::find(where, reason, s.line);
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
    if (!node) return find(place, "no node " + quote(name) + nearestNode(name));
    for (auto part : splitProperties(sp == std::string_view::npos ? std::string_view()
                                                                  : trim(rest.substr(sp)))) {
      auto stated = readStated(part);
      if (!stated) {
        // A number written with a decimal comma says so, where a point would have read it.
        const std::string advice = unreadAdvice(part);
        find(place, advice.empty() ? "cannot read " + quote(part)
                                   : quote(part) + " has a decimal comma" + advice);
        continue;
      }
      auto track = tracks_.find({node, stated->kind});
      if (track == tracks_.end()) {
        find(place, quote(name) + " has no " + stated->prop + " track");
        continue;
      }
      const KeyList& keys = *track->second->keys;
      Value3 got = evaluate(keys, frame);
      if (const unsigned off = disagreeing(*stated, got, madeOf(keys, frame, got)))
        find(place, "at frame " + std::to_string(frame) + " " + quote(name) + " " + stated->prop +
                        " is " + shownValue(*stated, got, off) + ", stated " +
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

  // "; did you mean ...?" for a name that no node answers: the names the lookup finds spelt
  // nearest to it, or for `bone/skin` the children of the parent it reaches (the names of each
  // node's children, and of the tree, listed once). Each name is answered once, and past
  // kRememberedNames names none is, so that a description of many names misspelt costs no
  // more than that many searches, and those out of the description's suggestions.
  std::string nearestNode(std::string_view name) {
    std::string key(name);
    if (auto told = suggested_.find(key); told != suggested_.end()) return told->second;
    if (suggested_.size() == kRememberedNames) return {};
    std::string& told = suggested_[std::move(key)];
    const auto slash = name.rfind('/');
    const Node* parent =
        slash == std::string_view::npos ? nullptr : statementNode(name.substr(0, slash));
    if (slash != std::string_view::npos && !parent) return {};
    const auto listed = candidates_.try_emplace(parent);
    std::vector<std::string>& names = listed.first->second;
    if (listed.second && parent) {
      for (auto& c : parent->children())
        if (childNamed(*parent, c->name) == c.get()) names.push_back(c->name);
    } else if (listed.second) {
      visitByLevels(*data_->prototype, [&](const NodePtr& c) {
        if (named_.at(c->name) == c.get()) names.push_back(c->name);
        return false;
      });
    }
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    auto near = suggestions_.nearest("node in " + std::string(name.substr(0, slash + 1)), last,
                                     names.size(),
                                     [&]() -> const std::vector<std::string>& { return names; });
    for (auto& n : near) n.insert(0, name.substr(0, slash + 1));
    return told = didYouMean(near);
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

  // The properties of a statement, split on the commas between them: those outside parentheses
  // that a property's name follows, its first letter after any spaces. Any other comma begins
  // no property and stays in the value before it, which then reads as written: a number with a
  // decimal comma ("alpha 25,5") is one property that cannot be read, told how to write it, not
  // a number and a second property `5`.
  static std::vector<std::string_view> splitProperties(std::string_view t) {
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
      if (i < t.size() && t[i] == '(') ++depth;
      if (i < t.size() && t[i] == ')') --depth;
      if (i == t.size() || (t[i] == ',' && depth == 0 && beginsProperty(t.substr(i + 1)))) {
        parts.push_back(trim(t.substr(from, i - from)));
        from = i + 1;
      }
    }
    return parts;
  }
  static bool beginsProperty(std::string_view t) {
    const auto at = t.find_first_not_of(" \t\r\n");
    return at != std::string_view::npos && letter(t[at]);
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
    auto kind = propertyKind(st.prop);
    if (!kind || !readValue(st.value, *kind, st.want, st.open)) return std::nullopt;
    st.kind = *kind;
    return st;
  }

  // The numbers of a value stated of a track of `kind` into `want`, a `*` of a pair read as 0
  // and marked in `open`; false where the text is no such value.
  static bool readValue(std::string_view value, TrackKind kind, double want[3], bool open[3]) {
    std::string text(value);
    if (text.starts_with('(')) {
      std::size_t i = 0, at = 1;
      while (i < 3 && at < text.size()) {
        auto end = text.find_first_of(",)", at);
        if (end == std::string::npos) break;
        if (trim(std::string_view(text).substr(at, end - at)) == "*") {
          open[i] = true;
          text[text.find('*', at)] = '0';
        }
        at = text.find_first_of(",)", at) + 1;
        ++i;
      }
    }
    return parseValue(text, kind, want);
  }

  // What to write for a property that cannot be read where its value is written with decimal
  // commas and would be read with points (decimalPointAdvice, within the bounds of the track's
  // values; an open number reads as 0); nothing for a property of no track.
  static std::string unreadAdvice(std::string_view part) {
    auto ps = part.find(' ');
    auto kind = propertyKind(part.substr(0, ps));
    if (!kind || ps == std::string_view::npos) return {};
    auto read = [&](std::string_view t, double out[3]) {
      bool open[3] = {false, false, false};
      return readValue(t, *kind, out, open) ? trackKindInfo(*kind).numbers : 0;
    };
    return decimalPointAdvice(trim(part.substr(ps)), read, boundsOf(*kind));
  }

  // The track kind that a statement's property names.
  static std::optional<TrackKind> propertyKind(std::string_view prop) {
    for (auto& info : kTrackKindInfo)
      if (info.statement && prop == info.statement) return info.kind;
    return std::nullopt;
  }

  // The numbers of the value a track gives that disagree with the one stated, a bit each
  // (none: it agrees): each number within half a unit of its own last written decimal, open
  // ones aside.
  static unsigned disagreeing(const Stated& st, const Value3& got, const Value3& of) {
    const int n = trackKindInfo(st.kind).numbers;
    std::vector<double> tol;
    std::string v(st.value);
    for (char& c : v)
      if (c == '(' || c == ')' || c == ',') c = ' ';
    std::istringstream in(v);
    std::string w;
    while (in >> w) tol.push_back(tolerance(w));
    while (static_cast<int>(tol.size()) < n) tol.push_back(tol.empty() ? 0 : tol.back());
    unsigned off = 0;
    for (int i = 0; i < n; ++i)
      if (!st.open[i] && !heldTo(got.v[i], st.want[i], tol[static_cast<std::size_t>(i)], of.v[i]))
        off |= 1u << i;
    return off;
  }

  // A track's value as a statement writes it, each number that disagrees (a bit of `off`) so
  // that it does not read as the stated one.
  static std::string shownValue(const Stated& st, const Value3& got, unsigned off) {
    if (st.kind == TrackKind::Visibility) return got.v[0] != 0 ? "shown" : "hidden";
    auto number = [&](int i) {
      return (off >> i & 1u) != 0 ? numBeside(got.v[i], st.want[i]) : num(got.v[i]);
    };
    const int n = trackKindInfo(st.kind).numbers;
    if (n == 1) return number(0);
    std::string pair = "(";
    for (int i = 0; i < n; ++i) pair.append(i ? ", " : "").append(number(i));
    return pair + ")";
  }

  // A list of events as a finding quotes it, between double quotes: the first kMaxQuoted bytes
  // (to a whole character), and where it is longer, its length (`text` holds at least those
  // bytes of a list of `bytes`).
  static std::string quotedList(const std::string& text, std::size_t bytes) {
    if (bytes <= kMaxQuoted) return "\"" + text + "\"";
    std::size_t cut = kMaxQuoted;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string quoted = "\"";
    quoted.append(text, 0, cut).append("... (").append(std::to_string(bytes)).append(" bytes)\"");
    return quoted;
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
      Statements::find(where, reason, s.line);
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
    if (!played) {
      auto clips = [&]() -> const std::vector<std::string>& {
        if (clipNames_.empty())
          for (auto& c : d_.clips) clipNames_.push_back(c.name);
        return clipNames_;
      };
      return find(place,
                  "no clip " + quote(clip) +
                      didYouMean(suggestions_.nearest("clip", clip, d_.clips.size(), clips)));
    }
    if (differs || delivered != want.size())
      find(place, "delivers " + quotedList(got, deliveredBytes(*tl.clip(clip))) + ", stated " +
                      quotedList(wantText, wantText.size()));
  }

  LibraryInner& lib_;
  const Description& d_;
  const LayoutData* data_;
  const FindingSink& out_;
  Suggestions& suggestions_;  // the description's
  std::map<std::pair<const Node*, TrackKind>, const TrackData*> tracks_;
  std::unordered_map<std::string_view, const Node*> named_;  // names into the nodes' own
  // Of each node a statement goes through, its children by name.
  std::unordered_map<const Node*, std::unordered_map<std::string_view, const Node*>> children_;
  // The names a statement may name (of the tree, null; or of a node's children), listed the
  // first time a name is not found, and what each name not found was told.
  std::unordered_map<const Node*, std::vector<std::string>> candidates_;
  std::unordered_map<std::string, std::string> suggested_;
  std::vector<std::string> clipNames_;  // the clips a play may name, listed once
  LayoutResult player_;                 // the instance that plays the clips of `plays`
  std::vector<EventBytes> eventBytes_;  // of its timeline's event tracks
};

}  // namespace

void checkStatements(LibraryInner& lib, const Description& d, const LayoutData& data,
                     const FindingSink& out, Suggestions& suggestions) {
  Statements(lib, d, data, out, suggestions).run();
}

}  // namespace pb
