#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

#include "picturebook/export.h"
#include "picturebook/layout.h"

namespace pb {

// The layouts of one set of descriptions: where they are read from, the artwork they share and
// each module resolved once, so that every `create` of it only copies. Tests make their own;
// the tool and simple callers use shared(). Changing a setting drops what was resolved.
//
// Across threads: `create` may be called on one library from any number of threads at once,
// its first use included (resolution takes a lock; the resolved data is immutable and shared,
// and each instance is made from it on the calling thread). A setting is changed on one
// thread at a time, while no other uses the library; so are the checks run. An instance (its
// nodes and timelines) belongs to one thread at a time.
class PICTUREBOOK_API Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // The library of pb::create and of the check's functions without a library.
  static Library& shared();

  // Builds a new, independent tree and timeline of a module. Throws LayoutError. A module that
  // is not there is answered afresh each time it is asked for, the same way: a library keeps
  // the errors of the descriptions it has that do not read, and for names that have no file
  // no more than the suggestions of the last few hundred.
  LayoutResult create(std::string_view module, const CallbackProvider& provider = {});

  // The res/ folder descriptions are read from (as YAML, at run time); empty: the descriptions
  // compiled into the library. It starts as the folder PICTUREBOOK_RES names.
  void setResourceDir(std::filesystem::path dir);
  const std::filesystem::path& resourceDir() const;
  // Strict mode: a missing atlas, frame, image or particle file is an error naming it and the
  // layout that asked, not a placeholder. Off to begin with.
  void setStrict(bool strict);
  bool strict() const;
  // Where atlas, image and particle files are looked for; empty (to begin with): nowhere, so
  // that every atlas is a placeholder. Each file is read once for each setting, at its first
  // use: one changed on disk after that is read again when the folder is set again (the same
  // folder too).
  void setArtDirectory(std::filesystem::path dir);
  const std::filesystem::path& artDirectory() const;

 private:
  // The library's insides (the registry of descriptions, the frame cache and the resolved
  // layouts), which its own code reaches through LibraryAccess.
  friend struct LibraryAccess;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pb
