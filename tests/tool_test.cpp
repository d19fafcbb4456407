// The tool as a user meets it: usage, help, the version, and what it says to a command line it
// cannot take or a name it does not know; and on bad input and bad arguments, one line on
// standard error naming the file, the line, the place and the reason (exit 1), or the argument
// (exit 2), and never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "json.h"
#include "library_inner.h"
#include "picturebook/limits.h"
#include "picturebook/picturebook.h"
#include "print.h"
#include "registry.h"

namespace {

// The result both `tool` runners return: the exit status and the whole text of the two output
// streams. The tests here expect a status of 0, 1 or 2, so a runner must give a tool that ended in
// any other way a number outside those three.
struct Run {
  int status;
  std::string out, err;
};

// Reads a whole file into a string. A file that cannot be opened leaves the stream empty and gives
// "", so a run whose output file is missing looks like a run that printed nothing; the caller has
// to tell the two apart by the exit status.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the tool with `args` (a shell word list), capturing its output and exit status; `env`
// is put before it ("NAME=VALUE ").
Run tool(const std::string& args, const std::string& env = "") {
  auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run at the same time from writing over each other's
  // output. Within one process each run uses the same two names again, which holds because `tool`
  // returns only after it has read and removed them.
  auto out = dir / ("pb-tool-" + std::to_string(::getpid()) + ".out");
  auto err = dir / ("pb-tool-" + std::to_string(::getpid()) + ".err");
  // `env` goes in front of the command word as it is, so that the shell reads it as an assignment
  // for this one run. It must end in a space, or it would run into the quoted path of the tool.
  std::string cmd = env;
  // The tool's path is quoted so that a space in it does not split it, while `args` is left for
  // the shell to split and unquote. That is how a test passes an empty word: the args `help ''`
  // reach the tool as two arguments, the second of no characters.
  cmd.append("'").append(PB_TOOL).append("' ").append(args);
  cmd.append(" >'").append(out.string()).append("' 2>'").append(err.string()).append("'");
  int raw = std::system(cmd.c_str());
  // The members of a braced list are set from left to right, after the command has ended and
  // before the files are removed below, so the order of these statements matters. A shell ended by
  // a signal gives -1, which matches no status a test expects.
  Run r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Splits at newlines and drops them. A newline at the very end adds no empty element: "a\nb\n"
// gives two elements, "a\n\nb\n" gives three with an empty one in the middle, and an empty text
// gives none.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

}  // namespace

// Each row is a command line the tool refuses. The refusal has to go to standard error with the
// usage after it and leave standard output empty, so that a script reading the output never takes
// a usage text for an answer.
TEST(Tool, UsageOnNoCommandOrAnUnknownOneWithTheNearestSuggested) {
  struct Case {
    const char* args;
    int status;
    const char* says;  // on stderr, before the usage
  };
  // A row with an empty `says` asks for no message of its own, as every text starts with an empty
  // one; the status and the usage are still tested. A row whose text ends in a newline also proves
  // that nothing follows it: `frobnicate` is near no command, so the line ends without a
  // suggestion.
  const Case cases[] = {
      {"", 2, ""},
      {"--json", 2, ""},
      {"trre MainScene", 2, "picturebook: no command `trre`; did you mean `tree`?"},
      {"--json lst", 2, "picturebook: no command `lst`; did you mean `list`?"},
      {"help plya", 2, "picturebook: no command `plya`; did you mean `play`?"},
      {"frobnicate", 2, "picturebook: no command `frobnicate`\n"},
      // An option the tool does not know, before any command: named, the nearest suggested.
      {"--bogus", 2, "picturebook: no option `--bogus`\n"},
      {"--verison", 2, "picturebook: no option `--verison`; did you mean `--version`?\n"},
      {"-V", 2, "picturebook: no option `-V`; did you mean `--version`?\n"},
      // An empty word for the command, and an option before it without its value.
      {"''", 2, "picturebook: no command `` (the command is an empty word)\n"},
      {"help ''", 2, "picturebook: no command `` (the command is an empty word)\n"},
      {"--res", 2, "picturebook: `--res` needs a value: --res DIR\n"},
      {"--res list", 2, "picturebook: `--res` needs a value: --res DIR\n"},
      {"--art=", 2, "picturebook: `--art` needs a value: --art DIR\n"},
      {"--help --bogus", 2, "picturebook: no option `--bogus`\n"},
      {"--version --bogus", 2, "picturebook: no option `--bogus`\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    // A prefix is compared because the usage follows the message. The whole error text is printed
    // on a failure, since the comparison itself would show just true or false.
    EXPECT_TRUE(r.err.starts_with(c.says)) << r.err;
    // The usage after each refusal must show every command in its full form and the general
    // options, so a command added to the tool or given new arguments needs its entry changed here
    // as well.
    for (const char* command :
         {"list", "tree MODULE", "find MODULE KEY", "pose MODULE[:NODE] FRAME",
          "play MODULE[:NODE] CLIP", "tap MODULE X Y", "check [MODULE]...", "help [COMMAND]",
          "--json", "--res DIR", "--strict", "--art DIR", "--version"})
      EXPECT_TRUE(has(r.err, command)) << command;
  }
  // Help that was asked for is an answer: it goes to standard output with status 0, unlike the
  // same kind of text after a refusal, which the loop above expects on standard error with status
  // 2.
  auto help = tool("help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: picturebook [OPTIONS] COMMAND [ARGUMENTS]\n"))
      << help.out;
  EXPECT_EQ(tool("--help").out, help.out);

  auto version = tool("--version");
  EXPECT_EQ(version.status, 0);
  // `picturebook ` takes 12 characters and a newline one more, so a size above 13 asks for at
  // least one character of a version between them. The version itself is not written here and can
  // change without touching the test.
  EXPECT_TRUE(version.out.starts_with("picturebook ") && version.out.size() > 13) << version.out;
}

// Each command's help is taken as text and cut at its headings, so that a name counts when it
// stands in the right section and not merely somewhere in the output. The row tells which
// arguments must be explained and whether the options for building a layout belong to the command.
TEST(Tool, EveryCommandsHelpListsItsOptionsArgumentsAndAnExample) {
  struct Case {
    const char* command;
    const char* usage;
    std::vector<const char*> arguments;
    bool builds;  // takes --strict and --art
  };
  // The usage texts are prefixes. Those of `list` and `tree` run to the end of the line and pin
  // every option, while the others stop at the bracket that opens the options, so a new shared
  // option changes the row of `tree` but not those of its neighbours.
  const Case cases[] = {
      {"list", "usage: picturebook list [--json] [--res DIR]\n", {}, false},
      {"tree",
       "usage: picturebook tree MODULE[:NODE] [--json] [--res DIR] [--strict] [--art DIR]\n",
       {"MODULE[:NODE]"},
       true},
      {"find", "usage: picturebook find MODULE KEY [", {"MODULE", "KEY"}, true},
      {"pose", "usage: picturebook pose MODULE[:NODE] FRAME [", {"MODULE[:NODE]", "FRAME"}, true},
      {"play", "usage: picturebook play MODULE[:NODE] CLIP [", {"MODULE[:NODE]", "CLIP"}, true},
      {"tap",
       "usage: picturebook tap MODULE X Y [--hide NAME]... [",
       {"MODULE", "X, Y", "--hide NAME"},
       true},
      {"check", "usage: picturebook check [MODULE]... [", {"MODULE"}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto r = tool(std::string("help ") + c.command);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with(c.usage)) << r.out;
    // The same from the command's own --help, before or after its arguments.
    EXPECT_EQ(tool(std::string(c.command) + " --help").out, r.out);
    // `-h` must win over whatever else stands on the line. The lone `x` is a wrong set of
    // arguments for several commands, `tap` for one, which wants three, and `--json` comes before
    // the command; the help must still come out the same.
    EXPECT_EQ(tool(std::string("--json ") + c.command + " x -h").out, r.out);
    // The three positions mark where the sections begin. `arguments` is npos for a command without
    // arguments, such as `list`, and is therefore not asserted until a row names an argument to
    // look for.
    auto arguments = r.out.find("\nArguments:\n"),
         options = r.out.find("\nOptions, before or after the command:\n"),
         example = r.out.find("\nExample");
    // These two stop the test at once, because the positions are used in `substr` below, which
    // throws when its start lies past the end of the text.
    ASSERT_NE(options, std::string::npos);
    ASSERT_NE(example, std::string::npos);
    EXPECT_TRUE(has(r.out.substr(example), std::string("\n  picturebook ") + c.command)) << r.out;
    for (auto* a : c.arguments) {
      ASSERT_NE(arguments, std::string::npos);
      // The line break and indent before the name and the space after it make it a whole entry:
      // `MODULE` does not match a line that begins with `MODULE[:NODE]`. The search starts at the
      // arguments heading and the hit must come before the options, so a mention in the usage line
      // or the example does not count.
      auto at = r.out.find(std::string("\n  ") + a + " ", arguments);
      EXPECT_TRUE(at != std::string::npos && at < options) << a;
    }
    std::string opts = r.out.substr(options, example - options);
    EXPECT_TRUE(has(opts, "\n  --json ") && has(opts, "\n  --res DIR "));
    // Compared for equality and not just for presence: a command that builds no layout, `list` in
    // this table, must not offer `--strict` or `--art` in its help.
    EXPECT_EQ(has(opts, "\n  --strict "), c.builds);
    EXPECT_EQ(has(opts, "\n  --art DIR "), c.builds);
  }
}

// `help tap`'s example hides what the bedroom builds shown over itself, as driving code does
// before it routes taps: with the nodes it hides hidden, its own tap and every tap over the
// door's hit area (x 565.1 to 745.1, y 230.2 to 520.2) reach the door, none the test panel's
// lists that hang over it.
TEST(Tool, TapsHelpExampleHidesWhatTheBedroomBuildsOverTheDoor) {
  // The example is read out of the help text instead of being copied here, so an edit to the help
  // is run as it stands. `head` spans the heading, the indent and the program's name; cutting
  // after it leaves just the arguments, which is what `tool` takes.
  const std::string help = tool("help tap").out, head = "\nExample:\n  picturebook ";
  auto at = help.find(head);
  ASSERT_NE(at, std::string::npos) << help;
  // The loop below removes the backslash, the newline and the indent of the next line, and leaves
  // the space before the backslash as the separator. In `580 300 \` followed by a line with four
  // spaces and `--hide`, the backslash is at 8 and the next word at 14, so 6 characters go and
  // `580 300 --hide` is left.
  std::string example = help.substr(at + head.size());
  // A line that goes on on the next, as a shell reads it.
  for (auto cut = example.find("\\\n"); cut != std::string::npos; cut = example.find("\\\n"))
    example.replace(cut, example.find_first_not_of(' ', cut + 2) - cut, "");
  // The cut at the first newline has to come after the lines are joined; done earlier, it would
  // drop each `--hide` that stands on a continued line.
  example = example.substr(0, example.find('\n'));
  ASSERT_TRUE(example.starts_with("tap BedRoomScene ")) << example;
  // Everything from the first `--hide` to the end of the example, with its leading space, so that
  // it can be put straight after a Y coordinate below. This relies on the example giving its
  // coordinates before the names to hide.
  const std::string hides = example.substr(example.find(" --hide"));
  // The first line of `tap`'s output is the path of the node. A refused command line prints
  // nothing there, so the result is then an empty string, which equals no expected path and fails
  // the comparison.
  auto reached = [](const std::string& args) {  // the path of the node the tap reaches
    const std::string out = tool(args).out;
    return out.substr(0, out.find('\n'));
  };
  EXPECT_EQ(reached(example), "Scene/door_1_door_2_1") << example;
  // Sixteen points on a grid, four across and four down, inside the hit area given above: x runs
  // from 580 to 730 between 565.1 and 745.1, y from 250 to 490 between 230.2 and 520.2. A node
  // left shown over one part of the door is found though the example's own tap misses it.
  for (int x : {580, 630, 680, 730})
    for (int y : {250, 330, 410, 490})
      EXPECT_EQ(reached("tap BedRoomScene " + std::to_string(x) + " " + std::to_string(y) + hides),
                "Scene/door_1_door_2_1")
          << "(" << x << ", " << y << ")" << hides;
}

// The rows keep two kinds of mistake apart. A command line that cannot be read gives 2, one that
// reads well but names something that is not there gives 1: FRAME `2.5` is no whole number and
// gives 2, while frame 9 is a proper number outside a timeline of frames 0 to 8 and gives 1.
TEST(Tool, NumbersOutOfRangeUnknownOptionsAndNamesSayWhatThereIs) {
  struct Case {
    const char* args;
    int status;
    const char* err;  // the first line of stderr
  };
  // The counts in the longer messages hang together. For `play BedRoomScene act2` four inner roots
  // are named and 11 more counted, 15 in all; where `bedroom_TBeizi` is named first as the one
  // held, four others and 10 more make the same 15. A layout that gains an inner root with clips
  // changes each of these rows.
  const Case cases[] = {
      {"pose bedroom.TDoor -1", 1,
       "picturebook pose: frame -1 is outside the timeline of bedroom.TDoor, frames 0 to 8"},
      {"pose bedroom.TDoor 9", 1,
       "picturebook pose: frame 9 is outside the timeline of bedroom.TDoor, frames 0 to 8"},
      // A whole number past any frame is outside the timeline too, however far.
      {"pose bedroom.TDoor 99999999999999999999", 1,
       "picturebook pose: frame 99999999999999999999 is outside the timeline of bedroom.TDoor, "
       "frames 0 to 8"},
      {"pose bedroom.TDoor -99999999999999999999", 1,
       "picturebook pose: frame -99999999999999999999 is outside the timeline of bedroom.TDoor, "
       "frames 0 to 8"},
      {"pose bedroom.TDoor 2.5", 2, "picturebook pose: FRAME `2.5` is not a whole number"},
      {"tap BedRoomScene 580 nan", 2, "picturebook tap: Y `nan` is not a number of points"},
      {"tap BedRoomScene x 300", 2, "picturebook tap: X `x` is not a number of points"},
      {"tap BedRoomScene 600 abc", 2, "picturebook tap: Y `abc` is not a number of points"},
      {"tap BedRoomScene +-5 0", 2, "picturebook tap: X `+-5` is not a number of points"},
      {"tap BedRoomScene 580 1e-400", 2, "picturebook tap: Y `1e-400` is not a number of points"},
      {"tree MainScene --jsno", 2, "picturebook tree: no option `--jsno`; did you mean `--json`?"},
      // Every command suggests the nearest of its own options, --version among them.
      {"list --verison", 2, "picturebook list: no option `--verison`; did you mean `--version`?"},
      {"check --verison", 2, "picturebook check: no option `--verison`; did you mean `--version`?"},
      {"tap BedRoomScene 1 2 --hied x", 2,
       "picturebook tap: no option `--hied`; did you mean `--hide`?"},
      {"-s list", 2, "picturebook list: no option `-s`"},
      {"tap BedRoomScene 1 2 -s", 2, "picturebook tap: no option `-s`; did you mean `--strict`?"},
      {"list --strict", 2, "picturebook list: list takes no `--strict`"},
      {"tree MainScene --hide bg", 2, "picturebook tree: tree takes no `--hide`"},
      {"--json=1 list", 2, "picturebook list: no option `--json=1`; did you mean `--json`?"},
      {"list --res", 2, "picturebook list: `--res` needs a value: --res DIR"},
      {"tree MainScene bg", 2, "picturebook tree: one argument too many: `bg`"},
      // `help` takes one word and no option.
      {"help tree extra", 2, "picturebook help: one argument too many: `extra`"},
      {"help --bogus", 2, "picturebook help: no option `--bogus`"},
      {"help tree --json", 2, "picturebook help: help takes no `--json`"},
      {"help tree --res /nonexistent", 2, "picturebook help: help takes no `--res`"},
      // A word that only starts as a number is an option; the list of stand-ins is no module.
      {"tap BedRoomScene -1x 0", 2, "picturebook tap: no option `-1x`"},
      {"check standins", 1, "picturebook check: no layout module `standins`"},
      {"pose bedroom.TDoor", 2, "picturebook pose: FRAME is required"},
      {"tree bedroom.TDoor:d9", 1,
       "picturebook tree: no node `d9` in bedroom.TDoor; did you mean `d1` or `d2`?"},
      {"tree", 2, "picturebook tree: MODULE[:NODE] is required"},
      {"tree BedRoomScene:", 2,
       "picturebook tree: the node name after `:` in `BedRoomScene:` is empty (write MODULE alone, "
       "or MODULE:NODE)"},
      {"play BedRoomScene: act2", 2,
       "picturebook play: the node name after `:` in `BedRoomScene:` is empty (write MODULE alone, "
       "or MODULE:NODE)"},
      // No file is read for a module that is not there: the command says it, as `check` does.
      {"tree bedroom.tdoor", 1,
       "picturebook tree: no layout module `bedroom.tdoor`; did you mean `bedroom.TDoor`?"},
      {"find bedroom.TDor x", 1,
       "picturebook find: no layout module `bedroom.TDor`; did you mean `bedroom.TDoor`?"},
      {"tree ../secret", 1,
       "picturebook tree: `../secret` is not a module path (a name or folder.name, of letters, "
       "digits and _)"},
      {"check TDoor", 1,
       "picturebook check: no layout module `TDoor`; did you mean `bedroom.TDoor`?"},
      {"play bedroom.TBeizi act9", 1,
       "picturebook play: no clip `act9` in the timeline of bedroom.TBeizi; its clips: act2, act3, "
       "act4, act1, act5 and act6"},
      {"play BedRoomScene act2", 1,
       "picturebook play: no clip `act2` in the timeline of BedRoomScene, which has none; the "
       "inner roots with clips: "
       "`bedroom_TDoor`, `bedroom_TSwitch`, `bedroom_ToyMuma`, `bedroom_TBox` and 11 more (play "
       "BedRoomScene:bedroom_TDoor CLIP)"},
      // A node that holds no timeline: the inner root it holds first.
      {"pose BedRoomScene:beizi_1_beizi_2_1 0", 1,
       "picturebook pose: `beizi_1_beizi_2_1` in BedRoomScene holds no timeline; it holds the "
       "inner root `bedroom_TBeizi`; the others with clips: `bedroom_TDoor`, `bedroom_TSwitch`, "
       "`bedroom_ToyMuma`, `bedroom_TBox` and 10 more"},
      {"play BedRoomScene:testList act1", 1,
       "picturebook play: `testList` in BedRoomScene holds no timeline; the inner roots with "
       "clips: `bedroom_TDoor`, `bedroom_TSwitch`, `bedroom_ToyMuma`, `bedroom_TBox` and 11 more"},
      {"play CandyScene:over act1", 1,
       "picturebook play: no clip `act1` in the timeline of CandyScene:over, which has none; it "
       "holds the inner root `common_spritesGameover`; the others with clips: `common_gateZhiren`, "
       "`candy_candySwing`, `candy_candyFireA`, `candy_candyFireA` and 69 more (play "
       "CandyScene:common_spritesGameover CLIP)"},
      {"pose BedRoomScene:bedroom_tdoor 3", 1,
       "picturebook pose: no node `bedroom_tdoor` in BedRoomScene; did you mean `bedroom_TDoor`?"},
      {"tap BedRoomScene 580 300 --hide photo", 1,
       "picturebook tap: --hide photo: no node `photo` in BedRoomScene; did you mean `photo1` or "
       "`photo2`?"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = tool(c.args);
    EXPECT_EQ(r.status, c.status);
    // Just the first line is compared, since a usage line may follow it. When the text holds no
    // newline, `find` gives npos and `substr` takes the whole text, so an empty error is compared
    // as an empty string.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
  }
  // The usage line after a command line the tool cannot take names the command's options.
  EXPECT_EQ(lines(tool("list --strict").err).at(1), "usage: picturebook list [--json] [--res DIR]");
  // A missing layout folder is one mistake, named on the command line or in the environment.
  auto flag = tool("--res /nonexistent/pb-res tree MainScene"),
       env = tool("tree MainScene", "PICTUREBOOK_RES=/nonexistent/pb-res ");
  // The same missing folder reaches the tool in two ways: `flag` names it with `--res`, `env` sets
  // `PICTUREBOOK_RES` for its one run. The second result is compared with the first, so both ways
  // must end in the same words and the same status.
  EXPECT_EQ(flag.status, 1);
  // The full text is compared here, newline included, which also proves that no usage follows: the
  // command line itself was well formed, hence status 1 and not 2.
  EXPECT_EQ(flag.err, "picturebook tree: no layout folder `/nonexistent/pb-res`\n");
  EXPECT_EQ(env.status, flag.status);
  EXPECT_EQ(env.err, flag.err);
  EXPECT_EQ(tool("--art /nonexistent/pb-art tree MainScene").err,
            "picturebook tree: no art folder `/nonexistent/pb-art`\n");
  // A miss of `find` is an answer, with the names spelt nearest.
  auto r = tool("find MainScene bgg");
  EXPECT_EQ(r.status, 0);
  // `bgg` lies one edit from both names: dropping a letter gives `bg`, changing the last one gives
  // `bg2`. A tie lists each of them, and the status stays 0 because a search that finds nothing
  // has still done its work.
  EXPECT_EQ(r.out, "nothing (names spelt nearest: `bg` and `bg2`)\n");
}

TEST(Tool, ListReportsABrokenModulesOwnKindWithItsError) {
  auto dir = std::filesystem::temp_directory_path() / ("pb-list-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, as a stray file there would
  // be listed as one more module.
  std::filesystem::remove_all(dir);
  // Creates the folder of the fragment beforehand, since opening a file for writing does not
  // create the folders on its path.
  std::filesystem::create_directories(dir / "fragments");
  // Each broken file fails in its own way and its kind must be told all the same, as far as the
  // text gives one. `View.yaml` has an open bracket and a comment after its kind, `bad.yaml` has
  // its kind in quotes, and `Odd.yaml` has a kind that is none of the known ones, for which the
  // list gives null.
  const std::pair<const char*, const char*> files[] = {
      {"Good.yaml", "kind: scene\n"},
      {"Rig.yaml", "kind: component\npose: 0\n"},               // reads as YAML, not as a rig
      {"View.yaml", "kind: view  # a comment\nsize: [1, 2\n"},  // no YAML at all
      {"Odd.yaml", "kind: gadget\n"},
      {"fragments/bad.yaml", "kind: 'fragment'\nnodes: 3\n"},
  };
  // The stream is a temporary, destroyed at the end of the statement, so each file is written out
  // and closed before the tool runs.
  for (auto& [path, text] : files) std::ofstream(dir / path) << text;
  const std::string res = " --res '" + dir.string() + "'";
  auto r = tool("--json list" + res);
  // Listing succeeds even with broken modules in the folder: the errors are part of the answer,
  // unlike `check`, whose status turns to 1 when it has findings.
  EXPECT_EQ(r.status, 0);
  // The entries of the broken modules stop after `"file":`, because the path that follows lies in
  // the temporary folder and differs from run to run. What the error holds is compared below.
  for (const char* entry :
       {"{\"module\":\"Good\",\"kind\":\"scene\",\"standin\":false,\"error\":null}",
        "{\"module\":\"Rig\",\"kind\":\"component\",\"standin\":false,\"error\":{\"file\":",
        "{\"module\":\"View\",\"kind\":\"view\",\"standin\":false,\"error\":{\"file\":",
        "{\"module\":\"Odd\",\"kind\":null,\"standin\":false,\"error\":{\"file\":",
        "{\"module\":\"fragments.bad\",\"kind\":\"fragment\",\"standin\":false,\"error\":{"
        "\"file\":"})
    EXPECT_TRUE(has(r.out, entry)) << entry << "\n" << r.out;
  // A module's error is the object the check gives as its finding.
  const auto listed = nlohmann::json::parse(r.out);
  // For each module listed with an error, the tool is run again to check that module alone, and
  // the two JSON objects are compared as parsed values, so the order of their keys does not
  // matter. If the check found nothing, `at(0)` would throw and fail the test.
  for (auto& m : listed["modules"]) {
    if (m["error"].is_null()) continue;
    auto check = tool("--json check " + m["module"].get<std::string>() + res);
    EXPECT_EQ(m["error"], nlohmann::json::parse(check.out)["findings"].at(0)) << check.out;
  }
  std::filesystem::remove_all(dir);
}

namespace {

// A res/ folder of the test's own, removed at the end.
class Folder {
 public:
  // The folder is named after the process alone, so one of these may exist at a time: a second one
  // made while the first is in use would delete the first one's files. A test that needs several
  // makes them one after another, in a loop body or a scope. The folders on each file's path are
  // made on the way, so `toy/Lamp.yaml` needs no preparation.
  explicit Folder(const std::vector<std::pair<std::string, std::string>>& files)
      : dir_(std::filesystem::temp_directory_path() /
             ("pb-tool-res-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    for (auto& [path, text] : files) {
      std::filesystem::create_directories((dir_ / path).parent_path());
      std::ofstream(dir_ / path) << text;
    }
  }
  ~Folder() { std::filesystem::remove_all(dir_); }
  // The option ready to be put in front of a command, its trailing space included. The exact shape
  // matters: one test gets the bare folder back by cutting 7 characters from the front and 2 from
  // the end.
  std::string res() const { return "--res '" + dir_.string() + "' "; }

 private:
  std::filesystem::path dir_;
};

// Columns on a terminal: a CJK character takes two.
std::size_t columns(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Made unsigned before the comparisons, because plain `char` may be signed; a byte such as
    // 0xE4 would then be negative and never fall in the range below.
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Bytes of the form 10xxxxxx continue a UTF-8 character already counted at its first byte.
    // First bytes 0xE3 to 0xE9 begin the characters U+3000 to U+9FFF, which count two; any other
    // first byte counts one. So `a中`, the bytes 61 E4 B8 AD, is 1 + 2 = 3 columns.
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xE3 && c <= 0xE9 ? 2 : 1;
  }
  return n;
}

}  // namespace

// The trees are compared whole, so a property that wrongly appears fails as surely as one that is
// missing. That matters here because the text leaves out defaults, and silence about a property is
// itself a statement.
TEST(Tool, TreeShowsWhatDiffersFromTheDefaultsAndEveryTimelinesClips) {
  // A rig as its own layout: no tag 0, no z-orders or blends the rig gives anyway, no margins
  // the placement rule gives; the layout result's own timeline with its clips.
  EXPECT_EQ(tool("tree bedroom.TDoor").out,
            "skeleton TDoor skinBlend=premultiplied\n"
            "  timeline: duration 8, speed 0.5, 23 tracks; clips act2 0-8, act1 0\n"
            "  bone d1\n"
            "    sprite t_door_2 size=229x321 frame=\"bedroom/texture/t_door_2.png\"\n"
            "    sprite t_door_3 hidden size=229x321 frame=\"bedroom/texture/t_door_3.png\"\n"
            "    sprite t_door_4 hidden size=229x321 frame=\"bedroom/texture/t_door_4.png\"\n"
            "  bone d2\n"
            "    sprite t_door_1 size=229x321 frame=\"bedroom/texture/t_door_1.png\"\n");
  // `find` answers the key `animation` with the timeline in the words the tree shows it in.
  EXPECT_EQ(tool("find bedroom.TDoor animation").out,
            "timeline: duration 8, speed 0.5, 23 tracks; clips act2 0-8, act1 0\n");
  EXPECT_EQ(tool("find MainScene animation").out,
            "timeline: duration 0, speed 1, 0 tracks, no clips\n");
  // Blends by name where they have one, stored values the rule does not give as pins, a
  // button's touch only where it is off, and an inner root's timeline under it.
  Folder res({{"S.yaml",
               "kind: scene\natlas: common_2\nnodes:\n"
               "  - sprite: glow\n    frame: f\n    blend: additive\n"
               "  - sprite: odd\n    frame: f\n    blend: [770, 772]\n"
               "  - sprite: plain\n    frame: f\n    blend: [1, 771]\n"
               "  - panel: p\n    pos: [10, 20]\n    size: [100, 50]\n    pin: {right: 851}\n"
               "  - button: b\n    frame: f\n    touch: false\n"
               "  - embed: R\n    pos: [1, 2]\n"},
              {"R.yaml",
               "kind: component\natlas: test_1\nblend: [770, 771]\npose: 0\nbones:\n  - bone: b\n"
               "    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
               "    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n"
               "        visible: \"0: shown\"\n        alpha: \"0: 255\"\n"
               "clips: [[act1, 0, 0], [act2, 0, 3]]\n"}});
  // The frames in the expected tree show how a short name is completed: the part of the atlas name
  // before the underscore gives the folder, so `f` with atlas `common_2` becomes
  // `common/texture/f.png` and `s` with `test_1` becomes `test/texture/s.png`. The timeline's
  // duration of 3 is the end of the later clip, `act2`; a clip of one frame, `act1`, is written
  // with a single number.
  auto r = tool(res.res() + "tree S");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "scene Scene\n"
            "  sprite glow blend=additive frame=\"common/texture/f.png\"\n"
            "  sprite odd blend=(770, 772) frame=\"common/texture/f.png\"\n"
            "  sprite plain frame=\"common/texture/f.png\"\n"
            "  panel p pos=(10, 20) size=100x50 pin{right=851}\n"
            "  button b no touch frame=\"common/texture/f.png\"\n"
            "  skeleton R pos=(1, 2)\n"
            "    timeline: duration 3, speed 1, 7 tracks; clips act1 0, act2 0-3\n"
            "    bone b\n"
            "      sprite s size=10x10 frame=\"test/texture/s.png\"\n");

  // MODULE:NODE shows the subtree of the node the lookup finds.
  EXPECT_EQ(tool("tree bedroom.TDoor:d1").out,
            "bone d1\n"
            "  sprite t_door_2 size=229x321 frame=\"bedroom/texture/t_door_2.png\"\n"
            "  sprite t_door_3 hidden size=229x321 frame=\"bedroom/texture/t_door_3.png\"\n"
            "  sprite t_door_4 hidden size=229x321 frame=\"bedroom/texture/t_door_4.png\"\n");
  // The inner root is asked for by its own name, without its parents; the JSON must answer with
  // the full path that the lookup found.
  auto inner = tool("--json tree BedRoomScene:bedroom_TDoor");
  EXPECT_TRUE(inner.out.starts_with(
      "{\"module\":\"BedRoomScene\",\"path\":\"Scene/door_1_door_2_1/bedroom_TDoor\","
      "\"node\":{\"name\":\"bedroom_TDoor\",\"kind\":\"skeleton\","))
      << inner.out;
  // The speed tells the two timelines apart: `bedroom.TDoor` by itself plays at 0.5, but the door
  // embedded in the scene is shown at 1. The duration of 8 is the same in both places.
  EXPECT_TRUE(has(inner.out, "\"timeline\":{\"speed\":1,\"duration\":8,")) << inner.out;

  // Every module's tree on lines of at most 100 columns.
  auto list = tool("list");
  ASSERT_EQ(list.status, 0);
  // The module's name is the first word of its row. A module whose tree cannot be built prints
  // nothing on standard output and adds no lines, so this loop tests the width and not whether
  // each module builds.
  for (auto& row : lines(list.out)) {
    std::string module = row.substr(0, row.find(' '));
    auto tree = tool("tree " + module);
    // Measured in terminal columns and not in bytes: a name in CJK characters takes three bytes
    // each but two columns, so counting bytes would refuse lines that fit.
    for (auto& l : lines(tree.out)) EXPECT_LE(columns(l), 100u) << module << ": " << l;
  }
}

// Most answers are compared as whole strings, so the order of the keys is part of what is tested.
// Where the answer is long, a distinctive start or end is compared instead. A key with nothing to
// tell is still there with null, so a reader need not test whether it exists.
TEST(Tool, JsonHoldsWhatTheTextHolds) {
  // tap: the node's path besides its name and tag (the scene has two `mask`s).
  EXPECT_EQ(tool("--json tap BedRoomScene 600 300").out,
            "{\"node\":\"mask\",\"tag\":3100,\"path\":\"Scene/photo2/mask\"}\n");
  // A tap that reaches no node keeps the shape of one that does: the same three keys, each null.
  EXPECT_EQ(tool("--json tap BedRoomScene 5000 5000").out,
            "{\"node\":null,\"tag\":null,\"path\":null}\n");
  // A touch node of no tag: its tag is null, as no tag is 0.
  Folder untagged({{"S.yaml", std::string("kind: scene\nnodes:\n  - panel: p\n"
                                          "    size: [100, 100]\n    touch: true\n")}});
  EXPECT_EQ(tool(untagged.res() + "--json tap S 50 50").out,
            "{\"node\":\"p\",\"tag\":null,\"path\":\"Scene/p\"}\n");
  // find: the path of the node found, or the names spelt nearest.
  EXPECT_EQ(tool("--json find MainScene bgg").out,
            "{\"node\":null,\"nearest\":[\"bg\",\"bg2\"]}\n");
  EXPECT_EQ(tool("--json find MainScene zzzzzz").out, "{\"node\":null,\"nearest\":[]}\n");
  // Matched at the end, as the node's own properties come first and are long; the path follows the
  // node object as a key of its own.
  EXPECT_TRUE(tool("--json find MainScene bg").out.ends_with(",\"path\":\"Scene/bg\"}\n"));
  // The node found without its children, a tag of none null.
  EXPECT_EQ(tool("--json find MainScene root").out,
            "{\"node\":{\"name\":\"Scene\",\"kind\":\"scene\",\"tag\":null,\"visible\":true,"
            "\"position\":[0,0],\"world\":[0,0],\"anchor\":[0,0],\"size\":[0,0],\"scale\":[1,1],"
            "\"skew\":[0,0],\"opacity\":255,\"colour\":[255,255,255],\"zorder\":0,\"touch\":false},"
            "\"path\":\"Scene\"}\n");
  // play: the clip, its first and last frame, its speed and the frame it ends on.
  EXPECT_EQ(tool("--json play bedroom.TDoor act2").out,
            "{\"events\":[[1,\"music_door\"]],\"clip\":\"act2\",\"first\":0,\"last\":8,\"speed\":0."
            "5,\"frame\":8,"
            "\"playing\":false}\n");
  // pose: the frame posed after the tree and the result's own timeline, of a component and of
  // an inner root alike.
  auto pose = tool("--json pose bedroom.TDoor 3");
  // The clips end the timeline object and the frame stands outside it, after the closing brackets.
  // The same ending without a frame is what `tree` gives, tested last in this test.
  EXPECT_TRUE(pose.out.ends_with("\"clips\":[[\"act2\",0,8],[\"act1\",0,0]]},\"frame\":3}\n"))
      << pose.out;
  auto inner = tool("--json pose BedRoomScene:bedroom_TDoor 5");
  EXPECT_TRUE(inner.out.ends_with("\"clips\":[]},\"frame\":5}\n")) << inner.out;
  EXPECT_TRUE(tool("--json tree bedroom.TDoor").out.ends_with("[\"act1\",0,0]]}}\n"));  // none
}

// `find` suggests the names spelt nearest to a long key as to a short one: every edit counts
// one wherever it falls (a swap of neighbours among them), a slip of case less than any other,
// and the nearest are found wherever they stand among the names.
TEST(Tool, FindSuggestsTheNamesSpeltNearestToALongKey) {
  // A key of 150 letters, no two neighbours alike.
  std::string key;
  // Each letter is the one before it moved on by 1 to 25 places round the alphabet, so it cannot
  // repeat its neighbour: from `y`, place 24, a step of 5 gives 29 % 26 = 3, a `d`. Equal
  // neighbours would make a swap change nothing and spoil the edit counts below. The first letter
  // is `a`, and the fixed start of `r`, whose overflow wraps, gives the same key on each run.
  for (unsigned i = 0, r = 1; i < 150; ++i) {
    r = r * 1103515245u + 12345u;
    key += static_cast<char>('a' + (key.empty() ? 0 : key.back() - 'a' + 1 + (r >> 16) % 25) % 26);
  }
  // A word with the letters at `at` replaced by digits (no letter of the key), then the
  // neighbours from each of `swap` on swapped.
  auto edited = [](std::string s, std::vector<std::size_t> at, std::vector<std::size_t> swap = {}) {
    // `s` is a copy, so the key itself stays as it is. Each index replaced costs one edit, as
    // digits do not occur in the key. A swap at i also touches i + 1, so i + 1 must lie inside the
    // word and neither place may be among the replaced ones, or the count would no longer be the
    // sum of the two lists.
    for (auto i : at) s[i] = static_cast<char>('0' + i % 10);
    for (auto i : swap) std::swap(s[i], s[i + 1]);
    return s;
  };
  std::string upper = key;
  // One letter in the middle made a capital, the slip of case the two rows with `upper` are about.
  upper[70] = static_cast<char>(upper[70] - 'a' + 'A');
  // Every third letter of the key replaced, as far as `end`.
  auto everyThird = [](std::size_t end) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < end; i += 3) at.push_back(i);
    return at;
  };
  struct Case {
    const char* what;
    std::string word;
    std::vector<std::string> names, nearest;
  };
  // A name is listed when no other is nearer by whole edits. In the first row the names lie 3, 2
  // and 2 edits away, so the last two are expected. The swaps at 63 and 127 cross the places 64
  // and 128. In the rows with `upper` both names are one edit away, but the one made from `key`
  // also differs in case, so it comes second and is still listed.
  const Case cases[] = {
      {"a swap of neighbours on either side of 64 letters, one edit",
       key,
       {edited(key, {10, 100, 140}), edited(key, {5}, {63}), edited(key, {7}, {127})},
       {edited(key, {5}, {63}), edited(key, {7}, {127})}},
      {"two letters before the key, two edits",
       key,
       {"zz" + key, edited(key, {5})},
       {edited(key, {5})}},
      {"a slip of case, less than an edit",
       upper,
       {edited(key, {20}), edited(upper, {30})},
       {edited(upper, {30}), edited(key, {20})}},
      {"a slip of case more, after the nearest",
       upper,
       {edited(upper, {30}), edited(key, {20})},
       {edited(upper, {30}), edited(key, {20})}},
      // A third of its 150 letters: 50 edits.
      {"as many edits as allowed, and no more",
       key,
       {edited(key, everyThird(147), {145}), edited(key, everyThird(150), {148})},
       {edited(key, everyThird(147), {145})}},
      {"the nearest after farther ones",
       key,
       {edited(key, {1, 2, 3}), edited(key, {40}), edited(key, {50, 60, 70, 80}),
        edited(key, {90})},
       {edited(key, {40}), edited(key, {90})}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The names become the panels of a scene, in the order the row gives them, and the word
    // searched for is not among them, so `find` has to fall back on its suggestions. The expected
    // names are joined into a JSON list by hand, to compare their order too.
    std::string scene = "kind: scene\nnodes:\n", nearest;
    for (auto& n : c.names) scene += "  - panel: " + n + "\n";
    for (auto& n : c.nearest) nearest += (nearest.empty() ? "\"" : ",\"") + n + "\"";
    // Made inside the loop so that it is removed before the next row's folder is created; both
    // would have the same path.
    Folder res({{"S.yaml", scene}});
    EXPECT_EQ(tool(res.res() + "--json find S " + c.word).out,
              "{\"node\":null,\"nearest\":[" + nearest + "]}\n");
  }
}

// In every module as built, each property the text of a node shows (its line in the tree,
// and what `find` and `tap` print of it) is a key of the node's JSON: the printer names, word
// by word, the key that holds what the word shows. The README lists every such key.
TEST(Tool, TheJsonOfEveryNodeHoldsEachPropertyItsTextShows) {
  std::set<std::string> keys;
  // A `std::function` declared with its type, since the lambda calls itself for the children and
  // must be able to name itself. It captures by reference and is used while `keys` and `walk` are
  // both alive.
  std::function<void(const pb::Node&)> walk = [&](const pb::Node& n) {
    const auto json = pb::toJson(n, false);
    for (auto& word : pb::properties(n)) {
      // The keys met in any module are gathered while the trees are walked and compared with the
      // README once at the end, so a missing entry is reported once and not for each node that has
      // it.
      keys.insert(word.key);
      EXPECT_TRUE(json.contains(word.key))
          << pb::pathOf(n) << " shows `" << word.text << "`, held by no key `" << word.key
          << "`: " << json.dump();
    }
    for (auto& c : n.children()) walk(*c);
  };
  // This test calls the library in its own process instead of running the tool, because it needs
  // the list of words that `properties` returns, each with the key it stands for, and not the
  // printed line.
  auto& library = pb::Library::shared();
  for (auto& m : pb::innerOf(library).registry().modules()) {
    // A module listed with an error has no tree to walk.
    if (!m.error.empty()) continue;
    SCOPED_TRACE(m.path);
    // The created result is a temporary, which lives until the end of this statement, so the nodes
    // remain valid through the whole walk. Taking a reference to the root first and walking in a
    // second statement would not give that guarantee.
    walk(*library.create(m.path).root);
  }
  // The README lies beside the res folder, so `PB_RES_DIR` must be written without a slash at its
  // end: the parent of `a/res` is `a`, but the parent of `a/res/` is `a/res`.
  const std::string readme = slurp(std::filesystem::path(PB_RES_DIR).parent_path() / "README.md");
  // From the heading to the end of the README. Without the heading `find` gives npos and `substr`
  // throws, which fails the test and does not let an empty text pass.
  const std::string json = readme.substr(readme.find("### JSON output"));
  for (auto& k : keys) EXPECT_TRUE(has(json, "`" + k + "`")) << "README names no JSON key " << k;
}

// The complete small component of res/README.md, written from the reference alone, passes the
// check as it stands there, and plays its event.
TEST(Tool, TheFormatReferencesComponentExamplePassesTheCheck) {
  const std::string reference = slurp(std::filesystem::path(PB_RES_DIR) / "README.md");
  const std::string head = "```yaml\n# res/";
  auto at = reference.find(head + "toy/Lamp.yaml\n");
  ASSERT_NE(at, std::string::npos) << "res/README.md holds no example `# res/toy/Lamp.yaml`";
  // `from` points just behind `# res/`, so the rest of that first line is the file's path, and the
  // block ends at the fence on a line of its own.
  auto from = at + head.size(), end = reference.find("\n```\n", from);
  ASSERT_NE(end, std::string::npos);
  std::string path = reference.substr(from, reference.find('\n', from) - from);
  // The text starts after the line that names the file. Its length is counted from the newline
  // before it, one more than up to `end`, which keeps the last line's newline. As the first line
  // is left out here, lines are numbered one lower than in the files `lamp` makes, which keep it.
  Folder res(
      {{path, reference.substr(reference.find('\n', from) + 1, end - reference.find('\n', from))}});
  auto check = tool(res.res() + "check toy.Lamp");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "1 module checked, 0 findings\n");
  // The cue stands on the last frame of the clip, so this also shows that an event on the frame
  // where playing ends is still given.
  auto play = tool(res.res() + "play toy.Lamp act2");
  EXPECT_EQ(play.out,
            "clip act2 frames 0-10 at time speed 0.5\nframe 10: music_click\nends at frame 10\n")
      << play.err;
}

TEST(Tool, ListIsAligned) {
  auto r = tool("list");
  // Stops here when the list failed, because the first row is used below without a further look.
  ASSERT_EQ(r.status, 0);
  auto rows = lines(r.out);
  // More than ten rows are asked for, so that the comparison of columns has rows of different
  // lengths to work on and cannot pass on an almost empty list.
  ASSERT_GT(rows.size(), 10u);
  // The kind starts in one column, and so does a stand-in's note.
  std::size_t kind = rows[0].find_first_not_of(' ', rows[0].find(' ')), note = std::string::npos;
  for (auto& row : rows) {
    EXPECT_EQ(row.find_first_not_of(' ', row.find(' ')), kind) << row;
    if (auto at = row.find("stand-in"); at != std::string::npos) {
      if (note == std::string::npos) note = at;
      EXPECT_EQ(at, note) << row;
    }
  }
  EXPECT_NE(note, std::string::npos);
}

// The same mistakes are read as text and as JSON, and their place in the file is compared as a
// number, so the layouts below cannot gain or lose a line without the expected numbers changing
// with them.
TEST(Tool, ErrorsNameThePathReadWithTheLine) {
  Folder res({{"S.yaml", "kind: scene\nnodes:\n  - panel: p\n    pos: [480, \"x\"]\n"},
              {"R.yaml",
               "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n"
               "    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
               "    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n"
               "        visible: \"0: shown\"\n        alpha: \"0: 255\"\n"
               "clips: [[act1, 0, 0]]\nexpect:\n  keys: 1\n"}});
  // Takes the folder out of the option text: 7 characters for `--res '` in front, and a quote and
  // a space behind, 9 in all. For `--res '/tmp/a' `, 15 characters long, that leaves the 6 of
  // `/tmp/a`.
  const std::string dir = res.res().substr(7, res.res().size() - 9);  // --res 'DIR'
  auto tree = tool(res.res() + "tree S");
  EXPECT_EQ(tree.status, 1);
  // The whole of standard error is compared, so the message must be exactly one line. `pos` stands
  // on the fourth line of `S.yaml`, and the item is counted from 1 while the node's index in
  // `nodes[0]` is counted from 0.
  EXPECT_EQ(tree.err,
            dir +
                "/S.yaml:4: nodes[0] `p`: `pos` expects [x, y], a list of 2 numbers: item 2, `x`, "
                "is not a number\n");
  // Under --json an error stays the same line on standard error, with nothing on standard
  // output; only the check's findings and the list's errors are part of the JSON.
  auto jsonTree = tool(res.res() + "--json tree S");
  EXPECT_EQ(jsonTree.status, tree.status);
  EXPECT_EQ(jsonTree.err, tree.err);
  EXPECT_EQ(jsonTree.out, "");
  auto check = tool(res.res() + "check R");
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(check.out.starts_with(dir + "/R.yaml:17: expect keys: states 1, built 7\n"))
      << check.out;
  auto json = tool(res.res() + "--json check R");
  EXPECT_TRUE(
      has(json.out, "{\"file\":\"" + dir +
                        "/R.yaml\",\"place\":\"expect keys\",\"reason\":\"states 1, built 7\","
                        "\"line\":17}"))
      << json.out;
  // The findings of several modules in one document, as the text lists them; none, an empty
  // list.
  auto both = tool(res.res() + "--json check R S");
  EXPECT_EQ(both.status, 1);
  // The findings come in the order in which the modules were named, R before S, though one was
  // found after building and the other while reading. The text form packs file, line, place and
  // reason into one line; here each has its own key.
  EXPECT_EQ(both.out, "{\"checked\":2,\"findings\":[{\"file\":\"" + dir +
                          "/R.yaml\",\"place\":\"expect keys\",\"reason\":\"states 1, built 7\","
                          "\"line\":17},{\"file\":\"" +
                          dir +
                          "/S.yaml\",\"place\":\"nodes[0] `p`\",\"reason\":\"`pos` expects [x, y], "
                          "a list of 2 numbers: item 2, `x`, is not a number\",\"line\":4}]}\n");
  auto none = tool("--json check bedroom.TDoor");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "{\"checked\":1,\"findings\":[]}\n");
}

namespace bad {

namespace fs = std::filesystem;

// Opened as binary so that the bytes are compared as the tool wrote them. The rows below deal in
// control characters and escapes, where a change made on reading would hide a fault.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Inside single quotes the shell takes every character as it is, newlines and escape bytes
// included, except the quote itself. That one is written by closing the quotes, adding an escaped
// quote and opening them again: `a'b` becomes `'a'\''b'`.
std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A folder of its own: `res/` and `art/` with the files given (paths from the folder).
class Folder {
 public:
  // The folder is named after the object's address, which no other living object shares, so
  // several can exist side by side in one process. `res` and `art` are made even when no file is
  // given, since one row needs a res folder that exists and is empty. Whatever lies there under
  // the same name is deleted first.
  explicit Folder(const std::map<std::string, std::string>& files) {
    dir_ = fs::temp_directory_path() /
           ("pb-tool-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "res");
    fs::create_directories(dir_ / "art");
    for (auto& [path, text] : files) {
      auto p = dir_ / path;
      fs::create_directories(p.parent_path());
      // Written as binary, so that a text such as the one with a 0xff byte arrives unchanged. The
      // temporary stream closes the file before the next statement.
      std::ofstream(p, std::ios::binary) << text;
    }
  }
  ~Folder() { fs::remove_all(dir_); }
  // A copy would hold the same path, and whichever of the two was destroyed first would delete the
  // folder under the other.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Takes the arguments as a list and quotes each, so a name with a newline, a quote or an escape
// byte reaches the tool as one argument, unlike the outer `tool`, whose text the shell splits. The
// two output files go into `scratch` beside `res` and `art` and not inside them, where they could
// change what the tool finds.
Run tool(const std::vector<std::string>& args, const fs::path& scratch) {
  std::string cmd = shellQuoted(PB_TOOL);
  for (auto& a : args) cmd.append(" ").append(shellQuoted(a));
  cmd.append(" >").append(shellQuoted((scratch / "out").string()));
  cmd.append(" 2>").append(shellQuoted((scratch / "err").string()));
  int raw = std::system(cmd.c_str());
  // An end by a signal is turned into 128 plus its number, the way a shell reports it, so a crash
  // gives the same kind of number whether the shell or the tool took the signal, and no row
  // expects one.
  Run r{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), slurp(scratch / "out"),
        slurp(scratch / "err")};
  return r;
}

// Replaces every occurrence. The search goes on behind the text just put in, so `to` may contain
// `from`: `brokenEmbed` replaces a line by itself and one more, which would otherwise go on
// without end. `from` must hold at least one character.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The component example of res/README.md, `toy.Lamp` as the reference shows it (its first line
// the comment that names its file), with the first `from` of each edit made `to`.
std::map<std::string, std::string> lamp(
    const std::vector<std::pair<std::string, std::string>>& edits) {
  const std::string reference = slurp(fs::path(PB_RES_DIR) / "README.md");
  const std::string head = "```yaml\n";
  auto at = reference.find(head + "# res/toy/Lamp.yaml\n") + head.size();
  // The length reaches one past the newline in front of the closing fence, which keeps the last
  // line complete.
  std::string text = reference.substr(at, reference.find("\n```\n", at) + 1 - at);
  for (auto& [from, to] : edits)
    if (auto i = text.find(from); i != std::string::npos) text.replace(i, from.size(), to);
  return {{"res/toy/Lamp.yaml", text}};
}

// The same with its atlas file as res/README.md shows it (its one XML example), in the art
// folder; none where the reference shows none.
std::map<std::string, std::string> lampWithItsAtlas(
    const std::vector<std::pair<std::string, std::string>>& edits) {
  auto files = lamp(edits);
  const std::string reference = slurp(fs::path(PB_RES_DIR) / "README.md");
  const std::string head = "```xml\n";
  if (auto at = reference.find(head); at != std::string::npos) {
    at += head.size();
    // The path follows from the atlas name in the component: `toy_1` stands for
    // `toy/texture/toy_1.plist` inside the art folder. With the file anywhere else, strict mode
    // would report the atlas as missing and not look at its frames.
    files["art/toy/texture/toy_1.plist"] =
        reference.substr(at, reference.find("\n```\n", at) + 1 - at);
  }
  return files;
}

// A component `t.R` with a cue at frame 1, and a scene `S` that embeds it.
std::map<std::string, std::string> embedding(const std::string& embed) {
  return {
      {"res/t/R.yaml",
       "kind: component\natlas: t_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
       "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    events: \"1: music_x\"\n    skins:\n      - "
       "skin: s\n"
       "        frame: s\n        size: [1, 1]\n        visible: \"0: shown\"\n        alpha: \"0: "
       "255\"\n"
       "clips: [[act1, 0, 3]]\n"},
      {"res/S.yaml", "kind: scene\nnodes:\n  - panel: p\n    children:\n" + embed}};
}

// The same, the component holding a key no skin takes.
std::map<std::string, std::string> brokenEmbed() {
  // The unknown key goes right after the skin's size, so the component fails while it is read, and
  // the scene that embeds it meets the same mistake. The check must still report it once.
  auto files = embedding("      - embed: t.R\n");
  files["res/t/R.yaml"] =
      replaced(files["res/t/R.yaml"], "size: [1, 1]\n", "size: [1, 1]\n        pso: 3\n");
  return files;
}

// A scene inserting a fragment that embeds no module, and a fragment that does not read.
std::map<std::string, std::string> countedFragments() {
  // Two findings and one module to count. `f` reads but embeds `t.Gone`, which does not exist; `g`
  // has a position that is no list. `S` is the one file here that is not a fragment.
  return {{"res/S.yaml", "kind: scene\nnodes:\n  - insert: fragments.f\n"},
          {"res/fragments/f.yaml", "kind: fragment\nnodes:\n  - embed: t.Gone\n"},
          {"res/fragments/g.yaml", "kind: fragment\nnodes:\n  - panel: p\n    pos: x\n"}};
}

// The same, the component's cue past the end of its one clip; `S` embeds it as `embed` writes,
// and `V`, a view, embeds it too.
std::map<std::string, std::string> lateCue(const std::string& embed) {
  // Only the cue moves, from frame 1 to frame 5; the clip still ends at 3. Since the file reads
  // and only the check of its timeline objects, this separates what is found by following embeds
  // from what stops a file being read. `V` gives a second way to the component.
  auto files = embedding(embed);
  files["res/t/R.yaml"] = replaced(files["res/t/R.yaml"], "\"1: music_x\"", "\"5: music_x\"");
  files["res/V.yaml"] = "kind: view\nsize: [10, 10]\nnodes:\n  - embed: t.R\n";
  return files;
}

// lateCue's files, `S` embedding the component once and holding `more` after it.
std::map<std::string, std::string> lateCueAnd(const std::string& more) {
  auto files = lateCue("      - embed: t.R\n");
  files["res/S.yaml"] += more;
  return files;
}

// z.Top embeds a.V1, which embeds a.V2, ... a.V16, a panel: a.V1 builds, z.Top embeds past the
// limit.
std::map<std::string, std::string> embedsPastTheLimit() {
  // The chain from `a.V1` to `a.V16` is 16 layouts and stays within the limit; `z.Top` in front of
  // it makes 17. The files are spread over two folders so that `a.V1` can be checked first and
  // found in order. That good result must not be reused for `z.Top`, from which the same chain is
  // one too deep.
  std::map<std::string, std::string> files{
      {"res/z/Top.yaml", "kind: view\nsize: [10, 10]\nnodes: [{embed: a.V1}]\n"}};
  for (int i = 1; i <= 16; ++i)
    files["res/a/V" + std::to_string(i) + ".yaml"] =
        "kind: view\nsize: [10, 10]\nnodes: [" +
        (i < 16 ? "{embed: a.V" + std::to_string(i + 1) + "}" : std::string("{panel: p}")) + "]\n";
  return files;
}

// A scene of as many panels as it may hold, each of its own name.
std::string manyNames() {
  std::string y = "kind: scene\nnodes:\n";
  // Counts from 1, because the scene itself is a node as well: `kMaxNodes` - 1 panels and the
  // scene make exactly `kMaxNodes`. One panel more would test the limit and no longer the search
  // through a full scene.
  for (std::size_t i = 1; i < pb::kMaxNodes; ++i) y += "  - {panel: n" + std::to_string(i) + "}\n";
  return y;
}

// The bones of bigRig(): of 1,000 skins each, as many as a rig may hold.
constexpr int kBigRigBones = pb::kMaxNodes / 1001;

// A rig of kBigRigBones bones of 1,000 skins each: the first bone's written out, the others'
// one list that repeats their names.
std::string bigRig() {
  // `first` holds the skins as a block list for the first bone, `rest` the same names as one list
  // in brackets, marked as repeats. The second bone writes `rest` out under the anchor `r` and
  // each later bone refers to it, so the file holds the text of 2,000 skins however many bones
  // there are, while the tree grows by 1,001 nodes with each.
  std::string first, rest;
  for (int i = 0; i < 1000; ++i) {
    first += "      - {skin: s" + std::to_string(i) +
             ", frame: f, size: [1, 1], visible: \"0: shown\", alpha: \"0: 255\"}\n";
    rest +=
        std::string(i ? ", " : "") + "{skin: s" + std::to_string(i) +
        ", frame: f, size: [1, 1], visible: \"0: shown\", alpha: \"0: 255\", repeatsName: true}";
  }
  std::string bones;
  for (int b = 0; b < kBigRigBones; ++b)
    bones += "  - bone: b" + std::to_string(b) +
             "\n    position: \"0: (0, 0)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n" +
             (b == 0   ? "    skins:\n" + first
              : b == 1 ? "    skins: &r [" + rest + "]\n"
                       : std::string("    skins: *r\n"));
  return "kind: component\natlas: t_1\npose: 0\nbones:\n" + bones + "clips: [[act1, 0, 0]]\n";
}

// Sixty panels, each scaled a million times: positions in the design area pass any double.
std::string towerOfScales() {
  // Each level multiplies by 10^6, so the 60 levels reach 10^360, where a double ends near 1.8 *
  // 10^308. Each value written in the file is within bounds; only the product overflows. JSON has
  // no way to write such a number, so the tool is expected to print null for the positions.
  std::string y = "kind: scene\nnodes:\n";
  std::string indent = "  ";
  for (int i = 0; i < 60; ++i) {
    y += indent + "- panel: p" + std::to_string(i) + "\n" + indent + "  pos: [1, 1]\n" + indent +
         "  scale: 1000000\n" + indent + "  children:\n";
    // Two more spaces put the next panel level with the `children:` key of the one before, which
    // YAML accepts for a list. The last panel, `top`, is added after the loop so that the
    // innermost `children:` is not left empty.
    indent += "  ";
  }
  return y + indent + "- panel: top\n";
}

TEST(Tool, BadInputAndArgumentsGiveOneLineAndAnExitStatus) {
  // The real description of the door, read from the layouts and changed in the rows that use it.
  // Turning its clip end from 8 to 80 contradicts the duration the file states, and turning it to
  // 7 leaves a key at frame 8 past the end. The line numbers in those rows are those of the real
  // file.
  const std::string door = slurp(fs::path(PB_RES_DIR) / "bedroom/TDoor.yaml");
  const std::string artwork =
      " is no path inside the art folder (a relative name, without `.` or `..` parts)";
  const std::string imageOfAtlas =
      "kind: scene\nnodes:\n  - image: i\n    atlas: t_1\n    frame: f\n";
  // The finding of lateCue's component.
  const std::string lateCueFound =
      "$RES/t/R.yaml:9: bone `b` events: key at frame 5 beyond the duration 3, the end of clip "
      "`act1` at line 16\n";
  // `err` is compared exactly and `out` is searched for. An empty `err` therefore asks for no
  // error text on the first line, while an empty `out` is found in anything and tests nothing.
  struct Case {
    const char* what;
    // No value and an empty map differ: without a value the tool gets no `--res` and uses its own
    // layouts, while an empty map gives it a res folder without a file.
    std::optional<std::map<std::string, std::string>> files;  // none: the compiled-in layouts
    std::vector<std::string> args;                            // $RES and $ART name the folders
    int status;
    std::string err;  // the first line of standard error ($RES: the res folder read)
    std::string out;  // found in standard output
  };
  // Some expected numbers follow from the rows. The name to hide is 6 bytes of escape sequence and
  // newline plus 3,000 letters, hence 3006, and 60 of them are shown, 54 being letters. The
  // percent size takes 200 points a million times, 200000000. The lamp's alpha going from 128 at
  // frame 0 to 255 at frame 10 is 128 + 127 * 0.5 = 191.5 at frame 5 and 128 + 25.4 = 153.4 at
  // frame 2.
  const Case cases[] = {
      // Arguments.
      {"coordinates that are not numbers",
       {},
       {"tap", "BedRoomScene", "nan", "nan"},
       2,
       "picturebook tap: X `nan` is not a number of points",
       ""},
      {"a coordinate past a double",
       {},
       {"tap", "BedRoomScene", "1e400", "0"},
       2,
       "picturebook tap: X `1e400` is not a number of points",
       ""},
      {"minus infinity",
       {},
       {"tap", "BedRoomScene", "0", "-inf"},
       2,
       "picturebook tap: Y `-inf` is not a number of points",
       ""},
      {"minus infinity for a frame",
       {},
       {"pose", "bedroom.TDoor", "-inf"},
       2,
       "picturebook pose: FRAME `-inf` is not a whole number",
       ""},
      {"negative coordinates are numbers",
       {},
       {"tap", "BedRoomScene", "-5", "-0.5"},
       0,
       "",
       "Scene/photo2/mask\n"},
      {"a coordinate with a plus is a number",
       {},
       {"tap", "BedRoomScene", "+580", "300"},
       0,
       "",
       "Scene/photo2/mask\n"},
      {"a word for a coordinate",
       {},
       {"tap", "BedRoomScene", "x", "0"},
       2,
       "picturebook tap: X `x` is not a number of points",
       ""},
      {"a negative frame",
       {},
       {"pose", "bedroom.TDoor", "-1"},
       1,
       "picturebook pose: frame -1 is outside the timeline of bedroom.TDoor, frames 0 to 8",
       ""},
      {"a frame between frames",
       {},
       {"pose", "bedroom.TDoor", "2.5"},
       2,
       "picturebook pose: FRAME `2.5` is not a whole number",
       ""},
      {"a frame past the end",
       {},
       {"pose", "bedroom.TDoor", "9"},
       1,
       "picturebook pose: frame 9 is outside the timeline of bedroom.TDoor, frames 0 to 8",
       ""},
      {"a name holding a newline",
       {},
       {"play", "BedRoomScene:a\nb", "act2"},
       1,
       "picturebook play: no node `a\\nb` in BedRoomScene",
       ""},
      {"the stand-in list",
       {},
       {"tree", "standins"},
       1,
       "res/standins.yaml: the list of stand-ins is not a layout module",
       ""},
      {"a name to hide that would drive a terminal and forge a line, escaped and cut",
       {},
       {"tap", "BedRoomScene", "1", "1", "--hide", "\x1b[31m\n" + std::string(3000, 'x')},
       1,
       "picturebook tap: --hide \\x1b[31m\\n" + std::string(54, 'x') +
           "... (3006 bytes): no node `\\x1b[31m\\n" + std::string(54, 'x') +
           "... (3006 bytes)` in BedRoomScene",
       ""},
      // Folders and files.
      {"an empty res folder",
       std::map<std::string, std::string>{},
       {"check"},
       1,
       "$RES: no layout descriptions (.yaml files) in this folder",
       ""},
      {"an absolute atlas, in strict mode",
       std::map<std::string, std::string>{
           {"res/S.yaml",
            "kind: scene\natlas: \"/abs/x.plist\"\nnodes:\n  - image: i\n    frame: f\n"},
           {"art/x.plist", "<plist/>"}},
       {"--art", "$ART", "--strict", "tree", "S"},
       1,
       "$RES/S.yaml:2: `atlas` `/abs/x.plist`" + artwork,
       ""},
      {"an atlas beside the art folder",
       std::map<std::string, std::string>{
           {"res/S.yaml",
            "kind: scene\nnodes:\n  - image: i\n    atlas: ../x.plist\n    frame: f\n"},
           {"x.plist", "<plist/>"}},
       {"--art", "$ART", "--strict", "tree", "S"},
       1,
       "$RES/S.yaml:4: nodes[0] `i`: `atlas` `../x.plist`" + artwork,
       ""},
      {"an empty atlas, in strict mode",
       std::map<std::string, std::string>{{"res/S.yaml", imageOfAtlas},
                                          {"art/t/texture/t_1.plist", ""}},
       {"--art", "$ART", "--strict", "tree", "S"},
       1,
       "$RES/S.yaml:4: `i`, atlas \"t/texture/t_1.plist\": the atlas file is unreadable: the file "
       "is empty",
       ""},
      {"an atlas cut short, in strict mode",
       std::map<std::string, std::string>{
           {"res/S.yaml", imageOfAtlas},
           {"art/t/texture/t_1.plist", "<plist><dict><key>frames</key><dict><key>f.png</key>"}},
       {"--art", "$ART", "--strict", "tree", "S"},
       1,
       "$RES/S.yaml:4: `i`, atlas \"t/texture/t_1.plist\": the atlas file is unreadable: its "
       "`frames` dictionary is not "
       "closed",
       ""},
      {"an atlas of no frames dictionary, in strict mode",
       std::map<std::string, std::string>{{"res/S.yaml", imageOfAtlas},
                                          {"art/t/texture/t_1.plist", "<plist><dict/></plist>"}},
       {"--art", "$ART", "--strict", "tree", "S"},
       1,
       "$RES/S.yaml:4: `i`, atlas \"t/texture/t_1.plist\": the atlas file is unreadable: no "
       "property list with a "
       "`frames` dictionary",
       ""},
      {"a frame an atlas does not list, in strict mode",
       std::map<std::string, std::string>{
           {"res/S.yaml", imageOfAtlas},
           {"art/t/texture/t_1.plist", "<plist><dict><key>frames</key><dict/></dict></plist>"}},
       {"--art", "$ART", "--strict", "tree", "S"},
       1,
       "$RES/S.yaml:5: `i`, frame \"t/texture/f.png\": not in atlas \"t/texture/t_1.plist\"",
       ""},
      // Misspellings, with the nearest suggested.
      {"a misspelt key",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - image: i\n    pso: [1, 2]\n"}},
       {"tree", "S"},
       1,
       "$RES/S.yaml:4: nodes[0] `i`: unknown key `pso` for an image; did you mean `pos`?",
       ""},
      {"a misspelt kind of node",
       std::map<std::string, std::string>{{"res/S.yaml", "kind: scene\nnodes:\n  - panle: p\n"}},
       {"tree", "S"},
       1,
       "$RES/S.yaml:3: nodes[0]: unknown node kind `panle`; did you mean `panel`?",
       ""},
      {"a misspelt kind of layout",
       std::map<std::string, std::string>{{"res/S.yaml", "kind: compnent\n"}},
       {"tree", "S"},
       1,
       "$RES/S.yaml:1: kind: must be scene, view, component or fragment; did you mean `component`?",
       ""},
      {"a misspelt key of a bone",
       std::map<std::string, std::string>{
           {"res/t/R.yaml", replaced(embedding("")["res/t/R.yaml"], "position:", "postion:")}},
       {"tree", "t.R"},
       1,
       "$RES/t/R.yaml:6: bone `b`: unknown key `postion`; did you mean `position`?",
       ""},
      {"a misspelt embed, found once by the check",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - embed: bedroom.TDoo\n"},
           {"res/bedroom/TDoor.yaml", door}},
       {"check", "S"},
       1,
       "",
       "$RES/S.yaml:3: embed `bedroom.TDoo`: no layout module `bedroom.TDoo`; did you mean "
       "`bedroom.TDoor`?\n1 module checked, 1 finding\n"},
      {"an alias of no anchor, among merged maps",
       std::map<std::string, std::string>{
           {"res/S.yaml",
            "kind: scene\nnodes:\n  - panel: p\n    <<: &a {pos: [1, 2]}\n"
            "  - panel: q\n    <<: [*a, *nowhere]\n"}},
       {"tree", "S"},
       1,
       "$RES/S.yaml:6: the alias `*nowhere` names no anchor `&nowhere` written before it (YAML: "
       "the referenced anchor "
       "is not defined)",
       ""},
      {"a missing atlas, in strict mode, names the path looked for",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\natlas: zz_1\nnodes:\n  - image: i\n    frame: f\n"}},
       {"--art", "$ART", "--strict", "tree", "S"},
       1,
       "$RES/S.yaml:2: `i`, atlas \"zz/texture/zz_1.plist\": atlas file not found: looked for "
       "$ART/zz/texture/zz_1.plist",
       ""},
      {"a position past any screen",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - panel: p\n    pos: [1e300, 0]\n"}},
       {"--json", "tree", "S"},
       1,
       "$RES/S.yaml:4: nodes[0] `p`: `pos` is beyond 1000000 either way",
       ""},
      {"world positions past any double",
       std::map<std::string, std::string>{{"res/S.yaml", towerOfScales()}},
       {"--json", "tree", "S"},
       0,
       "",
       "\"world\":[null,null]"},
      {"a file past the size limit, not read for another module",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\n"},
           {"res/Big.yaml", std::string(pb::kMaxYamlBytes, '#') + "\n"}},
       {"tree", "S"},
       0,
       "",
       "scene Scene\n"},
      {"a file past the size limit, as the check files it",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\n"},
           {"res/Big.yaml", std::string(pb::kMaxYamlBytes, '#') + "\n"}},
       {"check"},
       1,
       "",
       "$RES/Big.yaml: the file is larger than " + std::to_string(pb::kMaxYamlBytes) + " bytes\n"},
      {"a name that is not UTF-8",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - panel: p\xff\n"}},
       {"--json", "tree", "S"},
       1,
       "$RES/S.yaml:3: not UTF-8 text (byte 0xff)",
       ""},
      {"a text that would forge lines and drive a terminal, printed escaped",
       std::map<std::string, std::string>{
           {"res/S.yaml",
            "kind: scene\nnodes:\n  - text: t\n    size: [1, 1]\n"
            "    string: \"a\\nscene Scene\\n  panel forged\\e[31m\\u202E\"\n"}},
       {"tree", "S"},
       0,
       "",
       "scene Scene\n  text t size=1x1 string=\"a\\nscene Scene\\n  panel "
       "forged\\x1b[31m\\u202e\"\n"},
      {"a file name that would forge a line and drive a terminal, as the check files it",
       std::map<std::string, std::string>{{"res/a\x1b[31mb\nc.yaml", "kind: scene\n"}},
       {"check"},
       1,
       "",
       "$RES/a\\x1b[31mb\\nc.yaml: the file's path is no module path\n"},
      {"a node named to forge lines",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - panel: \"a\\nscene Scene\"\n"}},
       {"tap", "S", "1", "1"},
       1,
       "$RES/S.yaml:3: nodes[0]: `panel` `a\\nscene Scene` holds a control character (U+000A): a "
       "name is one line of plain "
       "text",
       ""},
      {"percent sizes multiplying past any screen, as the check files it",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - embed: V\n    size: [200, 200]\n"},
           {"res/V.yaml",
            "kind: view\nsize: [100, 100]\nnodes:\n  - panel: p\n"
            "    size: [10, 10]\n    percentSize: true\n"
            "    pin: {percentW: 1000000, percentH: 1000000}\n"}},
       {"check", "S"},
       1,
       "",
       "$RES/S.yaml:4: embed `V`: at its size here, percent sizes multiply past 1000000 points: "
       "`p` becomes "
       "200000000x200000000 at (0, 0)\n"},
      {"a fragment's embed of no module, where it is inserted",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - panel: p\n  - insert: fragments.a\n"},
           {"res/fragments/a.yaml", "kind: fragment\nnodes:\n  - embed: x.Y\n"}},
       {"tree", "S"},
       1,
       "$RES/fragments/a.yaml:3: embed `x.Y`: no layout module `x.Y` (inserted at $RES/S.yaml:4)",
       ""},
      {"find of nothing among as many names as a scene may hold",
       std::map<std::string, std::string>{{"res/S.yaml", manyNames()}},
       {"find", "S", "zzz"},
       0,
       "",
       "nothing\n"},
      {"the tree of a rig of as many skins as it may hold",
       std::map<std::string, std::string>{{"res/R.yaml", bigRig()}},
       {"tree", "R"},
       0,
       "",
       "  bone b" + std::to_string(kBigRigBones - 1) +
           "\n    sprite s0 size=1x1 frame=\"t/texture/f.png\"\n"},
      {"a node that holds two inner roots names both",
       embedding("      - embed: t.R\n      - embed: t.R\n        name: t_Q\n"),
       {"pose", "S:p", "0"},
       1,
       "picturebook pose: `p` in S holds no timeline; it holds the inner roots `t_R` and `t_Q`",
       ""},
      {"a time speed below 0",
       embedding("      - embed: t.R\n        speed: -1\n"),
       {"play", "S:t_R", "act1"},
       1,
       "$RES/S.yaml:6: nodes[0] `p`[0] `t.R`: `speed` is -1, not a time speed (0 or more)",
       ""},
      {"a time speed of 0 stands",
       embedding("      - embed: t.R\n        speed: 0\n"),
       {"play", "S:t_R", "act1"},
       0,
       "",
       "clip act1 frames 0-3 at time speed 0\nstands at frame 0 (time speed 0)\n"},
      {"a time speed of 0 stands, in JSON",
       embedding("      - embed: t.R\n        speed: 0\n"),
       {"--json", "play", "S:t_R", "act1"},
       0,
       "",
       "\"speed\":0,\"frame\":0,\"playing\":true}"},
      {"a tiny time speed plays the clip through",
       embedding("      - embed: t.R\n        speed: 1e-9\n"),
       {"play", "S:t_R", "act1"},
       0,
       "",
       "frame 1: music_x\nends at frame 3\n"},
      {"a layout embedding itself",
       std::map<std::string, std::string>{{"res/S2.yaml", "kind: scene\nnodes:\n  - embed: S2\n"}},
       {"tree", "S2"},
       1,
       "$RES/S2.yaml:3: embed `S2`: embeds itself: S2 -> S2",
       ""},
      {"an embedded fragment, as the check files it",
       std::map<std::string, std::string>{
           {"res/S.yaml", "kind: scene\nnodes:\n  - embed: fragments.a\n"},
           {"res/fragments/a.yaml", "kind: fragment\nnodes:\n  - panel: x\n"}},
       {"check"},
       1,
       "",
       "$RES/S.yaml:3: embed `fragments.a`: `fragments.a` is a fragment: `insert` it, an embed "
       "takes a layout\n"},
      // A fragment is no module: checked, named or not, and never counted (one that does not
      // read as well).
      {"fragments checked with every description, not counted", countedFragments(), {"check"},
       1, "", "\n1 module checked, 2 findings\n"},
      {"fragments named, checked and not counted",
       countedFragments(),
       {"check", "fragments.f", "fragments.g", "S"},
       1,
       "",
       "\n1 module checked, 2 findings\n"},
      {"a fragment that does not read, named alone",
       countedFragments(),
       {"--json", "check", "fragments.g"},
       1,
       "",
       "{\"checked\":0,\"findings\":[{\"file\":\"$RES/fragments/g.yaml\""},
      {"a finding of a component embedded by a module checked with it, reported once",
       brokenEmbed(),
       {"check", "S", "t.R"},
       1,
       "",
       "\n2 modules checked, 1 finding\n"},
      // A module named is checked with the layouts it embeds, directly or through others, each
      // once.
      {"a component a scene embeds twice, its cue past the duration, checked with the scene",
       lateCue("      - embed: t.R\n      - embed: t.R\n"),
       {"check", "S"},
       1,
       "",
       lateCueFound + "2 modules checked, 1 finding\n"},
      {"a component two modules named embed, checked and counted once",
       lateCue("      - embed: t.R\n"),
       {"check", "S", "V"},
       1,
       "",
       lateCueFound + "3 modules checked, 1 finding\n"},
      {"a stand-in named, which has no description to check",
       {},
       {"check", "common.goodnightBoy"},
       0,
       "",
       "1 module checked, 0 findings\n"},
      {"a component embedded directly and through a view, checked once with the scene",
       lateCue("      - embed: t.R\n      - embed: V\n"),
       {"--json", "check", "S"},
       1,
       "",
       "{\"checked\":3,\"findings\":[{\"file\":\"$RES/t/R.yaml\",\"place\":\"bone `b` "
       "events\",\"reason\":\"key at frame 5 beyond the duration 3, the end of clip `act1` at line "
       "16\",\"line\":9}]}\n"},
      {"embeds past the limit through a layout checked before, found as a create finds them",
       embedsPastTheLimit(),
       {"check"},
       1,
       "",
       "$RES/a/V15.yaml:3: embed `a.V16`: layouts embed one another more than 16 deep: z.Top -> "
       "a.V1 -> a.V2 -> a.V3 -> a.V4 -> a.V5 -> a.V6 -> a.V7 -> a.V8 -> a.V9 -> a.V10 -> a.V11 -> "
       "a.V12 -> a.V13 -> a.V14 -> a.V15 -> a.V16\n17 modules checked, 1 finding\n"},
      {"a scene that does not read for a tag its fragment lacks, checked with what it and the "
       "fragment embed",
       [] {
         auto files = lateCue("      - embed: t.R\n");
         files["res/S.yaml"] += "  - insert: fragments.a\n    tags: {nothing: 1}\n";
         files["res/fragments/a.yaml"] =
             "kind: fragment\nnodes:\n  - panel: holder\n    children:\n      - embed: V\n";
         return files;
       }(),
       {"check", "S"},
       1,
       "",
       "$RES/S.yaml:7: nodes[1]: the fragment `fragments.a` has no node `nothing`\n" +
       lateCueFound + "3 modules checked, 2 findings\n"},
      {"a scene that does not read for a value of its own, checked with what it embeds",
       lateCueAnd("  - panel: q\n    tag: x\n"),
       {"check", "S"},
       1,
       "",
       "$RES/S.yaml:7: nodes[1] `q`: `tag` expects a whole number, not `x`\n" +
       lateCueFound + "2 modules checked, 2 findings\n"},
      {"a fragment that does not read for a value of its own, checked with what it embeds",
       [] {
         auto files = lateCue("      - embed: t.R\n");
         files["res/S.yaml"] = "kind: scene\nnodes:\n  - insert: fragments.a\n";
         files["res/fragments/a.yaml"] =
             "kind: fragment\nnodes:\n  - panel: holder\n    tag: x\n    children:\n"
             "      - embed: V\n";
         return files;
       }(),
       {"check", "S"},
       1,
       "",
       "$RES/fragments/a.yaml:4: nodes[0] `holder`: `tag` expects a whole number, not `x`\n" +
       lateCueFound + "3 modules checked, 2 findings\n"},
      {"a scene whose text is no YAML, one finding",
       [] {
         auto files = lateCue("      - embed: t.R\n");
         // The outer bracket is not closed, so the text gives no document at all. Though it names
         // `t.R` and `V`, neither can be followed, and the late cue in `t.R` goes unreported: 1
         // module and 1 finding, unlike the rows where just one value is wrong.
         files["res/S.yaml"] = "kind: scene\nnodes: [{embed: t.R}, {embed: V}\n";
         return files;
       }(),
       {"check", "S"},
       1,
       "",
       "\n1 module checked, 1 finding\n"},
      {"an insert of no module, checked with what the scene embeds",
       lateCueAnd("  - insert: fragments.none\n"),
       {"check", "S"},
       1,
       "",
       "$RES/S.yaml:6: insert `fragments.none`: no layout module `fragments.none`\n" +
       lateCueFound + "2 modules checked, 2 findings\n"},
      // The reference's component example, with each mistake it tells an author to avoid.
      {"the reference's component without its pose",
       lamp({{"pose: 0", ""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:2: a component needs `pose: FRAME`, the frame its nodes are built as "
       "(`pose: 0`, the first)\n"},
      {"the reference's skin without its frame",
       lamp({{"frame: lamp_off", ""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:12: skin `lamp_off`: a skin needs `frame`\n"},
      {"the reference's skin without its size",
       lamp({{"size: [80, 120]", ""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:12: skin `lamp_off`: a skin needs its drawn `size`\n"},
      {"the reference's skins of no atlas",
       lamp({{"atlas: toy_1", ""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:12: skin `lamp_off`: no atlas: set `atlas` on the file or the skin\n"},
      {"the reference's visibility key marked to tween",
       lamp({{"10: hidden\"", "10: hidden t\""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:15: skin `lamp_off` visible: key at frame 10 must hold\n"
       "1 module checked, 1 finding\n"},
      {"the reference's cue holding a space",
       lamp({{"music_click\"", "music click\""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:10: bone `lamp` events, key 1 \"10: music click\": an event name has "
       "no spaces\n"},
      {"the reference's tracks miscounted",
       lamp({{"tracks: 12", "tracks: 11"}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:25: expect tracks: states 11, built 12\n1 module checked, 1 finding\n"},
      {"the reference's alpha tweened halfway, linearly",
       lamp({{"alpha: \"0: 255\"", "alpha: \"0: 128; 10: 255\""},
             {"    - \"9: lamp_off visible shown\"",
              "    - \"5: lamp_off alpha 191.5\"\n    - \"2: lamp_off alpha 153.4\"\n"
              "    - \"9: lamp_off visible shown\""}}),
       {"check", "toy.Lamp"},
       0,
       "",
       "1 module checked, 0 findings\n"},
      {"the reference's alpha stated as if it held",
       lamp({{"alpha: \"0: 255\"", "alpha: \"0: 128; 10: 255\""},
             {"    - \"9: lamp_off visible shown\"", "    - \"5: lamp_off alpha 128\""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "expect at: at frame 5 `lamp_off` alpha is 191.5, stated 128\n1 module checked, 1 "
       "finding\n"},
      // The reference's atlas file lists the lamp's frames, and no frame misspelt.
      {"the reference's component and atlas, in strict mode",
       lampWithItsAtlas({}),
       {"--art", "$ART", "--strict", "check", "toy.Lamp"},
       0,
       "",
       "1 module checked, 0 findings\n"},
      {"the reference's frame misspelt, not in the reference's atlas, with its frames spelt "
       "nearest",
       lampWithItsAtlas({{"frame: lamp_on", "frame: lamp_of"}}),
       {"--art", "$ART", "--strict", "check", "toy.Lamp"},
       1,
       "",
       "skin `lamp_on`, frame \"toy/texture/lamp_of.png\": not in atlas "
       "\"toy/texture/toy_1.plist\"; did you mean `lamp_off` or `lamp_on`?\n1 module checked, 1 "
       "finding\n"},
      {"the reference's statement of a skin misspelt, with the names spelt nearest",
       lamp({{"10: lamp_on visible shown", "10: lamp_of visible shown"}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:29: expect at: no node `lamp_of`; did you mean `lamp_off` or "
       "`lamp_on`?\n"},
      // A key list's mistake at the line of its key (`scale:`, `alpha:`), found once.
      {"the reference's scale that starts late",
       lamp({{"scale: \"0: 1\"", "scale: \"2: 1\""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:8: bone `lamp` scale: no key at frame 0\n1 module checked, 1 finding\n"},
      {"the reference's alpha past the duration",
       lamp({{"alpha: \"0: 255\"", "alpha: \"0: 255; 14: 100\""}}),
       {"check", "toy.Lamp"},
       1,
       "",
       "$RES/toy/Lamp.yaml:16: skin `lamp_off` alpha: key at frame 14 beyond the duration 10, the "
       "end of clip `act2` at line 22\n"
       "1 module checked, 1 finding\n"},
      {"a clip end mistyped",
       std::map<std::string, std::string>{
           {"res/bedroom/TDoor.yaml", replaced(door, "[act2, 0, 8]", "[act2, 0, 80]")}},
       {"check"},
       1,
       "",
       "$RES/bedroom/TDoor.yaml:48: expect duration: states 8 frames, built 80, the end of clip "
       "`act2` at line 45\n1 module checked, 1 finding\n"},
      {"a clip end cut short, each key past it naming the clip",
       std::map<std::string, std::string>{
           {"res/bedroom/TDoor.yaml", replaced(door, "[act2, 0, 8]", "[act2, 0, 7]")}},
       {"check", "bedroom.TDoor"},
       1,
       "",
       "$RES/bedroom/TDoor.yaml:28: bone `d1` position: key at frame 8 beyond the duration 7, the "
       "end of clip `act2` at line 45\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made for each row, also for those that use the tool's own layouts, because the run writes
    // its two output files there. It is removed at the end of each turn of the loop, so no row
    // sees another's files.
    Folder folder(c.files.value_or(std::map<std::string, std::string>{}));
    std::vector<std::string> args;
    // The folder goes in as an option before the command, ahead of the row's own arguments; a row
    // does not have to write it out.
    if (c.files) args = {"--res", (folder.dir() / "res").string()};
    // The place of the art folder is known only now, so `$ART` in the arguments is filled in here.
    // The expected texts get the same treatment below, which lets the table be written without a
    // real path.
    for (auto& a : c.args) args.push_back(replaced(a, "$ART", (folder.dir() / "art").string()));
    auto r = tool(args, folder.dir());
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string res = (folder.dir() / "res").string();
    // The first line must match in full, so an added word or a missing suggestion fails. For a row
    // with an empty `err` the error text must be empty or begin with a newline.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              replaced(replaced(c.err, "$RES", res), "$ART", (folder.dir() / "art").string()));
    // Found anywhere in the output, since many answers are long trees or lists. Where a row must
    // prove that nothing else was found, its text includes the closing line with the counts of
    // modules and findings.
    EXPECT_NE(r.out.find(replaced(c.out, "$RES", res)), std::string::npos) << r.out;
  }
}

}  // namespace bad
