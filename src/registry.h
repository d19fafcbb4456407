#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description.h"

namespace pb {

// All layout modules by module path: the descriptions (compiled in, or read from a res/
// folder set by PICTUREBOOK_RES or setResourceDir) and the stand-ins.
class Registry {
 public:
  // Reads the folder PICTUREBOOK_RES names, or the compiled-in descriptions.
  Registry();
  // Changes each time the descriptions are read from elsewhere.
  std::uint64_t generation() const { return generation_; }

  // Reads descriptions from `dir` instead of the compiled-in ones; empty: compiled-in.
  void setResourceDir(std::filesystem::path dir);
  const std::filesystem::path& resourceDir() const { return dir_; }

  struct Module {
    std::string path;
    Description::Kind kind;
    bool standin;
    std::string error;  // why its description does not load, if it does not
    // A description that does not load still has the kind its text names, where it names
    // one it can be told by; false where it does not.
    bool kindKnown = true;
  };
  // Every module, sorted by path (fragments are not modules, but a fragment that does not
  // load is listed, with its error).
  std::vector<Module> modules();
  bool exists(std::string_view module);
  // The module paths spelt nearest to `module` (see nearestNames).
  std::vector<std::string> nearestModules(std::string_view module);
  // "no layout module `x`", with the module paths spelt nearest to it.
  std::string unknownModule(std::string_view module);
  // A stand-in's kind, if the module is one.
  std::optional<Description::Kind> standin(std::string_view module);
  // The parsed description of a module, read once per process. Throws LayoutError.
  DescriptionPtr description(std::string_view module);
  // The path a description file (relative to res/) is read from, as errors name it: the
  // folder's path joined to it, or res/ and it for the compiled-in ones.
  std::string displayPath(const std::string& file) const;
  // The description files' paths relative to res/, with their text.
  std::vector<std::pair<std::string, std::string>> sources();

 private:
  void loadSources();
  void readStandins();
  std::optional<std::string_view> text(const std::string& file);

  std::filesystem::path dir_;
  std::uint64_t generation_ = 0;
  bool loaded_ = false;
  std::map<std::string, std::string_view, std::less<>> files_;  // res-relative path -> text
  std::vector<std::unique_ptr<std::string>> read_;  // the texts read from a folder
  std::map<std::string, std::string_view, std::less<>> ready_;  // compiled-in ready forms
  std::map<std::string, Description::Kind, std::less<>> standins_;
  std::map<std::string, DescriptionPtr, std::less<>> parsed_;
  std::vector<std::string> parsing_;  // the descriptions being read, outermost first
};

}  // namespace pb
