#pragma once
#include <yaml-cpp/yaml.h>

#include <string>

namespace pb {

// YAML merge keys: `<<: *name` in a map (or `<<: [*a, *b]`) gives it every key of the maps
// named that it does not have itself, the first map listed before later ones; the merged
// keys follow the map's own, so a node's kind stays its first key. A quoted "<<" is a plain
// key. Each map is worked on once, however many aliases name it. Errors name `file`.
void mergeKeys(YAML::Node root, const std::string& file);

}  // namespace pb
