#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "picturebook/geometry.h"

namespace pb {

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

// Whether two values agree within a tolerance.
inline bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// Numbers as written by hand: no trailing zeros, at most four decimals.
inline std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", round4(v));
  std::string s(buf);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

}  // namespace pb
