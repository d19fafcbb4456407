#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "atlas.h"
#include "layout_data.h"
#include "picturebook/library.h"
#include "picturebook/limits.h"
#include "registry.h"

namespace pb {

// What a Library holds: the registry that reads the descriptions, the sprite-frame cache that
// every layout shares, and each module resolved once. A resolution is dropped when the
// registry reads other descriptions, or the frame cache is cleared or its strict mode or art
// folder changes.
class LibraryInner {
 public:
  Registry& registry() { return registry_; }
  SpriteFrameCache& frames() { return frames_; }
  // Whether the check suggests names for those its findings find misspelt (always, but for a
  // benchmark that measures what the suggestions cost).
  bool suggesting() const { return suggesting_; }
  void setSuggesting(bool on) { suggesting_ = on; }
  // What every search about `d` charges and is answered from (its check's, its build's):
  // within what reading it took (none where the library does not suggest), begun again where
  // the frame cache may since hold other atlases (its generation moved) or suggesting was
  // switched.
  Suggestions& suggestions(const Description& d) {
    d.suggestions.begin(
        2 * frames_.generation() + suggesting_,
        suggesting_ ? SuggestionBudget::forReading(d.bytes, d.values) : SuggestionBudget(0));
    return d.suggestions;
  }
  // Those of the description that writes `n`, a node of `d`: the fragment's, for a node a
  // fragment brings (or of a fragment's own, built by itself), so that what a mistake there is
  // told is the same wherever it is inserted.
  Suggestions& suggestions(const Description& d, const NodeDesc& n);

  // The resolved layout of a module, made on first use. Throws LayoutError.
  LayoutDataPtr layout(std::string_view module);
  // Builds the nodes of a fragment as the build of any layout that inserts it builds them:
  // below a root that stands in for the layout, as few levels deep and with as short a chain
  // of layouts as any has. Throws LayoutError, the first mistake that build meets; where that
  // is one that names the chain of layouts (a limit of one create, reached with the layout's
  // own nodes or embeds), it depends on where the fragment is inserted, and none is thrown.
  void buildFragment(const Description& fragment);

  // While layouts are resolved (for the builder): the modules being resolved, outermost
  // first ("a -> b -> c" in errors), and how many levels of nodes stand above the root of
  // the innermost one in the tree of the outermost.
  const std::vector<std::string>& resolving() const { return resolving_; }
  std::string resolvingChain(std::string_view next = {}) const;
  std::size_t depthAbove() const { return depthAbove_; }
  // Whether a resolved layout, embedded by the one being resolved `depth` levels below its
  // root, keeps within the limits of one create: its chain of embeds after those being
  // resolved, and its nodes below those above it.
  bool embedsFit(const LayoutData& d) const {
    return resolving_.size() + d.embedDepth <= kMaxEmbedDepth;
  }
  bool nodesFit(const LayoutData& d, std::size_t depth) const {
    return depthAbove_ + depth + d.depth <= kMaxTreeDepth;
  }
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
  bool suggesting_ = true;
  bool fragmentAlone_ = false;  // while buildFragment builds: the chain of layouts is unknown
  std::uint64_t registryGeneration_ = 0, framesGeneration_ = 0;
  std::recursive_mutex mutex_;  // held while layouts are resolved (embedded ones re-enter)
};

// What a Library holds.
struct Library::State : LibraryInner {};

// The insides of a library, for the library's own code, its tool, its tests and its benchmark.
struct LibraryAccess {
  static LibraryInner& inner(Library& library) { return *library.state_; }
};
inline LibraryInner& innerOf(Library& library) { return LibraryAccess::inner(library); }

}  // namespace pb
