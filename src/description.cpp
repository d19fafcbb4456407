/*
 * Small lookups on a parsed description, and a comparison of two readings of it. The line lookups
 * scan short lists and report a missing entry by a fallback value or null. The comparison walks
 * bones and their skins in step and stops at the first difference.
 */
#include "description.h"

#include "picturebook/layout_error.h"
#include "utf8.h"

namespace pb {

const char* kindName(Description::Kind k) {
  switch (k) {
    case Description::Kind::Scene:
      return "scene";
    case Description::Kind::View:
      return "view";
    case Description::Kind::Component:
      return "component";
    case Description::Kind::Fragment:
      return "fragment";
  }
  return "?";
}

int lineOf(const KeyLines& lines, std::string_view key, int otherwise) {
  // The first match wins if a key is listed twice.
  for (auto& [k, line] : lines)
    if (k == key) return line;
  return otherwise;
}

// The member hides the free function of the same name, so `pb::` is needed to reach it.
int Description::lineOf(std::string_view key) const { return pb::lineOf(lines, key); }

std::string rootName(Description::Kind kind, std::string_view module) {
  switch (kind) {
    case Description::Kind::Scene:
      return "Scene";
    case Description::Kind::View:
      return "Layer";
    default: {
      // "bedroom.TBeizi" has its last dot at 7 and gives "TBeizi"; a module without a dot is
      // returned whole.
      auto dot = module.rfind('.');
      return std::string(dot == std::string_view::npos ? module : module.substr(dot + 1));
    }
  }
}

std::string recordsDiffer(const Description& a, const Description& b) {
  if (!(a.expect == b.expect)) return "expect";
  if (a.lines != b.lines || a.clipLines != b.clipLines) return "the lines of its keys";
  // Sizes are compared before the loop, as it indexes both lists by `i`.
  if (a.bones.size() != b.bones.size()) return "bones";
  for (std::size_t i = 0; i < a.bones.size(); ++i) {
    auto &x = a.bones[i], &y = b.bones[i];
    if (!(x.built == y.built) || x.line != y.line || x.lines != y.lines)
      return "bone " + quote(x.name) + " built";
    if (x.keyLines != y.keyLines) return "the key-list lines of bone " + quote(x.name);
    if (x.skins.size() != y.skins.size()) return "bone " + quote(x.name) + " skins";
    for (std::size_t j = 0; j < x.skins.size(); ++j) {
      auto &s = x.skins[j], &t = y.skins[j];
      if (!(s.built == t.built) || s.line != t.line || s.lines != t.lines)
        return "skin " + quote(s.name) + " built";
      if (s.keyLines != t.keyLines) return "the key-list lines of skin " + quote(s.name);
    }
  }
  return {};
}

std::string Description::rootName() const { return pb::rootName(kind, module); }

const KeyListLines* linesOf(const std::vector<KeyListLines>& lines, TrackKind kind) {
  for (auto& l : lines)
    if (l.kind == kind) return &l;
  return nullptr;
}

const KeyListPtr& emptyKeys() {
  // One object for the whole run: forEachRigTrack keeps a reference to the returned pointer in its
  // RigTrack.
  static const KeyListPtr empty = std::make_shared<const KeyList>();
  return empty;
}

}  // namespace pb
