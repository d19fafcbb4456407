#pragma once
#include <string>
#include <vector>

#include "picturebook/export.h"
#include "picturebook/layout_error.h"

namespace pb {

class Library;

// One finding of the check: the file, the place in it, the reason and the line (0 where
// there is none), and where the fragment that holds the place was inserted (as LayoutError
// says); text() is "FILE:LINE: place: reason".
struct Finding {
  std::string file, place, reason;
  int line = 0;
  std::string insertedAt{};
  std::string text() const { return LayoutError::format(file, line, place, reason, insertedAt); }
  // The finding wherever the fragment that holds it is inserted: findings that share it are
  // one.
  std::string key() const { return LayoutError::format(file, line, place, reason); }
};

// Checks one module's description against the layout model and against every value it
// records (built values, pins, stated counts, frames and plays), on its resolved layout;
// instances are built only to play clips. The layouts it embeds are not checked with it
// (checkModules checks them); a stand-in, which has no description, has no findings. Each
// mistake is one finding, as checkModules tells it: one in a fragment the module inserts more
// than once too.
PICTUREBOOK_API std::vector<Finding> checkModule(Library& library, const std::string& module);
// Checks the modules named, each followed by the layouts it embeds (directly or through other
// layouts, in the order checkAll takes them) that are not checked yet: each module once, and a
// finding that several of them share (of a layout they embed, of a fragment they insert) once:
// one about a fragment's node comes after the others and names, of the checked layouts that
// insert the fragment (directly or through fragments), the one whose path sorts first, at its
// insert of the least line (then likewise the inserts within it), whatever the order. A
// description that does not read for what it inserts (a tag naming no node of the fragment),
// or for a value of its own where its text reads as YAML, is followed by what it and the
// fragments it inserts embed as written.
PICTUREBOOK_API std::vector<Finding> checkModules(Library& library,
                                                  const std::vector<std::string>& modules);
// Checks every description the library's registry holds, each shared finding once.
PICTUREBOOK_API std::vector<Finding> checkAll(Library& library);
// The same, in the shared library.
PICTUREBOOK_API std::vector<Finding> checkModule(const std::string& module);
PICTUREBOOK_API std::vector<Finding> checkAll();

}  // namespace pb
