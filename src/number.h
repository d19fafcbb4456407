#pragma once
#include <cstdio>
#include <string>

#include "picturebook/geometry.h"

namespace pb {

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
