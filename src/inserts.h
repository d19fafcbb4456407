#pragma once
#include <functional>
#include <string>

#include "description.h"
#include "picturebook/layout_error.h"

namespace pb {

// Finds the fragment that an `insert` names, its own inserts expanded; throws the fragment's
// own error (naming its file) or, for a module of no file, one naming none.
using FragmentSource = std::function<DescriptionPtr(const std::string& module)>;

// Puts the nodes of each inserted fragment in place of its `insert`, with the tags it gives.
// Errors name the description's file and the insert (a fragment's own, its file): among them,
// an insert that makes the chain of fragments below `d` more than kMaxFragmentDepth long.
void expandInserts(Description& d, const FragmentSource& fragments);

}  // namespace pb
