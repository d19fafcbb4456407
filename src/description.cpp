#include "picturebook/description.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "number.h"
#include "picturebook/layout_error.h"
#include "key_list.h"
#include "scoped.h"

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

static std::optional<Description::Kind> kindNamed(std::string_view k) {
  if (k == "scene") return Description::Kind::Scene;
  if (k == "view") return Description::Kind::View;
  if (k == "component") return Description::Kind::Component;
  if (k == "fragment") return Description::Kind::Fragment;
  return std::nullopt;
}

std::optional<Description::Kind> describedKind(std::string_view yaml) {
  try {
    const YAML::Node root = YAML::Load(std::string(yaml));
    if (!root.IsMap()) return std::nullopt;
    const YAML::Node kind = root["kind"];
    return kind && kind.IsScalar() ? kindNamed(kind.Scalar()) : std::nullopt;
  } catch (const YAML::Exception&) {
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
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front())
      line = line.substr(1, line.size() - 2);
    return kindNamed(line);
  }
  return std::nullopt;
}

int Description::lineOf(std::string_view key) const {
  for (auto& [k, line] : lines)
    if (k == key) return line;
  return 0;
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

const KeyListPtr& emptyKeys() {
  static const KeyListPtr empty = std::make_shared<const KeyList>();
  return empty;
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
    case NodeDesc::Kind::Embed: case NodeDesc::Kind::Insert: return NodeKind::Layer;  // an inner root: anchored at its origin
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

bool validArtPath(std::string_view p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
  while (true) {
    auto slash = p.find('/');
    auto part = p.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    p.remove_prefix(slash + 1);
  }
}

namespace {

class Reader;

// YAML merge keys: `<<: *name` in a map (or `<<: [*a, *b]`) gives it every key of the maps
// named that it does not have itself, the first map listed before later ones; the merged
// keys follow the map's own, so a node's kind stays its first key. A quoted "<<" is a plain
// key. Each map is worked on once, however many aliases name it.
class MergeKeys {
 public:
  explicit MergeKeys(Reader& r) : r_(r) {}
  void run(YAML::Node n) { visit(n); }

 private:
  // A node of the text by where it starts and what it is: an alias is the node it names.
  using Id = std::pair<std::size_t, int>;
  static Id id(const YAML::Node& n) { return {static_cast<std::size_t>(n.Mark().pos), static_cast<int>(n.Type())}; }
  static bool isMergeKey(const YAML::Node& k) { return k.IsScalar() && k.Scalar() == "<<" && k.Tag() != "!"; }

  void visit(YAML::Node n);
  Reader& r_;
  std::set<Id> done_, active_;
};

constexpr int kMaxFrame = 1000000;  // over four hours at 60 frames a second
constexpr int kMaxDepth = 100;      // levels of `children` / `items`

// What a description must be before its values are read, checked on the text and on the
// parser's events without building anything: UTF-8 text without control characters, one
// YAML document, no key twice in one map, and no more than kMaxYamlBytes once every alias is
// expanded (a few aliases of aliases can stand for gigabytes). Counts those bytes.
class Scan : public YAML::EventHandler {
 public:
  explicit Scan(const std::string& file) : file_(file) {}

  std::uint64_t run(std::string_view text) {
    if (text.size() > kMaxYamlBytes)
      throw LayoutError(file_, "", "the file is larger than " + std::to_string(kMaxYamlBytes) + " bytes");
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
      auto c = static_cast<unsigned char>(text[i]);
      std::size_t n = utf8Length(text.substr(i));
      if (n == 0 || (c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7f) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", c);
        throw LayoutError(file_, "",
                          std::string(n == 0 ? "not UTF-8 text" : "a control character") + " (byte " + hex + ")", line);
      }
      line += c == '\n';
      i += n;
    }
    std::istringstream in{std::string(text)};
    YAML::Parser parser(in);
    parser.HandleNextDocument(*this);
    parser.HandleNextDocument(*this);  // a second document is refused as it starts
    return total_;
  }

  void OnDocumentStart(const YAML::Mark& m) override {
    if (documents_++ > 0) fail(m, "a description is one YAML document; a second one starts here");
  }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& m, YAML::anchor_t a) override { item(m, a, 1, "~", true); }
  void OnAlias(const YAML::Mark& m, YAML::anchor_t a) override {
    auto size = sizes_.find(a);
    auto scalar = scalars_.find(a);
    item(m, 0, size == sizes_.end() ? 1 : size->second, scalar == scalars_.end() ? "" : scalar->second,
         scalar != scalars_.end());
  }
  void OnScalar(const YAML::Mark& m, const std::string&, YAML::anchor_t a, const std::string& v) override {
    // An escape ("\ud800") can make what the text is not: bytes of no character.
    for (std::size_t i = 0; i < v.size();) {
      std::size_t n = utf8Length(std::string_view(v).substr(i));
      if (n == 0) fail(m, "an escape in this text stands for no character");
      i += n;
    }
    if (a) scalars_[a] = v;
    item(m, a, v.size() + 1, v, true);
  }
  void OnSequenceStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a, YAML::EmitterStyle::value) override {
    open(m, a, false);
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a, YAML::EmitterStyle::value) override {
    open(m, a, true);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Collection {
    bool map;
    YAML::anchor_t anchor;
    std::uint64_t bytes = 1;
    std::size_t items = 0;
    std::unordered_map<std::string, int> keys;  // a map's plain keys, with their lines
  };

  [[noreturn]] void fail(const YAML::Mark& m, const std::string& why) {
    throw LayoutError(file_, "", why, m.line >= 0 ? m.line + 1 : 0);
  }

  // One more item of the collection being read: a key or a value of a map, or an entry.
  void enter(const YAML::Mark& m, std::string_view key, bool plain) {
    if (open_.empty()) return;
    auto& c = open_.back();
    if (c.map && c.items % 2 == 0 && plain) {
      auto [it, fresh] = c.keys.emplace(std::string(key), m.line + 1);
      if (!fresh)
        fail(m, "the key " + quote(key) + " stands twice in one map (first at line " +
                    std::to_string(it->second) + ")");
    }
    ++c.items;
  }
  void add(const YAML::Mark& m, std::uint64_t bytes) {
    total_ = std::min(total_ + bytes, kMaxYamlBytes + 1);
    if (total_ > kMaxYamlBytes)
      fail(m, "the description expands to more than " + std::to_string(kMaxYamlBytes) +
                  " bytes (aliases repeat what they name)");
    if (!open_.empty()) open_.back().bytes = std::min(open_.back().bytes + bytes, kMaxYamlBytes + 1);
  }
  void item(const YAML::Mark& m, YAML::anchor_t a, std::uint64_t bytes, std::string_view key, bool plain) {
    enter(m, key, plain);
    if (a) sizes_[a] = bytes;
    add(m, bytes);
  }
  void open(const YAML::Mark& m, YAML::anchor_t a, bool map) {
    enter(m, {}, false);
    add(m, 1);
    open_.push_back({map, a, 1, 0, {}});
  }
  void close() {
    Collection c = std::move(open_.back());
    open_.pop_back();
    // Its bytes were added as its items came; an alias of it adds them all again.
    if (c.anchor) sizes_[c.anchor] = c.bytes;
    if (!open_.empty()) open_.back().bytes = std::min(open_.back().bytes + c.bytes - 1, kMaxYamlBytes + 1);
  }

  const std::string& file_;
  int documents_ = 0;
  std::uint64_t total_ = 0;
  std::vector<Collection> open_;
  std::unordered_map<YAML::anchor_t, std::uint64_t> sizes_;
  std::unordered_map<YAML::anchor_t, std::string> scalars_;
};

// What the YAML reader says about a text that is no YAML, and what an author can do about it;
// `line` (from 0) is the line of the text it stopped at.
std::string yamlProblem(const std::string& msg, std::string_view text = {}, int line = -1) {
  // A tab in the indentation of that line or the one before makes any of several messages.
  for (int l = line; l >= 0 && l >= line - 1; --l) {
    std::string_view rest = text;
    for (int i = 0; i < l && !rest.empty(); ++i) {
      auto nl = rest.find('\n');
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    auto indent = rest.substr(0, rest.find_first_not_of(" \t"));
    if (indent.find('\t') != std::string_view::npos)
      return "a tab in the indentation of line " + std::to_string(l + 1) + ": indent with spaces (YAML: " + msg + ")";
  }
  static const std::pair<const char*, const char*> hints[] = {
      {"end of sequence not found",
       "the indentation does not line up: a list's `-` entries must start in one column, and a "
       "line that belongs to an entry must be indented under it"},
      {"end of map not found",
       "the indentation does not line up: the keys of one map must start in one column, and a "
       "value that goes on under its key must be indented further than the key"},
      {"end of sequence flow not found", "a `[` list is not closed by `]` (or holds a `:` or `#` that needs quotes)"},
      {"end of map flow not found", "a `{` map is not closed by `}` (or holds a text that needs quotes)"},
      {"illegal map value",
       "a `key: value` where none can stand: the line is indented deeper than the keys of its map, "
       "or a text holding `: ` needs quotes"},
      {"illegal block entry",
       "a `- ` entry where no list can start: line it up with the other entries of its list, or "
       "start the list on the line after its key"},
      {"illegal tab when looking for indentation", "a tab in the indentation: indent with spaces"},
      {"the referenced anchor is not defined", "an alias `*name` names no anchor `&name` written before it"},
      {"illegal EOF in scalar", "a quoted text is not closed"},
      {"end of file reached without closing quote", "a quoted text is not closed"},
      {"illegal map key", "a key where none can stand: line it up with the other keys of its map"},
      {"unknown escape character", "a `\\` in a double-quoted text starts no escape: write `\\\\` or use single quotes"},
  };
  for (auto& [yaml, hint] : hints)
    if (msg.starts_with(yaml)) return std::string(hint) + " (YAML: " + msg + ")";
  return "not YAML: " + msg;
}

// How a YAML value reads in an error: `as written`, or what it is.
std::string asWritten(const YAML::Node& n) {
  if (!n.IsDefined() || n.IsNull()) return "nothing";
  if (n.IsSequence()) return "a list";
  if (n.IsMap()) return "a map";
  return "`" + n.Scalar() + "`";
}

// Reads one description, keeping the file name and the place for every error.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  static int lineOf(const YAML::Node& n) { return n.IsDefined() && n.Mark().line >= 0 ? n.Mark().line + 1 : 0; }

  [[noreturn]] void fail(const YAML::Node& at, const std::string& place, const std::string& why) {
    throw LayoutError(file_, place, why, lineOf(at));
  }

  void allow(const YAML::Node& map, const std::string& place, std::initializer_list<const char*> keys) {
    allowAny(map, place, keys);
  }
  template <class Keys>
  void allowAny(const YAML::Node& map, const std::string& place, const Keys& keys) {
    if (!map.IsMap()) fail(map, place, "expected a map");
    for (auto it : map) {
      auto k = key(it.first, place);
      if (std::none_of(std::begin(keys), std::end(keys), [&](const char* a) { return k == a; }))
        fail(it.first, place, "unknown key " + quote(k) +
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
      if (n.IsScalar()) return n.as<T>();
    } catch (const YAML::Exception&) {
    }
    const char* expected = std::is_same_v<T, bool> ? "true or false"
                           : std::is_integral_v<T> ? "a whole number"
                                                   : "a number";
    fail(n, place, std::string("`") + what + "` expects " + expected + ", not " + asWritten(n));
  }

  std::string str(const YAML::Node& n, const std::string& place, const char* what) {
    if (!n.IsScalar()) fail(n, place, std::string("`") + what + "` expects a text, not " + asWritten(n));
    return n.as<std::string>();
  }

  bool flag(const YAML::Node& n, const std::string& place, const char* what) {
    return scalar<bool>(n, place, what);
  }

  // A number of a description: finite, and no coordinate, size, scale or angle beyond
  // kMaxMagnitude, so that what is built from it stays far from overflow.
  double number(const YAML::Node& n, const std::string& place, const char* what) {
    double v = scalar<double>(n, place, what);
    if (const char* why = outOfRange(TrackKind::Position, v)) fail(n, place, std::string("`") + what + "` " + why);
    return v;
  }
  // A number within [lo, hi]; `range` says what it must be ("0 to 255").
  double number(const YAML::Node& n, const std::string& place, const char* what, double lo,
                double hi, const char* range) {
    double v = number(n, place, what);
    if (!(v >= lo && v <= hi)) fail(n, place, std::string("`") + what + "` is " + num(v) + ", not " + range);
    return v;
  }
  // A whole number within [lo, hi].
  int whole(const YAML::Node& n, const std::string& place, const char* what, double lo = INT_MIN,
            double hi = INT_MAX) {
    double v = 0;
    bool ok = n.IsScalar();
    try {
      if (ok) v = n.as<double>();
    } catch (const YAML::Exception&) {
      ok = false;
    }
    if (!ok) fail(n, place, std::string("`") + what + "` expects a whole number, not " + asWritten(n));
    if (!std::isfinite(v)) fail(n, place, std::string("`") + what + "` is not a finite number");
    if (v != std::floor(v)) fail(n, place, std::string("`") + what + "` is " + num(v) + ", not a whole number");
    if (!(v >= lo && v <= hi))
      fail(n, place, std::string("`") + what + "` is " + num(v) + ", not a whole number from " + num(lo) +
                         (hi < INT_MAX ? " to " + num(hi) : std::string()));
    return static_cast<int>(v);
  }
  // One of the values an enumeration has.
  int oneOf(const YAML::Node& n, const std::string& place, const char* what, std::initializer_list<int> values,
            const char* meaning) {
    int v = whole(n, place, what);
    if (std::find(values.begin(), values.end(), v) == values.end())
      fail(n, place, std::string("`") + what + "` is " + std::to_string(v) + ", not one of " + meaning);
    return v;
  }

  // One more node, bone or skin read; aliases must not blow a small file up.
  void count(const YAML::Node& at, const std::string& place, std::size_t n = 1) {
    nodes_ += n;
    if (nodes_ > kMaxNodes)
      fail(at, place, "too many nodes (aliases expand to more than " + std::to_string(kMaxNodes) + ")");
  }

  // A list of `count` numbers, `shape` saying what they are ("[x, y]").
  std::vector<double> numbers(const YAML::Node& n, const std::string& place, const char* what,
                              std::size_t count, const char* shape = nullptr, double lo = -kMaxMagnitude,
                              double hi = kMaxMagnitude, const char* range = nullptr) {
    std::string expected = std::string("`") + what + "` expects " + (shape ? std::string(shape) + ", " : "") +
                           "a list of " + std::to_string(count) + " numbers";
    if (!n.IsSequence())
      fail(n, place, expected + ", not " + asWritten(n));
    if (n.size() != count)
      fail(n, place, expected + ", not " + std::to_string(n.size()));
    std::vector<double> v;
    std::size_t i = 0;
    for (auto x : n) {
      ++i;
      double d = 0;
      bool ok = x.IsScalar();
      try {
        if (ok) d = x.as<double>();
      } catch (const YAML::Exception&) {
        ok = false;
      }
      if (!ok || !std::isfinite(d))
        fail(x, place, expected + ": item " + std::to_string(i) + ", " + asWritten(x) + ", is not " +
                           (ok ? "a finite number" : "a number"));
      if (range) {
        if (!(d >= lo && d <= hi)) fail(x, place, std::string("`") + what + "` is " + num(d) + ", not " + range);
      } else if (const char* why = outOfRange(TrackKind::Position, d)) {
        fail(x, place, std::string("`") + what + "` " + why);
      }
      v.push_back(d);
    }
    return v;
  }

  Vec2 pair(const YAML::Node& n, const std::string& place, const char* what, const char* shape = "[x, y]") {
    auto v = numbers(n, place, what, 2, shape);
    return {v[0], v[1]};
  }
  // A size: two numbers, neither negative.
  Size size(const YAML::Node& n, const std::string& place, const char* what) {
    auto v = numbers(n, place, what, 2, "[x, y]", 0, kMaxMagnitude, "a size (0 or more)");
    return {v[0], v[1]};
  }
  Vec2 pairOrOne(const YAML::Node& n, const std::string& place, const char* what) {
    if (n.IsScalar()) {
      double v = 0;
      try {
        v = n.as<double>();
      } catch (const YAML::Exception&) {
        fail(n, place, std::string("`") + what + "` expects one number or [x, y], not " + asWritten(n));
      }
      if (!std::isfinite(v)) fail(n, place, std::string("`") + what + "` expects a finite number, not " + asWritten(n));
      return {v, v};
    }
    return pair(n, place, what, "one number or [x, y]");
  }
  Color color(const YAML::Node& n, const std::string& place, const char* what) {
    if (n.IsScalar() && n.Scalar() == "white") return {};
    auto v = numbers(n, place, what, 3, "`white` or [r, g, b]", 0, 255, "a colour component (0 to 255)");
    return {v[0], v[1], v[2]};
  }
  // A path of artwork: a relative name inside the art folder.
  std::string artPath(const YAML::Node& n, const std::string& place, const char* what, std::string path) {
    if (!validArtPath(path))
      fail(n, place, std::string("`") + what + "` " + quote(path) +
                         " is no path inside the art folder (a relative name, without `.` or `..` parts)");
    return path;
  }

  // The line of each `;`-separated part of a key list written as a scalar, found in the
  // text from where the scalar starts (its value is folded, the text is not).
  void segmentLines(const YAML::Node& n, std::vector<int>& out) const {
    int line = lineOf(n);
    auto pos = static_cast<std::size_t>(std::max(0, n.Mark().pos));
    std::size_t parts = static_cast<std::size_t>(std::count(n.Scalar().begin(), n.Scalar().end(), ';')) + 1;
    bool atStart = true;  // before a part's first character
    for (std::size_t i = pos; i < source_.size() && parts > 0; ++i) {
      char c = source_[i];
      if (c == '\n') ++line;
      if (atStart && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '"' && c != '\'' && c != '|' &&
          c != '>' && c != '-') {
        out.push_back(line);
        atStart = false;
        --parts;
      }
      if (c == ';') {
        if (atStart) { out.push_back(line); --parts; }
        atStart = true;
      }
    }
    while (parts-- > 0) out.push_back(line);
  }

  KeyListPtr keys(const YAML::Node& n, TrackKind kind, const std::string& place) {
    std::string text;
    std::vector<int> lines;  // of each `;`-separated part of the text
    if (n.IsScalar()) {
      text = n.as<std::string>();
      segmentLines(n, lines);
    } else if (n.IsSequence()) {
      for (auto part : n) {
        text += str(part, place, trackKindName(kind)) + ";";
        segmentLines(part, lines);
      }
    } else {
      fail(n, place, std::string("`") + trackKindName(kind) + "` expects a key list, \"FRAME: VALUE; ...\" or a list of them, not " +
                         asWritten(n));
    }
    // Shared lists (YAML aliases) are read once.
    auto& cache = shared_[static_cast<int>(kind)];
    if (auto it = cache.find(text); it != cache.end()) return it->second;
    std::string where = place + " " + trackKindName(kind);
    int first = lineOf(n);
    auto list = parseKeys(text, kind, file_, where, [&](std::size_t part) {
      return part < lines.size() ? lines[part] : first;
    });
    cache.emplace(text, list);
    return list;
  }

  // A built value as written inside { }.
  static const char* builtShape(TrackKind kind) {
    switch (kind) {
      case TrackKind::Visibility: return "shown or hidden";
      case TrackKind::Alpha: return "a number";
      case TrackKind::ZOrder: return "a whole number";
      case TrackKind::Position: return "[x, y]";
      default: return "one number or [x, y]";
    }
  }

  Built built(const YAML::Node& n, const std::string& place) {
    allow(n, place + " built", {"visible", "opacity", "pos", "scale", "skew", "z"});
    Built b;
    auto val = [&](const char* key, TrackKind kind, double out[3]) {
      auto v = n[key];
      auto text = v.IsScalar() ? v.Scalar() : std::string();
      std::string expected = std::string("`") + key + "` expects " + builtShape(kind);
      if (v.IsSequence()) {
        text = "(";
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (!v[i].IsScalar())
            fail(v[i], place + " built", expected + ": item " + std::to_string(i + 1) + " is " + asWritten(v[i]));
          text += (i ? "," : "") + v[i].Scalar();
        }
        text += ")";
      }
      bool nonFinite = false;
      std::fill(out, out + 3, 0.0);
      if (!parseValue(text, kind, out, &nonFinite))
        fail(v, place + " built", nonFinite ? std::string("`") + key + "` expects a finite number"
                                            : expected + (v.IsSequence() ? std::string() : ", not " + asWritten(v)));
      for (int i = 0; i < 3; ++i)
        if (const char* why = outOfRange(kind, out[i])) fail(v, place + " built", std::string("`") + key + "` " + why);
    };
    double v[3] = {0, 0, 0};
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
    source_ = text;
    try {
      return readYaml(module, text);
    } catch (const YAML::Exception& e) {
      throw LayoutError(file_, "", yamlProblem(e.msg, text, e.mark.line), e.mark.line >= 0 ? e.mark.line + 1 : 0);
    }
  }

 private:
  std::shared_ptr<Description> readYaml(const std::string& module, std::string_view text) {
    auto d = std::make_shared<Description>();
    d->bytes = Scan(file_).run(text);
    YAML::Node root = YAML::Load(std::string(text));
    MergeKeys(*this).run(root);
    d->module = module;
    d->file = file_;
    if (!root.IsMap()) fail(root, "", "a description is a map");
    allow(root, "", {"kind", "size", "atlas", "nodes", "blend", "pose", "boneTracks", "bones",
                     "clips", "expect"});
    auto kind = kindNamed(root["kind"] ? str(root["kind"], "", "kind") : std::string());
    if (!kind) fail(root["kind"], "kind", "must be scene, view, component or fragment");
    d->kind = *kind;
    if (root["atlas"]) atlas_ = artPath(root["atlas"], "", "atlas", resolveAtlas(str(root["atlas"], "", "atlas")));

    if (d->kind == Description::Kind::View) {
      if (!root["size"]) fail(root, "", "a view needs `size`");
      d->size = size(root["size"], "size", "size");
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

  // A blend pair: two GL blend factors, by number (0, 1, 768 to 776, 32769 to 32772), or the
  // name of a pair (`alpha`, `premultiplied`, `additive`).
  BlendFunc blend(const YAML::Node& n, const std::string& place) {
    if (n.IsScalar()) {
      if (auto named = blendNamed(n.Scalar())) return *named;
      fail(n, place, "`blend` is [src, dst], two GL factor numbers, or alpha, premultiplied or additive");
    }
    if (!n.IsSequence() || n.size() != 2)
      fail(n, place, "`blend` expects [src, dst], a list of 2 numbers, not " +
                         (n.IsSequence() ? std::to_string(n.size()) : asWritten(n)));
    int f[2];
    for (std::size_t i = 0; i < 2; ++i) {
      f[i] = whole(n[i], place, "blend");
      if (!(f[i] == 0 || f[i] == 1 || (f[i] >= 768 && f[i] <= 776) || (f[i] >= 32769 && f[i] <= 32772)))
        fail(n[i], place, "`blend` is " + std::to_string(f[i]) +
                              ", not a GL blend factor (0, 1, 768 to 776, 32769 to 32772)");
    }
    return {f[0], f[1]};
  }

  void readComponent(const YAML::Node& root, Description& d) {
    if (root["nodes"]) fail(root["nodes"], "nodes", "a component has bones, not nodes");
    if (root["blend"]) {
      d.skinBlend = blend(root["blend"], "blend");
    }
    if (!root["pose"]) fail(root, "", "a component names its saved-pose frame in `pose`");
    d.pose = whole(root["pose"], "pose", "pose", 0, kMaxFrame);
    d.boneTracks = root["boneTracks"] && flag(root["boneTracks"], "boneTracks", "boneTracks");
    if (!root["bones"] || !root["bones"].IsSequence() || root["bones"].size() == 0)
      fail(root, "bones", "a component needs a list of bones");
    int i = 0;
    for (auto b : root["bones"]) d.bones.push_back(bone(b, i++, d.boneTracks));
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
          throw LayoutError(file_, place, "`repeatsName`, but no skin of an earlier bone bears the name " + quote(s.name),
                            s.line);
        if (!names.insert(s.name).second && !repeats)
          throw LayoutError(file_, place, "two nodes of the rig share the name " + quote(s.name), s.line);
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
      Clip clip{str(c[0], "clips", "clip name"), whole(c[1], "clips", "first frame"),
                whole(c[2], "clips", "last frame")};
      if (clip.startIndex < 0 || clip.endIndex < clip.startIndex || clip.endIndex > kMaxFrame)
        fail(c, "clip " + clip.name,
             "the frames must run from 0 upward, first <= last, at most " + std::to_string(kMaxFrame));
      d.duration = std::max(d.duration, clip.endIndex);
      d.clips.push_back(std::move(clip));
      d.clipLines.push_back(lineOf(c));
    }
    for (const char* k : {"clips", "pose", "blend", "bones"})
      if (root[k]) d.lines.emplace_back(k, lineOf(root[k]));
    if (auto e = root["expect"]) {
      allow(e, "expect", {"tracks", "keys", "holds", "duration", "at", "plays"});
      if (e["tracks"]) d.expect.tracks = whole(e["tracks"], "expect", "tracks", 0);
      if (e["keys"]) d.expect.keys = whole(e["keys"], "expect", "keys", 0);
      if (e["holds"]) d.expect.holds = whole(e["holds"], "expect", "holds", 0);
      if (e["duration"]) d.expect.duration = whole(e["duration"], "expect", "duration", 0);
      for (const char* k : {"tracks", "keys", "holds", "duration"})
        if (e[k]) d.lines.emplace_back(std::string("expect ") + k, lineOf(e[k]));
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
    place = "bone " + quote(b.name);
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
    std::string place = "skin " + quote(s.name);
    s.atlas = n["atlas"] ? artPath(n["atlas"], place, "atlas", resolveAtlas(str(n["atlas"], place, "atlas"))) : atlas_;
    if (s.atlas.empty()) fail(n, place, "no atlas: set `atlas` on the file or the skin");
    if (!n["frame"]) fail(n, place, "a skin needs `frame`");
    s.frame = artPath(n["frame"], place, "frame", resolveFrame(str(n["frame"], place, "frame"), s.atlas));
    if (!n["size"]) fail(n, place, "a skin needs its drawn `size`");
    s.size = size(n["size"], place, "size");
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
        out.push_back(insert(item, here));
        continue;
      }
      out.push_back(node(item, here, first, depth));
    }
    return out;
  }

  // An `insert`: the fragment it names and the tags it gives, resolved later.
  NodeDesc insert(const YAML::Node& item, const std::string& here) {
    NodeDesc d;
    d.kind = NodeDesc::Kind::Insert;
    d.module = str(item["insert"], here, "insert");
    d.line = item.Mark().line + 1;
    d.place = here;
    allow(item, here, {"insert", "tags"});
    if (!validModulePath(d.module)) fail(item, here, quote(d.module) + " is not a module path");
    if (auto tags = item["tags"]) {  // the tags this layout gives the fragment's nodes
      if (!tags.IsMap()) fail(tags, here, "`tags` maps node names to tags");
      for (auto t : tags)
        d.tags.push_back({key(t.first, here), whole(t.second, here, "tags"), t.first.Mark().line + 1});
    }
    return d;
  }

 public:
  NodeDesc node(const YAML::Node& n, const std::string& where, const std::string& kind, int depth);

  // Any key of a node's map, for the properties that read more than their own.
  using Keys = std::map<std::string, YAML::Node, std::less<>>;
  const YAML::Node& at(const Keys& keys, std::string_view k) const {
    auto it = keys.find(k);
    return it == keys.end() ? none_ : it->second;
  }
  BlendFunc blendPair(const YAML::Node& n, const std::string& place) { return blend(n, place); }
  std::vector<NodeDesc> children(const YAML::Node& n, const std::string& place, int depth) {
    return nodeList(n, place, depth);
  }
  const std::string& fileAtlas() const { return atlas_; }

 private:
  std::string file_;
  std::string_view source_;  // the text being read
  std::string atlas_;
  std::map<std::string, KeyListPtr> shared_[9];
  std::map<const KeyList*, KeyListPtr> white_;
  std::map<int, KeyListPtr> zkeys_;
  std::size_t nodes_ = 0;            // read so far, for kMaxNodes
  std::vector<YAML::Node> lists_;    // the node lists being read, outermost first
  const YAML::Node none_{YAML::NodeType::Undefined};
};

void MergeKeys::visit(YAML::Node n) {
  if (!n.IsMap() && !n.IsSequence()) return;
  Id self = id(n);
  if (done_.count(self) || active_.count(self)) return;  // worked on, or holds itself
  active_.insert(self);
  std::vector<std::pair<YAML::Node, YAML::Node>> sources;  // the `<<` key, a map it names
  std::vector<YAML::Node> mergeKeys;
  const char* notMaps = "`<<` merges maps: `<<: *name` or `<<: [*a, *b]`, each naming a map";
  for (auto it : n) {
    YAML::Node v = n.IsMap() ? it.second : it;
    visit(v);
    if (!n.IsMap() || !isMergeKey(it.first)) continue;
    mergeKeys.push_back(it.first);
    if (v.IsMap()) {
      sources.push_back({it.first, v});
    } else if (v.IsSequence()) {
      for (auto m : v) {
        if (!m.IsMap()) r_.fail(m, "", notMaps);
        sources.push_back({it.first, m});
      }
    } else {
      r_.fail(v, "", notMaps);
    }
  }
  if (!mergeKeys.empty()) {
    for (auto& [key, m] : sources)
      if (active_.count(id(m))) r_.fail(key, "", "`<<` names a map that holds it");
    std::set<std::string> own;
    for (auto it : n)
      if (it.first.IsScalar() && !isMergeKey(it.first)) own.insert(it.first.Scalar());
    for (auto& key : mergeKeys) n.remove(key);
    for (auto& [key, m] : sources)
      for (auto it : m)
        if (!it.first.IsScalar() || own.insert(it.first.Scalar()).second) n.force_insert(it.first, it.second);
  }
  active_.erase(self);
  done_.insert(self);
}

// The kinds of node a description writes, by the key that opens the node's map.
struct NodeKindEntry {
  const char* key;
  NodeDesc::Kind kind;
};
constexpr NodeKindEntry kNodeKinds[] = {
    {"panel", NodeDesc::Kind::Panel},     {"image", NodeDesc::Kind::Image},
    {"button", NodeDesc::Kind::Button},   {"text", NodeDesc::Kind::Text},
    {"list", NodeDesc::Kind::List},       {"page", NodeDesc::Kind::Pages},
    {"progress", NodeDesc::Kind::Progress}, {"sprite", NodeDesc::Kind::Sprite},
    {"particle", NodeDesc::Kind::Particle}, {"embed", NodeDesc::Kind::Embed}};

constexpr unsigned bit(NodeDesc::Kind k) { return 1u << static_cast<unsigned>(k); }
using K = NodeDesc::Kind;
constexpr unsigned kEmbed = bit(K::Embed);
constexpr unsigned kBackground = bit(K::Panel) | bit(K::List) | bit(K::Pages);
constexpr unsigned kWidgets = bit(K::Panel) | bit(K::Image) | bit(K::Button) | bit(K::Text) |
                              bit(K::List) | bit(K::Pages) | bit(K::Progress) | bit(K::Sprite) |
                              bit(K::Particle);
constexpr unsigned kFramed = bit(K::Image) | bit(K::Button) | bit(K::Progress) | bit(K::Sprite);

// What a property reads from: the node's map, where it stands and how deep.
struct PropertyContext {
  Reader& r;
  const YAML::Node& node;
  const Reader::Keys& keys;
  const std::string& place;
  int depth;
  const YAML::Node& at(std::string_view k) const { return r.at(keys, k); }
};

// One property of the node kinds: the key a description writes it under, the kinds that
// take it, and how it is read. Properties are read in this order; an entry without a key
// is a rule checked at its place in the order. The embedding sets exactly the inner name,
// tag, position, scale, rotation-skew, the layout component (a full-screen view also its
// size; stated values pinned) and the time speed.
struct NodeProperty {
  const char* key;
  unsigned kinds;
  void (*read)(const PropertyContext& c, const YAML::Node& v, NodeDesc& d);
  // What the builder sets from it (none: read together with another, or artwork, which
  // the builder takes from the frame cache).
  void (*apply)(const NodeDesc& d, Node& n) = nullptr;
};

template <class T>
T& as(Node& n) {
  return static_cast<T&>(n);
}

const NodeProperty kNodeProperties[] = {
    {"tag", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.tag = c.r.whole(v, c.place, "tag"); },
     [](const NodeDesc& d, Node& n) { n.tag = d.tag; }},
    {"z", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.z = c.r.whole(v, c.place, "z", -kMaxMagnitude, kMaxMagnitude); },
     [](const NodeDesc& d, Node& n) { if (d.z) n.localZ = *d.z; }},
    {"anchor", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.anchor = c.r.pair(v, c.place, "anchor"); },
     [](const NodeDesc& d, Node& n) { if (d.anchor) n.anchor = *d.anchor; }},
    {"pos", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.pos = c.r.pair(v, c.place, "pos"); },
     [](const NodeDesc& d, Node& n) { if (d.pos) n.position = *d.pos; }},
    {"scale", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.scale = c.r.pairOrOne(v, c.place, "scale"); },
     [](const NodeDesc& d, Node& n) { if (d.scale) { n.scaleX = d.scale->x; n.scaleY = d.scale->y; } }},
    {"scaleX", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       d.scale = Vec2{c.r.number(v, c.place, "scaleX"), d.scale ? d.scale->y : 1};
     }},
    {"scaleY", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       d.scale = Vec2{d.scale ? d.scale->x : 1, c.r.number(v, c.place, "scaleY")};
     }},
    {"skew", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.skew = c.r.pairOrOne(v, c.place, "skew"); },
     [](const NodeDesc& d, Node& n) { if (d.skew) { n.skewX = d.skew->x; n.skewY = d.skew->y; } }},
    {"skewX", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       d.skew = Vec2{c.r.number(v, c.place, "skewX"), d.skew ? d.skew->y : 0};
     }},
    {"skewY", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       d.skew = Vec2{d.skew ? d.skew->x : 0, c.r.number(v, c.place, "skewY")};
     }},
    {"visible", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.visible = c.r.flag(v, c.place, "visible"); },
     [](const NodeDesc& d, Node& n) { if (d.visible) n.visible = *d.visible; }},
    {"opacity", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.opacity = c.r.number(v, c.place, "opacity", 0, 255, "an opacity (0 to 255)"); },
     [](const NodeDesc& d, Node& n) { if (d.opacity) n.opacity = *d.opacity; }},
    {"color", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.color = c.r.color(v, c.place, "color"); },
     [](const NodeDesc& d, Node& n) { if (d.color) n.color = *d.color; }},
    {"touch", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.touch = c.r.flag(v, c.place, "touch"); },
     [](const NodeDesc& d, Node& n) { if (d.touch) n.touch = *d.touch; }},
    {"size", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       d.size = c.r.size(v, c.place, "size");
     },
     [](const NodeDesc& d, Node& n) { if (d.size) n.size = *d.size; }},
    {"percentPos", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.percentPos = c.r.flag(v, c.place, "percentPos"); }},
    {"percentSize", kWidgets, [](auto& c, auto& v, NodeDesc& d) { d.percentSize = c.r.flag(v, c.place, "percentSize"); }},
    {"edges", kWidgets, [](auto& c, auto& v, NodeDesc& d) {
       auto e = c.r.str(v, c.place, "edges");
       if (e != "centre" && e != "center") c.r.fail(v, c.place, "`edges` can only be centre");
       d.centreEdges = true;
     }},
    {"pin", kWidgets | kEmbed, [](auto& c, auto& v, NodeDesc& d) {
       c.r.allowAny(v, c.place + " pin", kPinNames);
       for (auto it : v) d.pins[c.r.key(it.first, c.place + " pin")] = c.r.number(it.second, c.place, "pin");
     }},
    {"bgOpacity", kBackground, [](auto& c, auto& v, NodeDesc& d) {
       if (v.IsScalar() && v.Scalar() == "none") d.bgOpacity.reset();
       else d.bgOpacity = c.r.whole(v, c.place, "bgOpacity", 0, 255);
     },
     [](const NodeDesc& d, Node& n) {
       if (!d.bgOpacity) return;
       if (n.kind == NodeKind::Panel) as<Panel>(n).bgOpacity = *d.bgOpacity;
       else if (n.kind == NodeKind::ListView) as<ListView>(n).bgOpacity = *d.bgOpacity;
       else as<PageView>(n).bgOpacity = *d.bgOpacity;
     }},
    {"bgColor", bit(K::Panel), [](auto& c, auto& v, NodeDesc& d) { d.bgColor = c.r.color(v, c.place, "bgColor"); },
     [](const NodeDesc& d, Node& n) {
       if (d.bgColor) { as<Panel>(n).bgColorType = 1; as<Panel>(n).bgColor = *d.bgColor; }
     }},
    {"atlas", kFramed, [](auto& c, auto& v, NodeDesc&) { c.r.str(v, c.place, "atlas"); }},  // read with `frame`
    {"frame", kFramed, [](auto& c, auto& v, NodeDesc& d) {
       auto& a = c.at("atlas");
       std::string atlas = a ? c.r.artPath(a, c.place, "atlas", resolveAtlas(c.r.str(a, c.place, "atlas"))) : c.r.fileAtlas();
       if (atlas.empty()) c.r.fail(c.node, c.place, "no atlas: set `atlas` on the file or the node");
       d.atlas = atlas;
       d.frame = c.r.artPath(v, c.place, "frame", resolveFrame(c.r.str(v, c.place, "frame"), atlas));
     }},
    {"file", bit(K::Image) | bit(K::Particle), [](auto& c, auto& v, NodeDesc& d) { d.file = c.r.artPath(v, c.place, "file", c.r.str(v, c.place, "file")); }},
    {nullptr, kWidgets, [](auto& c, auto&, NodeDesc& d) {
       if (c.at("frame") && c.at("file")) c.r.fail(c.node, c.place, "`frame` or `file`, not both");
       if ((bit(d.kind) & kFramed) && d.frame.empty() && d.file.empty()) c.r.fail(c.node, c.place, "needs `frame`");
       if (d.kind == K::Particle && d.file.empty()) c.r.fail(c.node, c.place, "needs `file`");
     }},
    {"titleFont", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) {
       d.titleFont = v.IsNull() ? std::string() : c.r.str(v, c.place, "titleFont");
     },
     [](const NodeDesc& d, Node& n) { as<Button>(n).titleFont = d.titleFont; }},
    {"titleSize", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) { d.titleSize = c.r.number(v, c.place, "titleSize", 0, kMaxMagnitude, "a font size (0 or more)"); },
     [](const NodeDesc& d, Node& n) { as<Button>(n).titleSize = d.titleSize; }},
    {"title", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) { d.title = c.r.str(v, c.place, "title"); },
     [](const NodeDesc& d, Node& n) { as<Button>(n).title = d.title; }},
    {"titleColor", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) { d.titleColor = c.r.color(v, c.place, "titleColor"); },
     [](const NodeDesc& d, Node& n) { as<Button>(n).titleColor = d.titleColor; }},
    {"capInsets", bit(K::Button), [](auto& c, auto& v, NodeDesc& d) {
       auto n = c.r.numbers(v, c.place, "capInsets", 4, nullptr, 0, kMaxMagnitude, "a part of the image (0 or more)");
       d.capInsets = std::array<double, 4>{n[0], n[1], n[2], n[3]};
     },
     [](const NodeDesc& d, Node& n) {
       if (!d.capInsets) return;
       as<Button>(n).nineSlice = true;
       std::copy(d.capInsets->begin(), d.capInsets->end(), as<Button>(n).capInsets);
     }},
    {"font", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.font = c.r.str(v, c.place, "font"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).font = d.font; }},
    {"fontSize", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.fontSize = c.r.number(v, c.place, "fontSize", 0, kMaxMagnitude, "a font size (0 or more)"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).fontSize = d.fontSize; }},
    {"string", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.string = c.r.str(v, c.place, "string"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).string = d.string; }},
    {"outline", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) {
       auto n = c.r.numbers(v, c.place, "outline", 5, nullptr, 0, 255, "a colour component or width (0 to 255)");
       d.outline = Text::Outline{n[0], n[1], n[2], n[3], n[4]};
     },
     [](const NodeDesc& d, Node& n) { as<Text>(n).outline = d.outline; }},
    {"textColor", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.textColor = c.r.color(v, c.place, "textColor"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).textColor = d.textColor; }},
    {"fixed", bit(K::Text), [](auto& c, auto& v, NodeDesc& d) { d.fixed = c.r.flag(v, c.place, "fixed"); },
     [](const NodeDesc& d, Node& n) { as<Text>(n).sizeFollowsContent = !d.fixed; }},
    {nullptr, bit(K::Text), [](auto& c, auto&, NodeDesc& d) {
       if (!d.size) c.r.fail(c.node, c.place, "a text records its `size`");
     }},
    {"direction", bit(K::List), [](auto& c, auto& v, NodeDesc& d) { d.direction = c.r.oneOf(v, c.place, "direction", {1, 2}, "1 (vertical) and 2 (horizontal)"); },
     [](const NodeDesc& d, Node& n) { as<ListView>(n).direction = d.direction; }},
    {"gravity", bit(K::List), [](auto& c, auto& v, NodeDesc& d) { d.gravity = c.r.oneOf(v, c.place, "gravity", {0, 1}, "0 (left) and 1 (right)"); },
     [](const NodeDesc& d, Node& n) { as<ListView>(n).gravity = d.gravity; }},
    {"percent", bit(K::Progress), [](auto& c, auto& v, NodeDesc& d) { d.percent = c.r.number(v, c.place, "percent", 0, 100, "a percentage (0 to 100)"); },
     [](const NodeDesc& d, Node& n) { if (d.percent) as<ProgressBar>(n).percent = *d.percent; }},
    {"blend", bit(K::Sprite) | bit(K::Particle), [](auto& c, auto& v, NodeDesc& d) { d.blend = c.r.blendPair(v, c.place); },
     [](const NodeDesc& d, Node& n) {
       // Sprites blend {1, 771} and particles {770, 1} unless they say otherwise.
       n.blend = d.blend.value_or(n.kind == NodeKind::Sprite ? BlendFunc{1, 771} : BlendFunc{770, 1});
     }},
    {"name", kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.name = c.r.str(v, c.place, "name"); }},
    {"speed", kEmbed, [](auto& c, auto& v, NodeDesc& d) { d.speed = c.r.number(v, c.place, "speed", 0, kMaxMagnitude, "a time speed (0 or more)"); }},
    {"children", kWidgets, [](auto& c, auto& v, NodeDesc& d) {
       if (d.kind == K::List) c.r.fail(v, c.place, "this kind takes no children here");
       d.children = c.r.children(v, c.place, c.depth + 1);
     }},
    {"items", bit(K::List), [](auto& c, auto& v, NodeDesc& d) {
       d.children = c.r.children(v, c.place + " items", c.depth + 1);
     }},
};

}  // namespace

void applyProperties(const NodeDesc& d, Node& n) {
  for (auto& p : kNodeProperties)
    if (p.apply && (p.kinds & bit(d.kind))) p.apply(d, n);
}

namespace {

NodeDesc Reader::node(const YAML::Node& n, const std::string& where, const std::string& kind, int depth) {
  auto k = std::find_if(std::begin(kNodeKinds), std::end(kNodeKinds),
                        [&](const NodeKindEntry& e) { return kind == e.key; });
  if (k == std::end(kNodeKinds)) fail(n, where, "unknown node kind " + quote(kind));
  count(n, where);
  NodeDesc d;
  d.kind = k->kind;
  d.line = n.Mark().line + 1;
  YAML::Node head = n.begin()->second;  // the value of the first key, the kind
  std::string value = str(head, where, kind.c_str());
  std::string place = where + " " + quote(value);
  if (d.kind == NodeDesc::Kind::Embed) {
    if (!validModulePath(value)) fail(head, place, "not a module path");
    d.module = value;
    d.name = value;
    std::replace(d.name.begin(), d.name.end(), '.', '_');
  } else {
    d.name = value;
  }
  // The node's keys, looked up once (a lookup in a YAML map converts every key it passes).
  Keys keys;
  bool first = true;
  for (auto it : n) {
    auto name = key(it.first, place);
    keys.emplace(name, it.second);
    if (first) { first = false; continue; }
    bool known = std::any_of(std::begin(kNodeProperties), std::end(kNodeProperties), [&](const NodeProperty& p) {
      return p.key && name == p.key && (p.kinds & bit(d.kind));
    });
    if (!known) fail(it.first, place, "unknown key " + quote(name) + " for a " + kind);
  }
  if (bit(d.kind) & kBackground) d.bgOpacity = 102;  // the recorded background opacity, as a rule
  PropertyContext c{*this, n, keys, place, depth};
  for (auto& p : kNodeProperties) {
    if (!(p.kinds & bit(d.kind))) continue;
    if (!p.key) {
      p.read(c, none_, d);
      continue;
    }
    if (auto& v = at(keys, p.key)) p.read(c, v, d);
  }
  return d;
}

}  // namespace

std::vector<StandinEntry> readStandinList(std::string_view yaml, const std::string& file) {
  auto line = [](const YAML::Node& n) { return n.Mark().line + 1; };
  std::vector<StandinEntry> out;
  try {
    YAML::Node list = YAML::Load(std::string(yaml));
    if (list.IsNull()) return out;  // no stand-ins
    if (!list.IsMap()) throw LayoutError(file, "", "standins.yaml must be a map of module: component|view", line(list));
    for (auto s : list) {
      if (!s.first.IsScalar()) throw LayoutError(file, "", "a stand-in is named by its module path", line(s.first));
      out.push_back({s.first.Scalar(), s.second.IsScalar() ? s.second.Scalar() : std::string(), line(s.first)});
    }
  } catch (const YAML::Exception& e) {
    throw LayoutError(file, "", yamlProblem(e.msg, yaml, e.mark.line), e.mark.line >= 0 ? e.mark.line + 1 : 0);
  }
  return out;
}

std::string compileStandinList(const std::vector<StandinEntry>& entries) {
  std::string out;
  for (auto& e : entries) out += e.path + "\t" + e.kind + "\t" + std::to_string(e.line) + "\n";
  return out;
}

std::vector<StandinEntry> loadStandinList(std::string_view ready) {
  std::vector<StandinEntry> out;
  while (!ready.empty()) {
    auto end = ready.find('\n');
    std::string_view row = ready.substr(0, end);
    ready = end == std::string_view::npos ? std::string_view() : ready.substr(end + 1);
    auto a = row.find('\t'), b = row.rfind('\t');
    if (a == std::string_view::npos || a == b) continue;
    out.push_back({std::string(row.substr(0, a)), std::string(row.substr(a + 1, b - a - 1)),
                   std::atoi(std::string(row.substr(b + 1)).c_str())});
  }
  return out;
}

std::shared_ptr<Description> parseDescription(const std::string& module, std::string_view yaml,
                                              const std::string& file) {
  Reader r(file.empty() ? "res/" + moduleFile(module) : file);
  return r.read(module, yaml);
}

namespace {

// Every node of a list and below it, by name.
void byName(std::vector<NodeDesc>::iterator from, std::vector<NodeDesc>::iterator to,
            std::unordered_multimap<std::string_view, NodeDesc*>& out) {
  for (auto it = from; it != to; ++it) {
    out.emplace(it->name, &*it);
    byName(it->children.begin(), it->children.end(), out);
  }
}

// Puts the nodes of the fragment each `insert` names in its place, with the tags it gives.
class InsertExpander {
 public:
  InsertExpander(Description& d, const FragmentSource& fragments) : d_(d), fragments_(fragments) {}

  void expand(std::vector<NodeDesc>& list) {
    std::vector<NodeDesc> out;
    out.reserve(list.size());
    for (auto& n : list) {
      if (n.kind != NodeDesc::Kind::Insert) {
        expand(n.children);
        out.push_back(std::move(n));
        continue;
      }
      const std::string at = "insert " + quote(n.module);
      DescriptionPtr frag;
      try {
        frag = fragments_ ? fragments_(n.module) : nullptr;
      } catch (const InsertRefused& e) {
        throw LayoutError(d_.file, at, e.reason(), n.line);
      }
      if (!frag || frag->kind != Description::Kind::Fragment)
        throw LayoutError(d_.file, n.place, "no fragment " + quote(n.module), n.line);
      // A fragment read before brings the depth of the fragments it inserts.
      if (1 + frag->inserts.size() > kMaxFragmentDepth) {
        std::string chain = d_.module + " -> " + n.module;
        for (auto& m : frag->inserts) chain += " -> " + m;
        throw LayoutError(d_.file, at, "fragments nest more than " + std::to_string(kMaxFragmentDepth) +
                                           " levels deep: " + chain, n.line);
      }
      if (1 + frag->inserts.size() > d_.inserts.size()) {
        d_.inserts = {n.module};
        d_.inserts.insert(d_.inserts.end(), frag->inserts.begin(), frag->inserts.end());
      }
      d_.nodeCount += frag->nodeCount;
      if (d_.nodeCount > kMaxNodes)
        throw LayoutError(d_.file, at, "too many nodes (inserts and aliases expand to more than " +
                                           std::to_string(kMaxNodes) + ")", n.line);
      d_.bytes += frag->bytes;
      if (d_.bytes > kMaxYamlBytes)
        throw LayoutError(d_.file, at, "the description expands to more than " + std::to_string(kMaxYamlBytes) +
                                           " bytes with the fragments it inserts", n.line);
      auto first = out.insert(out.end(), frag->nodes.begin(), frag->nodes.end());
      if (n.tags.empty()) continue;
      std::unordered_multimap<std::string_view, NodeDesc*> named;
      byName(first, out.end(), named);
      for (auto& t : n.tags) {
        auto [from, to] = named.equal_range(t.name);
        if (from == to)
          throw LayoutError(d_.file, n.place, "the fragment has no node " + quote(t.name), t.line);
        for (auto it = from; it != to; ++it) it->second->tag = t.tag;
      }
    }
    list = std::move(out);
  }

 private:
  Description& d_;
  const FragmentSource& fragments_;
};

bool hasInserts(const std::vector<NodeDesc>& nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const NodeDesc& n) {
    return n.kind == NodeDesc::Kind::Insert || hasInserts(n.children);
  });
}

}  // namespace

void expandInserts(Description& d, const FragmentSource& fragments) {
  if (!hasInserts(d.nodes)) return;
  InsertExpander(d, fragments).expand(d.nodes);
}

}  // namespace pb
