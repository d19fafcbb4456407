#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "picturebook/atlas.h"
#include "picturebook/layout.h"
#include "picturebook/registry.h"

namespace pb {

// A layout resolved once and shared by every instance: the nodes to make, in tree order
// (parents first), each with the properties it is built with (embedded layouts, inserts,
// placement, list arrangement and the saved pose all worked out), and the timelines to
// bind: the layout's own and those of its inner roots, their tracks and keys shared.
struct LayoutData {
  struct NodeData {
    const Node* proto;          // the properties; the node itself belongs to `prototype`
    std::int32_t parent;        // index into `nodes`, -1 for the root
    std::uint32_t children;     // how many children it gets
  };
  // A timeline to bind: its shared data, the node of each of its bindings (indices into
  // `nodes`), its time speed and the frame it stands at.
  struct TimelineBinding {
    TimelineDataPtr data;
    std::vector<std::uint32_t> bind;
    double timeSpeed = 1.0;
    int frame = 0;
    std::uint32_t holder = 0;  // inner roots: the node that holds and runs it
  };

  std::string module;
  Description::Kind kind = Description::Kind::Scene;
  DescriptionPtr description;  // none for stand-ins
  NodePtr prototype;           // the tree the properties come from, kept whole
  std::vector<NodeData> nodes;
  TimelineBinding timeline;            // the layout's own
  std::vector<TimelineBinding> inner;  // inner roots' timelines, in tree order
};
using LayoutDataPtr = std::shared_ptr<const LayoutData>;

// The layouts of one set of descriptions: the registry that reads them, the sprite-frame
// cache that every layout shares, and each module resolved once. Tests make their own;
// the tool and simple callers use shared(). A resolution is dropped when the registry reads
// other descriptions, or the frame cache is cleared or its strict mode changes.
class Library {
 public:
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  static Library& shared();

  Registry& registry() { return registry_; }
  SpriteFrameCache& frames() { return frames_; }

  // Builds a new, independent tree and timeline of a module. Throws LayoutError.
  LayoutResult create(std::string_view module, const CallbackProvider& provider = {});
  // The resolved layout of a module, made on first use. Throws LayoutError.
  LayoutDataPtr layout(std::string_view module);
  // The nodes and timelines of resolved data.
  static LayoutResult instantiate(const LayoutData& data);

 private:
  LayoutDataPtr resolve(std::string_view module);
  void dropStale();

  Registry registry_;
  SpriteFrameCache frames_;
  std::map<std::string, LayoutDataPtr, std::less<>> resolved_;
  std::vector<std::string> resolving_;  // the modules being resolved, outermost first
  std::uint64_t registryGeneration_ = 0, framesGeneration_ = 0;
};

// Makes the prototype tree of a description; the timeline gets its tracks and clips.
// Embedded layouts come from `library`.
NodePtr buildPrototype(Library& library, const Description& d, Timeline& timeline);
// The prototype tree of a layout that has no description: a root and an empty timeline.
NodePtr buildStandin(std::string_view module, Description::Kind kind, Timeline& timeline);

}  // namespace pb
