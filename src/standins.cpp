#include "standins.h"

#include <yaml-cpp/yaml.h>

#include <cstdlib>

#include "picturebook/layout_error.h"
#include "yaml_scan.h"

namespace pb {

std::vector<StandinEntry> readStandinList(std::string_view yaml, const std::string& file) {
  // yaml-cpp counts lines from zero, entries and errors from one.
  auto line = [](const YAML::Node& n) { return n.Mark().line + 1; };
  std::vector<StandinEntry> out;
  try {
    // The refusals of any description: its size, UTF-8 text, one document, no key twice.
    scanYaml(yaml, file);
    YAML::Node list = YAML::Load(std::string(yaml));
    if (list.IsNull()) return out;  // no stand-ins
    if (!list.IsMap())
      throw LayoutError(file, "",
                        std::string(kStandinsFile) + " must be a map of module: component|view",
                        line(list));
    for (auto s : list) {
      if (!s.first.IsScalar())
        throw LayoutError(file, "", "a stand-in is named by its module path", line(s.first));
      // A kind that is null, a list or a map becomes an empty string; the entry is kept.
      out.push_back({s.first.Scalar(), s.second.IsScalar() ? s.second.Scalar() : std::string(),
                     line(s.first)});
    }
  } catch (const YAML::Exception& e) {
    throw LayoutError(file, "", yamlProblem(e.msg, yaml, e.mark.line),
                      e.mark.line >= 0 ? e.mark.line + 1 : 0);
  }
  return out;
}

std::string compileStandinList(const std::vector<StandinEntry>& entries) {
  std::string out;
  for (auto& e : entries) out += e.path + "\t" + e.kind + "\t" + std::to_string(e.line) + "\n";
  return out;
}

std::vector<StandinEntry> loadStandinList(std::string_view ready) {
  std::vector<StandinEntry> out;
  while (!ready.empty()) {
    auto end = ready.find('\n');
    std::string_view row = ready.substr(0, end);
    // A last row without a newline is still read, and ends the loop.
    ready = end == std::string_view::npos ? std::string_view() : ready.substr(end + 1);
    auto a = row.find('\t'), b = row.rfind('\t');
    // Rows with fewer than two tabs are skipped. In "button\tcomponent\t3", a is 6 and b is 16, so
    // the kind is the 9 characters from 7.
    if (a == std::string_view::npos || a == b) continue;
    out.push_back({std::string(row.substr(0, a)), std::string(row.substr(a + 1, b - a - 1)),
                   std::atoi(std::string(row.substr(b + 1)).c_str())});
  }
  return out;
}

}  // namespace pb
