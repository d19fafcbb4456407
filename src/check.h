#pragma once
#include <string>
#include <vector>

namespace pb {

struct Finding {
  std::string file, place, reason;
  std::string text() const { return file + ": " + (place.empty() ? "" : place + ": ") + reason; }
};

// Checks one module's description against the layout model and against every value it
// records (built values, pins, stated counts, frames and plays).
std::vector<Finding> checkModule(const std::string& module);
// Checks every description the registry holds.
std::vector<Finding> checkAll();

}  // namespace pb
