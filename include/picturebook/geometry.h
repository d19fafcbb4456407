#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pb {

struct Vec2 {
  double x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Size {
  double w = 0, h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Color {
  double r = 255, g = 255, b = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

// GL blend factors, source and destination.
struct BlendFunc {
  int src = 1, dst = 771;
  friend bool operator==(const BlendFunc&, const BlendFunc&) = default;
};

// The blend pairs that descriptions may write by name: `alpha` {770, 771} (source alpha over
// what is below), `premultiplied` {1, 771} (colours that carry their alpha already) and
// `additive` {770, 1} (light added to what is below).
struct NamedBlend {
  const char* name;
  BlendFunc blend;
};
// A constant of each file that includes it (see picturebook/limits.h), and so are the two
// functions below that read it: a function shared by every file may not use a table each file
// has of its own.
constexpr NamedBlend kBlendNames[] = {
    {"alpha", {770, 771}}, {"premultiplied", {1, 771}}, {"additive", {770, 1}}};
// The name of a blend pair; null where it has none.
static inline const char* blendName(BlendFunc b) {
  for (auto& n : kBlendNames)
    if (n.blend == b) return n.name;
  return nullptr;
}
static inline std::optional<BlendFunc> blendNamed(std::string_view name) {
  for (auto& n : kBlendNames)
    if (name == n.name) return n.blend;
  return std::nullopt;
}

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  double det() const { return a * d - b * c; }
  // Maps a point back into local space; false where the transform is singular.
  bool invert(Vec2 p, Vec2& out) const {
    double k = det();
    if (!std::isfinite(k) || std::fabs(k) < 1e-12) return false;
    double x = p.x - tx, y = p.y - ty;
    out = {(d * x - c * y) / k, (a * y - b * x) / k};
    return std::isfinite(out.x) && std::isfinite(out.y);
  }
};

// std::round, written out so that it compiles to a few instructions where the library's is a
// call (timelines round every position, scale and skew they set): halves away from zero, the
// sign of zero kept, NaN and infinities as they are.
inline double roundHalfAway(double x) {
  if (!(std::fabs(x) < 0x1p52)) return x;  // a whole number already, or no number
  double t = static_cast<double>(static_cast<std::int64_t>(x));  // towards zero
  if (std::fabs(x - t) >= 0.5) t += x < 0 ? -1.0 : 1.0;          // x - t is exact
  return std::copysign(t, x);
}

}  // namespace pb
