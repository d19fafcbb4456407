#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "description.h"
#include "library_inner.h"
#include "picturebook/limits.h"

namespace pb {

// Makes the prototype tree of a description; the timeline gets its tracks and clips.
// Embedded layouts come from `library`; the bytes and values of `data` (the description's own
// to begin with) get those of each layout embedded, its embedDepth the deepest chain of embeds.
// Refuses what would pass the limits of one `create`.
NodePtr buildPrototype(LibraryInner& library, const Description& d, Timeline& timeline,
                       LayoutData& data);
// The prototype tree of a layout that has no description: a root and an empty timeline.
NodePtr buildStandin(std::string_view module, Description::Kind kind, Timeline& timeline);

}  // namespace pb
