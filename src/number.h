#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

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
  double r = roundHalfAway(roundHalfAway(v * 1e8) / 1e4) / 1e4;
  return r == 0 ? 0 : r;  // no negative zero
}

// Numbers as written by hand: no trailing zeros, at most four decimals.
inline std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", round4(v));
  std::string s(buf);
  // printf writes the decimal point of the C library's locale, which the program may have set
  // to a comma: what stands between the whole digits and the four decimals is written a point.
  const std::size_t point = s.find_first_not_of("-0123456789");
  if (point != std::string::npos && point > 0 && s[point - 1] >= '0' && s[point - 1] <= '9' &&
      s.size() >= point + 5)
    s = s.substr(0, point) + "." + s.substr(s.size() - 4);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

}  // namespace pb
