// picturebook: builds the picture book's layouts and shows what they hold.
#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check.h"
#include "error.h"
#include "json.h"
#include "library.h"
#include "print.h"

using namespace pb;
using json = nlohmann::ordered_json;

namespace {

// What the command line says.
struct Options {
  bool asJson = false, strict = false;
  std::string res, art;
  std::string module, key, clip;
  int frame = 0;
  double x = 0, y = 0;
  std::vector<std::string> hide, checkOnly;
};

// MODULE or MODULE:NODE: the layout result, the node to show and the timeline to drive.
struct Target {
  std::string module;
  LayoutResult result;
  NodePtr node;  // the inner root NODE, or the root
  TimelinePtr timeline;
};

Target target(Library& lib, const std::string& arg) {
  auto colon = arg.find(':');
  Target t;
  t.module = arg.substr(0, colon);
  t.result = lib.create(t.module);
  t.node = t.result.root;
  t.timeline = t.result.animation;
  if (colon == std::string::npos) return t;
  std::string name = arg.substr(colon + 1);
  t.node = t.result.node(name);
  if (!t.node) throw LayoutError(t.module, "", "no node `" + name + "`");
  t.timeline = t.node->animation();
  if (!t.timeline) throw LayoutError(t.module, "", "`" + name + "` holds no timeline");
  return t;
}

void print(const json& j) { std::cout << j.dump() << "\n"; }

int listModules(Library& lib, const Options& o) {
  json mods = json::array();
  for (auto& m : lib.registry().modules()) {
    if (o.asJson) {
      mods.push_back({{"module", m.path}, {"kind", kindName(m.kind)}, {"standin", m.standin},
                      {"error", m.error.empty() ? json(nullptr) : json(m.error)}});
    } else {
      std::cout << m.path << "\t" << (m.error.empty() ? kindName(m.kind) : "unreadable: " + m.error)
                << (m.standin ? " (stand-in)" : "") << "\n";
    }
  }
  if (o.asJson) print({{"modules", mods}});
  return 0;
}

// The tree as built, or at a frame of the timeline of the module or of its inner root.
int showTree(Library& lib, const Options& o, bool posed) {
  auto t = target(lib, o.module);
  if (posed) {
    if (o.frame > t.timeline->duration)
      throw LayoutError(t.module, "", "frame " + std::to_string(o.frame) + " is past the duration " +
                                          std::to_string(t.timeline->duration));
    t.timeline->gotoFrame(o.frame);
  }
  if (o.asJson) print({{"module", t.module}, {"root", toJson(*t.result.root)}, {"timeline", toJson(*t.result.animation)}});
  else printTree(std::cout, *t.result.root);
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
    std::cout << "nothing\n";
  }
  return 0;
}

int playClip(Library& lib, const Options& o) {
  auto t = target(lib, o.module);
  json events = json::array();
  t.timeline->setEventListener([&](std::string_view name, int f) {
    events.push_back(json::array({f, std::string(name)}));
    if (!o.asJson) std::cout << "frame " << f << ": " << (name.empty() ? "(empty event)" : std::string(name)) << "\n";
  });
  const Clip* c = t.timeline->clip(o.clip);
  if (!c) throw LayoutError(t.module, "", "no clip `" + o.clip + "`");
  if (!o.asJson)
    std::cout << "clip " << c->name << " frames " << c->startIndex << "-" << c->endIndex
              << " at time speed " << num(t.timeline->timeSpeed) << "\n";
  t.timeline->play(o.clip);
  for (int i = 0; t.timeline->playing() && t.timeline->timeSpeed > 0 && i < 10000000; ++i)
    t.timeline->step(1.0 / 60);
  if (o.asJson) print({{"events", events}});
  else std::cout << "ends at frame " << t.timeline->currentFrame() << "\n";
  return 0;
}

int tapAt(Library& lib, const Options& o) {
  auto r = lib.create(o.module);
  for (auto& name : o.hide) {
    auto n = r.node(name);
    if (!n) throw LayoutError(o.module, "--hide", "no node `" + name + "`");
    n->visible = false;
  }
  Node* hit = hitTest(*r.root, {o.x, o.y});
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
      if (!lib.registry().exists(m)) throw LayoutError(m, "", "no layout module `" + m + "`");
      for (auto& f : checkModule(lib, m)) findings.push_back(f);
    }
  }
  std::size_t count = o.checkOnly.empty() ? lib.registry().modules().size() : o.checkOnly.size();
  if (o.asJson) {
    json list = json::array();
    for (auto& f : findings) list.push_back({{"file", f.file}, {"place", f.place}, {"reason", f.reason}});
    print({{"checked", count}, {"findings", list}});
  } else {
    for (auto& f : findings) std::cout << f.text() << "\n";
    std::cout << count << " modules checked, " << findings.size() << " findings\n";
  }
  return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the picture book's layouts and shows what they hold."};
  app.require_subcommand(1);
  app.fallthrough();  // the options below may also follow the command
  Options o;
  app.add_flag("--json", o.asJson, "print one JSON document of the shape in README.md");
  app.add_option("--res", o.res, "read layout descriptions from this res/ folder")->check(CLI::ExistingDirectory);
  app.add_option("--art", o.art, "look for atlas files in this folder")->check(CLI::ExistingDirectory);
  app.add_flag("--strict", o.strict, "a missing atlas, frame, image or particle file is an error");

  auto* list = app.add_subcommand("list", "every module path and its kind");
  auto* tree = app.add_subcommand("tree", "the built tree");
  tree->add_option("MODULE", o.module)->required();
  auto* find = app.add_subcommand("find", "what the layout result's lookup by name answers for KEY");
  find->add_option("MODULE", o.module)->required();
  find->add_option("KEY", o.key)->required();
  auto* pose = app.add_subcommand("pose", "the whole tree at a frame of a component's timeline, or of the inner root NODE's");
  pose->add_option("MODULE[:NODE]", o.module)->required();
  pose->add_option("FRAME", o.frame)->required()->check(CLI::NonNegativeNumber);
  auto* play = app.add_subcommand("play", "plays a clip once at 60 frames a second, printing each frame event");
  play->add_option("MODULE[:NODE]", o.module)->required();
  play->add_option("CLIP", o.clip)->required();
  auto* tap = app.add_subcommand("tap", "the node that takes a tap at design-area point X, Y");
  tap->add_option("MODULE", o.module)->required();
  tap->add_option("X", o.x)->required();
  tap->add_option("Y", o.y)->required();
  tap->add_option("--hide", o.hide, "hide the node found by this name first (repeatable)");
  auto* check = app.add_subcommand("check", "the layout check over every description, or over the MODULEs named");
  check->add_option("MODULE", o.checkOnly, "check only these modules");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "picturebook: " << e.what() << "\n";
    return 2;
  }

  try {
    Library& lib = Library::shared();
    if (!o.res.empty()) lib.registry().setResourceDir(o.res);
    if (!o.art.empty()) lib.frames().setArtDirectory(o.art);
    lib.frames().setStrict(o.strict);

    if (*list) return listModules(lib, o);
    if (*tree) return showTree(lib, o, false);
    if (*pose) return showTree(lib, o, true);
    if (*find) return findKey(lib, o);
    if (*play) return playClip(lib, o);
    if (*tap) return tapAt(lib, o);
    if (*check) return checkModules(lib, o);
  } catch (const LayoutError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "picturebook: " << e.what() << "\n";
    return 1;
  }
  return 2;
}
