#pragma once
// The tool's command line: its commands and options, the usage and help they print, and the
// reading of a command line into a request.
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pb {
class Library;
}

namespace pb::tool {

// The options, and which commands take them.
enum Option : unsigned { kJson = 1, kRes = 2, kStrict = 4, kArt = 8, kHide = 16 };

struct Argument {
  const char* name;
  const char* about;
};

struct Request;
// What a command does: prints its answer and returns the exit code.
using Run = int (*)(Library&, const Request&);

// A command: its name and run side by side, so that no command is without its run (`help`
// alone has none: the reading of the command line answers it), then what the usage and the
// help say of it and the words it takes.
struct Command {
  const char* name;
  Run run;
  const char* args;  // as the usage line shows them
  const char* summary;
  const char* about;
  std::vector<Argument> arguments;  // as the help lists them
  unsigned options;
  std::vector<const char*> examples;
  // The words the command takes, in order; the first `required` must be given, and the
  // last may be given again where `repeats`.
  std::vector<const char*> words;
  std::size_t required;
  bool repeats = false;
};

const std::vector<Command>& commands();
// The command named, or none.
const Command* command(std::string_view name);

// What the options say.
struct Options {
  bool asJson = false, strict = false;
  std::string res, art;
  std::vector<std::string> hide;
};

// A command line read: the command, the words given to it, and the options.
struct Request {
  const Command* command;
  std::vector<std::string> words;
  Options options;
  const std::string& word(std::size_t i) const { return words.at(i); }
};

// A command line the tool cannot take (exit 2), said by the command it concerns (none: the
// tool's usage follows).
struct UsageError : std::runtime_error {
  UsageError(std::string name, const std::string& why)
      : std::runtime_error(why), command(std::move(name)) {}
  std::string command;
};

// What a command line asks: a command run, the version, the usage, or what one command takes.
struct Reading {
  enum Asks { kRun, kVersion, kUsage, kHelp } asks = kRun;
  Request request;  // for kHelp, request.command is the command asked about
};
// Throws UsageError for a command line the tool cannot take.
Reading read(int argc, const char* const* argv);
// The commands' runs (picturebook.cpp).
int listModules(Library& lib, const Request& r);
int showTree(Library& lib, const Request& r);
int findKey(Library& lib, const Request& r);
int poseTree(Library& lib, const Request& r);
int playClip(Library& lib, const Request& r);
int tapAt(Library& lib, const Request& r);
int checkModules(Library& lib, const Request& r);

// Prints the version, the usage or the command's help that `reading` asks for.
void answer(std::ostream& out, const Reading& reading);

// Writes what the tool says to a command line it cannot take: the reason, then the usage
// line of the command with its options, or the tool's usage. Returns 2.
int refuse(std::ostream& err, const UsageError& e);

}  // namespace pb::tool
