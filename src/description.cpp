#include "description.h"

namespace pb {

const char* kindName(Description::Kind k) {
  switch (k) {
    case Description::Kind::Scene: return "scene";
    case Description::Kind::View: return "view";
    case Description::Kind::Component: return "component";
    case Description::Kind::Fragment: return "fragment";
  }
  return "?";
}

int Description::lineOf(std::string_view key) const {
  for (auto& [k, line] : lines)
    if (k == key) return line;
  return 0;
}

std::string Description::rootName() const {
  switch (kind) {
    case Kind::Scene: return "Scene";
    case Kind::View: return "Layer";
    default: {
      auto dot = module.rfind('.');
      return dot == std::string::npos ? module : module.substr(dot + 1);
    }
  }
}

const KeyListPtr& emptyKeys() {
  static const KeyListPtr empty = std::make_shared<const KeyList>();
  return empty;
}

}  // namespace pb
