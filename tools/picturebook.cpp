// picturebook: builds the picture book's layouts and shows what they hold.
#include "picturebook/picturebook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "check.h"
#include "command_line.h"
#include "json.h"
#include "library_inner.h"
#include "nearest.h"
#include "number.h"
#include "print.h"
#include "utf8.h"

using namespace pb;
using namespace pb::tool;
using json = nlohmann::ordered_json;

namespace {

// A request the layouts cannot answer: no such node, clip or frame (exit 1).
struct Refusal : std::runtime_error {
  Refusal(const Request& r, const std::string& why)
      : std::runtime_error(why), command(r.command->name) {}
  std::string command;
};

// "`a`, `b`, `c` and 12 more".
std::string someOf(const std::vector<std::string>& names, std::size_t most = 4) {
  if (names.size() <= most) return listOf(names);
  std::vector<std::string> some(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(most));
  std::string s = listOf(some);
  if (auto last = s.rfind(" and "); last != std::string::npos) s.replace(last, 5, ", ");
  return s + " and " + std::to_string(names.size() - most) + " more";
}

// "1 module", "2 modules".
std::string counted(std::size_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The names of a tree's nodes, in tree order, each once.
void nodeNames(const Node& n, std::vector<std::string>& out,
               std::unordered_set<std::string_view>& seen) {
  if (seen.insert(n.name).second) out.push_back(n.name);
  for (auto& c : n.children()) nodeNames(*c, out, seen);
}
void nodeNames(const Node& n, std::vector<std::string>& out) {
  std::unordered_set<std::string_view> seen;
  nodeNames(n, out, seen);
}

std::vector<std::string> nearestNodes(const Node& root, const std::string& name) {
  std::vector<std::string> names;
  nodeNames(root, names);
  return nearestNames(name, names);
}

std::string noNode(const std::string& module, const Node& root, const std::string& name) {
  return "no node " + quote(name) + " in " + module + didYouMean(nearestNodes(root, name));
}

// The inner roots of a tree that hold a timeline with clips, in tree order.
void innerRoots(const Node& n, std::vector<const Node*>& out) {
  if (auto t = n.animation(); t && !t->clips().empty()) out.push_back(&n);
  for (auto& c : n.children()) innerRoots(*c, out);
}

// MODULE or MODULE:NODE: the layout result, the node named (the root where none is) and the
// timeline to drive.
struct Target {
  std::string module, node;
  LayoutResult result;
  NodePtr holder;
  TimelinePtr timeline;
  std::string name() const {
    return node.empty() ? shown(module) : shown(module) + ":" + shown(node);
  }
};

// The module built and the node named in it, which must be there.
Target located(Library& lib, const Request& r) {
  const std::string& arg = r.word(0);
  auto colon = arg.find(':');
  if (colon != std::string::npos && colon + 1 == arg.size())
    throw UsageError(r.command->name, "the node name after `:` in " + quote(arg) +
                                          " is empty (write MODULE alone, or MODULE:NODE)");
  Target t;
  t.module = arg.substr(0, colon);
  t.result = lib.create(t.module);
  t.holder = t.result.root;
  t.timeline = t.result.animation;
  if (colon == std::string::npos) return t;
  t.node = arg.substr(colon + 1);
  t.holder = t.result.node(t.node);
  if (!t.holder) throw Refusal(r, noNode(t.module, *t.result.root, t.node));
  t.timeline = t.holder->animation();
  return t;
}

// The inner roots with clips of the tree targeted, those the node named holds first: what
// names them after a refusal ("; it holds the inner root `a`; the others with clips: ..."),
// and the first of them.
struct InnerRoots {
  std::string said, first;
};
InnerRoots innerRootsOf(const Target& t) {
  std::vector<const Node*> roots, held;
  innerRoots(*t.result.root, roots);
  if (t.holder != t.result.root) innerRoots(*t.holder, held);
  std::vector<std::string> heldNames, others;
  for (const Node* n : roots)
    (std::find(held.begin(), held.end(), n) != held.end() ? heldNames : others).push_back(n->name);
  InnerRoots out;
  if (!heldNames.empty())
    out.said = "; it holds the inner root" + std::string(heldNames.size() == 1 ? " " : "s ") +
               someOf(heldNames);
  if (!others.empty())
    out.said +=
        (heldNames.empty() ? "; the inner roots with clips: " : "; the others with clips: ") +
        someOf(others);
  if (!roots.empty()) out.first = heldNames.empty() ? others.front() : heldNames.front();
  return out;
}

// The same, where the node named must hold a timeline: an inner root.
Target driven(Library& lib, const Request& r) {
  Target t = located(lib, r);
  if (t.timeline) return t;
  throw Refusal(r, quote(t.node) + " in " + t.module + " holds no timeline" + innerRootsOf(t).said);
}

// A whole number of the command line; one past what a long long holds stands at its end, as
// far outside every range as it is.
long long wholeNumber(const Request& r, const char* what, const std::string& text) {
  long long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range && p == text.data() + text.size())
    return text.front() == '-' ? std::numeric_limits<long long>::min()
                               : std::numeric_limits<long long>::max();
  if (ec != std::errc() || p != text.data() + text.size() || text.empty())
    throw UsageError(r.command->name,
                     std::string(what) + " " + quote(text) + " is not a whole number");
  return v;
}

// A number of points of the command line, finite, with one sign at most (`+` or `-`).
double finiteNumber(const Request& r, const char* what, const std::string& text) {
  double v = 0;
  if (!readWrittenNumber(text, v) || !std::isfinite(v))
    throw UsageError(r.command->name,
                     std::string(what) + " " + quote(text) + " is not a number of points");
  return v;
}

// Bytes that are not UTF-8 (a name typed on the command line) are replaced, never thrown over.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
void print(const json& j) { std::cout << dumped(j) << "\n"; }

}  // namespace

// The runs of the commands, as their table (command_line.cpp) names them.
namespace pb::tool {

int listModules(Library& lib, const Request& r) {
  auto modules = innerOf(lib).registry().modules();
  if (r.options.asJson) {
    json mods = json::array();
    for (auto& m : modules)
      mods.push_back({{"module", m.path},
                      {"kind", m.kindKnown ? json(kindName(m.kind)) : json(nullptr)},
                      {"standin", m.standin},
                      {"error", m.failure ? toJson(*m.failure) : json(nullptr)}});
    print({{"modules", mods}});
    return 0;
  }
  // Columns: the module path, its kind, then "stand-in" or why its description does not load.
  std::size_t width = 0;
  for (auto& m : modules) width = std::max(width, m.path.size());
  for (auto& m : modules) {
    std::string kind = m.kindKnown ? kindName(m.kind) : "?";
    std::string note = m.standin ? "stand-in" : m.error.empty() ? "" : "unreadable: " + m.error;
    std::cout << m.path;
    std::cout << std::string(width + 2 - m.path.size(), ' ') << kind;
    if (!note.empty()) std::cout << std::string(11 - kind.size(), ' ') << note;
    std::cout << "\n";
  }
  return 0;
}

// The whole tree of a layout result, with the result's own timeline (and in JSON the frame
// of the timeline driven, where it is posed).
static void printWhole(const Target& t, const Request& r, std::optional<int> frame = {}) {
  if (r.options.asJson) {
    json whole = {{"module", t.module},
                  {"root", toJson(*t.result.root)},
                  {"timeline", toJson(*t.result.animation)}};
    if (frame) whole["frame"] = *frame;
    print(whole);
  } else {
    printTree(std::cout, *t.result.root, t.result.animation.get());
  }
}

// The tree as built, or the subtree of the node named.
int showTree(Library& lib, const Request& r) {
  auto t = located(lib, r);
  if (t.node.empty())
    printWhole(t, r);
  else if (r.options.asJson)
    print({{"module", t.module}, {"path", pathOf(*t.holder)}, {"node", toJson(*t.holder)}});
  else
    printTree(std::cout, *t.holder);
  return 0;
}

// The whole tree at a frame of the timeline of the module or of its inner root.
int poseTree(Library& lib, const Request& r) {
  long long frame = wholeNumber(r, "FRAME", r.word(1));
  auto t = driven(lib, r);
  if (frame < 0 || frame > t.timeline->duration)
    throw Refusal(r, "frame " + r.word(1) + " is outside the timeline of " + t.name() +
                         ", frames 0 to " + std::to_string(t.timeline->duration));
  t.timeline->gotoFrame(static_cast<int>(frame));
  printWhole(t, r, t.timeline->currentFrame());
  return 0;
}

int findKey(Library& lib, const Request& r) {
  auto result = lib.create(r.word(0));
  auto v = result[r.word(1)];
  const NodePtr* node = v ? std::get_if<NodePtr>(&*v) : nullptr;
  const TimelinePtr* timeline = v ? std::get_if<TimelinePtr>(&*v) : nullptr;  // `animation`
  auto near = v ? std::vector<std::string>() : nearestNodes(*result.root, r.word(1));
  if (r.options.asJson) {
    json answer = {{"node", node ? toJson(**node, false) : json(nullptr)}};
    if (node) answer["path"] = pathOf(**node);
    if (timeline) answer["timeline"] = toJson(**timeline);
    if (!v) answer["nearest"] = near;
    print(answer);
  } else if (node) {
    std::cout << pathOf(**node) << "\n" << describe(**node) << "\n";
  } else if (timeline) {
    std::cout << describe(**timeline) << "\n";
  } else {
    std::cout << "nothing" << (near.empty() ? "" : " (names spelt nearest: " + listOf(near) + ")")
              << "\n";
  }
  return 0;
}

// The clip named in the timeline driven, or why there is none.
static const Clip& clipOf(const Target& t, const Request& r) {
  if (const Clip* c = t.timeline->clip(r.word(1))) return *c;
  std::vector<std::string> clips;
  for (auto& k : t.timeline->clips()) clips.push_back(k.name);
  std::string why = "no clip " + quote(r.word(1)) + " in the timeline of " + t.name();
  if (!clips.empty()) throw Refusal(r, why + "; its clips: " + listOf(clips, ""));
  why += ", which has none";
  auto roots = innerRootsOf(t);
  if (!roots.first.empty()) why += roots.said + " (play " + t.module + ":" + roots.first + " CLIP)";
  throw Refusal(r, why);
}

int playClip(Library& lib, const Request& r) {
  auto t = driven(lib, r);
  const Clip& c = clipOf(t, r);
  const bool text = !r.options.asJson;
  Timeline& tl = *t.timeline;
  if (text)
    std::cout << "clip " << c.name << " frames " << c.startIndex << "-" << c.endIndex
              << " at time speed " << num(tl.timeSpeed) << "\n";
  json events = json::array();
  tl.setEventListener([&](std::string_view name, int f) {
    events.push_back(json::array({f, std::string(name)}));
    if (text)
      std::cout << "frame " << f << ": " << (name.empty() ? "(empty event)" : std::string(name))
                << "\n";
  });
  tl.play(c.name);
  // Played once, a clip runs to its last frame in one step of any length, delivering every
  // event on the way: only the last frame is shown, whatever the clip's length and speed.
  if (tl.timeSpeed > 0) tl.step(std::numeric_limits<double>::infinity());
  if (!text)
    print({{"events", events},
           {"clip", c.name},
           {"first", c.startIndex},
           {"last", c.endIndex},
           {"speed", jsonNumber(tl.timeSpeed)},
           {"frame", tl.currentFrame()},
           {"playing", tl.playing()}});
  else if (tl.playing())
    std::cout << "stands at frame " << tl.currentFrame() << " (time speed 0)\n";
  else
    std::cout << "ends at frame " << tl.currentFrame() << "\n";
  return 0;
}

int tapAt(Library& lib, const Request& r) {
  Vec2 point{finiteNumber(r, "X", r.word(1)), finiteNumber(r, "Y", r.word(2))};
  auto result = lib.create(r.word(0));
  for (auto& name : r.options.hide) {
    auto n = result.node(name);
    if (!n)
      throw Refusal(r, "--hide " + shown(name) + ": " + noNode(r.word(0), *result.root, name));
    n->visible = false;
  }
  Node* hit = hitTest(*result.root, point);
  if (r.options.asJson)
    print({{"node", hit ? json(hit->name) : json(nullptr)},
           {"tag", hit && hit->tag ? json(*hit->tag) : json(nullptr)},
           {"path", hit ? json(pathOf(*hit)) : json(nullptr)}});
  else if (hit)
    std::cout << pathOf(*hit) << "\n" << describe(*hit) << "\n";
  else
    std::cout << "none\n";
  return 0;
}

// How many of the modules checked are counted: every one but the fragments, which are no
// modules (checked where named or met, never counted): of `modules`, or of every description
// of the registry (`every`).
std::size_t modulesCounted(Registry& registry, const std::vector<std::string>& modules,
                           bool every) {
  std::size_t count = 0;
  if (every) {
    for (auto& m : registry.modules())
      count += !(m.kindKnown && m.kind == Description::Kind::Fragment);
    return count;
  }
  for (auto& m : modules) count += !registry.isFragment(m);
  return count;
}

// Each finding is written as it is found (but for those about a fragment's nodes, which the
// check hands on last): the JSON document in its parts.
int checkModules(Library& lib, const Request& r) {
  for (auto& m : r.words)
    if (!innerOf(lib).registry().exists(m))
      throw Refusal(r, innerOf(lib).registry().unknownModule(m));
  // The modules named come with the layouts they embed.
  const std::vector<std::string> checked = modulesChecked(lib, r.words);
  const std::size_t count = modulesCounted(innerOf(lib).registry(), checked, r.words.empty());
  std::size_t findings = 0;
  if (r.options.asJson) std::cout << "{\"checked\":" << count << ",\"findings\":[";
  auto write = [&](Finding&& f) {
    if (r.options.asJson)
      std::cout << (findings ? "," : "") << dumped(toJson(f));
    else
      std::cout << f.text() << "\n";
    ++findings;
  };
  if (r.words.empty())
    checkAll(lib, write);
  else
    checkEach(lib, checked, write);
  if (r.options.asJson)
    std::cout << "]}\n";
  else
    std::cout << counted(count, "module") << " checked, " << counted(findings, "finding") << "\n";
  return findings ? 1 : 0;
}

}  // namespace pb::tool

namespace {

// The shared library, reading from the folders the options name.
Library& library(const Options& o) {
  Library& lib = Library::shared();
  if (!o.res.empty()) lib.setResourceDir(o.res);
  if (!o.art.empty()) {
    if (!std::filesystem::is_directory(o.art))
      throw LayoutError("", "", "no art folder `" + shown(o.art, 256) + "`");
    lib.setArtDirectory(o.art);
  }
  lib.setStrict(o.strict);
  return lib;
}

// Runs the command asked for; what goes wrong is one line on standard error.
int run(const Request& r) {
  try {
    Library& lib = library(r.options);
    return r.command->run(lib, r);
  } catch (const UsageError& e) {
    return refuse(std::cerr, e);
  } catch (const Refusal& e) {
    std::cerr << "picturebook " << e.command << ": " << e.what() << "\n";
    return 1;
  } catch (const LayoutError& e) {
    // Where no file was read, the command that asked says it, as it says a refusal.
    std::cerr << (e.file().empty() ? "picturebook " + std::string(r.command->name) + ": " : "")
              << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "picturebook " << r.command->name << ": " << shown(e.what(), kShownPathBytes)
              << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Reading reading = read(argc, argv);
    if (reading.asks != Reading::kRun) {
      answer(std::cout, reading);
      return 0;
    }
    return run(reading.request);
  } catch (const UsageError& e) {
    return refuse(std::cerr, e);
  }
}
