#pragma once
#include <string>
#include <vector>

namespace pb {

class Library;

struct Finding {
  std::string file, place, reason;
  std::string text() const { return file + ": " + (place.empty() ? "" : place + ": ") + reason; }
};

// Checks one module's description against the layout model and against every value it
// records (built values, pins, stated counts, frames and plays), on its resolved layout;
// instances are built only to play clips.
std::vector<Finding> checkModule(Library& library, const std::string& module);
// Checks every description the library's registry holds.
std::vector<Finding> checkAll(Library& library);
// The same, in the shared library.
std::vector<Finding> checkModule(const std::string& module);
std::vector<Finding> checkAll();

}  // namespace pb
