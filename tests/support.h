#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <locale>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atlas.h"
#include "library_inner.h"
#include "picturebook/layout.h"
#include "picturebook/layout_check.h"
#include "picturebook/timeline.h"

namespace pbtest {

// A res/ folder of its own for one test, read by a library of its own: the shared library
// is left as it is.
class TempRes {
 public:
  explicit TempRes(const std::map<std::string, std::string>& files) {
    dir_ = std::filesystem::temp_directory_path() /
           ("pb-res-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dir_);
    for (auto& [path, text] : files) {
      auto p = dir_ / path;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << text;
    }
    innerOf(lib_).registry().setResourceDir(dir_);
  }
  ~TempRes() { std::filesystem::remove_all(dir_); }
  TempRes(const TempRes&) = delete;
  TempRes& operator=(const TempRes&) = delete;

  // The path of one of its files, as errors name it.
  std::string path(const std::string& file) const {
    return (dir_ / file).lexically_normal().string();
  }
  pb::Library& library() { return lib_; }
  pb::Registry& registry() { return innerOf(lib_).registry(); }
  pb::LayoutResult create(std::string_view module) { return lib_.create(module); }
  std::vector<pb::Finding> check(const std::string& module) {
    return pb::checkModule(lib_, module);
  }

 private:
  std::filesystem::path dir_;
  pb::Library lib_;
};

// The global locale (the C library's too) set to the first of `names` that is installed and
// fits (`fits`, asked with it set), for one test; the one before comes back when it goes.
class GlobalLocale {
 public:
  template <typename Fits>
  GlobalLocale(std::initializer_list<const char*> names, Fits fits) {
    for (const char* name : names) {
      try {
        std::locale::global(std::locale(name));
        set_ = fits();
      } catch (const std::runtime_error&) {
      }
      if (set_) break;
    }
  }
  ~GlobalLocale() { std::locale::global(before_); }
  GlobalLocale(const GlobalLocale&) = delete;
  GlobalLocale& operator=(const GlobalLocale&) = delete;
  // Whether one of the names is set.
  bool set() const { return set_; }

 private:
  std::locale before_ = std::locale();
  bool set_ = false;
};

// ---------------------------------------------------------------------------------------
// Comparing frames: what a rig shows, node by node, and lists of values.

// Every value a track can change on one node.
struct Look {
  std::string name;
  bool visible;
  int z;
  double v[10];  // opacity, position x y, scale x y, skew x y, colour r g b
};

// What one node shows now.
inline Look lookOf(const pb::Node& n) {
  return {n.name,
          n.visible,
          n.localZ,
          {n.opacity, n.position.x, n.position.y, n.scaleX, n.scaleY, n.skewX, n.skewY, n.color.r,
           n.color.g, n.color.b}};
}

// The root, then each bone followed by its skins; nodes named in `except` are left out.
inline std::vector<Look> looks(const pb::Node& root, const std::set<std::string>& except = {}) {
  std::vector<Look> out;
  auto add = [&](const pb::Node& n) {
    if (!except.count(n.name)) out.push_back(lookOf(n));
  };
  add(root);
  for (auto& bone : root.children()) {
    add(*bone);
    for (auto& skin : bone->children()) add(*skin);
  }
  return out;
}

// Each bone followed by its skins, the root left out.
inline std::vector<Look> boneLooks(const pb::Node& root) {
  std::vector<Look> out;
  for (auto& bone : root.children()) {
    out.push_back(lookOf(*bone));
    for (auto& skin : bone->children()) out.push_back(lookOf(*skin));
  }
  return out;
}

namespace detail {
inline std::string differs(const std::vector<Look>& a, const std::vector<Look>& b, double tol,
                           const std::set<std::string>& loose, double looseTol) {
  if (a.size() != b.size()) return "node count";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].visible != b[i].visible || a[i].z != b[i].z)
      return a[i].name;
    const double t = loose.count(a[i].name) ? looseTol : tol;
    for (int k = 0; k < 10; ++k)
      if (std::fabs(a[i].v[k] - b[i].v[k]) > t) return a[i].name;
  }
  return {};
}
}  // namespace detail

// Empty when two looks agree (values to within `tol`), else the first node that differs.
inline std::string differs(const std::vector<Look>& a, const std::vector<Look>& b,
                           double tol = 1e-9) {
  return detail::differs(a, b, tol, {}, tol);
}

// The same, but the nodes named in `loose` may differ by up to 0.0001 (a value tweened
// across a clip border).
inline std::string differs(const std::vector<Look>& a, const std::vector<Look>& b,
                           const std::set<std::string>& loose) {
  return detail::differs(a, b, 1e-9, loose, 1e-4 + 1e-9);
}

// Whether two lists of values agree, each to within 1e-9.
inline bool same(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i] - b[i]) > 1e-9) return false;
  return true;
}

// The strings joined by single spaces, so that a failure lists them on one line.
inline std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

// ---------------------------------------------------------------------------------------
// Cues.

// The cues a timeline delivers, as (frame, cue name), in the order they come.
using Cues = std::vector<std::pair<int, std::string>>;

// Records every cue `tl` delivers into `got`, which must outlive the listening.
inline void recordCues(pb::Timeline& tl, Cues& got) {
  tl.setEventListener([&got](std::string_view name, int frame) {
    got.push_back({frame, std::string(name)});
  });
}

// ---------------------------------------------------------------------------------------
// Trees, taps and lookups.

// A new node of `kind`, of the class of its kind.
inline pb::NodePtr nodeOfKind(pb::NodeKind kind) {
  using pb::NodeKind;
  switch (kind) {
    case NodeKind::Scene:
    case NodeKind::Layer:
      return std::make_shared<pb::Node>(kind);
    case NodeKind::Panel:
      return std::make_shared<pb::Panel>();
    case NodeKind::ImageView:
      return std::make_shared<pb::ImageView>();
    case NodeKind::Button:
      return std::make_shared<pb::Button>();
    case NodeKind::Text:
      return std::make_shared<pb::Text>();
    case NodeKind::ListView:
      return std::make_shared<pb::ListView>();
    case NodeKind::PageView:
      return std::make_shared<pb::PageView>();
    case NodeKind::ProgressBar:
      return std::make_shared<pb::ProgressBar>();
    case NodeKind::Sprite:
      return std::make_shared<pb::Sprite>();
    case NodeKind::ParticleEmitter:
      return std::make_shared<pb::ParticleEmitter>();
    case NodeKind::Skeleton:
      return std::make_shared<pb::Skeleton>();
    case NodeKind::Bone:
      return std::make_shared<pb::Bone>();
  }
  return nullptr;
}

// Every node of a tree: the node, then each child's tree in child order.
inline void collect(const pb::NodePtr& n, std::vector<pb::NodePtr>& out) {
  out.push_back(n);
  for (auto& c : n->children()) collect(c, out);
}

// Whether `n` is `ancestor` or hangs somewhere below it.
inline bool under(const pb::Node* n, const pb::Node* ancestor) {
  for (; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

// The name of the node a tap finds, or "" where none takes it.
inline std::string hitName(pb::Node& root, pb::Vec2 p) {
  pb::Node* n = pb::hitTest(root, p);
  return n ? n->name : "";
}
inline std::string hitName(const pb::LayoutResult& r, double x, double y) {
  return hitName(*r.root, {x, y});
}

// One row of a lookup table. Where `parent` is null the key finds nothing and leaves nothing
// in the cache; else it finds a node under `parent` (a skin showing `frame` out of `atlas`,
// or a bone where `frame` is null) and finds the same node again from the cache.
inline void expectLookup(const pb::LayoutResult& r, const std::string& key, const char* parent,
                         const char* frame, const char* atlas) {
  pb::NodePtr n = r.node(key);
  if (!parent) {
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(r.root->values.count(key), 0u);
    return;
  }
  ASSERT_NE(n, nullptr);
  ASSERT_NE(n->parent(), nullptr);
  EXPECT_EQ(n->parent()->name, parent);
  if (frame) {
    auto* sprite = dynamic_cast<pb::Sprite*>(n.get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->frame->name, frame);
    EXPECT_EQ(sprite->frame->atlas, atlas);
  } else {
    EXPECT_EQ(n->kind, pb::NodeKind::Bone);
  }
  EXPECT_EQ(r.node(key), n);  // found again, from the cache
}

}  // namespace pbtest

namespace pbtest {

// Walks a rig's bones and their skins in child order, expecting the lookup to find each by
// its own name; answers every name met (a repeated name stays in, so a set of them shows it).
inline std::vector<std::string> rigNamesFound(const pb::LayoutResult& r) {
  std::vector<std::string> names;
  for (auto& bone : r.root->children()) {
    EXPECT_EQ(r.node(bone->name), bone) << bone->name;
    names.push_back(bone->name);
    for (auto& skin : bone->children()) {
      EXPECT_EQ(r.node(skin->name), skin) << skin->name;
      names.push_back(skin->name);
    }
  }
  return names;
}

}  // namespace pbtest

namespace pbtest {

// A module's check findings, one "place: reason" a line (empty when it passes).
inline std::string findings(TempRes& res, const std::string& module) {
  std::string out;
  for (auto& f : res.check(module)) out += f.place + ": " + f.reason + "\n";
  return out;
}

}  // namespace pbtest
