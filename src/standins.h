#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pb {

// The list of the layouts that no description defines, the stand-ins: a file of res/.
inline constexpr const char* kStandinsFile = "standins.yaml";

// One line of the stand-ins, `module.path: component|view`, as written.
struct StandinEntry {
  std::string path, kind;
  int line = 0;
};
// Reads the stand-ins: a map of module paths to kinds (checked by the registry). Errors name
// `file` and the line.
std::vector<StandinEntry> readStandinList(std::string_view yaml, const std::string& file);
// The same entries in a ready form, and back.
std::string compileStandinList(const std::vector<StandinEntry>& entries);
std::vector<StandinEntry> loadStandinList(std::string_view ready);

}  // namespace pb
