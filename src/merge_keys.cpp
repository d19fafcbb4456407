/*
 * Walks a YAML tree depth first and rewrites in place each map that has merge keys. One visitor
 * carries two sets through the recursion: containers finished and containers still open on the
 * current path. The first spares shared nodes a second pass, the second stops endless recursion
 * and exposes a map merged into itself.
 */
#include "merge_keys.h"

#include <set>
#include <utility>
#include <vector>

#include "picturebook/layout_error.h"

namespace pb {

namespace {

class MergeKeys {
 public:
  explicit MergeKeys(const std::string& file) : file_(file) {}
  void run(YAML::Node n) { visit(n); }

 private:
  // A node of the text by where it starts and what it is: an alias is the node it names.
  using Id = std::pair<std::size_t, int>;
  static Id id(const YAML::Node& n) {
    return {static_cast<std::size_t>(n.Mark().pos), static_cast<int>(n.Type())};
  }
  static bool isMergeKey(const YAML::Node& k) {
    // yaml-cpp gives a quoted scalar the tag `!`, which tells "<<" from a bare one.
    return k.IsScalar() && k.Scalar() == "<<" && k.Tag() != "!";
  }

  [[noreturn]] void fail(const YAML::Node& at, const std::string& why) {
    // Marks count lines from 0; a node without a position reports 0.
    throw LayoutError(file_, "", why,
                      at.IsDefined() && at.Mark().line >= 0 ? at.Mark().line + 1 : 0);
  }
  void visit(YAML::Node n);

  const std::string& file_;
  std::set<Id> done_, active_;
};

void MergeKeys::visit(YAML::Node n) {
  if (!n.IsMap() && !n.IsSequence()) return;
  Id self = id(n);
  if (done_.count(self) || active_.count(self)) return;  // worked on, or holds itself
  active_.insert(self);
  std::vector<std::pair<YAML::Node, YAML::Node>> sources;  // the `<<` key, a map it names
  std::vector<YAML::Node> mergeKeys;
  const char* notMaps = "`<<` merges maps: `<<: *name` or `<<: [*a, *b]`, each naming a map";
  for (auto it : n) {
    YAML::Node v = n.IsMap() ? it.second : it;
    // Children go first, so a source's own merges are already expanded when its keys are copied.
    visit(v);
    if (!n.IsMap() || !isMergeKey(it.first)) continue;
    mergeKeys.push_back(it.first);
    if (v.IsMap()) {
      sources.push_back({it.first, v});
    } else if (v.IsSequence()) {
      for (auto m : v) {
        if (!m.IsMap()) fail(m, notMaps);
        sources.push_back({it.first, m});
      }
    } else {
      fail(v, notMaps);
    }
  }
  if (!mergeKeys.empty()) {
    // A source still open is this map or one around it, its keys unsettled.
    for (auto& [key, m] : sources)
      if (active_.count(id(m))) fail(key, "`<<` names a map that holds it");
    std::set<std::string> own;
    for (auto it : n)
      if (it.first.IsScalar() && !isMergeKey(it.first)) own.insert(it.first.Scalar());
    for (auto& key : mergeKeys) n.remove(key);
    // With `a: 1` and sources {a: 2, b: 3}, {b: 4, c: 5}, only b: 3 and c: 5 are added.
    for (auto& [key, m] : sources)
      for (auto it : m)
        if (!it.first.IsScalar() || own.insert(it.first.Scalar()).second)
          n.force_insert(it.first, it.second);
  }
  active_.erase(self);
  done_.insert(self);
}

}  // namespace

void mergeKeys(YAML::Node root, const std::string& file) { MergeKeys(file).run(root); }

}  // namespace pb
