#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "picturebook/export.h"
#include "picturebook/geometry.h"

namespace pb {

class Timeline;
struct SpriteFrame;

// The design area, landscape, in points: the children of a `Scene` root are placed against it.
constexpr Size kDesignArea{960, 640};

// The kinds of node. The library keeps what each kind decides in one row a kind, in this
// order, `Bone` last.
enum class NodeKind {
  Scene,
  Layer,
  Panel,
  ImageView,
  Button,
  Text,
  ListView,
  PageView,
  ProgressBar,
  Sprite,
  ParticleEmitter,
  Skeleton,
  Bone
};
// What the library says of each kind. A number cast to NodeKind that is none of the kinds
// (below 0 or past `Bone`) is refused by each of these with std::invalid_argument naming it,
// as Node(NodeKind) refuses it.
PICTUREBOOK_API const char* kindName(NodeKind k);
// Whether a node of the kind can take a tap where its touch is on: plain nodes (`Scene`,
// `Layer`) and skeleton rigs never do, whatever their touch flag, and let taps through to
// what lies below; every other kind does.
PICTUREBOOK_API bool takesTaps(NodeKind k);
// (0.5, 0.5) for images, buttons, texts, sprites, progress bars and particles; (0, 0) else.
PICTUREBOOK_API Vec2 defaultAnchor(NodeKind k);

// Placement of a node in its parent: percents, a fixed size, edges and margins.
struct LayoutComponent {
  // The edge that centres (horizontalEdge, verticalEdge): an enumerator, since a static
  // constexpr member is one object for all the program, which GCC makes a unique symbol.
  enum : int { kCentre = 3 };
  bool percentPosXEnabled = false, percentPosYEnabled = false;
  Vec2 percentPos;
  bool percentWidthEnabled = false, percentHeightEnabled = false;
  Vec2 percentSize;
  bool hasSize = false;
  Size size;
  int horizontalEdge = 0, verticalEdge = 0;
  double left = 0, right = 0, top = 0, bottom = 0;

 private:
  friend struct LayoutAccess;  // the library's placement (src/placement.h)
  Size derivedIn_;             // the parent size the values above were derived against
};

class Node;
using NodePtr = std::shared_ptr<Node>;
using TimelinePtr = std::shared_ptr<Timeline>;
// What a node can hold under a name: a node (the lookup cache) or a timeline.
using NamedValue = std::variant<NodePtr, TimelinePtr>;

// A node a timeline's track is bound to, not owned: the tree owns its nodes.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(Node* n) : node_(n) {}  // NOLINT: binds as a pointer does
  template <class T>
  NodeRef(const std::shared_ptr<T>& n) : node_(n.get()) {}  // NOLINT
  Node* get() const { return node_; }
  Node& operator*() const { return *node_; }
  Node* operator->() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  friend bool operator==(NodeRef a, NodeRef b) { return a.node_ == b.node_; }

 private:
  Node* node_ = nullptr;
};

// The properties every node has, each as a layout sets it: all that a copy of a node takes.
// A plain struct, so that a copy takes every property there is.
struct NodeProps {
  std::string name;
  std::optional<int> tag;
  int localZ = 0;
  bool visible = true;
  Vec2 anchor;
  Vec2 position;
  double scaleX = 1, scaleY = 1;
  double opacity = 255;
  double skewX = 0, skewY = 0;  // rotation-skew X turns the vertical axis, Y the horizontal one
  Color color;
  bool cascadeColor = false, cascadeOpacity = false;
  std::optional<BlendFunc> blend;
  bool touch = false;  // on as made for buttons, lists and pages
  Size size;           // content size
  std::optional<LayoutComponent> layout;
};

// A node: its properties (NodeProps, and those of its kind in the kind's own props struct),
// its place in a tree, its named values and the timeline it runs.
//
// Who owns: a tree owns its nodes by shared pointer (NodePtr), each node its children and the
// timeline it runs. What hands out a node or a timeline of a tree to keep answers a shared
// pointer, which the caller may keep past the tree (a listener may drop the tree while its
// caller uses a node): children(), animation(), runningTimeline(), the lookup (layout.h).
// What only points into a tree answers a plain pointer, valid while the tree keeps the node,
// and takes no share: parent() (a child that owned its parent would never be freed),
// drawOrder(), hitTest(), search(); shared_from_this() gives a pointer to keep.
//
// Memory: create makes the nodes of one instance in one block, which goes only with the last
// of them. A node of a dropped instance that is still kept (by a NodePtr, or only a weak
// pointer), or a timeline of it (the layout result's, an inner root's), keeps the memory of
// the whole instance; a node removed from a live instance and dropped is destroyed at once
// (what it holds is freed), but its bytes come back only when the instance goes. copy()
// makes a node of its own, to keep without its instance.
//
// A node's kind and its class always agree: a plain Node is a `Scene` or a `Layer`, and a node
// of any other kind is made as the class of its kind (a `ListView` for a list, and so on).
class PICTUREBOOK_API Node : public NodeProps, public std::enable_shared_from_this<Node> {
 public:
  // A plain node of `kind`, a `Scene` or a `Layer`; any other kind is refused with
  // std::invalid_argument (its node is made as its own class).
  explicit Node(NodeKind kind);
  virtual ~Node();
  Node& operator=(const Node&) = delete;
  // A new node of the same kind and class with the same properties, and nothing else: no
  // parent, children, named values or timeline.
  virtual NodePtr copy() const;

  const NodeKind kind;
  // Named values: what the lookup by name found below this node (its cache) and what the
  // driving code stores. The node's own timeline is not among them: the named value
  // `animation` is reached by animation() (runningTimeline() while the node runs it) or by
  // the lookup, lookup(node, "animation") (a layout result's ["animation"] for its own);
  // values["animation"] would only insert an empty entry.
  // Freeing takes no stack for the depth: the nodes and timelines that go with a node (its
  // children, its named values, the timeline it runs and its own, and theirs) are let go one
  // at a time, not one inside the other, and so is a node that goes as a listener of theirs
  // goes, captured by it. What else a listener holds is freed by the listener's own
  // destructor, which the library cannot take apart: a chain that the driving code links
  // through objects of its own (not nodes) is freed one inside the other, as deep as it is
  // long. A named value that holds this node or one above it keeps both alive for good
  // (addChild refuses the like): storing one is the driving code's to avoid.
  std::unordered_map<std::string, NamedValue> values;
  // The node's own timeline, its named value `animation`: an inner root's, the timeline of
  // the layout embedded there (see setAnimation); none for other nodes.
  TimelinePtr animation() const { return runsOwn_ ? running_ : own_; }

  // Tree.
  Node* parent() const { return parent_; }
  const std::vector<NodePtr>& children() const { return children_; }
  // Adds a child at the end (taking it from its parent). Refused, with nothing changed: a
  // null child, this node itself or one of its ancestors (no node becomes its own
  // ancestor), and a node that keeps this one alive through a lookup cache below it (the
  // two would own each other and never be freed). A child without children or cache costs
  // nothing to check; one with them, a walk of this node's ancestors and of what it keeps
  // alive: a deep tree is best built from the top down.
  void addChild(NodePtr child);
  // Whether addChild would take `child`.
  bool canAdopt(const Node& child) const;
  // Room for `n` children without growing.
  void reserveChildren(std::size_t n) { children_.reserve(n); }
  void removeChild(Node* child);
  void removeFromParent();
  // Children in drawing order: local z-order, then the order they were added.
  std::vector<Node*> drawOrder() const;
  NodePtr childNamed(std::string_view n) const;

  // The timeline this node runs (attached by an embedding layout or the driving code), shared
  // with whoever keeps a copy of the pointer. The node keeps its own timeline (animation())
  // while it runs another.
  void runTimeline(TimelinePtr t);
  const TimelinePtr& runningTimeline() const { return running_; }
  // The nodes of this subtree, this one among them, that run a timeline: update() walks
  // only into the subtrees that hold one.
  long runners() const { return runners_; }
  // Makes `t` the node's own timeline and runs it, as an embedding layout does with the root
  // of the layout it embeds; a null `t` leaves the node without either.
  void setAnimation(TimelinePtr t);
  // Advances every timeline attached in this subtree by `seconds`. A listener may change the
  // tree, or drop this node or a timeline: what is stepped stays alive until its step ends.
  // A timeline whose listener updates its own tree is not stepped again inside (see
  // Timeline::step). Like every walk of a tree here, it takes no stack for the depth.
  void update(double seconds);

  // A node's own space is its box: the lower-left corner at the origin, x to the right and y
  // up, the upper-right corner at (size.w, size.h), the anchor point at (anchor.x * size.w,
  // anchor.y * size.h). localTransform maps a point of that space into its parent's: the
  // anchor point onto `position`, the box scaled and skewed about it. worldTransform maps it
  // through every ancestor's local transform, the root's included, into the space of the
  // root's parent, where hitTest takes its point. A node's world anchor point (what the tool's
  // JSON calls `world`) is worldTransform().apply({anchor.x * size.w, anchor.y * size.h}):
  // its parent's worldTransform().apply(position), or `position` itself at a root.
  Affine localTransform() const;
  Affine worldTransform() const;
  // Opacity and colour as drawn, after what ancestors pass down.
  double displayedOpacity() const;
  Color displayedColor() const;
  bool visibleInTree() const;

 protected:
  // The constructor of the kind classes, each giving its own kind. A class of the driving
  // code's derived from Node is a plain node (see Node(NodeKind)): one that claims a kind
  // here that is not its own is the driving code's to avoid.
  struct OwnClass {
    NodeKind kind;
  };
  explicit Node(OwnClass own);
  // A copy has the node's properties only: the kind classes' copies, which copy() makes
  // (a copy as a plain Node would carry the kind of a class it is not).
  Node(const Node& other)
      : NodeProps(other), std::enable_shared_from_this<Node>(), kind(other.kind) {}

 private:
  void advance(double seconds);
  // `d` more (or fewer) nodes that run a timeline in this subtree, and in every one above.
  void countRunners(long d);

  Node* parent_ = nullptr;
  std::vector<NodePtr> children_;
  long runners_ = 0;  // the nodes of this subtree (this one among them) that run a timeline
  TimelinePtr running_;
  // The node's own timeline is held once: in running_ while the node runs it, else here.
  TimelinePtr own_;
  bool runsOwn_ = false;
};

// The properties of each kind beside those of every node, in a plain struct each (copied
// whole by the kind's copy constructor).
struct PanelProps {
  bool clipping = false;
  int bgColorType = 0;  // 1: solid colour
  Color bgColor;
  // 255 as made; a built panel, list or page has what its layout records (102 unless it
  // says otherwise).
  int bgOpacity = 255;
};
struct PICTUREBOOK_API Panel : Node, PanelProps {
  Panel() : Node(OwnClass{NodeKind::Panel}) {}
  NodePtr copy() const override;
  // A panel draws only with a colour type set.
  bool drawsBackground() const { return bgColorType == 1; }
};

struct ImageViewProps {
  std::string texture;
  int source = 1;  // 1 atlas frame, 0 plain image file
  std::shared_ptr<const SpriteFrame> frame;
};
struct PICTUREBOOK_API ImageView : Node, ImageViewProps {
  ImageView() : Node(OwnClass{NodeKind::ImageView}) {}
  NodePtr copy() const override;
};

struct ButtonProps {
  std::string normalImage, pressedImage, disabledImage;
  std::shared_ptr<const SpriteFrame> normalFrame, pressedFrame, disabledFrame;
  std::optional<std::string> titleFont;  // empty: the default font
  double titleSize = 14;                 // made by hand and built alike
  std::string title;
  std::optional<Color> titleColor;
  bool nineSlice = false;
  double capInsets[4] = {0, 0, 0, 0};  // x, y, width, height
};
struct PICTUREBOOK_API Button : Node, ButtonProps {
  Button() : Node(OwnClass{NodeKind::Button}) {}
  NodePtr copy() const override;
};

struct TextProps {
  bool sizeFollowsContent = true;
  std::optional<std::string> font;  // none: the default font
  double fontSize = 0;
  std::string string;
  struct Outline {
    double r, g, b, a, width;
    friend bool operator==(const Outline&, const Outline&) = default;
  };
  std::optional<Outline> outline;
  std::optional<Color> textColor;
};
struct PICTUREBOOK_API Text : Node, TextProps {
  Text() : Node(OwnClass{NodeKind::Text}) {}
  NodePtr copy() const override;
};

struct ListViewProps {
  int direction = 1;  // vertical
  int gravity = 0;    // left
  bool clipping = false;
  int bgOpacity = 255;
};
struct PICTUREBOOK_API ListView : Node, ListViewProps {
  ListView() : Node(OwnClass{NodeKind::ListView}) {}
  NodePtr copy() const override;
  // Appends an item at the end: item k gets local z-order k; items stack from the top down.
  // Refused as addChild refuses (a null item among them).
  void pushBackItem(NodePtr item);
  void arrangeItems();
  const std::vector<NodePtr>& items() const { return children(); }
};

struct PageViewProps {
  bool clipping = false;
  int bgOpacity = 255;
};
struct PICTUREBOOK_API PageView : Node, PageViewProps {
  PageView() : Node(OwnClass{NodeKind::PageView}) {}
  NodePtr copy() const override;
};

struct ProgressBarProps {
  std::string texture;
  std::shared_ptr<const SpriteFrame> frame;
  double percent = 100;
};
struct PICTUREBOOK_API ProgressBar : Node, ProgressBarProps {
  ProgressBar() : Node(OwnClass{NodeKind::ProgressBar}) {}
  NodePtr copy() const override;
};

struct SpriteProps {
  std::shared_ptr<const SpriteFrame> frame;
};
struct PICTUREBOOK_API Sprite : Node, SpriteProps {
  Sprite() : Node(OwnClass{NodeKind::Sprite}) {}
  NodePtr copy() const override;
};

struct ParticleEmitterProps {
  std::string file;
};
struct PICTUREBOOK_API ParticleEmitter : Node, ParticleEmitterProps {
  ParticleEmitter() : Node(OwnClass{NodeKind::ParticleEmitter}) {}
  NodePtr copy() const override;
};

// Rigs and bones: the length of the line a debug drawing gives them.
struct RigProps {
  double debugDrawLength = 0;
};
struct PICTUREBOOK_API Skeleton : Node, RigProps {
  Skeleton() : Node(OwnClass{NodeKind::Skeleton}) {}
  NodePtr copy() const override;
};
struct PICTUREBOOK_API Bone : Node, RigProps {
  Bone() : Node(OwnClass{NodeKind::Bone}) {}
  NodePtr copy() const override;
};

// The node that takes a tap at `point` (in the coordinates of the parent of the tree's root,
// where worldTransform maps, whichever node of the tree `root` is): the topmost
// node in drawing order that has touch on and is of a kind that takes taps, is shown with
// all its ancestors, and contains the point. A point outside the box of a clipping ancestor
// (a panel, list or page with `clipping` on, an ancestor of `root` among them) reaches
// nothing inside it, as nothing of it is drawn there; as built no panel, list or page clips,
// which is the driving code's to switch on. Nodes with a singular transform take nothing.
// Null where none does. It only points: the node is the tree's, valid while the tree keeps
// it (hit->shared_from_this() to keep it). Its work grows with the shown nodes, not with their
// depth: each transform it needs is worked out once, from the parent's.
PICTUREBOOK_API Node* hitTest(Node& root, Vec2 point);

// Re-places the children of `node` by their layout components after its size changed:
// enabled percents and centre edges follow, everything else keeps position and size; a
// child that keeps its position and size in a parent of the size its values were derived
// in keeps its stored values (pinned ones included), every other one derives them anew. A
// `Scene` of no size (0 x 0, as built) places its children against the design area; a list
// view stacks its items again and leaves their layout components as they are. Re-placing a
// tree as built changes nothing.
PICTUREBOOK_API void relayout(Node& node);

}  // namespace pb
