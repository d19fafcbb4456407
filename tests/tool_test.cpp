// The tool on bad input and bad arguments: one line on standard error naming the file, the
// place and the reason (exit 1), or the argument (exit 2), and never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A folder of its own: `res/` and `art/` with the files given (paths from the folder).
class Folder {
 public:
  explicit Folder(const std::map<std::string, std::string>& files) {
    dir_ = fs::temp_directory_path() / ("pb-tool-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "res");
    fs::create_directories(dir_ / "art");
    for (auto& [path, text] : files) {
      auto p = dir_ / path;
      fs::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary) << text;
    }
  }
  ~Folder() { fs::remove_all(dir_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

struct Run {
  int status;
  std::string out, err;
};

Run tool(const std::vector<std::string>& args, const fs::path& scratch) {
  std::string cmd = shellQuoted(PB_TOOL);
  for (auto& a : args) cmd += " " + shellQuoted(a);
  cmd += " >" + shellQuoted((scratch / "out").string()) + " 2>" + shellQuoted((scratch / "err").string());
  int raw = std::system(cmd.c_str());
  Run r{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), slurp(scratch / "out"), slurp(scratch / "err")};
  return r;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// A component `t.R` with a cue at frame 1, and a scene `S` that embeds it.
std::map<std::string, std::string> embedding(const std::string& embed) {
  return {{"res/t/R.yaml",
           "kind: component\natlas: t_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
           "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    events: \"1: music_x\"\n    skins:\n      - skin: s\n"
           "        frame: s\n        size: [1, 1]\n        visible: \"0: shown\"\n        alpha: \"0: 255\"\n"
           "clips: [[act1, 0, 3]]\n"},
          {"res/S.yaml", "kind: scene\nnodes:\n  - panel: p\n    children:\n" + embed}};
}

// Sixty panels, each scaled a million times: positions in the design area pass any double.
std::string towerOfScales() {
  std::string y = "kind: scene\nnodes:\n";
  std::string indent = "  ";
  for (int i = 0; i < 60; ++i) {
    y += indent + "- panel: p" + std::to_string(i) + "\n" + indent + "  pos: [1, 1]\n" + indent + "  scale: 1000000\n" +
         indent + "  children:\n";
    indent += "  ";
  }
  return y + indent + "- panel: top\n";
}

}  // namespace

TEST(Tool, BadInputAndArgumentsGiveOneLineAndAnExitStatus) {
  const std::string door = slurp(fs::path(PB_RES_DIR) / "bedroom/TDoor.yaml");
  const std::string artwork = " is no path inside the art folder (a relative name, without `.` or `..` parts)";
  struct Case {
    const char* what;
    std::optional<std::map<std::string, std::string>> files;  // none: the compiled-in layouts
    std::vector<std::string> args;                           // $RES and $ART name the folders
    int status;
    std::string err;  // the whole of standard error, less its newline
    std::string out;  // found in standard output
  };
  const Case cases[] = {
      // Arguments.
      {"coordinates that are not numbers", {}, {"tap", "BedRoomScene", "nan", "nan"}, 2,
       "picturebook: X `nan` is not a finite number", ""},
      {"a coordinate past a double", {}, {"tap", "BedRoomScene", "1e400", "0"}, 2,
       "picturebook: X `1e400` is not a finite number", ""},
      {"minus infinity", {}, {"tap", "BedRoomScene", "0", "-inf"}, 2, "picturebook: `-inf` is not a finite number", ""},
      {"a word for a coordinate", {}, {"tap", "BedRoomScene", "x", "0"}, 2, "picturebook: X `x` is not a number", ""},
      {"a negative frame", {}, {"pose", "bedroom.TDoor", "-1"}, 2,
       "picturebook: FRAME `-1` is not a frame (a whole number from 0)", ""},
      {"a frame between frames", {}, {"pose", "bedroom.TDoor", "2.5"}, 2,
       "picturebook: FRAME `2.5` is not a frame (a whole number from 0)", ""},
      {"a frame past the end", {}, {"pose", "bedroom.TDoor", "9"}, 1, "bedroom.TDoor: frame 9 is past the duration 8", ""},
      {"a name holding a newline", {}, {"play", "BedRoomScene:a\nb", "act2"}, 1, "BedRoomScene: no node `a\\nb`", ""},
      {"the stand-in list", {}, {"tree", "standins"}, 1, "res/standins.yaml: the list of stand-ins is not a layout module", ""},
      // Folders and files.
      {"an empty res folder", std::map<std::string, std::string>{}, {"check"}, 1,
       "$RES: no layout descriptions (.yaml files) in this folder", ""},
      {"an absolute atlas, in strict mode",
       std::map<std::string, std::string>{{"res/S.yaml", "kind: scene\natlas: \"/abs/x.plist\"\nnodes:\n  - image: i\n    frame: f\n"},
                                          {"art/x.plist", "<plist/>"}},
       {"--art", "$ART", "--strict", "tree", "S"}, 1, "res/S.yaml: line 2: `atlas` `/abs/x.plist`" + artwork, ""},
      {"an atlas beside the art folder",
       std::map<std::string, std::string>{{"res/S.yaml", "kind: scene\nnodes:\n  - image: i\n    atlas: ../x.plist\n    frame: f\n"},
                                          {"x.plist", "<plist/>"}},
       {"--art", "$ART", "--strict", "tree", "S"}, 1, "res/S.yaml: nodes[0] `i`, line 4: `atlas` `../x.plist`" + artwork, ""},
      {"a position past any screen",
       std::map<std::string, std::string>{{"res/S.yaml", "kind: scene\nnodes:\n  - panel: p\n    pos: [1e300, 0]\n"}},
       {"--json", "tree", "S"}, 1, "res/S.yaml: nodes[0] `p`, line 4: `pos` is beyond 1000000 either way", ""},
      {"world positions past any double", std::map<std::string, std::string>{{"res/S.yaml", towerOfScales()}},
       {"--json", "tree", "S"}, 0, "", "\"world\":[null,null]"},
      {"a name that is not UTF-8", std::map<std::string, std::string>{{"res/S.yaml", "kind: scene\nnodes:\n  - panel: p\xff\n"}},
       {"--json", "tree", "S"}, 1, "res/S.yaml: line 3: not UTF-8 text (byte 0xff)", ""},
      {"a time speed below 0", embedding("      - embed: t.R\n        speed: -1\n"), {"play", "S:t_R", "act1"}, 1,
       "res/S.yaml: nodes[0] `p`[0] `t.R`, line 6: `speed` is -1, not a time speed (0 or more)", ""},
      {"a tiny time speed plays the clip through", embedding("      - embed: t.R\n        speed: 1e-9\n"),
       {"play", "S:t_R", "act1"}, 0, "", "frame 1: music_x\nends at frame 3\n"},
      {"a layout embedding itself",
       std::map<std::string, std::string>{{"res/S2.yaml", "kind: scene\nnodes:\n  - embed: S2\n"}}, {"tree", "S2"}, 1,
       "res/S2.yaml: embed `S2`, line 3: embeds itself: S2 -> S2", ""},
      {"an embedded fragment, as the check files it",
       std::map<std::string, std::string>{{"res/S.yaml", "kind: scene\nnodes:\n  - embed: fragments.a\n"},
                                          {"res/fragments/a.yaml", "kind: fragment\nnodes:\n  - panel: x\n"}},
       {"check"}, 1, "",
       "res/S.yaml: embed `fragments.a`, line 3: `fragments.a` is a fragment: `insert` it, an embed takes a layout\n"},
      {"a clip end mistyped", std::map<std::string, std::string>{{"res/bedroom/TDoor.yaml", replaced(door, "[act2, 0, 8]", "[act2, 0, 80]")}},
       {"check"}, 1, "", "res/bedroom/TDoor.yaml: expect duration: states 8 frames, built 80\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder(c.files.value_or(std::map<std::string, std::string>{}));
    std::vector<std::string> args;
    if (c.files) args = {"--res", (folder.dir() / "res").string()};
    for (auto& a : c.args) args.push_back(replaced(a, "$ART", (folder.dir() / "art").string()));
    auto r = tool(args, folder.dir());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err.empty() ? "" : replaced(c.err, "$RES", (folder.dir() / "res").string()) + "\n");
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}
