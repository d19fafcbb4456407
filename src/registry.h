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
#include "picturebook/layout_error.h"

namespace pb {

class Suggestions;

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
    std::optional<LayoutError> failure = std::nullopt;  // the same error, in its parts
  };
  // Every module, sorted by path (fragments are not modules, but a fragment that does not
  // load is listed, with its error).
  std::vector<Module> modules();
  // Whether a module's description is a fragment: as it reads, or where it does not read, as
  // its text names its kind (false where it names none it can be told by, and for a module of
  // no file).
  bool isFragment(std::string_view module);
  bool exists(std::string_view module);
  // The module paths spelt nearest to `module` (see nearestNames): out of `suggestions`, those
  // of the description that names it, where there are some; else with no bound (a name asked
  // for alone).
  std::vector<std::string> nearestModules(std::string_view module,
                                          Suggestions* suggestions = nullptr);
  // "no layout module `x`", with the module paths spelt nearest to it.
  std::string unknownModule(std::string_view module, Suggestions* suggestions = nullptr);
  // A stand-in's kind, if the module is one.
  std::optional<Description::Kind> standin(std::string_view module);
  // The parsed description of a module, read once per process (and one that does not read,
  // once: its error is kept), its inserts expanded. Throws LayoutError. `inserting`: the
  // description being read that inserts it, whose reading bounds the suggestions for a module
  // that is not there. A fragment reads the same whoever inserts it, whatever was read before:
  // its depth is that of the fragments below it, a chain that passes kMaxFragmentDepth is
  // refused at the insert that makes it pass, and fragments inserting one another are refused
  // as one cycle, told at the member whose module sorts first.
  DescriptionPtr description(std::string_view module, const Description* inserting = nullptr);
  // A module's description as it is written, its inserts left as they are: what it holds
  // where its description does not read only for what it inserts (a tag that names no node of
  // the fragment), and where its own text does not read for a value but reads as YAML, its
  // outline (readOutline: what its node lists embed and insert). The description where it
  // reads; one that does not is read again each time it is asked for. Throws LayoutError
  // where there is no description to read or its text is no YAML.
  DescriptionPtr asWritten(std::string_view module);
  // For a module served from a compiled-in ready form, its description read from its YAML
  // text instead (for the check to compare the two); null for any other. Throws LayoutError.
  DescriptionPtr yamlReading(std::string_view module);
  // The path a description file (relative to res/) is read from, as errors name it: the
  // folder's path joined to it, or res/ and it for the compiled-in ones.
  std::string displayPath(const std::string& file) const;
  // The description files' paths relative to res/, sorted (standins.yaml among them).
  std::vector<std::string> files();
  // The description files' paths relative to res/, with their text: every file read (a file
  // that does not read has no text; its modules' errors say why).
  std::vector<std::pair<std::string, std::string>> sources();
  // The bytes of the names and answers kept for what was asked of the registry, besides the
  // descriptions: the errors of descriptions that do not read, and the names spelt nearest
  // to a name asked for alone. What is kept for names that have no file is bounded, however
  // many are asked for (each is answered again, the same way, when asked again).
  std::size_t rememberedBytes() const;

 private:
  // A description file: the compiled-in text, or where a folder's file is and its size (it
  // is read when a description is asked for, not before), or why it is not read.
  struct File {
    std::string_view text;         // compiled-in
    std::filesystem::path source;  // in a folder
    std::uintmax_t size = 0;
    std::string problem;  // a link that leaves the folder or leads nowhere: never read
  };
  void loadSources();
  void scanFolder();
  void readStandins();
  // The text of a file (read into `holder` from a folder); throws LayoutError naming the file
  // where it is not read, cannot be, or is larger than kMaxYamlBytes.
  std::string_view text(const std::string& file, const File& f, std::string& holder) const;
  // At most `most` bytes of a folder's file, opened where its name leads when it is opened
  // and read only if that is a file inside the folder; throws LayoutError naming the file.
  std::string readInside(const std::string& file, const File& f, std::size_t most) const;
  static std::string tooLarge();
  // The kind a file's text names, also where it does not read as a description.
  std::optional<Description::Kind> kindOf(const std::string& file, const File& f) const;

  std::filesystem::path dir_;
  std::filesystem::path root_;  // the folder made canonical, when it was listed
  std::uint64_t generation_ = 0;
  bool loaded_ = false;
  std::map<std::string, File, std::less<>> files_;              // by res-relative path
  std::map<std::string, std::string_view, std::less<>> ready_;  // compiled-in ready forms
  // A stand-in's kind, in a class of its own: GCC gives an instance of a standard template whose
  // arguments are standard types and an enum the default visibility, whatever the enum's, and
  // so would export the map's code from a shared library.
  struct Standin {
    Description::Kind kind;
  };
  std::map<std::string, Standin, std::less<>> standins_;
  // A description as written, on the walk of what it inserts: the modules its inserts name
  // that have a description (each once, in the order they stand), how far the walk went
  // through them, and its place in the walk.
  struct Written {
    std::string module;
    std::shared_ptr<Description> d;
    std::vector<std::string> next;
    std::size_t at = 0, index = 0, low = 0;
  };
  // Reads `module`'s description, and before it every description it inserts, directly or
  // through others, that is not read yet, each by itself: what a fragment reads to (its nodes,
  // or its error, which every description inserting it then meets as it is) does not depend
  // on who asked for it first. The descriptions into parsed_, their errors into failed_; throws
  // only where `module` has no description to read.
  void readInserted(std::string_view module, const Description* inserting);
  // Reads the descriptions of one strongly connected part of the graph of inserts, every part
  // it inserts read already.
  void readPart(const std::vector<Written*>& part);
  // Reads the description of a file, its inserts left as they are; or its outline
  // (readOutline), from its text.
  std::shared_ptr<Description> parse(std::string_view module, const std::string& file,
                                     const File& f, bool outline = false);
  std::map<std::string, DescriptionPtr, std::less<>> parsed_;
  // The errors of descriptions that do not read, of modules that have a file (one that has
  // none is said again when asked again).
  std::map<std::string, LayoutError, std::less<>> failed_;
  // The module paths, listed when first asked for, and the nearest of them to the names
  // last asked for alone, with no bound (at most kRememberedNames; a name too long for
  // suggestions is not kept).
  bool pathsListed_ = false;
  std::vector<std::string> modulePaths_;
  std::map<std::string, std::vector<std::string>, std::less<>> nearest_;
  void forgetPaths() {
    pathsListed_ = false;
    modulePaths_.clear();
    nearest_.clear();
  }
};

}  // namespace pb
