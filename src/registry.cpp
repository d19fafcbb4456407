#include "registry.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "compiled.h"
#include "embedded.h"
#include "inserts.h"
#include "nearest.h"
#include "paths.h"
#include "picturebook/layout_error.h"
#include "reader.h"
#include "scoped.h"
#include "standins.h"

namespace pb {

Registry::Registry() {
  if (const char* dir = std::getenv("PICTUREBOOK_RES"); dir && *dir) dir_ = dir;
}

void Registry::setResourceDir(std::filesystem::path dir) {
  dir_ = std::move(dir);
  ++generation_;
  loaded_ = false;
  files_.clear();
  ready_.clear();
  standins_.clear();
  parsed_.clear();
}

void Registry::loadSources() {
  if (loaded_) return;
  files_.clear();
  read_.clear();
  ready_.clear();
  standins_.clear();
  if (dir_.empty()) {
    for (auto* f = embeddedFiles(); *f; ++f) {
      files_.emplace((*f)->path, std::string_view((*f)->data, (*f)->size));
      if ((*f)->readySize) ready_.emplace((*f)->path, std::string_view((*f)->ready, (*f)->readySize));
    }
  } else {
    if (!std::filesystem::is_directory(dir_))
      throw LayoutError("", "", "no layout folder `" + shown(dir_.string(), 256) + "`");
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
      if (!e.is_regular_file() || e.path().extension() != ".yaml") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      read_.push_back(std::make_unique<std::string>(ss.str()));
      files_.emplace(std::filesystem::relative(e.path(), dir_).generic_string(), *read_.back());
    }
    if (files_.empty()) throw LayoutError(shown(dir_.string(), 256), "", "no layout descriptions (.yaml files) in this folder");
  }
  // Until the stand-ins read cleanly every use of the registry reports why they do not.
  try {
    readStandins();
  } catch (...) {
    files_.clear();
    standins_.clear();
    throw;
  }
  loaded_ = true;
}

void Registry::readStandins() {
  auto it = files_.find(kStandinsFile);
  if (it == files_.end()) return;
  const std::string file = displayPath(kStandinsFile);
  auto ready = ready_.find(kStandinsFile);
  auto entries = ready != ready_.end() ? loadStandinList(ready->second) : readStandinList(it->second, file);
  for (auto& e : entries) {
    std::string place = quote(e.path);
    if (!validModulePath(e.path)) throw LayoutError(file, place, "not a module path", e.line);
    if (e.kind == "component") standins_[e.path] = Description::Kind::Component;
    else if (e.kind == "view") standins_[e.path] = Description::Kind::View;
    else throw LayoutError(file, place, "a stand-in is a component or a view", e.line);
    if (files_.count(moduleFile(e.path))) throw LayoutError(file, place, "has a description of its own", e.line);
  }
}

std::string Registry::displayPath(const std::string& file) const {
  if (dir_.empty()) return "res/" + file;
  return (dir_ / file).lexically_normal().string();
}

std::optional<std::string_view> Registry::text(const std::string& file) {
  loadSources();
  auto it = files_.find(file);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::string, std::string>> Registry::sources() {
  loadSources();
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [path, text] : files_) out.emplace_back(path, std::string(text));
  return out;
}

std::vector<Registry::Module> Registry::modules() {
  loadSources();
  std::vector<Module> out;
  for (auto& [file, text] : files_) {
    if (file == kStandinsFile) continue;
    auto module = moduleOfFile(file);
    if (!module) continue;
    const std::string& path = *module;
    auto broken = [&, text = text](std::string error) {
      auto kind = describedKind(text);
      out.push_back({path, kind.value_or(Description::Kind::Scene), false, std::move(error), kind.has_value()});
    };
    try {
      auto d = description(path);
      if (d->kind != Description::Kind::Fragment) out.push_back({path, d->kind, false, {}});
    } catch (const LayoutError& e) {
      broken(e.what());
    } catch (const std::exception& e) {  // the reader turns YAML errors into LayoutErrors; in case
      broken(displayPath(file) + ": " + e.what());
    }
  }
  for (auto& [path, kind] : standins_) out.push_back({path, kind, true, {}});
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.path < b.path; });
  return out;
}

bool Registry::exists(std::string_view module) {
  if (!validModulePath(module)) return false;
  loadSources();
  return standins_.count(module) || (files_.count(moduleFile(module)) && moduleFile(module) != kStandinsFile);
}

std::vector<std::string> Registry::nearestModules(std::string_view module) {
  std::vector<std::string> paths;
  try {
    loadSources();
    for (auto& [file, _] : files_) {
      if (file == kStandinsFile) continue;
      if (auto path = moduleOfFile(file)) paths.push_back(*path);
    }
    for (auto& [path, _] : standins_) paths.push_back(path);
  } catch (const LayoutError&) {
    // no candidates where the folder does not read
  }
  return nearestNames(module, paths);
}

std::string Registry::unknownModule(std::string_view module) {
  return "no layout module " + quote(module) + didYouMean(nearestModules(module));
}

std::optional<Description::Kind> Registry::standin(std::string_view module) {
  loadSources();
  auto it = standins_.find(module);
  if (it == standins_.end()) return std::nullopt;
  return it->second;
}

DescriptionPtr Registry::description(std::string_view module) {
  if (!validModulePath(module))
    throw LayoutError("", "", quote(module) + " is not a module path (a name or folder.name, of letters, digits and _)");
  if (auto it = parsed_.find(module); it != parsed_.end()) return it->second;
  std::string file = moduleFile(module);
  if (file == kStandinsFile)
    throw LayoutError(displayPath(file), "", "the list of stand-ins is not a layout module");
  // A fragment being read already inserts itself: the reader of the insert names the place.
  if (auto cycle = cycleThrough(parsing_, module))
    throw InsertRefused(displayPath(file), "inserts itself: " + *cycle);
  // The outermost description is the layout; every one below it is a fragment.
  if (parsing_.size() > kMaxFragmentDepth) {
    std::string chain;
    for (auto& m : parsing_) chain += m + " -> ";
    throw InsertRefused(displayPath(file), "fragments nest more than " + std::to_string(kMaxFragmentDepth) +
                                               " levels deep: " + chain + std::string(module));
  }
  auto src = text(file);
  if (!src) throw LayoutError("", "", unknownModule(module));  // no file read: none is named
  ScopedPush<std::string> inProgress(parsing_, std::string(module));
  // The compiled-in descriptions come ready; a folder's are read as YAML.
  auto ready = ready_.find(file);
  auto d = ready != ready_.end() ? loadCompiled(ready->second, displayPath(file))
                                 : parseDescription(std::string(module), *src, displayPath(file));
  expandInserts(*d, [this](const std::string& m) { return description(m); });
  parsed_.emplace(std::string(module), d);
  return d;
}

}  // namespace pb
