// picturebook: builds the picture book's layouts and shows what they hold.
#include <CLI/CLI.hpp>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "json.h"
#include "library_inner.h"
#include "nearest.h"
#include "picturebook/picturebook.h"
#include "print.h"

using namespace pb;
using json = nlohmann::ordered_json;

namespace {

// What the command line says.
struct Options {
  bool asJson = false, strict = false;
  std::string res, art;
  std::string module, key, clip, frame, x, y;
  std::vector<std::string> hide, checkOnly;
};

// A command line the tool cannot take (exit 2), said by the command it concerns.
struct UsageError : std::runtime_error {
  UsageError(std::string by, const std::string& why) : std::runtime_error(why), command(std::move(by)) {}
  std::string command;
};
// A request the layouts cannot answer: no such node, clip or frame (exit 1).
struct Refusal : std::runtime_error {
  Refusal(std::string by, const std::string& why) : std::runtime_error(why), command(std::move(by)) {}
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

// The options, and which commands they apply to.
enum Option : unsigned { kJson = 1, kRes = 2, kStrict = 4, kArt = 8 };
constexpr unsigned kReading = kJson | kRes, kBuilding = kJson | kRes | kStrict | kArt;

struct OptionHelp {
  Option option;
  const char* usage;
  const char* about;
};
const OptionHelp kOptions[] = {
    {kJson, "--json", "print one JSON document on one line (its shapes are in README.md)"},
    {kRes, "--res DIR", "read the descriptions from this res/ folder instead of the compiled-in ones "
                        "(or PICTUREBOOK_RES=DIR), to try edits without a rebuild"},
    {kStrict, "--strict", "a missing atlas, frame, image or particle file is an error naming it and "
                          "the layout that asked"},
    {kArt, "--art DIR", "the folder where atlas files are looked for (none: every atlas is a "
                        "placeholder)"},
};

struct Argument {
  const char* name;
  const char* about;
};
struct Command {
  const char* name;
  const char* args;  // as the usage line shows them
  const char* summary;
  const char* about;
  std::vector<Argument> arguments;
  unsigned options;
  std::vector<const char*> examples;
};

const Argument kModule{"MODULE", "a module path as `list` prints it: BedRoomScene, bedroom.TDoor"};
const Argument kTarget{"MODULE[:NODE]",
                       "a module, or the inner root NODE of a scene (found by the lookup by name) "
                       "to drive that root's timeline: BedRoomScene:bedroom_TDoor"};

const std::vector<Command> kCommands = {
    {"list", "", "every module path and its kind",
     "Every module path and its kind (scene, view or component), stand-ins marked; a description "
     "that does not read is listed with its error.",
     {}, kReading, {"picturebook list", "picturebook --json list"}},
    {"tree", "MODULE", "the built tree",
     "The built tree, a node a line, indented by depth: its kind and name, then only what differs "
     "from the defaults of its kind, and every timeline's clips.",
     {kModule}, kBuilding, {"picturebook tree bedroom.TDoor", "picturebook --json tree MainScene"}},
    {"find", "MODULE KEY", "what the lookup by name answers for KEY",
     "What the layout result's lookup by name answers for KEY: the node's path and properties, the "
     "timeline for `animation`, or nothing (an answer, not an error).",
     {kModule, {"KEY", "a node's name, `root` or `animation`"}}, kBuilding,
     {"picturebook find MainScene bg"}},
    {"pose", "MODULE[:NODE] FRAME", "the tree at a frame of a timeline",
     "The whole tree at a frame of a component's timeline, or of the timeline of the inner root "
     "NODE of a scene.",
     {kTarget, {"FRAME", "a whole frame from 0 to the timeline's duration (`tree` shows it)"}},
     kBuilding, {"picturebook pose bedroom.TBeizi 7", "picturebook pose BedRoomScene:bedroom_TDoor 5"}},
    {"play", "MODULE[:NODE] CLIP", "plays a clip, printing its frame events",
     "Plays a clip once at 60 frames a second, printing each frame event with its frame.",
     {kTarget, {"CLIP", "the name of a clip of that timeline (`tree` lists them)"}}, kBuilding,
     {"picturebook play bedroom.TBeizi act2", "picturebook play BedRoomScene:bedroom_TDoor act2"}},
    {"tap", "MODULE X Y [--hide NAME]...", "the node that takes a tap at X, Y",
     "The node that takes a tap at a point of the design area, after hiding the nodes found by "
     "the names given, as driving code hides views; `none` where nothing takes it.",
     {kModule,
      {"X, Y", "the point in design-area points (960 x 640), from the lower-left corner, y up"},
      {"--hide NAME", "hide the node the lookup finds by NAME first; may be given again"}},
     kBuilding, {"picturebook tap BedRoomScene 580 300 --hide photo1 --hide photo2"}},
    {"check", "[MODULE]...", "the layout check",
     "The layout check: every description against the layout model and every value it records, "
     "or only the modules named. Exits 1 when there are findings.",
     {{"MODULE", "a module to check; none: every description"}}, kBuilding,
     {"picturebook check", "picturebook check bedroom.TBeizi"}},
    {"help", "[COMMAND]", "this text, or what a command takes",
     "This text, or what a command takes, with examples.", {{"COMMAND", "a command above"}}, 0,
     {"picturebook help pose"}},
};

const Command* command(std::string_view name) {
  for (auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (auto& c : kCommands) names.push_back(c.name);
  return names;
}

// Writes `text` wrapped to lines of at most 96 characters, the first after `indent` columns
// already used, the rest indented by `indent`.
void wrap(std::ostream& out, std::string_view text, std::size_t indent) {
  constexpr std::size_t kWidth = 96;
  std::size_t col = indent;
  bool first = true;
  while (!text.empty()) {
    auto space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (!first && col + 1 + word.size() > kWidth) {
      out << "\n" << std::string(indent, ' ');
      col = indent;
    } else if (!first) {
      out << ' ';
      ++col;
    }
    out << word;
    col += word.size();
    first = false;
  }
  out << "\n";
}

void usage(std::ostream& out) {
  out << "usage: picturebook [OPTIONS] COMMAND [ARGUMENTS]\n\n"
         "Builds the picture book's layouts and shows what they hold.\n\nCommands:\n";
  for (auto& c : kCommands) {
    std::string head = std::string(c.name) + (*c.args ? " " : "") + c.args;
    out << "  " << head << std::string(head.size() < 34 ? 34 - head.size() : 1, ' ') << c.summary << "\n";
  }
  out << "\nOptions, before or after the command:\n";
  for (auto& o : kOptions) {
    out << "  " << o.usage << std::string(14 - std::string_view(o.usage).size(), ' ');
    wrap(out, o.about, 16);
  }
  out << "  --version     print the version\n"
         "\n`picturebook help COMMAND` (or `picturebook COMMAND --help`) says what a command takes,\n"
         "with examples. Exit status: 0 done, 1 a layout error or check findings, 2 a command line\n"
         "the tool cannot take.\n";
}

void help(std::ostream& out, const Command& c) {
  out << "usage: picturebook " << c.name << (*c.args ? " " : "") << c.args;
  for (auto& o : kOptions)
    if (c.options & o.option) out << " [" << o.usage << "]";
  out << "\n\n";
  wrap(out, c.about, 0);
  if (!c.arguments.empty()) {
    out << "\nArguments:\n";
    for (auto& a : c.arguments) {
      out << "  " << a.name << std::string(std::string_view(a.name).size() < 15 ? 15 - std::string_view(a.name).size() : 1, ' ');
      wrap(out, a.about, 17);
    }
  }
  if (c.options) {
    out << "\nOptions, before or after the command:\n";
    for (auto& o : kOptions) {
      if (!(c.options & o.option)) continue;
      out << "  " << o.usage << std::string(15 - std::string_view(o.usage).size(), ' ');
      wrap(out, o.about, 17);
    }
  }
  out << "\nExample" << (c.examples.size() > 1 ? "s" : "") << ":\n";
  for (auto* e : c.examples) out << "  " << e << "\n";
}

// The names of a tree's nodes, in tree order, each once.
void nodeNames(const Node& n, std::vector<std::string>& out, std::unordered_set<std::string_view>& seen) {
  if (seen.insert(n.name).second) out.push_back(n.name);
  for (auto& c : n.children()) nodeNames(*c, out, seen);
}
void nodeNames(const Node& n, std::vector<std::string>& out) {
  std::unordered_set<std::string_view> seen;
  nodeNames(n, out, seen);
}

std::string noNode(const std::string& module, const Node& root, const std::string& name) {
  std::vector<std::string> names;
  nodeNames(root, names);
  return "no node " + quote(name) + " in " + module + didYouMean(nearestNames(name, names));
}

// MODULE or MODULE:NODE: the layout result, the node to show and the timeline to drive.
struct Target {
  std::string module, node;
  LayoutResult result;
  NodePtr holder;  // the inner root NODE, or the root
  TimelinePtr timeline;
  std::string name() const { return node.empty() ? module : module + ":" + node; }
};

// The inner roots of a tree that hold a timeline with clips, by name.
void innerRoots(const Node& n, std::vector<std::string>& out) {
  if (auto t = n.animation(); t && !t->clips().empty()) out.push_back(n.name);
  for (auto& c : n.children()) innerRoots(*c, out);
}

Target target(Library& lib, const std::string& command, const std::string& arg) {
  auto colon = arg.find(':');
  Target t;
  t.module = arg.substr(0, colon);
  t.result = lib.create(t.module);
  t.holder = t.result.root;
  t.timeline = t.result.animation;
  if (colon == std::string::npos) return t;
  t.node = arg.substr(colon + 1);
  t.holder = t.result.node(t.node);
  if (!t.holder) throw Refusal(command, noNode(t.module, *t.result.root, t.node));
  t.timeline = t.holder->animation();
  if (!t.timeline) {
    std::vector<std::string> roots;
    innerRoots(*t.result.root, roots);
    throw Refusal(command, quote(t.node) + " in " + t.module + " holds no timeline" +
                               (roots.empty() ? std::string() : "; the inner roots with clips: " + someOf(roots)));
  }
  return t;
}

// A whole number of the command line.
long long wholeNumber(const std::string& command, const char* what, const std::string& text) {
  long long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || text.empty())
    throw UsageError(command, std::string(what) + " " + quote(text) + " is not a whole number");
  return v;
}

double finiteNumber(const std::string& command, const char* what, const std::string& text) {
  double v = 0;
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty() || !std::isfinite(v))
    throw UsageError(command, std::string(what) + " " + quote(text) + " is not a number of points");
  return v;
}

// Bytes that are not UTF-8 (a name typed on the command line) are replaced, never thrown over.
void print(const json& j) { std::cout << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n"; }

int listModules(Library& lib, const Options& o) {
  auto modules = lib.inner().registry().modules();
  if (o.asJson) {
    json mods = json::array();
    for (auto& m : modules)
      mods.push_back({{"module", m.path}, {"kind", m.kindKnown ? json(kindName(m.kind)) : json(nullptr)},
                      {"standin", m.standin}, {"error", m.error.empty() ? json(nullptr) : json(m.error)}});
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

// The tree as built, or at a frame of the timeline of the module or of its inner root.
int showTree(Library& lib, const Options& o, bool posed) {
  long long frame = posed ? wholeNumber("pose", "FRAME", o.frame) : 0;
  auto t = target(lib, posed ? "pose" : "tree", o.module);
  if (posed) {
    if (frame < 0 || frame > t.timeline->duration)
      throw Refusal("pose", "frame " + o.frame + " is outside the timeline of " + t.name() +
                                          ", frames 0 to " + std::to_string(t.timeline->duration));
    t.timeline->gotoFrame(static_cast<int>(frame));
  }
  if (o.asJson) print({{"module", t.module}, {"root", toJson(*t.result.root)}, {"timeline", toJson(*t.result.animation)}});
  else printTree(std::cout, *t.result.root, t.result.animation.get());
  return 0;
}

int findKey(Library& lib, const Options& o) {
  auto r = lib.create(o.module);
  auto v = r[o.key];
  const NodePtr* node = v ? std::get_if<NodePtr>(&*v) : nullptr;
  if (o.asJson) {
    json answer = {{"node", node ? toJson(**node, false) : json(nullptr)}};
    if (v && !node) answer["timeline"] = toJson(*std::get<TimelinePtr>(*v));  // `animation`
    print(answer);
  } else if (node) {
    std::cout << pathOf(**node) << "\n" << describe(**node) << "\n";
  } else if (v) {
    auto& t = *std::get<TimelinePtr>(*v);
    std::cout << "timeline duration=" << t.duration << " speed=" << num(t.timeSpeed)
              << " clips=" << t.clips().size() << "\n";
  } else {
    std::vector<std::string> names;
    nodeNames(*r.root, names);
    auto near = nearestNames(o.key, names);
    std::cout << "nothing" << (near.empty() ? "" : " (names spelt nearest: " + listOf(near) + ")") << "\n";
  }
  return 0;
}

int playClip(Library& lib, const Options& o) {
  auto t = target(lib, "play", o.module);
  json events = json::array();
  t.timeline->setEventListener([&](std::string_view name, int f) {
    events.push_back(json::array({f, std::string(name)}));
    if (!o.asJson) std::cout << "frame " << f << ": " << (name.empty() ? "(empty event)" : std::string(name)) << "\n";
  });
  const Clip* c = t.timeline->clip(o.clip);
  if (!c) {
    std::vector<std::string> clips;
    for (auto& k : t.timeline->clips()) clips.push_back(k.name);
    std::string why = "no clip " + quote(o.clip) + " in the timeline of " + t.name();
    if (!clips.empty()) {
      why += "; its clips: " + listOf(clips, "");
    } else {
      std::vector<std::string> roots;
      innerRoots(*t.result.root, roots);
      why += ", which has none";
      if (!roots.empty())
        why += "; the inner roots with clips: " + someOf(roots) + " (play " + t.module + ":" + roots.front() + " CLIP)";
    }
    throw Refusal("play", why);
  }
  if (!o.asJson)
    std::cout << "clip " << c->name << " frames " << c->startIndex << "-" << c->endIndex
              << " at time speed " << num(t.timeline->timeSpeed) << "\n";
  t.timeline->play(o.clip);
  // Played once, a clip runs to its last frame in one step of any length, delivering every
  // event on the way: only the last frame is shown, whatever the clip's length and speed.
  if (t.timeline->timeSpeed > 0) t.timeline->step(std::numeric_limits<double>::infinity());
  if (o.asJson) print({{"events", events}});
  else if (t.timeline->playing()) std::cout << "stands at frame " << t.timeline->currentFrame() << " (time speed 0)\n";
  else std::cout << "ends at frame " << t.timeline->currentFrame() << "\n";
  return 0;
}

int tapAt(Library& lib, const Options& o) {
  Vec2 point{finiteNumber("tap", "X", o.x), finiteNumber("tap", "Y", o.y)};
  auto r = lib.create(o.module);
  for (auto& name : o.hide) {
    auto n = r.node(name);
    if (!n) throw Refusal("tap", "--hide " + name + ": " + noNode(o.module, *r.root, name));
    n->visible = false;
  }
  Node* hit = hitTest(*r.root, point);
  if (o.asJson) {
    print({{"node", hit ? json(hit->name) : json(nullptr)},
           {"tag", hit && hit->tag ? json(*hit->tag) : json(nullptr)}});
  } else if (hit) {
    std::cout << pathOf(*hit) << "\n" << describe(*hit) << "\n";
  } else {
    std::cout << "none\n";
  }
  return 0;
}

int checkModules(Library& lib, const Options& o) {
  std::vector<Finding> findings;
  if (o.checkOnly.empty()) {
    findings = checkAll(lib);
  } else {
    for (auto& m : o.checkOnly) {
      if (!lib.inner().registry().exists(m)) throw Refusal("check", lib.inner().registry().unknownModule(m));
      for (auto& f : checkModule(lib, m)) findings.push_back(f);
    }
  }
  std::size_t count = o.checkOnly.empty() ? lib.inner().registry().modules().size() : o.checkOnly.size();
  if (o.asJson) {
    json list = json::array();
    for (auto& f : findings)
      list.push_back({{"file", f.file}, {"place", f.place}, {"reason", f.reason},
                      {"line", f.line > 0 ? json(f.line) : json(nullptr)}});
    print({{"checked", count}, {"findings", list}});
  } else {
    for (auto& f : findings) std::cout << f.text() << "\n";
    std::cout << count << " modules checked, " << findings.size() << " findings\n";
  }
  return findings.empty() ? 0 : 1;
}

// What the command line asks before the commands are parsed: the command (the first word
// that is no option or option value), a help flag, the version.
struct Scan {
  std::string command, helpFor;
  bool help = false, version = false;
};

Scan scan(int argc, char** argv) {
  Scan s;
  bool afterHelp = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") break;
    if (a == "-h" || a == "--help") s.help = true;
    else if (a == "--version") s.version = true;
    else if (a == "--res" || a == "--art" || a == "--hide") ++i;  // their value
    else if (a.starts_with("-")) continue;
    else if (s.command.empty()) { s.command = a; afterHelp = a == "help"; }
    else if (afterHelp && s.helpFor.empty()) s.helpFor = a;
  }
  return s;
}

int unknownCommand(const std::string& name) {
  std::cerr << "picturebook: no command `" << name << "`" << didYouMean(nearestNames(name, commandNames()))
            << "\n\n";
  usage(std::cerr);
  return 2;
}

int usageError(const std::string& command, const std::string& why) {
  std::cerr << "picturebook " << command << ": " << why << "\n";
  if (auto* c = ::command(command))
    std::cerr << "usage: picturebook " << c->name << (*c->args ? " " : "") << c->args << "\n"
              << "(`picturebook help " << c->name << "` says more)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Scan s = scan(argc, argv);
  if (s.version) {
    std::cout << "picturebook " << PICTUREBOOK_VERSION << "\n";
    return 0;
  }
  if (s.command == "help" || (s.help && s.command.empty())) {
    if (s.helpFor.empty()) {
      usage(std::cout);
      return 0;
    }
    if (auto* c = command(s.helpFor)) {
      help(std::cout, *c);
      return 0;
    }
    return unknownCommand(s.helpFor);
  }
  if (s.command.empty()) {
    usage(std::cerr);
    return 2;
  }
  const Command* cmd = command(s.command);
  if (!cmd) return unknownCommand(s.command);
  if (s.help) {
    help(std::cout, *cmd);
    return 0;
  }

  CLI::App app{"Builds the picture book's layouts and shows what they hold."};
  app.set_help_flag();  // help is the tool's own, above
  app.require_subcommand(1);
  app.fallthrough();  // the options below may also follow the command
  Options o;
  app.add_flag("--json", o.asJson);
  app.add_option("--res", o.res)->check(CLI::ExistingDirectory);
  app.add_option("--art", o.art)->check(CLI::ExistingDirectory);
  app.add_flag("--strict", o.strict);

  auto sub = [&](const char* name) {
    auto* c = app.add_subcommand(name);
    c->set_help_flag();
    return c;
  };
  auto* list = sub("list");
  auto* tree = sub("tree");
  tree->add_option("MODULE", o.module)->required();
  auto* find = sub("find");
  find->add_option("MODULE", o.module)->required();
  find->add_option("KEY", o.key)->required();
  auto* pose = sub("pose");
  pose->add_option("MODULE[:NODE]", o.module)->required();
  pose->add_option("FRAME", o.frame)->required();
  auto* play = sub("play");
  play->add_option("MODULE[:NODE]", o.module)->required();
  play->add_option("CLIP", o.clip)->required();
  auto* tap = sub("tap");
  tap->add_option("MODULE", o.module)->required();
  tap->add_option("X", o.x)->required();
  tap->add_option("Y", o.y)->required();
  tap->add_option("--hide", o.hide);
  auto* check = sub("check");
  check->add_option("MODULE", o.checkOnly);

  try {
    // A word such as -inf is a number to the user but an option to the parser: say so.
    for (int i = 1; i < argc; ++i) {
      char* end = nullptr;
      double v = std::strtod(argv[i], &end);
      if (argv[i][0] == '-' && end != argv[i] && *end == '\0' && !std::isfinite(v))
        throw UsageError(s.command, quote(argv[i]) + " is not a finite number");
    }
    app.parse(argc, argv);
  } catch (const UsageError& e) {
    return usageError(e.command, e.what());
  } catch (const CLI::ParseError& e) {
    return usageError(s.command, e.what());
  }

  try {
    Library& lib = Library::shared();
    if (!o.res.empty()) lib.setResourceDir(o.res);
    if (!o.art.empty()) lib.setArtDirectory(o.art);
    lib.setStrict(o.strict);

    if (*list) return listModules(lib, o);
    if (*tree) return showTree(lib, o, false);
    if (*pose) return showTree(lib, o, true);
    if (*find) return findKey(lib, o);
    if (*play) return playClip(lib, o);
    if (*tap) return tapAt(lib, o);
    if (*check) return checkModules(lib, o);
  } catch (const UsageError& e) {
    return usageError(e.command, e.what());
  } catch (const Refusal& e) {
    std::cerr << "picturebook " << e.command << ": " << e.what() << "\n";
    return 1;
  } catch (const LayoutError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "picturebook: " << e.what() << "\n";
    return 1;
  }
  return 2;
}
