#pragma once
// The tool's command line: its commands and options, the usage and help they print, and the
// reading of a command line into a request.
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pb::tool {

// The options, and which commands take them.
enum Option : unsigned { kJson = 1, kRes = 2, kStrict = 4, kArt = 8, kHide = 16 };

struct Argument {
  const char* name;
  const char* about;
};

struct Command {
  const char* name;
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
// Prints the version, the usage or the command's help that `reading` asks for.
void answer(std::ostream& out, const Reading& reading);

// Writes what the tool says to a command line it cannot take: the reason, then the usage
// line of the command with its options, or the tool's usage. Returns 2.
int refuse(std::ostream& err, const UsageError& e);

}  // namespace pb::tool
