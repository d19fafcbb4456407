#include "check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "description.h"
#include "library_inner.h"
#include "nearest.h"
#include "node_properties.h"
#include "number.h"
#include "paths.h"
#include "picturebook/layout.h"
#include "picturebook/layout_check.h"
#include "picturebook/layout_error.h"
#include "picturebook/limits.h"
#include "pins.h"
#include "placement.h"
#include "standins.h"
#include "statements.h"
#include "track_kinds.h"
#include "utf8.h"

namespace pb {

namespace {

// A layout error as a finding.
Finding found(const LayoutError& e) {
  return {e.file(), e.place(), e.reason(), e.line(), e.insertedAt()};
}

class Checker {
 public:
  Checker(LibraryInner& lib, const Description& d, const FindingSink& out)
      : lib_(lib), d_(d), out_(out), suggestions_(lib.suggestions(d)) {}

  // The build first, so that the search its error makes, if any, is the description's first
  // whatever else asks for it: its finding is told after those of the nodes. A fragment's
  // nodes are built as in a layout that inserts it; their pins are held to the nodes they are
  // in, and those of its top-level nodes only where a layout places them.
  void run() {
    build();
    if (d_.kind == Description::Kind::Component) return component();
    if (d_.kind == Description::Kind::Fragment)
      nodes(d_.nodes, std::nullopt);
    else
      nodes(d_.nodes, d_.kind == Description::Kind::View ? d_.size : kDesignArea);
    resolved();
  }

 private:
  void find(const std::string& place, const std::string& reason, int line = 0) {
    out_({d_.file, place, reason, line});
  }
  // A finding about a node, in the file it is written in (a fragment's, for one it brings), at
  // the line of its key `key` where it writes one, else at the node's.
  void find(const NodeDesc& n, const std::string& place, const std::string& reason,
            std::string_view key = {}) {
    out_(about(n, place, reason, key));
  }
  Finding about(const NodeDesc& n, const std::string& place, const std::string& reason,
                std::string_view key = {}) const {
    return {n.fromFile.empty() ? d_.file : n.fromFile, place, reason, lineOf(n.lines, key, n.line),
            n.insertedAt};
  }

  // The resolved layout, or why it does not build: the first mistake the build meets (a
  // fragment's, built by itself, one that the build of every layout inserting it meets).
  void build() {
    try {
      if (d_.kind == Description::Kind::Fragment)
        lib_.buildFragment(d_);
      else
        data_ = lib_.layout(d_.module);
    } catch (const LayoutError& e) {
      unbuilt_ = found(e);
    }
  }
  // The resolved layout, or null where it does not build: then the build's mistake is a
  // finding, unless it is one the check has already found (an embed of no module).
  LayoutDataPtr resolved() {
    if (unbuilt_ && !badEmbeds_.count(unbuilt_->key())) out_(std::move(*unbuilt_));
    unbuilt_.reset();
    return data_;
  }

  void component() {
    clips();
    if (!(d_.skinBlend == BlendFunc{770, 771} || d_.skinBlend == BlendFunc{1, 771}))
      find("blend", "skins blend {770, 771} or {1, 771}", d_.lineOf("blend"));
    if (d_.pose < 0 || d_.pose > d_.duration)
      find("",
           "pose " + std::to_string(d_.pose) + " is outside the timeline 0.." +
               std::to_string(d_.duration),
           d_.lineOf("pose"));
    forEachRigTrack(d_, [&](const RigTrack& t) { rigTrack(t); });
    // A ready form that lost what only the check reads would leave nothing to check.
    if (auto yaml = lib_.registry().yamlReading(d_.module))
      if (auto what = recordsDiffer(d_, *yaml); !what.empty())
        find("", "the compiled-in ready form differs from its YAML in " + what +
                     ": the check would compare other values than the YAML states");
    // Built values and stated values, against the resolved layout.
    if (!resolved()) return;
    builtValues();
    counts();
    checkStatements(lib_, d_, *data_, out_, suggestions_);
  }

  int clipLine(std::size_t i) const {
    return i < d_.clipLines.size() ? d_.clipLines[i] : d_.lineOf("clips");
  }
  // What sets a duration of `frames`, for the findings it makes: ", the end of clip `act2` at
  // line 45", the first clip declared that ends there (none where no clip does).
  std::string endOfClip(int frames) const {
    for (std::size_t i = 0; i < d_.clips.size(); ++i) {
      if (d_.clips[i].endIndex != frames) continue;
      const int line = clipLine(i);
      return ", the end of clip " + quote(d_.clips[i].name) +
             (line ? " at line " + std::to_string(line) : std::string());
    }
    return {};
  }
  std::string beyondTheDuration(int frame) const {
    return "key at frame " + std::to_string(frame) + " beyond the duration " +
           std::to_string(d_.duration) + endOfClip(d_.duration);
  }

  // Every clip once, act1 among them, every frame in one, no two long ones overlapping.
  void clips() {
    std::set<std::string> names;
    std::vector<std::pair<int, int>> spans;
    for (std::size_t i = 0; i < d_.clips.size(); ++i) {
      auto& c = d_.clips[i];
      if (!names.insert(c.name).second)
        find("clip " + shown(c.name), "declared twice", clipLine(i));
      spans.push_back({c.startIndex, c.endIndex});
    }
    if (!names.count("act1")) find("clips", "no clip act1", d_.lineOf("clips"));
    std::sort(spans.begin(), spans.end());
    int covered = -1;  // every frame up to here is in a clip
    for (auto [from, to] : spans) {
      if (from > covered + 1)
        find("clips",
             "frames " + std::to_string(covered + 1) + "-" + std::to_string(from - 1) +
                 " are in no clip",
             d_.lineOf("clips"));
      covered = std::max(covered, to);
    }

    // Clips of more than one frame by their first frame: each that starts before the
    // farthest end so far overlaps the clip that reaches there (named in declared order).
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < d_.clips.size(); ++i)
      if (d_.clips[i].endIndex != d_.clips[i].startIndex) runs.push_back(i);
    std::stable_sort(runs.begin(), runs.end(), [&](std::size_t a, std::size_t b) {
      return d_.clips[a].startIndex < d_.clips[b].startIndex;
    });
    const Clip* reach = nullptr;
    std::size_t reachIndex = 0;
    for (std::size_t i : runs) {
      auto& c = d_.clips[i];
      if (reach && c.startIndex <= reach->endIndex) {
        auto [a, b] = reachIndex < i ? std::pair(reach, &c) : std::pair(&c, reach);
        find("clips " + shown(a->name) + " and " + shown(b->name), "overlap",
             clipLine(std::max(reachIndex, i)));
      }
      if (!reach || c.endIndex > reach->endIndex) {
        reach = &c;
        reachIndex = i;
      }
    }
  }

  // The values recorded as built, against the resolved saved pose.
  void builtValues() {
    const Node& root = *data_->prototype;
    for (std::size_t i = 0; i < d_.bones.size(); ++i) {
      auto& b = d_.bones[i];
      const Node& bone = *root.children()[i];
      built("bone " + quote(b.name), b.line, b.lines, bone, b.built);
      for (std::size_t j = 0; j < b.skins.size(); ++j) {
        auto& s = b.skins[j];
        built("skin " + quote(s.name), s.line, s.lines, *bone.children()[j], s.built);
      }
    }
  }

  // The stated counts of tracks, keys and holds and the duration.
  void counts() {
    auto& tl = *data_->timeline.data;
    if (d_.expect.tracks && static_cast<int>(tl.tracks().size()) != *d_.expect.tracks)
      find("expect tracks",
           "states " + std::to_string(*d_.expect.tracks) + ", built " +
               std::to_string(tl.tracks().size()),
           d_.lineOf("expect tracks"));
    std::size_t keys = 0, holds = 0;
    for (auto& t : tl.tracks())
      for (auto& k : t.keys->keys) {
        ++keys;
        holds += !k.tween;
      }
    if (d_.expect.keys && static_cast<int>(keys) != *d_.expect.keys)
      find("expect keys",
           "states " + std::to_string(*d_.expect.keys) + ", built " + std::to_string(keys),
           d_.lineOf("expect keys"));
    if (d_.expect.holds && static_cast<int>(holds) != *d_.expect.holds)
      find("expect holds",
           "states " + std::to_string(*d_.expect.holds) + " hold keys, built " +
               std::to_string(holds),
           d_.lineOf("expect holds"));
    if (d_.expect.duration && tl.duration() != *d_.expect.duration)
      find("expect duration",
           "states " + std::to_string(*d_.expect.duration) + " frames, built " +
               std::to_string(tl.duration()) + endOfClip(tl.duration()),
           d_.lineOf("expect duration"));
  }

  // Where a key list's findings are filed: the line of the list's key, and of each key's entry
  // (the line of the bone or skin where the description records none).
  struct ListLines {
    int list;
    const std::vector<int>* keys;
    int key(std::size_t i) const { return keys && i < keys->size() ? (*keys)[i] : list; }
  };

  void rigTrack(const RigTrack& t) {
    auto& b = d_.bones[t.bone];
    std::string place = t.skin ? "skin " + quote(t.skin->name) : "bone " + quote(b.name);
    int line = t.skin ? t.skin->line : b.line;
    const KeyListLines* written = linesOf(t.skin ? t.skin->keyLines : b.keyLines, t.kind);
    const ListLines at{written ? written->line : line, written ? &written->keys : nullptr};
    if (t.kind == TrackKind::Event) {
      if (t.keys) eventTrack(place, at, *t.keys);
      return;
    }
    if (t.kind == TrackKind::Blend) {
      if (t.required && !t.keys)
        find(place, "no empty blend-function track (`blendTrack: true`)",
             lineOf(b.lines, "blendTrack", line));
      return;
    }
    if (!t.required) return;  // derived by the builder
    // A skin's colour left out follows its alpha: a mistake there is the alpha's, found once.
    if (t.skin && t.kind == TrackKind::Color && !written) return;
    track(place, line, at, t.kind, t.keys);
    if (!t.skin && t.kind == TrackKind::ZOrder && t.keys) {
      const auto& z = t.keys->keys;
      if (!(z.size() == 1 && z.front().frame == 0 && z.front().v[0] == b.z))
        find(place + " zorder",
             "must be one key at frame 0 holding the bone's z-order " + std::to_string(b.z) +
                 ": no track ever changes a bone's z-order",
             at.list);
    }
  }

  void track(const std::string& place, int line, const ListLines& at, TrackKind kind,
             const KeyListPtr& keys) {
    std::string where = place + " " + trackKindName(kind);
    if (!keys) {
      find(place, std::string("no ") + trackKindName(kind) + " track", line);
      return;
    }
    if (keys->keys.empty() || keys->keys.front().frame != 0)
      find(where, "no key at frame 0", at.list);
    for (std::size_t i = 0; i < keys->keys.size(); ++i) {
      auto& k = keys->keys[i];
      if (k.frame > d_.duration) find(where, beyondTheDuration(k.frame), at.key(i));
      if (tweensWhereHeld(kind, k))
        find(where, "key at frame " + std::to_string(k.frame) + " must hold", at.key(i));
      const TrackKindInfo& info = trackKindInfo(kind);
      if (info.outside)  // a range narrower than every number's
        for (int j = 0; j < info.numbers; ++j)
          if (!(k.v[j] >= info.lo && k.v[j] <= info.hi)) {  // NaN too
            find(where,
                 "key at frame " + std::to_string(k.frame) + ": " +
                     numBeside(k.v[j], k.v[j] < info.lo ? info.lo : info.hi) + " is outside " +
                     num(info.lo) + ".." + num(info.hi),
                 at.key(i));
            break;
          }
    }
  }

  void eventTrack(const std::string& place, const ListLines& at, const KeyList& keys) {
    for (std::size_t i = 0; i < keys.keys.size(); ++i) {
      auto& k = keys.keys[i];
      if (tweensWhereHeld(TrackKind::Event, k))
        find(place + " events", "key at frame " + std::to_string(k.frame) + " must hold",
             at.key(i));
      if (k.frame > d_.duration) find(place + " events", beyondTheDuration(k.frame), at.key(i));
    }
  }

  // A stated number `text` (the value `stated`) as a finding quotes it beside the built one:
  // as written, and one longer than a name is shown cut there with its length, as a long name
  // is. Where the bytes kept do not read as the number to the four decimals held (zeros before
  // its digits, an exponent past the cut), the number it reads as follows the length.
  static std::string writtenNumber(const std::string& text, double stated, double built) {
    if (text.size() <= kShownBytes) return text;
    std::string out = shown(text);  // its bytes are those of a number, each shown as it is
    double kept = 0;
    if (!readWrittenNumber(std::string_view(text).substr(0, kShownBytes), kept) ||
        !heldTo(kept, stated, 0.00005))
      out.insert(out.size() - 1, ", " + numBeside(stated, built));
    return out;
  }

  // At the line of the key of `built` that states the value (`lines`), else of the bone or skin.
  void built(const std::string& place, int line, const KeyLines& lines, const Node& n,
             const Built& b) {
    auto bad = [&](const char* what, const std::string& stated, const std::string& got) {
      find(place, std::string("built ") + what + " " + stated + ", the timeline gives " + got,
           lineOf(lines, std::string("built ") + what, line));
    };
    // To the four decimals the node holds, half a unit of the fourth either way.
    auto agrees = [](double stated, double got) { return heldTo(got, stated, 0.00005); };
    if (b.visible && *b.visible != n.visible)
      bad("visible", *b.visible ? "shown" : "hidden", n.visible ? "shown" : "hidden");
    if (b.opacity && *b.opacity != n.opacity) {
      auto [stated, got] = numsApart(*b.opacity, n.opacity);
      bad("opacity", stated, got);
    }
    if (b.z && *b.z != n.localZ) bad("z", std::to_string(*b.z), std::to_string(n.localZ));
    auto two = [&](const char* what, const std::optional<BuiltPair>& s, double x, double y) {
      if (!s || (agrees(s->v.x, x) && agrees(s->v.y, y))) return;
      // The stated numbers as written: rounded, one could read as a number that agrees. A built
      // number that differs so that it does not read as the stated one; one that agrees as it is.
      auto got = [&](double stated, double v) {
        return agrees(stated, v) ? num(v) : numBeside(v, stated);
      };
      bad(what, "(" + writtenNumber(s->x, s->v.x, x) + ", " + writtenNumber(s->y, s->v.y, y) + ")",
          "(" + got(s->v.x, x) + ", " + got(s->v.y, y) + ")");
    };
    two("pos", b.pos, n.position.x, n.position.y);
    two("scale", b.scale, n.scaleX, n.scaleY);
    two("skew", b.skew, n.skewX, n.skewY);
  }

  // The nodes of `list`, in a parent of the size `parent` (none known: a fragment's top level).
  void nodes(const std::vector<NodeDesc>& list, std::optional<Size> parent) {
    for (auto& n : list) {
      std::string place = quote(n.name);
      // Every embed of no module, in the words of the build, which stops at the first.
      if (n.entry == NodeDesc::Entry::Embed && !lib_.registry().exists(n.module)) {
        Finding f = about(n, "embed " + quote(n.module),
                          lib_.registry().unknownModule(n.module, &lib_.suggestions(d_, n)));
        badEmbeds_.insert(f.key());
        out_(std::move(f));
      }
      if (!n.pins.empty() && parent) {
        auto rule = placementRule(n.pos.value_or(Vec2{}), n.anchor.value_or(defaultAnchor(n.kind)),
                                  n.size.value_or(Size{}), *parent);
        // Margins agree within 0.0015 points, percents (fractions) within 0.00015.
        for (auto& [k, v] : n.pins) {
          const Pin* pin = pinNamed(k);
          if (!pin) continue;  // the reader takes no other
          double r = pin->get(rule);
          if (!(std::fabs(r - v) <= (pin->kind == Pin::Margin ? 0.0015 : 0.00015)))
            find(n, place, "pinned " + k + " " + num(v) + ", the rule gives " + num(r), "pin " + k);
        }
      }
      nodes(n.children, n.size.value_or(Size{}));
    }
  }

  LibraryInner& lib_;
  const Description& d_;
  const FindingSink& out_;
  LayoutDataPtr data_;
  std::optional<Finding> unbuilt_;             // why it does not build, until it is told
  Suggestions& suggestions_;                   // the description's
  std::unordered_set<std::string> badEmbeds_;  // the findings of embeds of no module, by key
};

// The findings of one module, as they come: none of a stand-in, which has no description.
// `fragment`, where given, is set before the first to whether the module is a fragment.
void checkOne(Library& lib, const std::string& module, const FindingSink& sink,
              bool* fragment = nullptr) {
  try {
    auto& registry = innerOf(lib).registry();
    if (registry.standin(module)) return;
    auto d = registry.description(module);
    if (fragment) *fragment = d->kind == Description::Kind::Fragment;
    Checker(innerOf(lib), *d, sink).run();
  } catch (const LayoutError& e) {
    sink(found(e));
  }
}

// The findings as they come, into a list.
std::vector<Finding> listed(const std::function<void(const FindingSink&)>& check) {
  std::vector<Finding> out;
  check([&](Finding&& f) { out.push_back(std::move(f)); });
  return out;
}

// Hands on the findings that it has not handed on yet: a finding that several modules share
// (of a layout they embed, or of a fragment they insert, wherever it is inserted) is reported
// once. One about a node a fragment brings, which a fragment's own check finds as well as those
// of the layouts that insert it, is held until every module is checked (`finish`), so that the
// insert it names depends on the modules checked, not on their order: of those it was found
// inserted at, the one whose outermost layout's path sorts first, then by that insert's line
// (as a number), then likewise by the inserts within it, outermost first; where no layout that
// inserts it found it, likewise of those the checks of fragments found; none where only the
// fragment's own found it.
class Once {
 public:
  explicit Once(const FindingSink& sink) : sink_(sink) {}
  void check(Library& lib, const std::string& module) {
    bool fragment = false;  // set by checkOne before its first finding
    auto hand = [&](Finding&& f) {
      std::string key = f.key();
      if (seen_.count(key)) return;
      if (!fragment && f.insertedAt.empty()) {
        seen_.insert(std::move(key));
        sink_(std::move(f));
        return;
      }
      auto [it, fresh] = heldAt_.try_emplace(std::move(key), held_.size());
      if (fresh) {
        held_.push_back({std::move(f), fragment});
      } else if (Held& h = held_[it->second]; told(f.insertedAt, fragment, h)) {
        h = {std::move(f), fragment};
      }
    };
    checkOne(lib, module, hand, &fragment);
  }
  // Hands on those held, in the order they were first found.
  void finish() {
    for (auto& h : held_)
      if (!seen_.count(h.finding.key())) sink_(std::move(h.finding));
    held_.clear();
    heldAt_.clear();
  }

 private:
  // A finding held, and whether a fragment's check found it (a fragment's node that it inserts).
  struct Held {
    Finding finding;
    bool byFragment;
  };
  // Whether a finding inserted at `at` (found by a fragment's check: `byFragment`) is told
  // rather than the one held: one a layout's check found before one a fragment's found, and
  // either before one of no insert.
  static bool told(const std::string& at, bool byFragment, const Held& held) {
    auto rank = [](const std::string& where, bool fragment) {
      return where.empty() ? 2 : fragment ? 1 : 0;
    };
    const int mine = rank(at, byFragment), theirs = rank(held.finding.insertedAt, held.byFragment);
    if (mine != theirs) return mine < theirs;
    return !at.empty() && outermostFirst(at) < outermostFirst(held.finding.insertedAt);
  }
  // The inserts of "FILE:LINE, FILE:LINE" (innermost first), outermost first, each its file and
  // line. An insert ends at a colon, its digits and the end or ", ".
  static std::vector<std::pair<std::string_view, std::uint64_t>> outermostFirst(
      std::string_view at) {
    std::vector<std::pair<std::string_view, std::uint64_t>> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (at[i] != ':') continue;
      std::size_t end = i + 1;
      std::uint64_t line = 0;
      while (end < at.size() && at[end] >= '0' && at[end] <= '9')
        line = line * 10 + static_cast<std::uint64_t>(at[end++] - '0');
      if (end == i + 1 || !(end == at.size() || at.substr(end, 2) == ", ")) continue;
      out.push_back({at.substr(from, i - from), line});
      from = end + 2;
      i = end + 1;
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

  const FindingSink& sink_;
  std::unordered_set<std::string> seen_;
  std::vector<Held> held_;
  std::unordered_map<std::string, std::size_t> heldAt_;  // by key, its place in held_
};

// The layouts `module` embeds, directly or through others, that have a description of their
// own (no stand-in, nor an embed of no module), itself aside and those `listed` aside: by file
// path, as checkAll meets them. Each module listed is listed with every layout it embeds, so
// that the walk goes no further there. A description that does not read for what it inserts,
// or for a value of its own, embeds what it holds and what the fragments it inserts hold (as
// written: each fragment once); one whose text is no YAML embeds none (its check says why).
std::vector<std::string> embeddedBy(Registry& registry, const std::string& module,
                                    const std::unordered_set<std::string>& listed) {
  std::map<std::string, std::string> found;  // by file
  std::vector<std::string> todo{module};
  std::vector<const std::vector<NodeDesc>*> lists;
  std::vector<DescriptionPtr> read;  // the descriptions whose lists are walked
  std::set<std::string> inserted;    // the fragments walked
  // Only what has a description is read: the walk searches nothing (a module of no file is
  // told, with its suggestions, by the check of the module that names it).
  auto described = [&](const std::string& m) { return registry.exists(m) && !registry.standin(m); };
  auto walk = [&](const std::string& m) {
    try {
      if (!described(m)) return;
      read.push_back(registry.asWritten(m));
      lists.push_back(&read.back()->nodes);
    } catch (const LayoutError&) {
    }
  };
  while (!todo.empty()) {
    const std::string m = std::move(todo.back());
    todo.pop_back();
    walk(m);
    while (!lists.empty()) {
      auto& list = *lists.back();
      lists.pop_back();
      for (auto& n : list) {
        lists.push_back(&n.children);
        if (n.entry == NodeDesc::Entry::Insert && inserted.insert(n.module).second) walk(n.module);
        if (n.entry != NodeDesc::Entry::Embed || n.module == module || listed.count(n.module) ||
            !described(n.module))
          continue;
        if (found.emplace(moduleFile(n.module), n.module).second) todo.push_back(n.module);
      }
    }
    read.clear();
  }
  std::vector<std::string> out;
  for (auto& [file, m] : found) out.push_back(m);
  return out;
}

}  // namespace

std::vector<std::string> modulesChecked(Library& lib, const std::vector<std::string>& modules) {
  auto& registry = innerOf(lib).registry();
  std::vector<std::string> out;
  std::unordered_set<std::string> listed;
  for (auto& m : modules) {
    if (!listed.insert(m).second) continue;
    out.push_back(m);
    for (auto& e : embeddedBy(registry, m, listed)) {
      listed.insert(e);
      out.push_back(e);
    }
  }
  return out;
}

void checkEach(Library& lib, const std::vector<std::string>& modules, const FindingSink& sink) {
  Once once(sink);
  for (auto& m : modules) once.check(lib, m);
  once.finish();
}

// A fragment it inserts more than once is met at each insert: each mistake once, all the same.
std::vector<Finding> checkModule(Library& lib, const std::string& module) {
  return listed([&](const FindingSink& sink) { checkEach(lib, {module}, sink); });
}

std::vector<Finding> checkModules(Library& lib, const std::vector<std::string>& modules) {
  return listed(
      [&](const FindingSink& sink) { checkEach(lib, modulesChecked(lib, modules), sink); });
}

void checkAll(Library& lib, const FindingSink& sink) {
  Once once(sink);
  auto& registry = innerOf(lib).registry();
  for (auto& file : registry.files()) {
    if (file == kStandinsFile) continue;
    auto module = moduleOfFile(file);
    if (!module) {
      sink({registry.displayPath(file), "", "the file's path is no module path"});
      continue;
    }
    once.check(lib, *module);
  }
  once.finish();
}

std::vector<Finding> checkAll(Library& lib) {
  return listed([&](const FindingSink& sink) { checkAll(lib, sink); });
}

std::vector<Finding> checkModule(const std::string& module) {
  return checkModule(Library::shared(), module);
}
std::vector<Finding> checkAll() { return checkAll(Library::shared()); }

}  // namespace pb
