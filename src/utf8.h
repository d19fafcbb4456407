#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "picturebook/limits.h"

namespace pb {

// UTF-8 text and names as errors and printed output show them.

// The length of the UTF-8 sequence that starts `s` (1 to 4), or 0 where it is not one: a
// stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF or a
// sequence cut short.
inline std::size_t utf8Length(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  unsigned c = b(0);
  if (c < 0x80) return 1;
  std::size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
  if (n == 0 || c > 0xf4 || s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((b(i) & 0xc0) != 0x80) return 0;
  if (c == 0xe0 && b(1) < 0xa0) return 0;  // overlong
  if (c == 0xed && b(1) > 0x9f) return 0;  // a surrogate
  if (c == 0xf0 && b(1) < 0x90) return 0;  // overlong
  if (c == 0xf4 && b(1) > 0x8f) return 0;  // past U+10FFFF
  return n;
}

// The code point of the UTF-8 sequence of `n` bytes (as utf8Length gives it) that starts `s`.
inline char32_t utf8Code(std::string_view s, std::size_t n) {
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  switch (n) {
    case 1:
      return b(0);
    case 2:
      return (b(0) & 0x1f) << 6 | (b(1) & 0x3f);
    case 3:
      return (b(0) & 0x0f) << 12 | (b(1) & 0x3f) << 6 | (b(2) & 0x3f);
    case 4:
      return (b(0) & 0x07) << 18 | (b(1) & 0x3f) << 12 | (b(2) & 0x3f) << 6 | (b(3) & 0x3f);
    default:
      return 0xfffd;
  }
}

// Characters that text output never carries as they are: the C0 and C1 controls and DEL,
// which move the cursor or drive a terminal, and the bidirectional formatting characters,
// which reorder the text after them on the line.
inline bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The first control character (isControl) of UTF-8 text, if it holds one.
inline std::optional<char32_t> firstControl(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = utf8Length(s.substr(i));
    if (n == 0) return std::nullopt;  // not text: said elsewhere
    if (char32_t c = utf8Code(s.substr(i), n); isControl(c)) return c;
    i += n;
  }
  return std::nullopt;
}

// A character as a reason names it: "U+001B".
inline std::string controlNamed(char32_t c) {
  char hex[12];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  return hex;
}

// A name as an error shows it, so that the error stays one line of text: control
// characters, backslashes and bytes that are not UTF-8 escaped (\n, \t, \\, \x0b, \u202e), and
// a name longer than `max` bytes cut there, with its length.
inline std::string shown(std::string_view name, std::size_t max = kShownBytes) {
  std::string out;
  std::size_t i = 0;
  for (; i < name.size() && out.size() < max;) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    std::size_t n = utf8Length(name.substr(i));
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (n == 1 && c >= 0x20 && c != 0x7f)
      out += static_cast<char>(c);
    else if (n > 1 && isControl(utf8Code(name.substr(i), n))) {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(utf8Code(name.substr(i), n)));
      out += hex;
    } else if (n > 1)
      out.append(name.substr(i, n));
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
    i += n > 1 ? n : 1;
  }
  if (i < name.size()) out += "... (" + std::to_string(name.size()) + " bytes)";
  return out;
}

// `name`, shown as above between backticks.
inline std::string quote(std::string_view name) {
  std::string out(1, '`');
  out += shown(name);
  out += '`';
  return out;
}

}  // namespace pb
