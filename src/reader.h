#pragma once
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "description.h"
#include "value_reader.h"
#include "yaml_scan.h"

namespace pb {

// Reads one description; its inserts stay as they are. Every error is a LayoutError naming
// the file, the place and why.
// `file` is the path it was read from, for errors; empty: res/ and the module's file.
std::shared_ptr<Description> parseDescription(const std::string& module, std::string_view yaml,
                                              const std::string& file = {});
// What a description's text embeds and inserts, where its text reads as YAML though the
// description may not (a value it cannot take): its kind where it names one, and its node
// lists as written, each node only its entry, the module an embed or an insert names and the
// nodes under it. Throws LayoutError where the text is no YAML.
std::shared_ptr<Description> readOutline(const std::string& module, std::string_view yaml,
                                         const std::string& file = {});
// The kind a description's text names in its `kind`, also where the description does not
// read (then by its top-level `kind:` line); none where it names none this reader knows.
std::optional<Description::Kind> describedKind(std::string_view yaml);

// Reads one description, keeping the file name and the place for every error: its kind, a
// view's size, a component's bones, skins, clips and stated values, and the nodes of the
// others (each node by the table of node properties, node_properties.cpp).
class Reader : public ValueReader {
 public:
  explicit Reader(std::string file) : ValueReader(std::move(file)) {}

  // Any YAML error not turned into a clearer one below still names the file and the line.
  std::shared_ptr<Description> read(const std::string& module, std::string_view text);
  // The outline of a description (see readOutline), its YAML errors named alike.
  std::shared_ptr<Description> outline(const std::string& module, std::string_view text);

  // One more node, bone or skin read: with the root, at most kMaxNodes; aliases must not blow
  // a small file up.
  void count(const YAML::Node& at, const std::string& place);
  // A key list of a track of `kind`; where `keyLines` is given, the line of each key's entry
  // goes there, in order.
  KeyListPtr keys(const YAML::Node& n, TrackKind kind, const std::string& place,
                  std::vector<int>* keyLines = nullptr);
  // The key list a bone's or skin's map writes under `key`, with its lines added to `lines`.
  KeyListPtr keys(const YAML::Node& map, const char* key, TrackKind kind, const std::string& place,
                  std::vector<KeyListLines>& lines);
  // The values recorded as built (`built: {...}`), the line of each key added to `lines`
  // ("built scale").
  Built built(const YAML::Node& n, const std::string& place, KeyLines& lines);
  // The line of each key of `map` added to `lines`, after `prefix` ("built "): of the keys in
  // `only`, or of every key where it is empty.
  static void addKeyLines(const YAML::Node& map, KeyLines& lines, const std::string& prefix = {},
                          std::initializer_list<std::string_view> only = {});

  // A node of the kind its first key names (node_properties.cpp).
  NodeDesc node(const YAML::Node& n, const std::string& where, const std::string& kind, int depth);
  // Any key of a node's map, for the properties that read more than their own.
  using Keys = std::map<std::string, YAML::Node, std::less<>>;
  const YAML::Node& at(const Keys& keys, std::string_view k) const {
    auto it = keys.find(k);
    return it == keys.end() ? none_ : it->second;
  }
  std::vector<NodeDesc> children(const YAML::Node& n, const std::string& place, int depth) {
    return nodeList(n, place, depth);
  }
  // The atlas of a node's or a skin's frame (`at`): its own `atlas` (a name or a path), else
  // the file's, whose line then goes to `lines`; `what` ("node", "skin") names it in the error
  // where there is neither.
  std::string frameAtlas(const YAML::Node& atlas, const YAML::Node& at, const std::string& place,
                         const char* what, KeyLines& lines);
  // The path of a frame in `atlas`.
  std::string framePath(const YAML::Node& frame, const std::string& place,
                        const std::string& atlas);

 private:
  std::shared_ptr<Description> readYaml(const std::string& module, std::string_view text);
  // The text as YAML, checked by the pre-scan (its size to `scanned`), its merge keys worked out.
  YAML::Node load(std::string_view text, YamlSize& scanned) const;
  // What `read` gives, a YAML error turned into a LayoutError naming the file and the line.
  template <typename Read>
  std::shared_ptr<Description> namingYamlErrors(std::string_view text, Read read);
  // A component: its skin blend, saved pose, bones with their skins, clips and stated values.
  void readComponent(const YAML::Node& root, Description& d);
  // Bones and skins bear names the lookup tells apart (or knowingly repeat one: `repeatsName`).
  void checkRigNames(const Description& d);
  // The z-orders a rig gives: bones N down to 1 in creation order, skins their bone's (0
  // where the bones carry the z-order tracks), with the skins' z-order keys.
  void giveZOrders(Description& d);
  void readClips(const YAML::Node& root, Description& d);
  // `expect`: the stated counts, statements and plays, for the check.
  void readExpect(const YAML::Node& e, Description& d);
  BoneDesc bone(const YAML::Node& n, int index, bool boneTracks);
  SkinDesc skin(const YAML::Node& n, const std::string& bonePlace, bool boneTracks);
  // The line of each `;`-separated part of a key list written as a scalar, found in the
  // text from where the scalar starts (its value is folded, the text is not).
  void segmentLines(const YAML::Node& n, std::vector<int>& out) const;
  KeyListPtr zorderKey(int z);
  // White at every frame of an alpha list, with the same tween flags.
  KeyListPtr whiteLike(const KeyListPtr& alpha);
  std::vector<NodeDesc> nodeList(const YAML::Node& n, const std::string& place, int depth);
  // An `insert`: the fragment it names and the tags it gives, resolved later.
  NodeDesc insert(const YAML::Node& item, const std::string& here);

  std::string_view source_;  // the text being read
  std::string atlas_;
  int atlasLine_ = 0;                                      // of the file's `atlas`
  std::map<std::string, KeyListPtr> shared_[kTrackKinds];  // the key lists read, by kind
  // The line of each key of a key list, by where its YAML node starts in the text: an alias
  // is its anchor's node, so a list reused many times is located once.
  std::map<int, std::vector<int>> keyLines_;
  std::map<const KeyList*, KeyListPtr> white_;
  std::map<int, KeyListPtr> zkeys_;
  std::size_t nodes_ = 0;  // read so far, the root among them, for kMaxNodes
  // Where each node counted starts in the text, and whether one was reached twice (through
  // an alias).
  std::unordered_set<int> counted_;
  bool aliased_ = false;
  std::vector<YAML::Node> lists_;  // the node lists being read, outermost first
  const YAML::Node none_{YAML::NodeType::Undefined};
};

}  // namespace pb
