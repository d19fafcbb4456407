#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description.h"
#include "picturebook/layout.h"
#include "picturebook/node.h"
#include "picturebook/timeline.h"

namespace pb {

// A layout resolved once and shared by every instance: the nodes to make, in tree order
// (parents first), each with the properties it is built with (embedded layouts, inserts,
// placement, list arrangement and the saved pose all worked out), and the timelines to
// bind: the layout's own and those of its inner roots, their tracks and keys shared.
struct LayoutData {
  struct NodeData {
    const Node* proto;       // the properties; the node itself belongs to `prototype`
    std::int32_t parent;     // index into `nodes`, -1 for the root
    std::uint32_t children;  // how many children it gets
  };
  // A timeline to bind: its shared data, the node of each of its bindings (indices into
  // `nodes`), its time speed and the frame it stands at.
  struct TimelineBinding {
    TimelineDataPtr data;
    std::shared_ptr<const std::vector<std::uint32_t>> bind;  // shared by every instance
    double timeSpeed = 1.0;
    int frame = 0;
    std::uint32_t holder = 0;  // inner roots: the node that holds and runs it
  };

  std::string module;
  Description::Kind kind = Description::Kind::Scene;
  DescriptionPtr description;  // none for stand-ins
  std::size_t depth = 0;       // levels of nodes below the root (0: the root alone)
  std::uint64_t bytes = 0;     // YAML of its descriptions (Description::bytes), each embed counted
  std::size_t values = 0;      // YAML values of its descriptions, each embed counted
  std::size_t embedDepth = 1;  // layouts in its longest chain of embeds, itself included
  NodePtr prototype;           // the tree the properties come from, kept whole
  std::vector<NodeData> nodes;
  // The memory of one instance's nodes (see NodeBlock), once the first instance has shown it.
  mutable std::atomic<std::size_t> blockBytes{0};
  TimelineBinding timeline;            // the layout's own
  std::vector<TimelineBinding> inner;  // inner roots' timelines, in tree order
};
using LayoutDataPtr = std::shared_ptr<const LayoutData>;

// The nodes and timelines of resolved data: what `create` makes.
LayoutResult instantiate(const LayoutData& data);

}  // namespace pb
