#include "builder.h"

#include <algorithm>
#include <cmath>

#include "key_list.h"
#include "node_properties.h"
#include "number.h"
#include "picturebook/layout.h"
#include "picturebook/layout_error.h"
#include "pins.h"
#include "placement.h"
#include "scoped.h"
#include "utf8.h"

namespace pb {

namespace {

// A layout component before the placement rule: of a stored size (`sized`) or none.
LayoutComponent sizedLayout(Size size, bool sized = true) {
  LayoutComponent lc;
  lc.hasSize = sized;
  lc.size = size;
  return lc;
}

// The first node below `n` whose size or position a relayout took past kMaxMagnitude (as
// percent sizes multiply down a tree), or none.
const Node* beyondMagnitude(const Node& n) {
  auto far = [](double v) { return !(std::fabs(v) <= kMaxMagnitude); };
  for (auto& c : n.children()) {
    if (far(c->size.w) || far(c->size.h) || far(c->position.x) || far(c->position.y))
      return c.get();
    if (const Node* below = beyondMagnitude(*c)) return below;
  }
  return nullptr;
}

class Builder {
 public:
  Builder(LibraryInner& lib, const Description& d, LayoutData& out) : lib_(lib), d_(d), out_(out) {}

  // The prototype tree: a rig, or a `Scene` or `Layer` root with its nodes.
  NodePtr build(Timeline& timeline) {
    if (d_.kind == Description::Kind::Component) return component(timeline);
    auto root = std::make_shared<Node>(d_.kind == Description::Kind::View ? NodeKind::Layer
                                                                          : NodeKind::Scene);
    root->name = d_.rootName();
    Size area = kDesignArea;
    if (d_.kind == Description::Kind::View) {
      root->size = d_.size;
      root->layout = sizedLayout(d_.size);
      area = d_.size;
    }
    for (auto& n : d_.nodes) build(n, *root, area, 1);
    return root;
  }

 private:
  // Asks the frame cache for the artwork of `d` that its key `key` names; only an error names
  // the node that asked ("skin `s`", "`bg`"), at the line of that key, so that nothing is
  // written out while all goes well.
  template <class Load>
  FramePtr artwork(const char* what, const NodeDesc& d, const char* key, Load load) {
    try {
      return load(std::string_view(d_.file));
    } catch (const LayoutError& e) {
      throw error(d, what + (quote(d.name) + ", ") + e.place(), e.reason(), key);
    }
  }
  FramePtr atlasFrame(const NodeDesc& d, Size size, const char* what) {
    auto& cache = lib_.frames();
    artwork(what, d, "atlas", [&](std::string_view requester) {
      cache.loadAtlas(d.atlas, requester);
      return FramePtr();
    });
    return artwork(what, d, "frame", [&](std::string_view requester) {
      return cache.frame(d.atlas, d.frame, size, requester,
                         [&] { return &lib_.suggestions(d_, d); });
    });
  }
  FramePtr file(const NodeDesc& d, Size size, const char* what) {
    return artwork(what, d, "file", [&](std::string_view requester) {
      return lib_.frames().file(d.file, size, requester);
    });
  }

  // The file a node is written in: the layout's, or that of the fragment that brings it.
  const std::string& fileOf(const NodeDesc& d) const {
    return d.fromFile.empty() ? d_.file : d.fromFile;
  }
  // An error about a node in the file it is written in, at the line of its key `key` where it
  // writes one, else at the node's.
  LayoutError error(const NodeDesc& d, std::string place, std::string reason,
                    std::string_view key = {}) const {
    return LayoutError(fileOf(d), std::move(place), std::move(reason), lineOf(d.lines, key, d.line),
                       d.insertedAt);
  }

  NodePtr component(Timeline& tl) {
    auto root = std::make_shared<Skeleton>();
    root->name = d_.rootName();
    root->tag = kRigDefaults.tag;
    root->debugDrawLength = kRigDefaults.debugDrawLength;
    std::vector<std::pair<NodePtr, std::vector<NodePtr>>> made;
    for (auto& b : d_.bones) {
      auto bone = std::make_shared<Bone>();
      bone->blend = kRigDefaults.boneBlend;
      bone->name = b.name;
      bone->localZ = b.z;
      bone->tag = kRigDefaults.tag;
      bone->debugDrawLength = kRigDefaults.debugDrawLength;
      root->addChild(bone);
      std::vector<NodePtr> skins;
      for (auto& s : b.skins) {
        const NodeDesc skin = skinNode(s);
        NodePtr sp = make(skin, "skin ");
        common(*sp, skin);
        place(*sp, skin, Size{}, true);
        bone->addChild(sp);
        skins.push_back(sp);
      }
      made.push_back({bone, std::move(skins)});
    }
    tl.duration = d_.duration;
    tl.timeSpeed = kRigDefaults.timeSpeed;
    forEachRigTrack(d_, [&](const RigTrack& t) {
      if (!t.keys) return;
      auto& [bone, skins] = made[t.bone];
      NodePtr node =
          t.skin ? skins[static_cast<std::size_t>(t.skin - d_.bones[t.bone].skins.data())] : bone;
      tl.addTrack({t.kind, node, t.keys});
    });
    for (auto& c : d_.clips) tl.addClip(c);
    tl.gotoFrame(d_.pose);  // the saved pose
    return root;
  }

  // A skin as the node entry it builds: a sprite with the rig's tag, its z-order and the rig's
  // skin blend, sized, in a bone of no size.
  NodeDesc skinNode(const SkinDesc& s) const {
    NodeDesc n;
    n.kind = NodeKind::Sprite;
    n.name = s.name;
    n.line = s.line;
    n.lines = s.lines;
    n.frame = s.frame;
    n.atlas = s.atlas;
    n.tag = kRigDefaults.tag;
    n.z = s.z;
    n.anchor = s.anchor;
    n.scale = s.scale;
    n.skew = s.skew;
    n.size = s.size;
    n.blend = d_.skinBlend;
    return n;
  }

  // The name and what the table of properties sets, on a node as made (or an embedded root).
  void common(Node& n, const NodeDesc& d) {
    n.name = d.name;
    n.cascadeColor = n.cascadeOpacity = true;
    applyProperties(d, n);
  }

  void place(Node& n, const NodeDesc& d, Size parent, bool sized) {
    n.layout = sizedLayout(n.size, sized);
    auto& lc = *n.layout;
    if (d.centreEdges) lc.horizontalEdge = lc.verticalEdge = LayoutComponent::kCentre;
    deriveLayout(n, parent);  // percents and margins by the rule, then the flags
    lc.percentPosXEnabled = lc.percentPosYEnabled = d.percentPos;
    lc.percentWidthEnabled = lc.percentHeightEnabled = d.percentSize;
    for (auto& [k, v] : d.pins)
      if (const Pin* pin = pinNamed(k)) pin->field(lc) = v;
  }

  // What an entry says of its artwork, and the frame cache asked for it; an error names the
  // node after `what`.
  class Art final : public ArtSource {
   public:
    Art(Builder& b, const NodeDesc& d, const char* what) : b_(b), d_(d), what_(what) {}
    EntryArt entry() const override { return {d_.frame, d_.file, d_.size.value_or(Size{})}; }
    FramePtr atlasFrame() override { return b_.atlasFrame(d_, entry().size, what_); }
    FramePtr file(Size size) override { return b_.file(d_, size, what_); }

   private:
    Builder& b_;
    const NodeDesc& d_;
    const char* what_;
  };

  // A node of the entry's kind with its artwork from the frame cache (none for an entry
  // that is no node); its properties come from the table of properties (common()). An error
  // about the artwork names the node after `what` ("skin ").
  NodePtr make(const NodeDesc& d, const char* what = "") {
    const NodeKindRow& row = kindRow(d.kind);
    if (d.entry != NodeDesc::Entry::Node || !row.make) return nullptr;
    NodePtr n = row.make();
    if (row.resolve) {
      Art art(*this, d, what);
      row.resolve(*n, art);
    }
    return n;
  }

  // One more node of this layout, `depth` levels below its root: within the limits of one
  // create, counted over every layout that embeds this one.
  void made(const NodeDesc& d, std::size_t depth) {
    if (++count_ > kMaxNodes)
      throw error(d, quote(d.name),
                  "one create would make more than " + std::to_string(kMaxNodes) +
                      " nodes: " + lib_.resolvingChain());
    if (lib_.depthAbove() + depth > kMaxTreeDepth)
      throw error(d, quote(d.name),
                  "nodes nest more than " + std::to_string(kMaxTreeDepth) +
                      " levels deep in one create: " + lib_.resolvingChain());
  }

  // The resolved layout an embed names, refused where it cannot be embedded here: no such
  // module, a fragment, a layout that embeds itself, or one past the limits of one create.
  LayoutDataPtr embedded(const NodeDesc& d, std::size_t depth) {
    const std::string place = "embed " + quote(d.module);
    auto& reg = lib_.registry();
    if (!reg.exists(d.module))
      throw error(d, place, reg.unknownModule(d.module, &lib_.suggestions(d_, d)));
    if (auto cycle = cycleThrough(lib_.resolving(), d.module))
      throw error(d, place, "embeds itself: " + *cycle);
    if (lib_.resolving().size() >= kMaxEmbedDepth)
      throw error(d, place,
                  "layouts embed one another more than " + std::to_string(kMaxEmbedDepth) +
                      " deep: " + lib_.resolvingChain(d.module));
    if (!reg.standin(d.module) && reg.description(d.module)->kind == Description::Kind::Fragment)
      throw error(d, place,
                  quote(d.module) + " is a fragment: `insert` it, an embed takes a layout");
    auto data = lib_.embedded(d.module, depth);
    if (!lib_.nodesFit(*data, depth))
      throw error(d, place,
                  "nodes nest more than " + std::to_string(kMaxTreeDepth) +
                      " levels deep in one create: " + lib_.resolvingChain(d.module));
    count_ += data->nodes.size();
    if (count_ > kMaxNodes)
      throw error(d, place,
                  "one create would make more than " + std::to_string(kMaxNodes) +
                      " nodes: " + lib_.resolvingChain(d.module));
    out_.bytes += data->bytes;
    if (out_.bytes > kMaxCreateBytes)
      throw error(d, place,
                  "one create would be made of more than " + std::to_string(kMaxCreateBytes) +
                      " bytes of expanded YAML: " + lib_.resolvingChain(d.module));
    out_.values += data->values;
    if (out_.values > kMaxCreateValues)
      throw error(d, place,
                  "one create would be made of more than " + std::to_string(kMaxCreateValues) +
                      " YAML values: " + lib_.resolvingChain(d.module));
    out_.embedDepth = std::max(out_.embedDepth, data->embedDepth + 1);
    return data;
  }

  void embed(const NodeDesc& d, Node& parent, Size parentSize, std::size_t depth) {
    LayoutResult inner = instantiate(*embedded(d, depth));
    Node& n = *inner.root;
    const Size before = n.size;
    common(n, d);  // the inner name, tag, position, scale, rotation-skew and size
    place(n, d, parentSize, d.size.has_value());
    if (n.size != before) {  // a full-screen view given another size
      relayout(n);
      if (const Node* far = beyondMagnitude(n))
        throw error(d, "embed " + quote(d.module),
                    "at its size here, percent sizes multiply past " + num(kMaxMagnitude) +
                        " points: " + quote(far->name) + " becomes " + num(far->size.w) + "x" +
                        num(far->size.h) + " at (" + num(far->position.x) + ", " +
                        num(far->position.y) + ")",
                    "size");
    }
    inner.animation->timeSpeed = d.speed;
    n.setAnimation(inner.animation);
    parent.addChild(inner.root);
  }

  void build(const NodeDesc& d, Node& parent, Size parentSize, std::size_t depth) {
    if (d.entry == NodeDesc::Entry::Embed) return embed(d, parent, parentSize, depth);
    made(d, depth);
    NodePtr n = make(d);
    common(*n, d);
    place(*n, d, parentSize, d.size.has_value());
    if (d.kind == NodeKind::ListView) {
      parent.addChild(n);
      auto& list = static_cast<ListView&>(*n);
      list.reserveChildren(d.children.size());
      for (auto& item : d.children) {
        NodePtr it = make(item);
        if (!it) throw error(item, "list " + quote(d.name), "list items are widgets");
        made(item, depth + 1);
        common(*it, item);
        place(*it, item, n->size, item.size.has_value());
        // Items are stacked once, when all are in: one by one would stack them all each time.
        it->localZ = itemZOrder(list.children().size());
        list.addChild(it);
        for (auto& c : item.children) build(c, *it, it->size, depth + 2);
      }
      list.arrangeItems();
      return;
    }
    parent.addChild(n);
    for (auto& c : d.children) build(c, *n, n->size, depth + 1);
  }

  LibraryInner& lib_;
  const Description& d_;
  LayoutData& out_;        // its bytes, values and embedDepth, each embed counted
  std::size_t count_ = 1;  // nodes of this layout, its root and those it embeds included
};

}  // namespace

NodePtr buildPrototype(LibraryInner& library, const Description& d, Timeline& timeline,
                       LayoutData& data) {
  return Builder(library, d, data).build(timeline);
}

// A layout whose content is left open: a root and an empty timeline.
NodePtr buildStandin(std::string_view module, Description::Kind kind, Timeline& timeline) {
  if (kind == Description::Kind::View) {
    auto root = std::make_shared<Node>(NodeKind::Layer);
    root->name = rootName(kind, module);
    root->layout = sizedLayout(Size{});
    return root;
  }
  auto rig = std::make_shared<Skeleton>();
  rig->name = rootName(kind, module);
  rig->tag = kRigDefaults.tag;
  rig->debugDrawLength = kRigDefaults.debugDrawLength;
  timeline.timeSpeed = kRigDefaults.timeSpeed;
  timeline.addClip({"act1", 0, 0});
  return rig;
}

}  // namespace pb
