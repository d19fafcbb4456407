#pragma once
// The check with its findings handed on one by one as they are found, for a caller that writes
// each at once instead of holding them all (the tool's `check`): the findings, and their order,
// are those that checkModules and checkAll (picturebook/layout_check.h) return.
#include <functional>
#include <string>
#include <vector>

#include "picturebook/layout_check.h"

namespace pb {

// Called with each finding; the finding is the callee's to keep or drop.
using FindingSink = std::function<void(Finding&&)>;

// The modules that checkModules checks for those named, in the order it checks them: each
// followed by the layouts it embeds, each module once.
std::vector<std::string> modulesChecked(Library& library, const std::vector<std::string>& modules);
// Checks the modules listed and no others (checkModules checks those of modulesChecked), a
// finding that several of them share once.
void checkEach(Library& library, const std::vector<std::string>& modules, const FindingSink& sink);
void checkAll(Library& library, const FindingSink& sink);

}  // namespace pb
