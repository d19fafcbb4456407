#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// Numbers are read by a from_chars for double: the standard library's where it has one, else
// fast_float's (libc++ 14 has none). CMake finds out and says which in PB_FAST_FLOAT;
// a build without it takes the standard one where the library says it has it.
#if !defined(PB_FAST_FLOAT) && !defined(__cpp_lib_to_chars)
#define PB_FAST_FLOAT 1
#endif
#if defined(PB_FAST_FLOAT) && PB_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

#include "picturebook/geometry.h"

namespace pb {

// Whether `s` is, all of it, one number as from_chars reads it: decimal digits with a point
// and an exponent or without, `inf`, `infinity` and `nan` in any case, a `-` but no `+`, no
// space; one outside what a double holds (`1e400`, `1e-400`) is none. Read as the C locale
// reads it, whatever locale the program set (a comma for a point would stop strtod at `0.5`).
inline bool readNumber(std::string_view s, double& out) {
  const char* const end = s.data() + s.size();
#if defined(PB_FAST_FLOAT) && PB_FAST_FLOAT
  double v = 0;
  auto [p, ec] = fast_float::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return false;
  // fast_float gives an infinity or a zero where the standard's says out of range.
  const char* digits = s.data() + (s.front() == '-');
  if (std::isinf(v) && *digits != 'i' && *digits != 'I') return false;
  if (v == 0)
    for (; digits != end && *digits != 'e' && *digits != 'E'; ++digits)
      if (*digits >= '1' && *digits <= '9') return false;
  out = v;
  return true;
#else
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
#endif
}

// A number as a description, a key list, a statement or the command line writes it, the one
// rule every reader of them reads by: readNumber's, with one `+` before it or none (`+1`,
// `+.5`; `+-1` and `++1` are none).
inline bool readWrittenNumber(std::string_view s, double& out) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  return readNumber(s, out);
}

// Four decimals of the decimal number a value stands for: the value is first rounded to
// eight decimals, so that binary noise does not tip a half down (18.4671 / 6 is 3.07785,
// stored 3.0779, though the double comes out a hair under it).
inline double round4(double v) {
  if (std::fabs(v) < 1e7) {
    // The same in whole numbers, as far as they are exact: the eight decimals n of the value
    // rounded to four, m, then back. Below 1e7, n / 1e4 as a double lies no closer than 1e-4 to
    // a half unless it is one, so that rounding it agrees with rounding the whole numbers.
    const double p = v * 1e8;
    auto n = static_cast<std::int64_t>(p);  // towards zero, then half away from it
    const double f = p - static_cast<double>(n);
    n += static_cast<std::int64_t>(f >= 0.5) - static_cast<std::int64_t>(f <= -0.5);
    const std::int64_t m = (n < 0 ? n - 5000 : n + 5000) / 10000;
    return m == 0 ? 0 : static_cast<double>(m) / 1e4;  // no negative zero
  }
  // From 2^52 on every double is a whole number, its own four decimals (and v * 1e8 would
  // overflow to an infinity near the largest ones); NaN and the infinities are as they are.
  if (!(std::fabs(v) < 0x1p52)) return v;
  double r = roundHalfAway(roundHalfAway(v * 1e8) / 1e4) / 1e4;
  return r == 0 ? 0 : r;  // no negative zero
}

// `v` as printf writes it with `format` ("%.*f", "%.*g") and `precision`, the decimal point a
// point: printf writes the point of the C library's locale, which the program may have set to a
// comma. What stands between the leading digits and the next digit is that point.
inline std::string printed(const char* format, int precision, double v) {
  char buf[400];  // the fixed digits of any double, with 17 decimals
  const int n = std::snprintf(buf, sizeof buf, format, precision, v);
  const std::size_t len = n > 0 ? std::min(static_cast<std::size_t>(n), sizeof buf - 1) : 0;
  auto digit = [&](std::size_t i) { return buf[i] >= '0' && buf[i] <= '9'; };
  std::size_t i = 0;
  while (i < len && (buf[i] == '-' || digit(i))) ++i;
  std::string s(buf, i);
  if (i > 0 && i < len && digit(i - 1) && buf[i] != 'e') {
    s += '.';
    while (i < len && !digit(i)) ++i;
  }
  s.append(buf + i, len - i);
  return s;
}

// Trailing zeros of the decimals dropped, and the point with them where none are left.
inline std::string trimmed(std::string s) {
  if (s.find('.') == std::string::npos || s.find('e') != std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Numbers as written by hand: no trailing zeros, at most four decimals.
inline std::string num(double v) {
  std::string s = trimmed(printed("%.*f", 4, round4(v)));
  return s == "-0" ? "0" : s;
}

// Whether two values agree within a tolerance.
inline bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// Whether a value `got` is the `want` it is held to within `half` either way (half a unit of
// the last decimal held): past it by no more than the noise of doubles, a few units in the last
// place of the two and of the numbers `got` is made of (`of`, the largest of their magnitudes),
// so that the rule holds at every size and precision (a fixed slack would hold `1.00000000e-3`
// to 1e-9 where it states 5e-12, and 1 to 1.0000500001 where 0.00005 is the bound).
inline bool heldTo(double got, double want, double half, double of = 0) {
  const double noise =
      4 * std::numeric_limits<double>::epsilon() * std::max({of, std::fabs(got), std::fabs(want)});
  return near(got, want, half + noise);
}

// The number a text that num() or numBeside() wrote reads as.
inline double numRead(std::string_view text) {
  double x = 0;
  readNumber(text, x);
  return x;
}

// A value written beside another that it differs from (a built value beside the one stated, a
// key beside the bound it passes): as num() writes it, or where that does not read within a
// tenth of the difference between the two, with as many decimals as it takes to (0.99978 beside
// 0.9998: "0.99978", not "0.9998"; 0.00004 beside 0.0001: "0.00004", not "0"), so that each
// number reads as itself and not as the other.
inline std::string numBeside(double v, double other) {
  std::string s = num(v);
  if (v == other || !std::isfinite(v)) return s;
  const double within = std::fabs(v - other) / 10;
  for (int decimals = 5; !(std::fabs(numRead(s) - v) <= within); ++decimals) {
    if (decimals > 17) {  // the fewest significant digits that read as the value itself
      for (int digits = 1; digits <= 17; ++digits)
        if (numRead(s = printed("%.*g", digits, v)) == v) break;
      break;
    }
    s = trimmed(printed("%.*f", decimals, v));
  }
  return s;
}

// A stated value and the built one that differs from it, as a finding shows them: the stated
// one beside the built one, then the built one beside the stated one's text.
inline std::pair<std::string, std::string> numsApart(double stated, double built) {
  std::string s = numBeside(stated, built);
  return {s, numBeside(built, numRead(s))};
}

}  // namespace pb
