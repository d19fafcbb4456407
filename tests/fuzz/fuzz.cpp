// picturebook_fuzz: descriptions mutated as a careless editor or an attacker would, each read,
// built, checked, played, posed, tapped and printed. Every error must be one LayoutError;
// any other exception (a crash, under the sanitizers) is a failure, and the input that made
// it is written out.
//
//   picturebook_fuzz [--seconds N] [--seed S] RES_DIR
//
// Runs a seeded mutation loop over the descriptions of RES_DIR for N seconds (3). Built with
// -DPB_LIBFUZZER it is instead a libFuzzer target over one description (`S.yaml`, beside a
// copy of the descriptions it may embed).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "json.h"
#include "library_inner.h"
#include "picturebook/layout_check.h"
#include "picturebook/layout_error.h"
#include "print.h"
#include "reader.h"

namespace fs = std::filesystem;
using namespace pb;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string moduleOf(std::string file) {
  file = file.substr(0, file.size() - 5);
  for (char& c : file)
    if (c == '/') c = '.';
  return file;
}

// Everything a driving code or the tool does with a layout, on one module of `lib`.
void exercise(Library& lib, const std::string& module) {
  LayoutResult r;
  try {
    r = lib.create(module);
  } catch (const LayoutError&) {
    return;
  }
  std::ostringstream sink;
  printTree(sink, *r.root);
  (void)toJson(*r.root).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  for (double x : {0.0, 480.0, 959.0})
    for (double y : {0.0, 320.0, 639.0}) hitTest(*r.root, {x, y});
  r.root->size = {1136, 768};
  relayout(*r.root);
  std::vector<TimelinePtr> timelines{r.animation};
  std::vector<Node*> todo{r.root.get()};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    if (n->runningTimeline()) timelines.push_back(n->runningTimeline());
    for (auto& c : n->children()) todo.push_back(c.get());
  }
  for (auto& t : timelines) {
    t->setEventListener([](std::string_view, int) {});
    for (auto& c : std::vector<Clip>(t->clips())) {
      t->play(c.name);
      t->step(std::numeric_limits<double>::infinity());
      t->play(c.name, true);
      t->step(1.0 / 60);
      t->step(1e7);
    }
    for (int f : {0, t->duration / 2, t->duration}) t->gotoFrame(f);
  }
  r.root->update(1.0 / 60);
  (void)checkModule(lib, module);
}

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  std::size_t pick(std::size_t n) {
    return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_) : 0;
  }

  std::string mutate(std::string text, const std::vector<std::string>& modules) {
    for (std::size_t n = 1 + pick(4); n > 0; --n) text = once(std::move(text), modules);
    return text;
  }

 private:
  std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) out.push_back(l);
    return out;
  }
  static std::string joined(const std::vector<std::string>& ls) {
    std::string s;
    for (auto& l : ls) s += l + "\n";
    return s;
  }

  std::string once(std::string text, const std::vector<std::string>& modules) {
    static const char* const kNumbers[] = {
        "1e300",       "-1",   "nan",   ".inf", "-.inf",  "2.5",  "1e10",    "-0",
        "99999999999", "0x10", "255.5", "256",  "-70000", "1e-9", "1000001", "2147483648"};
    static const char* const kWords[] = {
        "\"a\\nb\"", "\"\\0\"", "../x", "/abs/x.plist", "a/../b", "\"\\xff\"", "*none", "&a",
        "[",         "{",       "~",    "\"\"",         "true",   "- x",       "? [a]", "!!str 1"};
    auto ls = lines(text);
    switch (pick(12)) {
      case 0:  // a byte changed
        if (!text.empty()) text[pick(text.size())] = static_cast<char>(pick(256));
        return text;
      case 1:  // a byte in
        text.insert(pick(text.size() + 1), 1, static_cast<char>(pick(256)));
        return text;
      case 2:  // a run out
        if (!text.empty()) {
          auto at = pick(text.size());
          text.erase(at, 1 + pick(16));
        }
        return text;
      case 3:  // a line twice: a key written twice
        if (!ls.empty()) {
          auto at = pick(ls.size());
          ls.insert(ls.begin() + static_cast<long>(at), ls[at]);
        }
        return joined(ls);
      case 4:  // a line gone
        if (!ls.empty()) ls.erase(ls.begin() + static_cast<long>(pick(ls.size())));
        return joined(ls);
      case 5:  // two lines swapped
        if (ls.size() > 1) std::swap(ls[pick(ls.size())], ls[pick(ls.size())]);
        return joined(ls);
      case 6:  // a number replaced by one out of range, not finite, or not whole
        for (int tries = 0; tries < 8 && !text.empty(); ++tries) {
          auto at = pick(text.size());
          if (!std::isdigit(static_cast<unsigned char>(text[at]))) continue;
          auto end = at;
          while (end < text.size() &&
                 (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
            ++end;
          text.replace(at, end - at, kNumbers[pick(std::size(kNumbers))]);
          break;
        }
        return text;
      case 7:  // a value replaced by a name or a token of its own
        if (!ls.empty()) {
          auto& l = ls[pick(ls.size())];
          auto colon = l.find(": ");
          if (colon != std::string::npos)
            l = l.substr(0, colon + 2) + kWords[pick(std::size(kWords))];
        }
        return joined(ls);
      case 8:  // a second document
        ls.insert(ls.begin() + static_cast<long>(pick(ls.size() + 1)), "---");
        return joined(ls);
      case 9:  // an embed or an insert of any module, itself among them
        if (!modules.empty()) {
          auto& m = modules[pick(modules.size())];
          ls.push_back(pick(2) ? "nodes: [{embed: " + m + "}]" : "nodes: [{insert: " + m + "}]");
        }
        return joined(ls);
      case 10: {  // aliases of aliases
        std::string y = "bomb: &b0 [x]\n";
        for (int i = 1; i < 12; ++i)
          y += "bomb" + std::to_string(i) + ": &b" + std::to_string(i) + " [*b" +
               std::to_string(i - 1) + ", *b" + std::to_string(i - 1) + ", *b" +
               std::to_string(i - 1) + "]\n";
        return text + y;
      }
      default:  // the whole file doubled
        return text + text;
    }
  }

  std::mt19937 rng_;
};

struct Corpus {
  fs::path work;  // a copy of the descriptions, one of which is mutated at a time
  std::vector<std::pair<std::string, std::string>> files;  // path relative to res, text
  std::vector<std::string> modules;
};

Corpus copy(const fs::path& res) {
  Corpus c;
  c.work = fs::temp_directory_path() / ("pb-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(c.work);
  for (auto& e : fs::recursive_directory_iterator(res)) {
    if (!e.is_regular_file() || e.path().extension() != ".yaml") continue;
    auto rel = fs::relative(e.path(), res).generic_string();
    auto text = slurp(e.path());
    write(c.work / rel, text);
    c.files.push_back({rel, text});
    if (rel != "standins.yaml") c.modules.push_back(moduleOf(rel));
  }
  std::sort(c.files.begin(), c.files.end());
  return c;
}

// One input: `text` in place of `file`. False where it made anything but a LayoutError.
bool one(Library& lib, const Corpus& c, const std::string& file, const std::string& text,
         std::string& why) {
  write(c.work / file, text);
  bool ok = true;
  try {
    if (file != "standins.yaml") {
      try {
        (void)parseDescription(moduleOf(file), text);
      } catch (const LayoutError&) {
      }
    }
    innerOf(lib).registry().setResourceDir(c.work);  // reads the folder again, as --res does
    if (file == "standins.yaml") {
      for (std::size_t i = 0; i < c.modules.size() && i < 3; ++i) exercise(lib, c.modules[i]);
    } else {
      exercise(lib, moduleOf(file));
    }
  } catch (const LayoutError&) {
  } catch (const std::exception& e) {
    why = e.what();
    ok = false;
  }
  return ok;
}

}  // namespace

#ifdef PB_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Corpus c = copy(PB_RES_DIR);
  static Library lib;
  std::string why;
  if (!one(lib, c, "S.yaml", std::string(reinterpret_cast<const char*>(data), size), why)) {
    std::cerr << "not a LayoutError: " << why << "\n";
    std::abort();
  }
  return 0;
}
#else
int main(int argc, char** argv) {
  double seconds = 3;
  unsigned seed = 1;
  fs::path res;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--seed" && i + 1 < argc)
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    else
      res = a;
  }
  if (res.empty() || !fs::is_directory(res)) {
    std::cerr << "usage: picturebook_fuzz [--seconds N] [--seed S] RES_DIR\n";
    return 2;
  }
  Corpus c = copy(res);
  Library lib;
  Mutator m(seed);
  const auto start = std::chrono::steady_clock::now();
  int inputs = 0, failures = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    auto& [file, text] = c.files[m.pick(c.files.size())];
    std::string mutated = m.mutate(text, c.modules);
    std::string why;
    ++inputs;
    if (!one(lib, c, file, mutated, why)) {
      ++failures;
      auto out = fs::current_path() /
                 ("fuzz-failure-" + std::to_string(seed) + "-" + std::to_string(inputs) + ".yaml");
      write(out, mutated);
      std::cerr << "res/" << file << " as in " << out.string() << ": not a LayoutError: " << why
                << "\n";
    }
    write(c.work / file, text);
  }
  fs::remove_all(c.work);
  std::cout << inputs << " mutated descriptions, seed " << seed << ", " << failures
            << " failures\n";
  return failures ? 1 : 0;
}
#endif
