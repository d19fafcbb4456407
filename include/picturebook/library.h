#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
  std::size_t depth = 0;       // levels of nodes below the root (0: the root alone)
  std::uint64_t bytes = 0;     // expanded YAML of its descriptions, each embed counted
  NodePtr prototype;           // the tree the properties come from, kept whole
  std::vector<NodeData> nodes;
  TimelineBinding timeline;            // the layout's own
  std::vector<TimelineBinding> inner;  // inner roots' timelines, in tree order
};
using LayoutDataPtr = std::shared_ptr<const LayoutData>;

// What one `create` may make, over every layout it embeds (the limits of one description
// are in description.h): layouts embedding one another at most kMaxEmbedDepth deep, nodes
// nesting at most kMaxTreeDepth levels below the root (so that no walk of a tree built here
// runs out of stack), at most kMaxNodes nodes, and at most kMaxCreateBytes of expanded YAML.
inline constexpr std::size_t kMaxEmbedDepth = 16;
inline constexpr std::size_t kMaxTreeDepth = 256;
inline constexpr std::uint64_t kMaxCreateBytes = 64u << 20;

// The layouts of one set of descriptions: the registry that reads them, the sprite-frame
// cache that every layout shares, and each module resolved once. Tests make their own;
// the tool and simple callers use shared(). A resolution is dropped when the registry reads
// other descriptions, or the frame cache is cleared or its strict mode changes.
//
// Across threads: `create` and `layout` may be called on one library from any number of
// threads at once (resolution takes a lock; the resolved data is immutable and shared, and
// each instance is made from it unlocked). Everything else that changes the library (the
// registry's folder, the frame cache's strict mode or clearing it, the checks) is for one
// thread at a time, while no other uses the library. An instance (its nodes and timelines)
// belongs to one thread at a time.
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

  // While layouts are resolved (for the builder): the modules being resolved, outermost
  // first ("a -> b -> c" in errors), and how many levels of nodes stand above the root of
  // the innermost one in the tree of the outermost.
  const std::vector<std::string>& resolving() const { return resolving_; }
  std::string resolvingChain(std::string_view next = {}) const;
  std::size_t depthAbove() const { return depthAbove_; }
  // The resolved layout of a module that the layout being resolved embeds `depth` levels
  // below its root.
  LayoutDataPtr embedded(std::string_view module, std::size_t depth);

 private:
  LayoutDataPtr resolve(std::string_view module);
  void dropStale();

  Registry registry_;
  SpriteFrameCache frames_;
  std::map<std::string, LayoutDataPtr, std::less<>> resolved_;
  std::vector<std::string> resolving_;  // the modules being resolved, outermost first
  std::size_t depthAbove_ = 0;
  std::uint64_t registryGeneration_ = 0, framesGeneration_ = 0;
  std::recursive_mutex mutex_;  // held while layouts are resolved (embedded ones re-enter)
};

// Makes the prototype tree of a description; the timeline gets its tracks and clips.
// Embedded layouts come from `library`; `bytes` (the description's own to begin with) gets
// those of each layout embedded. Refuses what would pass the limits of one `create`.
NodePtr buildPrototype(Library& library, const Description& d, Timeline& timeline, std::uint64_t& bytes);
// The prototype tree of a layout that has no description: a root and an empty timeline.
NodePtr buildStandin(std::string_view module, Description::Kind kind, Timeline& timeline);

}  // namespace pb
