/*
 * Turns the text of key lists and single values into numbers and words the refusal where that
 * fails. A key list is cut at its semicolons, each piece into frame, value and trailing flag, and
 * the value goes through parseValue and then outOfRange; event names are stored in the list
 * instead. Reading and range are separate steps: a colour component of 300 parses and is refused
 * only by the second. What differs between kinds comes mostly from their trackKindInfo row.
 */
#include "key_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "number.h"
#include "picturebook/layout_error.h"
#include "track_kinds.h"
#include "utf8.h"

namespace pb {

// The result is a view into the caller's text, so it lasts only as long as that text does.
std::string_view trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

NumberBounds boundsOf(TrackKind kind) {
  const TrackKindInfo& k = trackKindInfo(kind);
  return {k.lo, k.hi, k.whole};
}

std::string decimalPointAdvice(std::string_view text, const NumbersRead& read,
                               NumberBounds bounds) {
  if (bounds.whole) return {};
  std::string pointed(trim(text));
  bool commas = false;
  auto digit = [&](std::size_t i) { return pointed[i] >= '0' && pointed[i] <= '9'; };
  // Stopping one short of each end keeps i - 1 and i + 1 inside the text, and i + 1 < size cannot
  // wrap on an empty one. A comma before a space stays a separator: "(1,5, 2)" becomes "(1.5, 2)".
  for (std::size_t i = 1; i + 1 < pointed.size(); ++i)
    if (pointed[i] == ',' && digit(i - 1) && digit(i + 1)) {
      pointed[i] = '.';
      commas = true;
    }
  if (!commas) return {};
  double v[3] = {0, 0, 0};
  const int n = read(pointed, v);
  if (n <= 0) return {};
  // Written as a negated test so that NaN, which fails every comparison, gets no advice either.
  for (int i = 0; i < n && i < 3; ++i)
    if (!(std::fabs(v[i]) <= kMaxMagnitude && v[i] >= bounds.lo && v[i] <= bounds.hi)) return {};
  return "; write the decimal point as a point: " + quote(pointed);
}

std::string decimalPointAdvice(std::string_view text, TrackKind kind) {
  // parseValue answers only yes or no, so the count of numbers to check comes from the kind's row.
  return decimalPointAdvice(
      text,
      [kind](std::string_view t, double out[3]) {
        return parseValue(t, kind, out) ? trackKindInfo(kind).numbers : 0;
      },
      boundsOf(kind));
}

static bool number(std::string_view s, double& out) { return readWrittenNumber(trim(s), out); }

// "(a, b[, c])" into up to three numbers; returns how many.
static int tuple(std::string_view s, double out[3]) {
  s = trim(s);
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return 0;
  s = s.substr(1, s.size() - 2);
  int n = 0;
  while (true) {
    // Testing n == 3 before reading keeps a fourth component from being written past out. A tuple
    // refused midway has already set its earlier slots.
    auto comma = s.find(',');
    if (n == 3 || !number(s.substr(0, comma), out[n])) return 0;
    ++n;
    if (comma == std::string_view::npos) return n;
    s.remove_prefix(comma + 1);
  }
}

// "a position", "an alpha": a word with the article it takes (the names of the track kinds
// sound as they are spelt, so their first letter tells).
static std::string withArticle(std::string_view word) {
  const bool vowel = !word.empty() && std::string_view("aeiou").find(word.front()) != word.npos;
  return (vowel ? "an " : "a ") + std::string(word);
}

// How many numbers of `out` a value of the kind sets; 0 if the text is none. Besides numbers:
// `shown` / `hidden` for visibility, `white` for colours.
static int anyValue(std::string_view text, TrackKind kind, double out[3]) {
  text = trim(text);
  const TrackKindInfo& k = trackKindInfo(kind);
  if (kind == TrackKind::Visibility) {
    if (text == "shown" || text == "on" || text == "visible") {
      out[0] = 1;
      return 1;
    }
    if (text == "hidden" || text == "off") {
      out[0] = 0;
      return 1;
    }
    return 0;
  }
  if (kind == TrackKind::Color && text == "white") {
    out[0] = out[1] = out[2] = 255;
    return 3;
  }
  if (k.numbers == 1) return number(text, out[0]) ? 1 : 0;
  if (k.numbers > 1 && tuple(text, out) == k.numbers) return k.numbers;
  // A lone number stands for both components: "2" gives (2, 2).
  if (k.oneForBoth && number(text, out[0])) {
    out[1] = out[0];
    return 2;
  }
  return 0;
}

const char* trackKindName(TrackKind k) { return trackKindInfo(k).name; }
bool alwaysHolds(TrackKind k) { return trackKindInfo(k).holds; }

const char* outOfRange(TrackKind kind, double v) {
  const TrackKindInfo& k = trackKindInfo(kind);
  if (!std::isfinite(v)) return "is not a finite number";
  // The text is built once and kept static, so the pointer returned stays valid after the call.
  if (std::fabs(v) > kMaxMagnitude) {
    static const std::string beyond = "is beyond " + num(kMaxMagnitude) + " either way";
    return beyond.c_str();
  }
  if (!(v >= k.lo && v <= k.hi)) return k.outside;
  if (k.whole && v != std::floor(v)) return "is not a whole number";
  return nullptr;
}

std::optional<int> frameNumber(std::string_view text) {
  double f;
  // The range is tested before the cast to int, which would be undefined for a number too large
  // for it; NaN fails here too.
  if (!number(text, f) || !(f >= 0 && f <= kMaxFrame) || f != std::floor(f)) return std::nullopt;
  return static_cast<int>(f);
}

bool parseValue(std::string_view text, TrackKind kind, double out[3], bool* nonFinite) {
  // Read into a local array first, so that a refused text leaves out untouched. On success only
  // the first n slots are written. nonFinite is set but never cleared, so the caller must start it
  // at false.
  double v[3] = {0, 0, 0};
  int n = anyValue(text, kind, v);
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) {
      if (nonFinite) *nonFinite = true;
      return false;
    }
  std::copy(v, v + n, out);
  return n > 0;
}

KeyListPtr parseKeys(std::string_view text, TrackKind kind, const std::string& file,
                     const std::string& place, const std::function<int(std::size_t)>& lineOf) {
  auto list = std::make_shared<KeyList>();
  std::size_t index = 0, part = 0;
  // part counts every piece, blank ones too, while index counts only keys: in "0: 1;; 5: 2" the
  // last piece is part 2 but key 2 counted from 1. Blank text gives an empty list.
  for (; !text.empty(); ++part) {
    auto semi = text.find(';');
    std::string_view item = trim(text.substr(0, semi));
    text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    if (item.empty()) continue;
    ++index;
    // Always throws, so the code after a failed check can rely on it, as the use of *frame does.
    auto fail = [&](const std::string& why) {
      throw LayoutError(file, place + ", key " + std::to_string(index) + " \"" + shown(item) + "\"",
                        why, lineOf ? lineOf(part) : 0);
    };
    auto sep = item.find_first_of(":=");
    if (sep == std::string_view::npos)
      fail(std::string("expected FRAME: VALUE, the value ") + trackKindInfo(kind).form);
    auto frame = frameNumber(item.substr(0, sep));
    if (!frame) fail("the frame is not a whole number from 0 to " + std::to_string(kMaxFrame));
    std::string_view rest = trim(item.substr(sep + 1));
    Key key;
    key.frame = *frame;
    key.tween = !alwaysHolds(kind);
    // A trailing flag: h / hold, or tween / t on a track whose keys hold by default.
    auto space = rest.find_last_of(" \t)");
    // Looking for ")" as well keeps the space inside "(24, -23)" from being taken for the start of
    // a flag; in "(24, -23) h" the last match is the space before h. Any other last word stays in
    // the value and is judged there.
    if (space != std::string_view::npos && rest[space] != ')') {
      std::string_view flag = rest.substr(space + 1);
      if (flag == "h" || flag == "hold") {
        key.tween = false;
        rest = trim(rest.substr(0, space));
      } else if (flag == "t" || flag == "tween") {
        key.tween = true;
        rest = trim(rest.substr(0, space));
      }
    }
    if (kind == TrackKind::Event) {
      std::string name(rest);
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      if (name.find_first_of(" \t\"") != std::string::npos) fail("an event name has no spaces");
      if (auto c = firstControl(name))
        fail("an event name holds no control characters (it holds " + controlNamed(*c) + ")");
      // The key holds the index its name is about to get, so this must come before the push_back:
      // the first name gets 0.
      key.v[0] = static_cast<double>(list->names.size());
      list->names.push_back(std::move(name));
    } else if (bool nonFinite = false; !parseValue(rest, kind, key.v, &nonFinite)) {
      fail(nonFinite ? std::string("not a finite number")
                     : "not " + withArticle(trackKindName(kind)) + " value: expected " +
                           trackKindInfo(kind).form + decimalPointAdvice(rest, kind));
    } else {
      // Slots the value did not set are tested as well, so what Key starts them with must lie
      // within the kind's range.
      for (double v : key.v)
        if (const char* why = outOfRange(kind, v)) fail(num(v) + " " + why);
    }
    // Comparing with the last key is enough, as those before it already ascend; an equal frame is
    // refused.
    if (!list->keys.empty() && key.frame <= list->keys.back().frame)
      fail("frames must ascend, one key per frame");
    list->keys.push_back(key);
  }
  return list;
}

}  // namespace pb
