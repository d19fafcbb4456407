#pragma once
#include <functional>
#include <string>

#include "description.h"
#include "picturebook/layout_error.h"

namespace pb {

// Finds the fragment that an `insert` names.
using FragmentSource = std::function<DescriptionPtr(const std::string& module)>;

// Thrown by a FragmentSource that refuses a fragment: one being read already (it inserts
// itself, directly or through others; reason(): "inserts itself: a -> b -> a"), or one that
// would nest fragments more than kMaxFragmentDepth deep. The reader that asked turns it into
// a LayoutError naming its own file and the `insert`.
class InsertRefused : public LayoutError {
 public:
  InsertRefused(std::string file, std::string reason)
      : LayoutError(std::move(file), "", std::move(reason)) {}
};

// Puts the nodes of each inserted fragment in place of its `insert`, with the tags it gives.
// Errors name the description's file and the insert.
void expandInserts(Description& d, const FragmentSource& fragments);

}  // namespace pb
