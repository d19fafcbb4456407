#pragma once
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "key_list.h"
#include "nearest.h"
#include "picturebook/geometry.h"
#include "picturebook/layout_error.h"
#include "utf8.h"

namespace pb {

// How a YAML value reads in an error: `as written`, or what it is.
std::string asWritten(const YAML::Node& n);

// Reads the values of a description (texts, flags, numbers within their ranges, pairs, sizes,
// colours, artwork paths, blend pairs), each error naming the file, the place and the line.
class ValueReader {
 public:
  explicit ValueReader(std::string file) : file_(std::move(file)) {}

  static int lineOf(const YAML::Node& n) {
    return n.IsDefined() && n.Mark().line >= 0 ? n.Mark().line + 1 : 0;
  }

  [[noreturn]] void fail(const YAML::Node& at, const std::string& place, const std::string& why) {
    throw LayoutError(file_, place, why, lineOf(at));
  }

  void allow(const YAML::Node& map, const std::string& place,
             std::initializer_list<const char*> keys) {
    allowAny(map, place, keys);
  }
  template <class Keys>
  void allowAny(const YAML::Node& map, const std::string& place, const Keys& keys) {
    if (!map.IsMap()) fail(map, place, "expected a map");
    for (auto it : map) {
      auto k = key(it.first, place);
      if (std::none_of(std::begin(keys), std::end(keys), [&](const char* a) { return k == a; }))
        fail(it.first, place,
             "unknown key " + quote(k) +
                 (k.find(')') != std::string::npos
                      ? " (inside { } write a pair as [x, y])"
                      : didYouMean(nearestNames(
                            k, std::vector<std::string>(std::begin(keys), std::end(keys))))));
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
    if (!n.IsScalar())
      fail(n, place, std::string("`") + what + "` expects a text, not " + asWritten(n));
    return n.as<std::string>();
  }
  // A name (of a node, bone, skin or clip): a text without control characters (isControl),
  // which would forge lines or drive a terminal where the name is printed.
  std::string name(const YAML::Node& n, const std::string& place, const char* what);
  bool flag(const YAML::Node& n, const std::string& place, const char* what) {
    return scalar<bool>(n, place, what);
  }
  // A number of a description: finite, and no coordinate, size, scale or angle beyond
  // kMaxMagnitude, so that what is built from it stays far from overflow. Every single number
  // (a scale or skew written as one number for both included) is read here; `expected` says
  // what the place takes where the value is no number.
  double number(const YAML::Node& n, const std::string& place, const char* what);
  // `bounds`: what the place takes of it, so that a number written with a decimal comma is told
  // how to write it where it would be taken written so (decimalPointAdvice).
  double number(const YAML::Node& n, const std::string& place, const char* what,
                const std::string& expected, NumberBounds bounds = {});
  // The number a YAML value writes, or none where the value is no scalar or no number: all of
  // the text one number as every reader of written numbers reads it (readWrittenNumber, whatever
  // locale the program set), but for spaces after it, which the YAML library's conversion to
  // double takes too (a quoted "1 ", though not " 1"); or `.inf`, `-.inf`, `.nan` as YAML spells
  // them. Every number that is a YAML value of its own is read here, a `built` one's included.
  static std::optional<double> scalarNumber(const YAML::Node& n);
  // What to write for a scalar that is no number where it is written with decimal commas and
  // would be one that `bounds` takes written with points (decimalPointAdvice), else nothing.
  static std::string numberAdvice(const YAML::Node& n, NumberBounds bounds);
  // A number within [lo, hi]; `range` says what it must be ("0 to 255").
  double number(const YAML::Node& n, const std::string& place, const char* what, double lo,
                double hi, const char* range);
  // A whole number within [lo, hi]: every whole number of a description (tags, z-orders, counts,
  // frames, enumerations) is read here, and none is beyond kMaxMagnitude either way.
  int whole(const YAML::Node& n, const std::string& place, const char* what,
            double lo = -kMaxMagnitude, double hi = kMaxMagnitude);
  // One of the values an enumeration has.
  int oneOf(const YAML::Node& n, const std::string& place, const char* what,
            std::initializer_list<int> values, const char* meaning);
  // A list of `count` numbers, `shape` saying what they are ("[x, y]").
  std::vector<double> numbers(const YAML::Node& n, const std::string& place, const char* what,
                              std::size_t count, const char* shape = nullptr,
                              double lo = -kMaxMagnitude, double hi = kMaxMagnitude,
                              const char* range = nullptr);
  Vec2 pair(const YAML::Node& n, const std::string& place, const char* what,
            const char* shape = "[x, y]");
  // A size: two numbers, neither negative.
  Size size(const YAML::Node& n, const std::string& place, const char* what);
  Vec2 pairOrOne(const YAML::Node& n, const std::string& place, const char* what);
  Color color(const YAML::Node& n, const std::string& place, const char* what);
  // A path of artwork: a relative name inside the art folder, without control characters.
  std::string artPath(const YAML::Node& n, const std::string& place, const char* what,
                      std::string path);
  // A blend pair: two GL blend factors, by number (0, 1, 768 to 776, 32769 to 32772), or the
  // name of a pair (`alpha`, `premultiplied`, `additive`).
  BlendFunc blend(const YAML::Node& n, const std::string& place);

 protected:
  std::string file_;

 private:
  // Refuses a text holding a control character (isControl); `kind` ("a name") says what it is.
  void oneLine(const YAML::Node& n, const std::string& place, const char* what, std::string_view v,
               const char* kind);
};

}  // namespace pb
