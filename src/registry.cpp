#include "registry.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "embedded.h"
#include "error.h"
#include "library.h"
#include "scoped.h"

namespace pb {

Registry& Registry::shared() { return Library::shared().registry(); }

Registry::Registry() {
  if (const char* dir = std::getenv("PICTUREBOOK_RES"); dir && *dir) dir_ = dir;
}

void Registry::setResourceDir(std::filesystem::path dir) {
  dir_ = std::move(dir);
  ++generation_;
  loaded_ = false;
  files_.clear();
  standins_.clear();
  parsed_.clear();
}

void Registry::loadSources() {
  if (loaded_) return;
  files_.clear();
  standins_.clear();
  if (dir_.empty()) {
    for (const EmbeddedFile* f = embeddedFiles(); f->path; ++f)
      files_.emplace(f->path, std::string(f->data, f->size));
  } else {
    if (!std::filesystem::is_directory(dir_))
      throw LayoutError(dir_.string(), "", "no such layout folder");
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
      if (!e.is_regular_file() || e.path().extension() != ".yaml") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      files_.emplace(std::filesystem::relative(e.path(), dir_).generic_string(), ss.str());
    }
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
  auto it = files_.find(standinsFile());
  if (it == files_.end()) return;
  const std::string file = "res/" + standinsFile();
  auto line = [](const YAML::Node& n) { return "line " + std::to_string(n.Mark().line + 1); };
  try {
    YAML::Node list = YAML::Load(it->second);
    if (list.IsNull()) return;  // no stand-ins
    if (!list.IsMap()) throw LayoutError(file, line(list), "standins.yaml must be a map of module: component|view");
    for (auto s : list) {
      if (!s.first.IsScalar()) throw LayoutError(file, line(s.first), "a stand-in is named by its module path");
      auto path = s.first.Scalar();
      std::string place = "`" + path + "`, " + line(s.first);
      if (!validModulePath(path)) throw LayoutError(file, place, "not a module path");
      auto kind = s.second.IsScalar() ? s.second.Scalar() : std::string();
      if (kind == "component") standins_[path] = Description::Kind::Component;
      else if (kind == "view") standins_[path] = Description::Kind::View;
      else throw LayoutError(file, place, "a stand-in is a component or a view");
      if (files_.count(moduleFile(path))) throw LayoutError(file, place, "has a description of its own");
    }
  } catch (const YAML::Exception& e) {
    throw LayoutError(file, e.mark.line >= 0 ? "line " + std::to_string(e.mark.line + 1) : "", e.msg);
  }
}

std::optional<std::string> Registry::text(const std::string& file) {
  loadSources();
  auto it = files_.find(file);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::string, std::string>> Registry::sources() {
  loadSources();
  return {files_.begin(), files_.end()};
}

std::vector<Registry::Module> Registry::modules() {
  loadSources();
  std::vector<Module> out;
  for (auto& [file, _] : files_) {
    if (file == standinsFile()) continue;
    std::string path = file.substr(0, file.size() - 5);
    std::replace(path.begin(), path.end(), '/', '.');
    if (!validModulePath(path)) continue;
    try {
      auto d = description(path);
      if (d->kind != Description::Kind::Fragment) out.push_back({path, d->kind, false, {}});
    } catch (const LayoutError& e) {
      out.push_back({path, Description::Kind::Scene, false, e.what()});
    } catch (const YAML::Exception& e) {  // the reader turns these into LayoutErrors; in case
      out.push_back({path, Description::Kind::Scene, false, "res/" + file + ": " + e.what()});
    }
  }
  for (auto& [path, kind] : standins_) out.push_back({path, kind, true, {}});
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.path < b.path; });
  return out;
}

bool Registry::exists(std::string_view module) {
  if (!validModulePath(module)) return false;
  loadSources();
  return standins_.count(module) || files_.count(moduleFile(module));
}

std::optional<Description::Kind> Registry::standin(std::string_view module) {
  loadSources();
  auto it = standins_.find(module);
  if (it == standins_.end()) return std::nullopt;
  return it->second;
}

DescriptionPtr Registry::description(std::string_view module) {
  if (!validModulePath(module))
    throw LayoutError(std::string(module), "", "not a module path (a name or folder.name, of letters, digits and _)");
  if (auto it = parsed_.find(module); it != parsed_.end()) return it->second;
  std::string file = moduleFile(module);
  // A fragment being read already inserts itself: the reader of the insert names the place.
  if (auto cycle = cycleThrough(parsing_, module))
    throw InsertRefused("res/" + file, "inserts itself: " + *cycle);
  // The outermost description is the layout; every one below it is a fragment.
  if (parsing_.size() > kMaxFragmentDepth)
    throw InsertRefused("res/" + file, "fragments nest more than " + std::to_string(kMaxFragmentDepth) + " levels deep");
  auto src = text(file);
  if (!src) throw LayoutError("res/" + file, "", "no layout module `" + std::string(module) + "`");
  ScopedPush<std::string> inProgress(parsing_, std::string(module));
  auto d = parseDescription(std::string(module), *src);
  expandInserts(*d, [this](const std::string& m) { return description(m); });
  parsed_.emplace(std::string(module), d);
  return d;
}

}  // namespace pb
