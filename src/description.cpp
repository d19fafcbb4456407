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

int Description::lineOf(std::string_view key) const {
  for (auto& [k, line] : lines)
    if (k == key) return line;
  return 0;
}

std::string rootName(Description::Kind kind, std::string_view module) {
  switch (kind) {
    case Description::Kind::Scene:
      return "Scene";
    case Description::Kind::View:
      return "Layer";
    default: {
      auto dot = module.rfind('.');
      return std::string(dot == std::string_view::npos ? module : module.substr(dot + 1));
    }
  }
}

std::string recordsDiffer(const Description& a, const Description& b) {
  if (!(a.expect == b.expect)) return "expect";
  if (a.lines != b.lines || a.clipLines != b.clipLines) return "the lines of its keys";
  if (a.bones.size() != b.bones.size()) return "bones";
  for (std::size_t i = 0; i < a.bones.size(); ++i) {
    auto &x = a.bones[i], &y = b.bones[i];
    if (!(x.built == y.built) || x.line != y.line) return "bone " + quote(x.name) + " built";
    if (x.skins.size() != y.skins.size()) return "bone " + quote(x.name) + " skins";
    for (std::size_t j = 0; j < x.skins.size(); ++j)
      if (!(x.skins[j].built == y.skins[j].built) || x.skins[j].line != y.skins[j].line)
        return "skin " + quote(x.skins[j].name) + " built";
  }
  return {};
}

std::string Description::rootName() const { return pb::rootName(kind, module); }

const KeyListPtr& emptyKeys() {
  static const KeyListPtr empty = std::make_shared<const KeyList>();
  return empty;
}

}  // namespace pb
