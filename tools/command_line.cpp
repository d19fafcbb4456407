#include "command_line.h"

#include <cctype>
#include <cstdlib>

#include "nearest.h"
#include "picturebook/layout_error.h"
#include "picturebook/version.h"
#include "utf8.h"

namespace pb::tool {

namespace {

struct OptionHelp {
  Option option;
  const char* usage;  // "--res DIR": a value follows
  const char* about;
};
// The options every command but `list` takes all of, as the usage shows them; `--hide`
// belongs to `tap` alone and is shown among its arguments.
const OptionHelp kOptions[] = {
    {kJson, "--json", "print one JSON document on one line (its shapes are in README.md)"},
    {kRes, "--res DIR",
     "read the descriptions from this res/ folder instead of the compiled-in ones "
     "(or PICTUREBOOK_RES=DIR), to try edits without a rebuild"},
    {kStrict, "--strict",
     "a missing atlas, frame, image or particle file is an error naming it and "
     "the layout that asked"},
    {kArt, "--art DIR",
     "the folder where atlas files are looked for (none: every atlas is a "
     "placeholder)"},
};
constexpr unsigned kReading = kJson | kRes, kBuilding = kJson | kRes | kStrict | kArt;

// What the reader of the command line knows of an option.
struct Flag {
  std::string_view name;
  Option option;
  const char* value;  // what follows it, where something does
};
constexpr Flag kFlags[] = {
    {"--json", kJson, nullptr}, {"--res", kRes, "DIR"},    {"--strict", kStrict, nullptr},
    {"--art", kArt, "DIR"},     {"--hide", kHide, "NAME"},
};

const Argument kModule{"MODULE", "a module path as `list` prints it: BedRoomScene, bedroom.TDoor"};
const Argument kTarget{"MODULE[:NODE]",
                       "a module, or the inner root NODE of a scene (found by the lookup by name) "
                       "to drive that root's timeline: BedRoomScene:bedroom_TDoor"};

const std::vector<Command> kCommands = {
    {"list",
     listModules,
     "",
     "every module path and its kind",
     "Every module path and its kind (scene, view or component), stand-ins marked; a description "
     "that does not read is listed with its error.",
     {},
     kReading,
     {"picturebook list", "picturebook --json list"},
     {},
     0},
    {"tree",
     showTree,
     "MODULE[:NODE]",
     "the built tree, or a node's subtree",
     "The built tree, a node a line, indented by depth: its kind and name, then only what differs "
     "from the defaults of its kind, and every timeline's clips. With :NODE only the subtree of "
     "the node the lookup finds by that name.",
     {{"MODULE[:NODE]",
       "a module path as `list` prints it (BedRoomScene, bedroom.TDoor), or a node "
       "of it found by the lookup by name: BedRoomScene:bedroom_TDoor"}},
     kBuilding,
     {"picturebook tree bedroom.TDoor", "picturebook --json tree MainScene"},
     {"MODULE[:NODE]"},
     1},
    {"find",
     findKey,
     "MODULE KEY",
     "what the lookup by name answers for KEY",
     "What the layout result's lookup by name answers for KEY: the node's path and properties, the "
     "timeline for `animation`, or nothing (an answer, not an error).",
     {kModule, {"KEY", "a node's name, `root` or `animation`"}},
     kBuilding,
     {"picturebook find MainScene bg"},
     {"MODULE", "KEY"},
     2},
    {"pose",
     poseTree,
     "MODULE[:NODE] FRAME",
     "the tree at a frame of a timeline",
     "The whole tree at a frame of a component's timeline, or of the timeline of the inner root "
     "NODE of a scene.",
     {kTarget, {"FRAME", "a whole frame from 0 to the timeline's duration (`tree` shows it)"}},
     kBuilding,
     {"picturebook pose bedroom.TBeizi 7", "picturebook pose BedRoomScene:bedroom_TDoor 5"},
     {"MODULE[:NODE]", "FRAME"},
     2},
    {"play",
     playClip,
     "MODULE[:NODE] CLIP",
     "plays a clip, printing its frame events",
     "Plays a clip once at 60 frames a second, printing each frame event with its frame.",
     {kTarget, {"CLIP", "the name of a clip of that timeline (`tree` lists them)"}},
     kBuilding,
     {"picturebook play bedroom.TBeizi act2", "picturebook play BedRoomScene:bedroom_TDoor act2"},
     {"MODULE[:NODE]", "CLIP"},
     2},
    {"tap",
     tapAt,
     "MODULE X Y [--hide NAME]...",
     "the node that takes a tap at X, Y",
     "The node that takes a tap at a point of the design area, after hiding the nodes found by "
     "the names given, as driving code hides views; `none` where nothing takes it.",
     {kModule,
      {"X, Y", "the point in design-area points (960 x 640), from the lower-left corner, y up"},
      {"--hide NAME", "hide the node the lookup finds by NAME first; may be given again"}},
     kBuilding | kHide,
     {"picturebook tap BedRoomScene 650 300 --hide photo1 --hide photo2 --hide testList \\\n"
      "      --hide testList1 --hide testBtn"},
     {"MODULE", "X", "Y"},
     3},
    {"check",
     checkModules,
     "[MODULE]...",
     "the layout check",
     "The layout check: every description against the layout model and every value it records, "
     "or only the modules named, each with the layouts it embeds (directly or through other "
     "layouts): each module is checked once, and the count says how many were (a fragment, "
     "which is no module, is checked but not counted). Exits 1 when there are findings.",
     {{"MODULE", "a module to check, with the layouts it embeds; none: every description"}},
     kBuilding,
     {"picturebook check", "picturebook check bedroom.TBeizi"},
     {"MODULE"},
     0,
     true},
    {"help",
     nullptr,
     "[COMMAND]",
     "this text, or what a command takes",
     "This text, or what a command takes, with examples.",
     {{"COMMAND", "a command above"}},
     0,
     {"picturebook help pose"},
     {"COMMAND"},
     0},
};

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

// `text` and spaces up to `width` columns (one space at least).
std::string padded(std::string_view text, std::size_t width) {
  return std::string(text) + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

void usage(std::ostream& out) {
  out << "usage: picturebook [OPTIONS] COMMAND [ARGUMENTS]\n\n"
         "Builds the picture book's layouts and shows what they hold.\n\nCommands:\n";
  for (auto& c : kCommands)
    out << "  " << padded(std::string(c.name) + (*c.args ? " " : "") + c.args, 34) << c.summary
        << "\n";
  out << "\nOptions, before or after the command:\n";
  for (auto& o : kOptions) {
    out << "  " << padded(o.usage, 14);
    wrap(out, o.about, 16);
  }
  out << "  --version     print the version\n"
         "\n`picturebook help COMMAND` (or `picturebook COMMAND --help`) says what a command "
         "takes,\n"
         "with examples. Exit status: 0 done, 1 a layout error or check findings, 2 a command "
         "line\n"
         "the tool cannot take.\n";
}

// "usage: picturebook tap MODULE X Y [--hide NAME]... [--json] [--res DIR] ...".
void usageLine(std::ostream& out, const Command& c) {
  out << "usage: picturebook " << c.name << (*c.args ? " " : "") << c.args;
  for (auto& o : kOptions)
    if (c.options & o.option) out << " [" << o.usage << "]";
  out << "\n";
}

void help(std::ostream& out, const Command& c) {
  usageLine(out, c);
  out << "\n";
  wrap(out, c.about, 0);
  if (!c.arguments.empty()) {
    out << "\nArguments:\n";
    for (auto& a : c.arguments) {
      out << "  " << padded(a.name, 15);
      wrap(out, a.about, 17);
    }
  }
  if (c.options) {
    out << "\nOptions, before or after the command:\n";
    for (auto& o : kOptions) {
      if (!(c.options & o.option)) continue;
      out << "  " << padded(o.usage, 15);
      wrap(out, o.about, 17);
    }
  }
  out << "\nExample" << (c.examples.size() > 1 ? "s" : "") << ":\n";
  for (auto* e : c.examples) out << "  " << e << "\n";
}

UsageError noCommand(const std::string& name) {
  if (name.empty()) return UsageError("", "no command `` (the command is an empty word)");
  return UsageError("",
                    "no command " + quote(name) + didYouMean(nearestNames(name, commandNames())));
}

// A word that is a number, -1 or -inf among them, though it starts with a dash.
bool number(const std::string& word) {
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return end != word.c_str() && *end == '\0';
}

// The options a command takes (none: those every command takes), with --help and
// --version (which every command takes too), spelt nearest to `word`; a letter after one dash
// (`-V`) stands for the options that start with it.
std::string nearestOption(const std::string& word, const Command* c) {
  std::vector<std::string> names;
  for (auto& f : kFlags)
    if (c ? (c->options & f.option) : f.option != kHide) names.emplace_back(f.name);
  names.emplace_back("--help");
  names.emplace_back("--version");  // after any command too
  if (word.size() == 2 && std::isalpha(static_cast<unsigned char>(word[1]))) {
    std::vector<std::string> initial;
    for (auto& n : names)
      if (std::tolower(static_cast<unsigned char>(n[2])) ==
          std::tolower(static_cast<unsigned char>(word[1])))
        initial.push_back(n);
    return didYouMean(initial);
  }
  return didYouMean(nearestNames(word, names));
}

// The command line taken apart: the words that are no options (the command first), the
// options given, and what asks for the version or help.
struct Words {
  std::vector<std::string> words;
  std::vector<std::pair<const Flag*, std::string>> given;  // each option with its value
  std::vector<std::string> unknown;
  bool help = false, version = false;
};

const Flag* flagNamed(std::string_view name) {
  for (auto& f : kFlags)
    if (f.name == name) return &f;
  return nullptr;
}

Words split(int argc, const char* const* argv) {
  Words w;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (optionsEnd || a.size() < 2 || a[0] != '-' || number(a)) {
      w.words.push_back(std::move(a));
      continue;
    }
    if (a == "--")
      optionsEnd = true;
    else if (a == "-h" || a == "--help")
      w.help = true;
    else if (a == "--version")
      w.version = true;
    else {
      auto eq = a.find('=');
      const Flag* flag = flagNamed(std::string_view(a).substr(0, eq));
      if (!flag || (!flag->value && eq != std::string::npos)) {
        w.unknown.push_back(a);
        continue;
      }
      std::string value;
      if (eq != std::string::npos)
        value = a.substr(eq + 1);
      else if (flag->value && i + 1 < argc)
        value = argv[++i];
      w.given.emplace_back(flag, std::move(value));
    }
  }
  return w;
}

// The options given to `c`, each one it takes.
Options options(const Words& w, const Command& c) {
  if (!w.unknown.empty())
    throw UsageError(
        c.name, "no option " + quote(w.unknown.front()) + nearestOption(w.unknown.front(), &c));
  Options o;
  for (auto& [flag, value] : w.given) {
    if (!(c.options & flag->option))
      throw UsageError(c.name, std::string(c.name) + " takes no " + quote(flag->name));
    if (flag->value && value.empty())
      throw UsageError(c.name, quote(flag->name) + " needs a value: " + std::string(flag->name) +
                                   " " + flag->value);
    switch (flag->option) {
      case kJson:
        o.asJson = true;
        break;
      case kStrict:
        o.strict = true;
        break;
      case kRes:
        o.res = value;
        break;
      case kArt:
        o.art = value;
        break;
      case kHide:
        o.hide.push_back(value);
        break;
    }
  }
  return o;
}

// The words given to `c`: as many as it takes, each it requires.
std::vector<std::string> wordsOf(const Words& w, const Command& c) {
  std::vector<std::string> given(w.words.begin() + 1, w.words.end());
  if (given.size() < c.required)
    throw UsageError(c.name, std::string(c.words[given.size()]) + " is required");
  if (given.size() > c.words.size() && !c.repeats)
    throw UsageError(c.name, "one argument too many: " + quote(given[c.words.size()]));
  return given;
}

// Where no command is given: the first option the tool does not know, or the first option
// that lacks its value (none follows it, or the word taken for it names a command, as in
// `--res list`), as the options of a command are refused.
void noCommandGiven(const Words& w) {
  if (!w.unknown.empty())
    throw UsageError(
        "", "no option " + quote(w.unknown.front()) + nearestOption(w.unknown.front(), nullptr));
  for (auto& [flag, value] : w.given)
    if (flag->value && (value.empty() || command(value)))
      throw UsageError(
          "", quote(flag->name) + " needs a value: " + std::string(flag->name) + " " + flag->value);
}

}  // namespace

const std::vector<Command>& commands() { return kCommands; }

const Command* command(std::string_view name) {
  for (auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

Reading read(int argc, const char* const* argv) {
  Words w = split(argc, argv);
  Reading r;
  // The version is the answer to a command line the tool can take: an unknown option beside it
  // is refused as anywhere else.
  if (w.version && w.unknown.empty()) return {Reading::kVersion, {}};
  if (w.words.empty()) {
    noCommandGiven(w);
    if (w.help) return {Reading::kUsage, {}};
    throw UsageError("", "");
  }
  const std::string& name = w.words.front();
  if (name == "help") {
    // `help` takes one word and no option, as every command takes what it says.
    const Command& help = *command("help");
    options(w, help);
    auto words = wordsOf(w, help);
    if (words.empty()) return {Reading::kUsage, {}};
    r.request.command = command(words.front());
    if (!r.request.command) throw noCommand(words.front());
    r.asks = Reading::kHelp;
    return r;
  }
  r.request.command = command(name);
  if (!r.request.command) throw noCommand(name);
  if (w.help) {
    r.asks = Reading::kHelp;
    return r;
  }
  r.request.options = options(w, *r.request.command);
  r.request.words = wordsOf(w, *r.request.command);
  return r;
}

void answer(std::ostream& out, const Reading& reading) {
  switch (reading.asks) {
    case Reading::kVersion:
      out << "picturebook " << PICTUREBOOK_VERSION << "\n";
      break;
    case Reading::kUsage:
      usage(out);
      break;
    case Reading::kHelp:
      help(out, *reading.request.command);
      break;
    case Reading::kRun:
      break;
  }
}

int refuse(std::ostream& err, const UsageError& e) {
  const Command* c = command(e.command);
  if (!c) {
    if (*e.what()) err << "picturebook: " << e.what() << "\n\n";
    usage(err);
    return 2;
  }
  err << "picturebook " << c->name << ": " << e.what() << "\n";
  usageLine(err, *c);
  err << "(`picturebook help " << c->name << "` says more)\n";
  return 2;
}

}  // namespace pb::tool
