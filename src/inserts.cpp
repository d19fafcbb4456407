#include "inserts.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nearest.h"
#include "scoped.h"
#include "utf8.h"

namespace pb {

namespace {

// Every node of a list and below it, by name.
void byName(std::vector<NodeDesc>::iterator from, std::vector<NodeDesc>::iterator to,
            std::unordered_multimap<std::string_view, NodeDesc*>& out) {
  for (auto it = from; it != to; ++it) {
    out.emplace(it->name, &*it);
    byName(it->children.begin(), it->children.end(), out);
  }
}

// The names of the nodes of a list and below it, in tree order, each once.
void namesOf(std::vector<NodeDesc>::const_iterator from, std::vector<NodeDesc>::const_iterator to,
             std::vector<std::string>& out, std::unordered_set<std::string_view>& seen) {
  for (auto it = from; it != to; ++it) {
    if (seen.insert(it->name).second) out.push_back(it->name);
    namesOf(it->children.begin(), it->children.end(), out, seen);
  }
}
std::vector<std::string> namesOf(std::vector<NodeDesc>::const_iterator from,
                                 std::vector<NodeDesc>::const_iterator to) {
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  namesOf(from, to, names, seen);
  return names;
}

// Marks nodes a fragment brings with its module and file (where a fragment it inserts did not
// already) and with the place they are inserted at, after the inserts before it.
void inserted(std::vector<NodeDesc>::iterator from, std::vector<NodeDesc>::iterator to,
              const Description& fragment, const std::string& at) {
  for (auto it = from; it != to; ++it) {
    if (it->fromFile.empty()) {
      it->fromModule = fragment.module;
      it->fromFile = fragment.file;
    }
    it->insertedAt = it->insertedAt.empty() ? at : it->insertedAt + ", " + at;
    inserted(it->children.begin(), it->children.end(), fragment, at);
  }
}

// Puts the nodes of the fragment each `insert` names in its place, with the tags it gives.
class InsertExpander {
 public:
  InsertExpander(Description& d, const FragmentSource& fragments) : d_(d), fragments_(fragments) {}

  void expand(std::vector<NodeDesc>& list) {
    std::vector<NodeDesc> out;
    out.reserve(list.size());
    for (auto& n : list) {
      if (n.entry != NodeDesc::Entry::Insert) {
        expand(n.children);
        out.push_back(std::move(n));
        continue;
      }
      const std::string at = "insert " + quote(n.module);
      DescriptionPtr frag;
      try {
        frag = fragments_ ? fragments_(n.module) : nullptr;
      } catch (const LayoutError& e) {
        if (!e.file().empty()) throw;  // the fragment's own, in its file
        // No module of that path.
        throw LayoutError(d_.file, at, e.reason(), n.line);
      }
      if (!frag || frag->kind != Description::Kind::Fragment)
        throw LayoutError(d_.file, n.place, "no fragment " + quote(n.module), n.line);
      // A fragment brings the depth of the fragments it inserts.
      if (1 + frag->inserts.size() > kMaxFragmentDepth) {
        std::vector<std::string> nested{d_.module, n.module};
        nested.insert(nested.end(), frag->inserts.begin(), frag->inserts.end());
        const std::string chain = chainText(nested.begin(), nested.end());
        throw LayoutError(d_.file, at,
                          "fragments nest more than " + std::to_string(kMaxFragmentDepth) +
                              " levels deep: " + chain,
                          n.line);
      }
      if (1 + frag->inserts.size() > d_.inserts.size()) {
        d_.inserts = {n.module};
        d_.inserts.insert(d_.inserts.end(), frag->inserts.begin(), frag->inserts.end());
      }
      // What the description holds with the fragment, within what one may hold.
      auto add = [&](auto& total, auto share, auto most, const char* what, const char* more) {
        total += share;
        if (total > most)
          throw LayoutError(d_.file, at, what + std::to_string(most) + more, n.line);
      };
      add(d_.nodeCount, frag->nodeCount, kMaxNodes,
          "too many nodes (with the fragments it inserts, more than ", ")");
      add(d_.bytes, frag->bytes, kMaxYamlBytes, "the description is more than ",
          " bytes of YAML with the fragments it inserts");
      add(d_.values, frag->values, kMaxYamlValues, "the description holds more than ",
          " YAML values with the fragments it inserts");
      auto first = out.insert(out.end(), frag->nodes.begin(), frag->nodes.end());
      inserted(first, out.end(), *frag, d_.file + ":" + std::to_string(n.line));
      if (n.tags.empty()) continue;
      std::unordered_multimap<std::string_view, NodeDesc*> named;
      byName(first, out.end(), named);
      for (auto& t : n.tags) {
        auto [from, to] = named.equal_range(t.name);
        if (from == to) {
          // One search, the description's reading stopping at it: within what reading took.
          auto budget = SuggestionBudget::forReading(d_.bytes, d_.values);
          throw LayoutError(
              d_.file, n.place,
              "the fragment " + quote(n.module) + " has no node " + quote(t.name) +
                  didYouMean(nearestNames(t.name, namesOf(first, out.end()), 3, &budget)),
              t.line);
        }
        for (auto it = from; it != to; ++it) it->second->tag = t.tag;
      }
    }
    list = std::move(out);
  }

 private:
  Description& d_;
  const FragmentSource& fragments_;
};

bool hasInserts(const std::vector<NodeDesc>& nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const NodeDesc& n) {
    return n.entry == NodeDesc::Entry::Insert || hasInserts(n.children);
  });
}

}  // namespace

void expandInserts(Description& d, const FragmentSource& fragments) {
  if (!hasInserts(d.nodes)) return;
  InsertExpander(d, fragments).expand(d.nodes);
}

}  // namespace pb
