#include "yaml_scan.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "description.h"
#include "picturebook/layout_error.h"
#include "utf8.h"

namespace pb {

namespace {

// What a description must be before its values are read, checked on the text and on the
// parser's events without building anything: UTF-8 text without control characters, one
// YAML document, no key twice in one map, and no more than kMaxYamlBytes once every alias is
// expanded (a few aliases of aliases can stand for gigabytes). Counts those bytes.
class Scan : public YAML::EventHandler {
 public:
  explicit Scan(const std::string& file) : file_(file) {}

  YamlSize run(std::string_view text) {
    if (text.size() > kMaxYamlBytes)
      throw LayoutError(file_, "",
                        "the file is larger than " + std::to_string(kMaxYamlBytes) + " bytes");
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
      auto c = static_cast<unsigned char>(text[i]);
      std::size_t n = utf8Length(text.substr(i));
      if (n == 0 || (c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7f) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", c);
        throw LayoutError(
            file_, "",
            std::string(n == 0 ? "not UTF-8 text" : "a control character") + " (byte " + hex + ")",
            line);
      }
      // Marks that the YAML library reads as text or as no line end, and then reports as an
      // invisible key or as indentation.
      if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
        throw LayoutError(file_, "",
                          "a carriage return that no line feed follows: end lines with LF or "
                          "CR LF, not CR alone",
                          line);
      if (i > 0 && text.substr(i, 3) == "\xEF\xBB\xBF")
        throw LayoutError(file_, "",
                          "a byte-order mark (U+FEFF) past the start of the text: a file may "
                          "begin with one, and holds no other",
                          line);
      line += c == '\n';
      i += n;
    }
    std::istringstream in{std::string(text)};
    YAML::Parser parser(in);
    parser.HandleNextDocument(*this);
    parser.HandleNextDocument(*this);  // a second document is refused as it starts
    return {total_, values_};
  }

  void OnDocumentStart(const YAML::Mark& m) override {
    if (documents_++ > 0) fail(m, "a description is one YAML document; a second one starts here");
  }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& m, YAML::anchor_t a) override {
    value(m);
    item(m, a, 1, "~", true);
  }
  void OnAlias(const YAML::Mark& m, YAML::anchor_t a) override {
    auto size = sizes_.find(a);
    auto scalar = scalars_.find(a);
    item(m, 0, size == sizes_.end() ? 1 : size->second,
         scalar == scalars_.end() ? "" : scalar->second, scalar != scalars_.end());
  }
  void OnScalar(const YAML::Mark& m, const std::string&, YAML::anchor_t a,
                const std::string& v) override {
    value(m);
    // An escape ("\ud800") can make what the text is not: bytes of no character.
    for (std::size_t i = 0; i < v.size();) {
      std::size_t n = utf8Length(std::string_view(v).substr(i));
      if (n == 0) fail(m, "an escape in this text stands for no character");
      i += n;
    }
    if (a) scalars_[a] = v;
    item(m, a, v.size() + 1, v, true);
  }
  void OnSequenceStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a,
                       YAML::EmitterStyle::value) override {
    open(m, a, false);
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a,
                  YAML::EmitterStyle::value) override {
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
    if (!open_.empty())
      open_.back().bytes = std::min(open_.back().bytes + bytes, kMaxYamlBytes + 1);
  }
  // One more value as written (aliases are none: the YAML library shares what they name).
  void value(const YAML::Mark& m) {
    if (++values_ > kMaxYamlValues)
      fail(m, "the description holds more than " + std::to_string(kMaxYamlValues) +
                  " YAML values (scalars, lists and maps)");
  }
  void item(const YAML::Mark& m, YAML::anchor_t a, std::uint64_t bytes, std::string_view key,
            bool plain) {
    enter(m, key, plain);
    if (a) sizes_[a] = bytes;
    add(m, bytes);
  }
  void open(const YAML::Mark& m, YAML::anchor_t a, bool map) {
    value(m);
    if (open_.size() >= kMaxYamlDepth)
      fail(m, "lists and maps nest more than " + std::to_string(kMaxYamlDepth) + " levels deep");
    enter(m, {}, false);
    add(m, 1);
    open_.push_back({map, a, 1, 0, {}});
  }
  void close() {
    Collection c = std::move(open_.back());
    open_.pop_back();
    // Its bytes were added as its items came; an alias of it adds them all again.
    if (c.anchor) sizes_[c.anchor] = c.bytes;
    if (!open_.empty())
      open_.back().bytes = std::min(open_.back().bytes + c.bytes - 1, kMaxYamlBytes + 1);
  }

  const std::string& file_;
  int documents_ = 0;
  std::size_t values_ = 0;
  std::uint64_t total_ = 0;
  std::vector<Collection> open_;
  std::unordered_map<YAML::anchor_t, std::uint64_t> sizes_;
  std::unordered_map<YAML::anchor_t, std::string> scalars_;
};

// Counts the values a text holds, stopping once they pass kMaxYamlValues.
class ValueCount : public YAML::EventHandler {
 public:
  struct TooMany {};
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override { more(); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                const std::string&) override {
    more();
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    more();
  }
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {
    more();
  }
  void OnMapEnd() override {}

 private:
  void more() {
    if (++values_ > kMaxYamlValues) throw TooMany{};
  }
  std::size_t values_ = 0;
};

}  // namespace

YamlSize scanYaml(std::string_view text, const std::string& file) { return Scan(file).run(text); }

bool withinYamlValues(std::string_view text) {
  if (text.size() > kMaxYamlBytes) return false;
  std::istringstream in{std::string(text)};
  YAML::Parser parser(in);
  ValueCount count;
  try {
    while (parser.HandleNextDocument(count)) {
    }
  } catch (const ValueCount::TooMany&) {
    return false;
  } catch (const YAML::Exception&) {
    // no YAML past here: what came before is all the library would build
  }
  return true;
}

namespace {

// The alias `*name` on line `line` (from 0) that names no anchor `&name` written before it,
// or nothing where none is found. The anchors are found in one pass over the text up to the
// end of that line, however many aliases it holds: an anchor is a word that starts with `&`.
std::string unanchoredAlias(std::string_view text, int line) {
  std::size_t start = 0;
  for (int l = 0; l < line && start != std::string_view::npos; ++l) {
    start = text.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start == std::string_view::npos) return {};
  const std::size_t end = std::min(text.find('\n', start), text.size());
  std::string_view row = text.substr(start, end - start);
  if (row.ends_with('\r')) row.remove_suffix(1);  // the line end, not part of a name
  // Each name written as an anchor, with where it is first written.
  constexpr std::string_view kWordEnds = " \t\n\r,[]{}";
  std::unordered_map<std::string_view, std::size_t> anchors;
  for (std::size_t at = text.find('&'); at < end; at = text.find('&', at + 1)) {
    if (at > 0 && kWordEnds.find(text[at - 1]) == std::string_view::npos) continue;
    const std::size_t nameEnd = std::min(text.find_first_of(kWordEnds, at + 1), text.size());
    anchors.emplace(text.substr(at + 1, nameEnd - at - 1), at);
  }
  for (std::size_t i = row.find('*'); i != std::string_view::npos; i = row.find('*', i + 1)) {
    if (i > 0 && std::string_view(" \t[{,:").find(row[i - 1]) == std::string_view::npos) continue;
    std::string_view name = row.substr(i + 1, row.find_first_of(" \t,[]{}", i + 1) - i - 1);
    if (name.empty()) continue;
    auto anchor = anchors.find(name);
    if (anchor == anchors.end() || anchor->second >= start + i) return std::string(name);
  }
  return {};
}

}  // namespace

std::string yamlProblem(const std::string& msg, std::string_view text, int line) {
  // A tab in the indentation of that line or the one before makes any of several messages.
  for (int l = line; l >= 0 && l >= line - 1; --l) {
    std::string_view rest = text;
    for (int i = 0; i < l && !rest.empty(); ++i) {
      auto nl = rest.find('\n');
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    auto indent = rest.substr(0, rest.find_first_not_of(" \t"));
    if (indent.find('\t') != std::string_view::npos)
      return "a tab in the indentation of line " + std::to_string(l + 1) +
             ": indent with spaces (YAML: " + msg + ")";
  }
  static const std::pair<const char*, const char*> hints[] = {
      {"end of sequence not found",
       "the indentation does not line up: a list's `-` entries must start in one column, and a "
       "line that belongs to an entry must be indented under it"},
      {"end of map not found",
       "the indentation does not line up: the keys of one map must start in one column, and a "
       "value that goes on under its key must be indented further than the key"},
      {"end of sequence flow not found",
       "a `[` list is not closed by `]` (or holds a `:` or `#` that needs quotes)"},
      {"end of map flow not found",
       "a `{` map is not closed by `}` (or holds a text that needs quotes)"},
      {"illegal map value",
       "a `key: value` where none can stand: the line is indented deeper than the keys of its map, "
       "or a text holding `: ` needs quotes"},
      {"illegal block entry",
       "a `- ` entry where no list can start: line it up with the other entries of its list, or "
       "start the list on the line after its key"},
      {"illegal tab when looking for indentation", "a tab in the indentation: indent with spaces"},
      {"the referenced anchor is not defined",
       "an alias `*name` names no anchor `&name` written before it"},
      {"illegal EOF in scalar", "a quoted text is not closed"},
      {"end of file reached without closing quote", "a quoted text is not closed"},
      {"illegal map key", "a key where none can stand: line it up with the other keys of its map"},
      {"unknown escape character",
       "a `\\` in a double-quoted text starts no escape: write `\\\\` or use single quotes"},
  };
  if (msg.starts_with("the referenced anchor is not defined"))
    if (auto name = unanchoredAlias(text, line); !name.empty())
      return "the alias " + quote(std::string(1, '*').append(name)) + " names no anchor " +
             quote(std::string(1, '&').append(name)) + " written before it (YAML: " + msg + ")";
  for (auto& [yaml, hint] : hints)
    if (msg.starts_with(yaml)) return std::string(hint) + " (YAML: " + msg + ")";
  return "not YAML: " + msg;
}

}  // namespace pb
