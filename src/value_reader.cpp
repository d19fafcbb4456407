/*
 * Turns YAML nodes into checked numbers, lists, colours, names, paths and blend factors, and
 * refuses bad input with a message naming the property. Single numbers and list items alike are
 * parsed by `scalarNumber`; the `number` overloads and `numbers` add limits, and the more specific
 * readers build on those. The readers keep no state between calls, so they can be called in any
 * order. `place` and the node are handed to `fail` to say where the trouble is. Code after a
 * `fail` relies on it not returning: it goes on to use the value as if the test had passed.
 */
#include "value_reader.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "number.h"
#include "paths.h"
#include "utf8.h"

namespace pb {

// Words a node for the "not ..." end of an error. Undefined and null nodes are tested first, and
// only what is left is read as a scalar, where `quote` escapes and shortens the text.
std::string asWritten(const YAML::Node& n) {
  if (!n.IsDefined() || n.IsNull()) return "nothing";
  if (n.IsSequence()) return "a list";
  if (n.IsMap()) return "a map";
  return quote(n.Scalar());
}

// Yields nothing where the text is no number, but infinity and NaN are returned as values, so that
// `numbers` can tell "not a number" from "not a finite number".
std::optional<double> ValueReader::scalarNumber(const YAML::Node& n) {
  if (!n.IsScalar()) return std::nullopt;
  const std::string& s = n.Scalar();
  // Drops trailing whitespace: for "12 \n" the last other character is at 1, so 2 characters stay.
  // For text that is all whitespace npos + 1 wraps to 0, giving an empty view.
  const std::string_view text =
      std::string_view(s).substr(0, s.find_last_not_of(" \t\n\v\f\r") + 1);
  double v = 0;
  if (readWrittenNumber(text, v)) return v;
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (const char* spelt : {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})
    if (s == spelt) return inf;
  for (const char* spelt : {"-.inf", "-.Inf", "-.INF"})
    if (s == spelt) return -inf;
  for (const char* spelt : {".nan", ".NaN", ".NAN"})
    if (s == spelt) return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

std::string ValueReader::numberAdvice(const YAML::Node& n, NumberBounds bounds) {
  if (!n.IsScalar()) return {};
  // Reads a candidate text by wrapping it in a scalar node, so advice follows the same rules as
  // the input itself. It returns how many numbers it stored, 1 or 0.
  auto one = [](std::string_view t, double out[3]) {
    const std::optional<double> read = scalarNumber(YAML::Node(std::string(t)));
    if (read) out[0] = *read;
    return read ? 1 : 0;
  };
  return decimalPointAdvice(n.Scalar(), one, bounds);
}

double ValueReader::number(const YAML::Node& n, const std::string& place, const char* what) {
  return number(n, place, what, std::string("`") + what + "` expects a number");
}

// `bounds` only shapes the advice given for unreadable text; callers that need a narrower range
// must test the result themselves.
double ValueReader::number(const YAML::Node& n, const std::string& place, const char* what,
                           const std::string& expected, NumberBounds bounds) {
  const std::optional<double> read = scalarNumber(n);
  if (!read) fail(n, place, expected + ", not " + asWritten(n) + numberAdvice(n, bounds));
  const double v = *read;
  // The Position kind stands for the general magnitude limit here, whatever property is being
  // read.
  if (const char* why = outOfRange(TrackKind::Position, v))
    fail(n, place, std::string("`") + what + "` " + why);
  return v;
}

double ValueReader::number(const YAML::Node& n, const std::string& place, const char* what,
                           double lo, double hi, const char* range) {
  double v = number(n, place, what, std::string("`") + what + "` expects a number", {lo, hi});
  // The negated form also refuses NaN, for which both comparisons are false.
  if (!(v >= lo && v <= hi))
    fail(n, place, std::string("`") + what + "` is " + num(v) + ", not " + range);
  return v;
}

int ValueReader::whole(const YAML::Node& n, const std::string& place, const char* what, double lo,
                       double hi) {
  const double v =
      number(n, place, what, std::string("`") + what + "` expects a whole number", {lo, hi, true});
  // Tested before the range, so 2.5 is reported as not whole even where it is also out of range.
  if (v != std::floor(v))
    fail(n, place, std::string("`") + what + "` is " + num(v) + ", not a whole number");
  if (!(v >= lo && v <= hi))
    fail(n, place,
         std::string("`") + what + "` is " + num(v) + ", not a whole number from " + num(lo) +
             " to " + num(hi));
  // The range test above is what keeps this cast defined, so `lo` and `hi` must themselves fit an
  // int.
  return static_cast<int>(v);
}

int ValueReader::oneOf(const YAML::Node& n, const std::string& place, const char* what,
                       std::initializer_list<int> values, const char* meaning) {
  int v = whole(n, place, what);
  if (std::find(values.begin(), values.end(), v) == values.end())
    fail(n, place,
         std::string("`") + what + "` is " + std::to_string(v) + ", not one of " + meaning);
  return v;
}

// The result holds exactly `count` values, which lets `pair`, `size` and `color` index it without
// a check.
std::vector<double> ValueReader::numbers(const YAML::Node& n, const std::string& place,
                                         const char* what, std::size_t count, const char* shape,
                                         double lo, double hi, const char* range) {
  std::string expected = std::string("`") + what + "` expects " +
                         (shape ? std::string(shape) + ", " : "") + "a list of " +
                         std::to_string(count) + " numbers";
  if (!n.IsSequence()) fail(n, place, expected + ", not " + asWritten(n));
  if (n.size() != count) fail(n, place, expected + ", not " + std::to_string(n.size()));
  std::vector<double> v;
  std::size_t i = 0;
  for (auto x : n) {
    ++i;
    const std::optional<double> read = scalarNumber(x);
    const bool ok = read.has_value();
    const double d = read.value_or(0);
    // For [1, x, 3] the second pass reads nothing, so `ok` is false and the error names item 2,
    // counted from one.
    if (!ok || !std::isfinite(d))
      fail(x, place,
           expected + ": item " + std::to_string(i) + ", " + asWritten(x) + ", is not " +
               (ok ? "a finite number" : "a number" + numberAdvice(x, {lo, hi})));
    // Without `range` the general limit applies, and `lo` and `hi` serve only the advice.
    if (range) {
      if (!(d >= lo && d <= hi))
        fail(x, place, std::string("`") + what + "` is " + num(d) + ", not " + range);
    } else if (const char* why = outOfRange(TrackKind::Position, d)) {
      fail(x, place, std::string("`") + what + "` " + why);
    }
    v.push_back(d);
  }
  return v;
}

Vec2 ValueReader::pair(const YAML::Node& n, const std::string& place, const char* what,
                       const char* shape) {
  auto v = numbers(n, place, what, 2, shape);
  return {v[0], v[1]};
}

Size ValueReader::size(const YAML::Node& n, const std::string& place, const char* what) {
  auto v = numbers(n, place, what, 2, "[x, y]", 0, kMaxMagnitude, "a size (0 or more)");
  return {v[0], v[1]};
}

// A single 2 becomes {2, 2}. Anything but a scalar goes to `pair`, whose error names both accepted
// forms.
Vec2 ValueReader::pairOrOne(const YAML::Node& n, const std::string& place, const char* what) {
  if (n.IsScalar()) {
    double v = number(n, place, what, std::string("`") + what + "` expects one number or [x, y]");
    return {v, v};
  }
  return pair(n, place, what, "one number or [x, y]");
}

Color ValueReader::color(const YAML::Node& n, const std::string& place, const char* what) {
  // The match is exact: `White` falls through to `numbers` and is refused as not a list.
  if (n.IsScalar() && n.Scalar() == "white") return {};
  auto v =
      numbers(n, place, what, 3, "`white` or [r, g, b]", 0, 255, "a colour component (0 to 255)");
  return {v[0], v[1], v[2]};
}

// Tabs and line breaks count as control characters too: "a\tb" is refused naming U+0009.
void ValueReader::oneLine(const YAML::Node& n, const std::string& place, const char* what,
                          std::string_view v, const char* kind) {
  if (auto c = firstControl(v))
    fail(n, place,
         std::string("`") + what + "` " + quote(v) + " holds a control character (" +
             controlNamed(*c) + "): " + kind + " is one line of plain text");
}

std::string ValueReader::name(const YAML::Node& n, const std::string& place, const char* what) {
  std::string v = str(n, place, what);
  oneLine(n, place, what, v, "a name");
  return v;
}

std::string ValueReader::artPath(const YAML::Node& n, const std::string& place, const char* what,
                                 std::string path) {
  // A NUL would end the path where the file system is asked for it: a path holding a control
  // character is refused as a name holding one is.
  oneLine(n, place, what, path, "a path");
  if (!validArtPath(path))
    fail(n, place,
         std::string("`") + what + "` " + quote(path) +
             " is no path inside the art folder (a relative name, without `.` or `..` parts)");
  return path;
}

// A scalar must be a known name, so a lone number is refused; factors come as a list in the order
// source, destination.
BlendFunc ValueReader::blend(const YAML::Node& n, const std::string& place) {
  if (n.IsScalar()) {
    if (auto named = blendNamed(n.Scalar())) return *named;
    fail(n, place,
         "`blend` is [src, dst], two GL factor numbers, or alpha, premultiplied or additive");
  }
  if (!n.IsSequence() || n.size() != 2)
    fail(n, place,
         "`blend` expects [src, dst], a list of 2 numbers, not " +
             (n.IsSequence() ? std::to_string(n.size()) : asWritten(n)));
  int f[2];
  for (std::size_t i = 0; i < 2; ++i) {
    f[i] = whole(n[i], place, "blend");
    // [1, 771] passes, 1 by equality and 771 within 768 to 776, while 777 falls between the ranges
    // and is refused.
    if (!(f[i] == 0 || f[i] == 1 || (f[i] >= 768 && f[i] <= 776) ||
          (f[i] >= 32769 && f[i] <= 32772)))
      fail(n[i], place,
           "`blend` is " + std::to_string(f[i]) +
               ", not a GL blend factor (0, 1, 768 to 776, 32769 to 32772)");
  }
  return {f[0], f[1]};
}
}  // namespace pb
