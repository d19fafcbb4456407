// picturebook: builds the picture book's layouts and shows what they hold.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "atlas.h"
#include "check.h"
#include "error.h"
#include "layout.h"
#include "print.h"
#include "registry.h"

using namespace pb;

namespace {

int usage() {
  std::cerr << "usage: picturebook COMMAND\n"
               "  list                      every module path and its kind\n"
               "  tree MODULE               the built tree\n"
               "  find MODULE KEY           what the layout result answers for KEY\n"
               "  pose MODULE[:NODE] FRAME  the tree at a frame of a component's timeline,\n"
               "                            or of the inner root NODE's timeline\n"
               "  play MODULE[:NODE] CLIP   plays a clip once at 60 frames a second, printing\n"
               "                            each frame event as it is delivered\n"
               "  tap MODULE X Y            the node that takes a tap at design-area point X, Y\n"
               "  check                     the layout check over every description\n"
               "options: --res DIR (read descriptions from DIR), --strict (missing artwork is\n"
               "an error), --art DIR (where atlases are looked for), --hide NAME (hides the\n"
               "node found by NAME before a tap; repeatable)\n";
  return 2;
}

bool number(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == '\0';
}

// MODULE or MODULE:NODE: the layout result and the timeline to drive.
struct Target {
  LayoutResult result;
  NodePtr node;  // the inner root, or the root
  TimelinePtr timeline;
};

Target target(const std::string& arg) {
  auto colon = arg.find(':');
  Target t;
  t.result = create(arg.substr(0, colon));
  if (colon == std::string::npos) {
    t.node = t.result.root;
    t.timeline = t.result.animation;
    return t;
  }
  std::string name = arg.substr(colon + 1);
  t.node = t.result.node(name);
  if (!t.node) throw LayoutError(arg.substr(0, colon), "", "no node `" + name + "`");
  auto it = t.node->values.find("animation");
  auto* tl = it == t.node->values.end() ? nullptr : std::get_if<TimelinePtr>(&it->second);
  if (!tl) throw LayoutError(arg.substr(0, colon), "", "`" + name + "` holds no timeline");
  t.timeline = *tl;
  return t;
}

int run(std::vector<std::string> args) {
  std::vector<std::string> hide;
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] == "--hide" && i + 1 < args.size()) {
      hide.push_back(args[i + 1]);
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      continue;
    }
    if (args[i] == "--strict") {
      SpriteFrameCache::shared().setStrict(true);
      args.erase(args.begin() + static_cast<long>(i));
    } else if ((args[i] == "--res" || args[i] == "--art") && i + 1 < args.size()) {
      if (args[i] == "--res") Registry::shared().setResourceDir(args[i + 1]);
      else SpriteFrameCache::shared().setArtDirectory(args[i + 1]);
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    } else {
      ++i;
    }
  }
  if (args.empty()) return usage();
  const std::string& cmd = args[0];
  if (cmd == "list" && args.size() == 1) {
    for (auto& m : Registry::shared().modules())
      std::cout << m.path << "\t"
                << (m.error.empty() ? kindName(m.kind) : "unreadable: " + m.error)
                << (m.standin ? " (stand-in)" : "") << "\n";
    return 0;
  }
  if (cmd == "tree" && args.size() == 2) {
    printTree(std::cout, *create(args[1]).root);
    return 0;
  }
  if (cmd == "find" && args.size() == 3) {
    auto r = create(args[1]);
    auto v = r[args[2]];
    if (!v) {
      std::cout << "nothing\n";
      return 1;
    }
    if (auto* n = std::get_if<NodePtr>(&*v)) {
      std::cout << pathOf(**n) << "\n" << describe(**n) << "\n";
    } else {
      auto& t = *std::get<TimelinePtr>(*v);
      std::cout << "timeline duration=" << t.duration << " speed=" << num(t.timeSpeed)
                << " clips=" << t.clips().size() << "\n";
    }
    return 0;
  }
  if (cmd == "pose" && args.size() == 3) {
    double f;
    if (!number(args[2], f) || f < 0 || f != static_cast<int>(f)) return usage();
    auto t = target(args[1]);
    if (f > t.timeline->duration) {
      std::cerr << args[1] << ": frame " << args[2] << " is past the duration "
                << t.timeline->duration << "\n";
      return 1;
    }
    t.timeline->gotoFrame(static_cast<int>(f));
    printTree(std::cout, *t.node);
    return 0;
  }
  if (cmd == "play" && args.size() == 3) {
    auto t = target(args[1]);
    t.timeline->setEventListener([](std::string_view name, int frame) {
      std::cout << "frame " << frame << ": " << (name.empty() ? "(empty event)" : std::string(name)) << "\n";
    });
    if (!t.timeline->play(args[2])) {
      std::cerr << args[1] << ": no clip `" << args[2] << "`\n";
      return 1;
    }
    const Clip* c = t.timeline->clip(args[2]);
    std::cout << "clip " << c->name << " frames " << c->startIndex << "-" << c->endIndex
              << " at time speed " << num(t.timeline->timeSpeed) << "\n";
    for (int i = 0; t.timeline->playing() && t.timeline->timeSpeed > 0 && i < 1000000; ++i)
      t.timeline->step(1.0 / 60);
    std::cout << "ends at frame " << t.timeline->currentFrame() << "\n";
    return 0;
  }
  if (cmd == "tap" && args.size() == 4) {
    double x, y;
    if (!number(args[2], x) || !number(args[3], y)) return usage();
    auto r = create(args[1]);
    for (auto& name : hide) {
      auto n = r.node(name);
      if (!n) throw LayoutError(args[1], "--hide", "no node `" + name + "`");
      n->visible = false;
    }
    Node* hit = hitTest(*r.root, {x, y});
    if (!hit) {
      std::cout << "none\n";
      return 1;
    }
    std::cout << pathOf(*hit) << "\n" << describe(*hit) << "\n";
    return 0;
  }
  if (cmd == "check" && args.size() == 1) {
    auto findings = checkAll();
    for (auto& f : findings) std::cout << f.text() << "\n";
 std::cout << Registry::shared().sources().size() - 1 << " descriptions checked, " << findings.size()
              << " findings\n";
    return findings.empty() ? 0 : 1;
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run({argv + 1, argv + argc});
  } catch (const LayoutError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "picturebook: " << e.what() << "\n";
    return 1;
  }
}
