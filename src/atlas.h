#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nearest.h"
#include "picturebook/limits.h"
#include "picturebook/sprite_frame.h"

namespace pb {

// The sprite-frame cache that every layout shares. No artwork ships with the library: an
// atlas whose file is absent becomes a placeholder atlas whose frames are made on first use
// at the size the layout asks for. In strict mode a missing atlas, frame, image or particle
// file is an error naming it and the layout that asked, and so is an atlas file that does not
// read as a property list with a `frames` dictionary (empty, malformed, or larger than
// kMaxAtlasBytes); outside strict mode such an atlas is a placeholder.
class SpriteFrameCache {
 public:
  // Strings looked up by views.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  // Changes whenever frames made so far may no longer be what a load would give: the cache
  // cleared, strict mode or the art folder changed.
  std::uint64_t generation() const { return generation_; }

  // Switching strict mode on drops the placeholders cached so far (placeholder atlases,
  // frames and files), so that the next load of one reports it; real ones stay.
  void setStrict(bool strict);
  bool strict() const { return strict_; }
  // Where atlas files are looked for; empty: nowhere (every atlas is a placeholder). The
  // atlases and files read so far are the folder's: they are dropped, so that each is read
  // again from the new one (from disk as it is now, where the folder is the same).
  void setArtDirectory(std::filesystem::path dir);
  const std::filesystem::path& artDirectory() const { return artDir_; }

  // Loads an atlas; one that the cache already holds costs one lookup.
  void loadAtlas(std::string_view plist, std::string_view requester);
  // Where a frame the atlas lacks is told the frames spelt nearest: the suggestions of the
  // description that names it, asked for only then (none given, or null: with no bound).
  using SuggestionsOf = std::function<Suggestions*()>;
  // A frame of an atlas loaded before; one it does not list is told the frames spelt nearest,
  // out of the suggestions `suggestions` gives.
  FramePtr frame(std::string_view atlas, std::string_view name, Size size,
                 std::string_view requester, const SuggestionsOf& suggestions = {});
  // A plain image file (texture source 0) or a particle definition file.
  FramePtr file(std::string_view path, Size size, std::string_view requester);

  bool holdsAtlas(std::string_view plist) const;
  std::size_t atlasCount() const { return atlases_.size(); }
  std::size_t frameCount() const;
  std::size_t loads() const { return loads_; }  // atlases actually read or registered
  void clear();

 private:
  struct Atlas {
    bool placeholder = true;
    std::unordered_set<std::string, Hash, std::equal_to<>> listed;  // frame keys of a real
    std::vector<std::string_view> order;  // property list; the same in the file's order
    std::vector<std::string> written;     // those as a layout writes them, once suggested
    std::unordered_map<std::string, FramePtr, Hash, std::equal_to<>> frames;
  };
  Atlas& atlas(std::string_view plist, std::string_view requester);
  // "; did you mean `lamp_off`?": the frames of `a` spelt nearest to `name`, as a layout writes
  // them (short where a short name finds them), out of `suggestions` where there are some.
  static std::string nearestFrames(Atlas& a, std::string_view plist, std::string_view name,
                                   Suggestions* suggestions);

  std::unordered_map<std::string, Atlas, Hash, std::equal_to<>> atlases_;
  std::unordered_map<std::string, FramePtr, Hash, std::equal_to<>> files_;
  std::filesystem::path artDir_;
  bool strict_ = false;
  std::size_t loads_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace pb
