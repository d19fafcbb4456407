#include "registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "compiled.h"
#include "embedded.h"
#include "inserts.h"
#include "nearest.h"
#include "paths.h"
#include "picturebook/layout_error.h"
#include "reader.h"
#include "scoped.h"
#include "standins.h"
#include "utf8.h"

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
  failed_.clear();
  forgetPaths();
}

void Registry::loadSources() {
  if (loaded_) return;
  files_.clear();
  ready_.clear();
  standins_.clear();
  forgetPaths();
  if (dir_.empty()) {
    for (auto* f = embeddedFiles(); *f; ++f) {
      File file;
      file.text = std::string_view((*f)->data, (*f)->size);
      file.size = (*f)->size;
      files_.emplace((*f)->path, std::move(file));
      if ((*f)->readySize)
        ready_.emplace((*f)->path, std::string_view((*f)->ready, (*f)->readySize));
    }
  } else {
    scanFolder();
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

namespace {

namespace fs = std::filesystem;

// Whether `path` (made canonical) lies inside the folder `root` (made canonical).
bool inside(const fs::path& path, const fs::path& root) {
  auto rel = path.lexically_relative(root);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

constexpr const char* kOutside = "a link to a file outside the layout folder: not read";

// A file descriptor, closed when it goes.
struct Descriptor {
  int fd;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

std::string cannotRead(int error) {
  return "the file cannot be read (" + std::generic_category().message(error) + ")";
}

}  // namespace

// Lists the folder's .yaml files without reading them. Links to folders are not followed; a
// link to a file is read where it leads inside the folder, and listed with why it is not read
// where it leads outside, nowhere or round in a loop.
void Registry::scanFolder() {
  const std::string folder = shown(dir_.string(), 256);
  std::error_code ec;
  if (!fs::is_directory(dir_, ec)) throw LayoutError("", "", "no layout folder `" + folder + "`");
  root_ = fs::canonical(dir_, ec);
  const fs::path& root = root_;
  if (ec) throw LayoutError(dir_.string(), "", "the folder cannot be read (" + ec.message() + ")");
  fs::recursive_directory_iterator it(dir_, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".yaml") continue;
    File f;
    f.source = path;
    std::error_code e;
    if (fs::is_symlink(it->symlink_status(e))) {
      fs::path target = fs::canonical(path, e);
      if (e == std::errc::too_many_symbolic_link_levels)
        f.problem = "a loop of symbolic links: skipped";
      else if (e)
        f.problem = "a symbolic link to no file: skipped";
      else if (!inside(target, root))
        f.problem = kOutside;
    }
    if (f.problem.empty()) {
      if (!fs::is_regular_file(f.source, e)) continue;  // a folder or a device by that name
      f.size = fs::file_size(f.source, e);
      if (e) f.problem = "the file cannot be read (" + e.message() + ")";
    }
    files_.emplace(path.lexically_relative(dir_).generic_string(), std::move(f));
  }
  if (ec) throw LayoutError(dir_.string(), "", "the folder cannot be read (" + ec.message() + ")");
  if (files_.empty())
    throw LayoutError(dir_.string(), "", "no layout descriptions (.yaml files) in this folder");
}

// Opens the file where its name leads when it is opened, then makes sure that what was opened
// is a file inside the folder: a name that was made a link to somewhere else after the folder
// was listed is refused as the listing refuses it, and the file read is the one checked.
std::string Registry::readInside(const std::string& file, const File& f, std::size_t most) const {
  const std::string path = displayPath(file);
  Descriptor in(::open(f.source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.fd < 0) throw LayoutError(path, "", cannotRead(errno));
  struct stat opened {};
  if (::fstat(in.fd, &opened) != 0) throw LayoutError(path, "", cannotRead(errno));
  if (!S_ISREG(opened.st_mode))
    throw LayoutError(path, "", "the file cannot be read (not a regular file)");
  // Where the name leads now, and that this is the file opened (not one put there since).
  std::error_code ec;
  const fs::path target = fs::canonical(f.source, ec);
  struct stat there {};
  if (ec || !inside(target, root_) || ::stat(target.c_str(), &there) != 0 ||
      there.st_dev != opened.st_dev || there.st_ino != opened.st_ino)
    throw LayoutError(path, "", kOutside);
  if (static_cast<std::uintmax_t>(opened.st_size) >= most && most > kMaxYamlBytes)
    throw LayoutError(path, "", tooLarge());
  std::string text(std::min<std::size_t>(most, static_cast<std::size_t>(opened.st_size) + 1), '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() >= most) break;
      text.resize(std::min(most, 2 * text.size()));
    }
    ssize_t n = ::read(in.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw LayoutError(path, "", cannotRead(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

std::string Registry::tooLarge() {
  return "the file is larger than " + std::to_string(kMaxYamlBytes) + " bytes";
}

std::string_view Registry::text(const std::string& file, const File& f, std::string& holder) const {
  if (!f.problem.empty()) throw LayoutError(displayPath(file), "", f.problem);
  if (f.source.empty()) return f.text;
  if (f.size > kMaxYamlBytes) throw LayoutError(displayPath(file), "", tooLarge());
  // Up to one byte past the limit, to tell a file that grew past it since it was listed.
  holder = readInside(file, f, static_cast<std::size_t>(kMaxYamlBytes) + 1);
  if (holder.size() > kMaxYamlBytes) throw LayoutError(displayPath(file), "", tooLarge());
  return holder;
}

void Registry::readStandins() {
  auto it = files_.find(kStandinsFile);
  if (it == files_.end()) return;
  const std::string file = displayPath(kStandinsFile);
  auto ready = ready_.find(kStandinsFile);
  std::vector<StandinEntry> entries;
  try {
    std::string holder;
    entries = ready != ready_.end()
                  ? loadStandinList(ready->second)
                  : readStandinList(text(kStandinsFile, it->second, holder), file);
  } catch (const std::bad_alloc&) {
    throw LayoutError(file, "", "not enough memory to read the list of stand-ins");
  }
  for (auto& e : entries) {
    std::string place = quote(e.path);
    if (!validModulePath(e.path)) throw LayoutError(file, place, "not a module path", e.line);
    if (e.kind == "component")
      standins_[e.path] = {Description::Kind::Component};
    else if (e.kind == "view")
      standins_[e.path] = {Description::Kind::View};
    else
      throw LayoutError(file, place, "a stand-in is a component or a view", e.line);
    if (files_.count(moduleFile(e.path)))
      throw LayoutError(file, place, "has a description of its own", e.line);
  }
}

std::string Registry::displayPath(const std::string& file) const {
  if (dir_.empty()) return "res/" + file;
  return (dir_ / file).lexically_normal().string();
}

std::vector<std::string> Registry::files() {
  loadSources();
  std::vector<std::string> out;
  for (auto& [path, _] : files_) out.push_back(path);
  return out;
}

std::vector<std::pair<std::string, std::string>> Registry::sources() {
  loadSources();
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [path, f] : files_) {
    try {
      std::string holder;
      out.emplace_back(path, std::string(text(path, f, holder)));
    } catch (const LayoutError&) {
    }
  }
  return out;
}

std::size_t Registry::rememberedBytes() const {
  std::size_t bytes = 0;
  for (auto& [module, e] : failed_)
    bytes += module.size() + std::string_view(e.what()).size() + e.file().size() +
             e.place().size() + e.reason().size() + e.insertedAt().size();
  for (auto& [name, near] : nearest_) {
    bytes += name.size();
    for (auto& n : near) bytes += n.size();
  }
  return bytes;
}

std::optional<Description::Kind> Registry::kindOf(const std::string& file, const File& f) const {
  if (!f.problem.empty()) return std::nullopt;
  try {
    std::string holder;
    if (f.size <= kMaxYamlBytes) return describedKind(text(file, f, holder));
    // A file past the limit is never read whole: its kind, if it says one near the top.
    return describedKind(readInside(file, f, kKindHeadBytes));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<Registry::Module> Registry::modules() {
  loadSources();
  std::vector<Module> out;
  for (auto& [file, f] : files_) {
    if (file == kStandinsFile) continue;
    auto module = moduleOfFile(file);
    if (!module) continue;
    const std::string& path = *module;
    auto broken = [&, &file = file, &f = f](const LayoutError& error) {
      auto kind = kindOf(file, f);
      out.push_back({path, kind.value_or(Description::Kind::Scene), false, error.what(),
                     kind.has_value(), error});
    };
    try {
      auto d = description(path);
      if (d->kind != Description::Kind::Fragment) out.push_back({path, d->kind, false, {}});
    } catch (const LayoutError& e) {
      broken(e);
    } catch (const std::exception& e) {  // the reader turns YAML errors into LayoutErrors; in case
      broken(LayoutError(displayPath(file), "", e.what()));
    }
  }
  for (auto& [path, standin] : standins_) out.push_back({path, standin.kind, true, {}});
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.path < b.path; });
  return out;
}

bool Registry::isFragment(std::string_view module) {
  try {
    return !standin(module) && description(module)->kind == Description::Kind::Fragment;
  } catch (const LayoutError&) {
    auto it = files_.find(moduleFile(module));
    return it != files_.end() && kindOf(it->first, it->second) == Description::Kind::Fragment;
  }
}

bool Registry::exists(std::string_view module) {
  if (!validModulePath(module)) return false;
  loadSources();
  return standins_.count(module) ||
         (files_.count(moduleFile(module)) && moduleFile(module) != kStandinsFile);
}

std::vector<std::string> Registry::nearestModules(std::string_view module,
                                                  Suggestions* suggestions) {
  try {
    loadSources();
  } catch (const LayoutError&) {
    return {};  // no candidates where the folder does not read
  }
  // The module paths are listed once per reading; each name asked for is answered once.
  if (!pathsListed_) {
    for (auto& [file, _] : files_) {
      if (file == kStandinsFile) continue;
      if (auto path = moduleOfFile(file)) modulePaths_.push_back(*path);
    }
    for (auto& [path, _] : standins_) modulePaths_.push_back(path);
    pathsListed_ = true;
  }
  if (suggestions)
    return suggestions->nearest("module", module, modulePaths_.size(),
                                [&]() -> const std::vector<std::string>& { return modulePaths_; });
  if (auto it = nearest_.find(module); it != nearest_.end()) return it->second;
  auto names = nearestNames(module, modulePaths_);
  if (module.size() <= kLongestSuggested) {
    if (nearest_.size() == kRememberedNames) nearest_.clear();
    nearest_.emplace(std::string(module), names);
  }
  return names;
}

std::string Registry::unknownModule(std::string_view module, Suggestions* suggestions) {
  return "no layout module " + quote(module) + didYouMean(nearestModules(module, suggestions));
}

std::optional<Description::Kind> Registry::standin(std::string_view module) {
  loadSources();
  auto it = standins_.find(module);
  if (it == standins_.end()) return std::nullopt;
  return it->second.kind;
}

DescriptionPtr Registry::description(std::string_view module, const Description* inserting) {
  if (!validModulePath(module))
    throw LayoutError(
        "", "",
        quote(module) + " is not a module path (a name or folder.name, of letters, digits and _)");
  if (auto it = parsed_.find(module); it != parsed_.end()) return it->second;
  if (auto it = failed_.find(module); it != failed_.end()) throw it->second;
  readInserted(module, inserting);
  if (auto it = parsed_.find(module); it != parsed_.end()) return it->second;
  throw failed_.at(std::string(module));
}

DescriptionPtr Registry::yamlReading(std::string_view module) {
  const std::string file = moduleFile(module);
  loadSources();
  auto it = files_.find(file);
  if (it == files_.end() || !ready_.count(file)) return nullptr;
  std::string holder;
  auto d = parseDescription(std::string(module), text(file, it->second, holder), displayPath(file));
  expandInserts(*d, [this, &d](const std::string& m) { return description(m, d.get()); });
  return d;
}

namespace {

// The modules that a list's inserts name, below it too, in the order they stand, each once;
// those `keep` takes.
template <class Keep>
void insertsOf(const std::vector<NodeDesc>& list, const Keep& keep, std::vector<std::string>& out,
               std::unordered_set<std::string_view>& seen) {
  for (auto& n : list) {
    if (n.entry != NodeDesc::Entry::Insert)
      insertsOf(n.children, keep, out, seen);
    else if (seen.insert(n.module).second && keep(n.module))  // the list's, which outlives `seen`
      out.push_back(n.module);
  }
}

// The first insert of a list, below it too, that names a module `among` holds.
const NodeDesc* firstInsert(const std::vector<NodeDesc>& list,
                            const std::unordered_map<std::string_view, std::size_t>& among) {
  for (auto& n : list) {
    if (n.entry == NodeDesc::Entry::Insert && among.count(n.module)) return &n;
    if (n.entry == NodeDesc::Entry::Insert) continue;
    if (auto* found = firstInsert(n.children, among)) return found;
  }
  return nullptr;
}

}  // namespace

// Tarjan's search for the strongly connected parts of the graph of inserts, walked with a stack
// of its own (a chain of fragments however long takes no depth of the call stack): each part is
// complete once every part it reaches is, and is read then.
void Registry::readInserted(std::string_view module, const Description* inserting) {
  const std::string file = moduleFile(module);
  if (file == kStandinsFile)
    throw LayoutError(displayPath(file), "", "the list of stand-ins is not a layout module");
  loadSources();
  if (!files_.count(file)) {
    // No file read: none is named. Inserted, the one search of a reading that ends here,
    // within what reading the description that inserts it took so far.
    if (!inserting) throw LayoutError("", "", unknownModule(module));
    Suggestions once(SuggestionBudget::forReading(inserting->bytes, inserting->values));
    throw LayoutError("", "", unknownModule(module, &once));
  }
  // What has a description of its own to read (a module of no file is told by the reading
  // of the insert that names it).
  auto described = [this](std::string_view m) {
    if (!validModulePath(m)) return false;
    const std::string f = moduleFile(m);
    return f != kStandinsFile && files_.count(f);
  };
  std::unordered_map<std::string, Written> written;
  std::vector<Written*> path, open;  // the walk, and the descriptions of no part yet
  std::size_t count = 0;
  auto visit = [&](const std::string& m) {
    std::shared_ptr<Description> d;
    try {
      d = parse(m, moduleFile(m), files_.at(moduleFile(m)));
    } catch (const LayoutError& e) {
      failed_.emplace(m, e);
      return;
    }
    Written& w = written.try_emplace(m).first->second;
    w.module = m;
    w.d = std::move(d);
    std::unordered_set<std::string_view> seen;
    insertsOf(w.d->nodes, described, w.next, seen);
    w.index = w.low = count++;
    path.push_back(&w);
    open.push_back(&w);
  };
  visit(std::string(module));
  while (!path.empty()) {
    Written& w = *path.back();
    if (w.at < w.next.size()) {
      const std::string& next = w.next[w.at++];
      if (parsed_.count(next) || failed_.count(next)) continue;
      if (auto it = written.find(next); it == written.end())
        visit(next);
      else  // met before on this walk and in no part yet: on `open`
        w.low = std::min(w.low, it->second.index);
      continue;
    }
    path.pop_back();
    if (!path.empty()) path.back()->low = std::min(path.back()->low, w.low);
    if (w.low != w.index) continue;
    auto first = std::find(open.begin(), open.end(), &w);
    std::vector<Written*> part(first, open.end());
    open.erase(first, open.end());
    readPart(part);
  }
}

// A description that inserts none of its part is read as the fragments it inserts are; those
// of a part that insert one another are refused, each with the one cycle told at the member
// whose module sorts first (whoever reached it first), at its first insert of the next.
void Registry::readPart(const std::vector<Written*>& part) {
  Written& w = *part.front();
  if (part.size() == 1 && std::find(w.next.begin(), w.next.end(), w.module) == w.next.end()) {
    auto d = w.d;
    try {
      expandInserts(*d, [this, &d](const std::string& m) { return description(m, d.get()); });
      parsed_.emplace(w.module, std::move(d));
    } catch (const LayoutError& e) {
      failed_.emplace(w.module, e);
    }
    return;
  }
  std::unordered_map<std::string_view, std::size_t> among;  // by module, its place in `part`
  for (std::size_t i = 0; i < part.size(); ++i) among.emplace(part[i]->module, i);
  const Written& head = **std::min_element(part.begin(), part.end(),
                                           [](auto* a, auto* b) { return a->module < b->module; });
  const NodeDesc* insert = firstInsert(head.d->nodes, among);
  // The shortest way back to the head, its inserts taken in the order they stand.
  std::vector<std::size_t> from(part.size(), part.size());
  std::vector<std::size_t> queue{among.at(insert->module)};
  from[queue.front()] = queue.front();
  for (std::size_t q = 0; q < queue.size() && part[queue[q]] != &head; ++q)
    for (auto& next : part[queue[q]]->next)
      if (auto it = among.find(next); it != among.end() && from[it->second] == part.size()) {
        from[it->second] = queue[q];
        queue.push_back(it->second);
      }
  std::vector<std::string> chain;  // from the head back to it, then turned round
  for (std::size_t i = among.at(head.module);; i = from[i]) {
    chain.push_back(part[i]->module);
    if (from[i] == i) break;
  }
  chain.push_back(head.module);
  std::reverse(chain.begin(), chain.end());
  // A long cycle by its first members and its length.
  std::string length;
  if (chain.size() > kMaxFragmentDepth + 2) {
    length = " (" + std::to_string(chain.size() - 1) + " in the cycle)";
    chain.erase(chain.begin() + kMaxFragmentDepth + 1, chain.end() - 1);
    chain.insert(chain.end() - 1, "...");
  }
  const LayoutError cycle(head.d->file, "insert " + quote(insert->module),
                          "inserts itself: " + chainText(chain.begin(), chain.end()) + length,
                          insert->line);
  for (auto* member : part) failed_.emplace(member->module, cycle);
}

std::shared_ptr<Description> Registry::parse(std::string_view module, const std::string& file,
                                             const File& f, bool outline) {
  // The compiled-in descriptions come ready; a folder's are read as YAML.
  auto ready = ready_.find(file);
  try {
    if (ready != ready_.end() && !outline) return loadCompiled(ready->second, displayPath(file));
    std::string holder;
    return (outline ? readOutline : parseDescription)(std::string(module), text(file, f, holder),
                                                      displayPath(file));
  } catch (const std::bad_alloc&) {
    throw LayoutError(displayPath(file), "", "not enough memory to read this description");
  }
}

DescriptionPtr Registry::asWritten(std::string_view module) {
  try {
    return description(module);
  } catch (const LayoutError&) {
    // Read again only where there is a description to read.
    const std::string file = moduleFile(module);
    auto it = files_.find(file);
    if (!loaded_ || file == kStandinsFile || it == files_.end()) throw;
    try {
      return parse(module, file, it->second);
    } catch (const LayoutError&) {
      // Its own text does not read: what it embeds and inserts, where it reads as YAML.
      return parse(module, file, it->second, true);
    }
  }
}

}  // namespace pb
