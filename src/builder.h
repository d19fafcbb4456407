#pragma once
#include <cstdint>
#include <string_view>

#include "description.h"
#include "library_inner.h"

namespace pb {

// What one `create` may make, over every layout it embeds (the limits of one description
// are in description.h): layouts embedding one another at most kMaxEmbedDepth deep, nodes
// nesting at most kMaxTreeDepth levels below the root (so that no walk of a tree built here
// runs out of stack), at most kMaxNodes nodes, and at most kMaxCreateBytes of expanded YAML.
inline constexpr std::size_t kMaxEmbedDepth = 16;
inline constexpr std::size_t kMaxTreeDepth = 256;
inline constexpr std::uint64_t kMaxCreateBytes = 64u << 20;

// Makes the prototype tree of a description; the timeline gets its tracks and clips.
// Embedded layouts come from `library`; `bytes` (the description's own to begin with) gets
// those of each layout embedded. Refuses what would pass the limits of one `create`.
NodePtr buildPrototype(Library::Inner& library, const Description& d, Timeline& timeline,
                       std::uint64_t& bytes);
// The prototype tree of a layout that has no description: a root and an empty timeline.
NodePtr buildStandin(std::string_view module, Description::Kind kind, Timeline& timeline);

}  // namespace pb
