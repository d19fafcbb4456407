/*
 * Joins the parts of a layout error into one line, such as "a.yaml:12: place: reason (inserted at
 * b.yaml:3)", leaving out a line number of 0 or less and an empty place or insertion point.
 */
#include "picturebook/layout_error.h"

#include "picturebook/limits.h"
#include "utf8.h"

namespace pb {

std::string LayoutError::format(const std::string& file, int line, const std::string& place,
                                const std::string& reason, const std::string& insertedAt) {
  std::string s = shown(file, kShownPathBytes);
  if (line > 0) {
    s += ':';
    s += std::to_string(line);
  }
  if (!s.empty()) s += ": ";
  if (!place.empty()) {
    s += place;
    s += ": ";
  }
  s += reason;
  if (!insertedAt.empty()) {
    s += " (inserted at ";
    s += shown(insertedAt, kShownPathBytes);
    s += ')';
  }
  return s;
}

}  // namespace pb
