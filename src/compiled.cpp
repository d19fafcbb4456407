/*
 * Turns a Description into a flat string of bytes and back. Both directions run through the same
 * `io` field lists: each `io` hands a record's fields to a Writer, which appends them, or to a
 * Reader, which fills them from the bytes. Records nest, so one call on the Description walks the
 * whole tree. The bytes hold no field names or types, so a value is known only by its position,
 * and the two classes must treat each type alike.
 */
#include "compiled.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "picturebook/layout_error.h"

namespace pb {

namespace {

// Every field of every record, listed once for writing and reading alike.
template <class A>
void io(A& a, Vec2& v) {
  a(v.x, v.y);
}
template <class A>
void io(A& a, Size& v) {
  a(v.w, v.h);
}
template <class A>
void io(A& a, Color& v) {
  a(v.r, v.g, v.b);
}
template <class A>
void io(A& a, BlendFunc& v) {
  a(v.src, v.dst);
}
template <class A>
void io(A& a, Text::Outline& v) {
  a(v.r, v.g, v.b, v.a, v.width);
}
template <class A>
void io(A& a, Clip& v) {
  a(v.name, v.startIndex, v.endIndex);
}
template <class A>
void io(A& a, Statement& v) {
  a(v.line, v.text);
}
template <class A>
void io(A& a, Key& v) {
  a(v.frame, v.tween, v.v[0], v.v[1], v.v[2]);
}
template <class A>
void io(A& a, BuiltPair& v) {
  a(v.v, v.x, v.y);
}
template <class A>
void io(A& a, Built& v) {
  a(v.visible, v.opacity, v.pos, v.scale, v.skew, v.z);
}
template <class A>
void io(A& a, NodeDesc::Tag& v) {
  a(v.name, v.tag, v.line);
}
template <class A>
void io(A& a, Expect& v) {
  a(v.tracks, v.keys, v.holds, v.duration, v.at, v.plays);
}
template <class A>
void io(A& a, KeyListLines& v) {
  a(v.kind, v.line, v.keys);
}
template <class A>
void io(A& a, SkinDesc& v) {
  a(v.name, v.frame, v.atlas, v.size, v.anchor, v.scale, v.skew, v.visible, v.alpha, v.color,
    v.zorder, v.z, v.built, v.repeatsName, v.line, v.keyLines, v.lines);
}
template <class A>
void io(A& a, BoneDesc& v) {
  a(v.name, v.skins, v.position, v.scale, v.skew, v.events, v.zorder, v.color, v.alpha,
    v.blendTrack, v.z, v.built, v.line, v.keyLines, v.lines);
}
template <class A>
void io(A& a, NodeDesc& v) {
  // `children` are NodeDesc again, so this calls itself through the vector overloads, down to
  // nodes whose child count is 0.
  a(v.entry, v.kind, v.name, v.module, v.place, v.tags, v.speed, v.line, v.fromModule, v.fromFile,
    v.insertedAt, v.tag, v.z, v.anchor, v.pos, v.scale, v.skew, v.visible, v.touch, v.opacity,
    v.color, v.size, v.percentPos, v.percentSize, v.centreEdges, v.pins, v.bgColor, v.bgOpacity,
    v.frame, v.atlas, v.file, v.titleFont, v.titleSize, v.title, v.titleColor, v.capInsets, v.font,
    v.fontSize, v.string, v.outline, v.textColor, v.fixed, v.direction, v.gravity, v.percent,
    v.blend, v.children, v.lines);
}
template <class A>
void io(A& a, Description& v) {
  // Each field but `suggestions`, which a loaded description starts without. `nodeCount` and
  // `values` are std::size_t, so the width of the bytes follows the platform that writes them.
  a(v.module, v.file, v.kind, v.size, v.nodes, v.skinBlend, v.pose, v.boneTracks, v.bones, v.clips,
    v.clipLines, v.duration, v.expect, v.nodeCount, v.bytes, v.values, v.inserts, v.lines);
}

// Written first and compared before anything else is read. A field added, dropped or moved in an
// `io` above shifts all the bytes after it, and this number is what tells such forms apart.
constexpr std::uint32_t kMagic = 0x70624434;  // "pbD4"

class Writer {
 public:
  std::string out;

  // The comma fold runs strictly left to right, so bytes come out in the order in which `io` lists
  // the fields; the Reader's fold relies on the same order.
  template <class... T>
  void operator()(T&... v) {
    (put(v), ...);
  }

 private:
  // Copies the value's own memory, in the byte order and size of the machine that runs this.
  template <class T>
  void raw(const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  template <class T>
  requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  void put(T& v) { raw(v); }
  // A 32-bit length, then the characters with no terminator: "ab" takes 4 + 2 bytes.
  void put(std::string& s) {
    auto n = static_cast<std::uint32_t>(s.size());
    raw(n);
    out.append(s);
  }
  template <class T>
  void put(std::optional<T>& o) {
    bool has = o.has_value();
    raw(has);
    if (has) put(*o);
  }
  template <class T>
  void put(std::vector<T>& list) {
    auto n = static_cast<std::uint32_t>(list.size());
    raw(n);
    for (auto& x : list) put(x);
  }
  template <class K, class V>
  void put(std::pair<K, V>& p) {
    put(p.first);
    put(p.second);
  }
  void put(std::map<std::string, double>& m) {
    auto n = static_cast<std::uint32_t>(m.size());
    raw(n);
    for (auto& [k, v] : m) {
      // Map keys are const and `put` takes a plain reference, hence the copy.
      std::string key = k;
      put(key);
      raw(v);
    }
  }
  // The length is fixed by the type, so no count is written.
  void put(std::array<double, 4>& a) {
    for (double& x : a) raw(x);
  }
  // A key list: 0 for none, else its number, and its keys the first time it is seen, so that
  // lists shared in the description stay shared.
  void put(KeyListPtr& k) {
    std::uint32_t id = 0;
    if (k) {
      // Numbers start at 1, as 0 stands for no list. Fields holding lists A, B, A give 1 with A's
      // keys, 2 with B's keys, then 1 alone.
      auto [it, fresh] = ids_.emplace(k.get(), static_cast<std::uint32_t>(ids_.size() + 1));
      id = it->second;
      raw(id);
      if (fresh) {
        auto keys = k->keys;
        auto names = k->names;
        put(keys);
        put(names);
      }
      return;
    }
    raw(id);
  }
  // Takes the records only: strings, maps, arrays and key lists have overloads that are not
  // templates, and vectors, optionals and pairs have more specialised ones. A new record type
  // needs an `io` of its own.
  template <class T>
  requires std::is_class_v<T>
  void put(T& record) { io(*this, record); }

  // Keyed by address, so two equal lists held separately are written twice.
  std::unordered_map<const KeyList*, std::uint32_t> ids_;
};

class Reader {
 public:
  Reader(std::string_view bytes, const std::string& file)
      : p_(bytes.data()), end_(p_ + bytes.size()), file_(file) {}

  template <class... T>
  void operator()(T&... v) {
    (get(v), ...);
  }
  bool atEnd() const { return p_ == end_; }

 private:
  [[noreturn]] void bad() const {
    throw LayoutError(file_, "", "the compiled-in description is damaged");
  }
  template <class T>
  void raw(T& v) {
    // Checked before the copy, so `p_` never passes `end_`; empty input fails here on the first
    // read.
    if (static_cast<std::size_t>(end_ - p_) < sizeof v) bad();
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
  }
  std::uint32_t count() {
    std::uint32_t n;
    raw(n);
    // Stops a damaged count before it sizes a string or a vector: a count of 5 with 3 bytes left
    // throws.
    if (n > static_cast<std::size_t>(end_ - p_)) bad();  // every item takes a byte at least
    return n;
  }
  template <class T>
  requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  void get(T& v) { raw(v); }
  void get(std::string& s) {
    auto n = count();
    s.assign(p_, n);
    p_ += n;
  }
  template <class T>
  void get(std::optional<T>& o) {
    bool has;
    raw(has);
    if (!has) return o.reset();
    get(o.emplace());
  }
  template <class T>
  void get(std::vector<T>& list) {
    auto n = count();
    list.resize(n);
    for (auto& x : list) get(x);
  }
  template <class K, class V>
  void get(std::pair<K, V>& p) {
    get(p.first);
    get(p.second);
  }
  void get(std::map<std::string, double>& m) {
    auto n = count();
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string k;
      double v;
      get(k);
      raw(v);
      m.emplace(std::move(k), v);
    }
  }
  void get(std::array<double, 4>& a) {
    for (double& x : a) raw(x);
  }
  void get(KeyListPtr& k) {
    std::uint32_t id;
    raw(id);
    if (id == 0) return k.reset();
    // Numbers arrive in the order the Writer gave them. With two lists read, 1 or 2 shares an
    // earlier one, 3 is followed by a new one, and 4 is damage.
    if (id <= lists_.size()) {
      k = lists_[id - 1];
      return;
    }
    if (id != lists_.size() + 1) bad();
    auto list = std::make_shared<KeyList>();
    get(list->keys);
    get(list->names);
    lists_.push_back(list);
    k = list;
  }
  template <class T>
  requires std::is_class_v<T>
  void get(T& record) { io(*this, record); }

  const char* p_;
  const char* end_;
  // A reference, so the name passed to the constructor must outlive the Reader.
  const std::string& file_;
  std::vector<KeyListPtr> lists_;
};

}  // namespace

std::string compileDescription(const Description& d) {
  Writer w;
  std::uint32_t magic = kMagic;
  w(magic);
  io(w, const_cast<Description&>(d));  // the writer only reads
  // `out` is a member and would be copied by a plain return.
  return std::move(w.out);
}

std::shared_ptr<Description> loadCompiled(std::string_view bytes, const std::string& file) {
  Reader r(bytes, file);
  std::uint32_t magic = 0;
  r(magic);
  if (magic != kMagic) throw LayoutError(file, "", "the compiled-in description is damaged");
  auto d = std::make_shared<Description>();
  io(r, *d);
  // Bytes left over mean that the form and the field lists do not match, even though each read
  // succeeded.
  if (!r.atEnd()) throw LayoutError(file, "", "the compiled-in description is damaged");
  return d;
}

}  // namespace pb
