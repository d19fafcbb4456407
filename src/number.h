#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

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

// The number a text that num() or numBeside() wrote reads as.
inline double numRead(const std::string& text) {
  double x = 0;
  std::from_chars(text.data(), text.data() + text.size(), x);
  return x;
}

// A value written beside another that it differs from (a built value beside the one stated, a
// key beside the bound it passes): as num() writes it, or where that reads as `other`, with as
// many decimals as it takes to read otherwise (0.99978 beside 0.9998: "0.99978", not "0.9998").
inline std::string numBeside(double v, double other) {
  std::string s = num(v);
  if (v == other || !std::isfinite(v)) return s;
  char buf[400];  // the fixed digits of any double, with 17 decimals
  for (int decimals = 5; numRead(s) == other; ++decimals) {
    if (decimals > 17) {  // the shortest text that reads as the value itself
      s.assign(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
      break;
    }
    s.assign(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// A stated value and the built one that differs from it, as a finding shows them: the stated
// one so that it does not read as the built one, then the built one so that it does not read as
// the stated one's text.
inline std::pair<std::string, std::string> numsApart(double stated, double built) {
  std::string s = numBeside(stated, built);
  return {s, numBeside(built, numRead(s))};
}

}  // namespace pb
