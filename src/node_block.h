#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "picturebook/node.h"

namespace pb {

// The memory of the nodes of one instance, taken in one piece: create copies every node of a
// layout into it, one after another, each with its shared-pointer control block, where each
// would otherwise take a heap block of its own. Every node made in it holds it until its
// control block goes (a weak pointer to a node keeps that alive too); the last one frees it.
// A node removed and dropped before the others gives its memory back only then.
//
// It also tells which of its nodes are still there, by their index: the order they were made
// in. A created timeline finds the nodes it binds here.
class NodeBlock {
 public:
  // A block of `bytes` (what sized() gave for the same nodes; 0: every node on the heap) for
  // `nodes` nodes, with one hold for the caller (see Hold).
  static NodeBlock* make(std::size_t bytes, std::uint32_t nodes);
  NodeBlock(const NodeBlock&) = delete;
  NodeBlock& operator=(const NodeBlock&) = delete;

  // The caller's hold on a block, let go at the end of its scope.
  class Hold {
   public:
    explicit Hold(NodeBlock* b) : block_(b) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { block_->release(); }
    NodeBlock* operator->() const { return block_; }
    NodeBlock& operator*() const { return *block_; }

   private:
    NodeBlock* block_;
  };

  // A node of class `T` made from `args`, the next node of the block: made in it, or on the
  // heap once the block is full.
  template <class T, class... Args>
  NodePtr make(Args&&... args) {
    const std::uint32_t index = made_++;
    NodePtr p = std::allocate_shared<T>(Allocator<T>(this, index), std::forward<Args>(args)...);
    if (index < count_) nodes_[index].store(p.get(), std::memory_order_relaxed);
    return p;
  }
  // A copy of `n` (its copy constructor), the next node of the block.
  template <class T>
  NodePtr copy(const T& n) {
    return make<T>(n);
  }
  // The bytes the nodes made so far have asked for: the size of a block for the same nodes.
  std::size_t sized() const { return used_; }

  // The node made `index`-th, or null where it is gone.
  Node* node(std::uint32_t index) const noexcept {
    return index < count_ ? nodes_[index].load(std::memory_order_relaxed) : nullptr;
  }

 private:
  NodeBlock(std::byte* storage, std::size_t bytes, std::atomic<Node*>* nodes, std::uint32_t count)
      : storage_(storage), size_(bytes), nodes_(nodes), count_(count) {}
  ~NodeBlock() = default;

  // What a node's control block is made with: room from the block, and the node's index so
  // that the block knows when the node goes.
  template <class T>
  struct Allocator {
    using value_type = T;
    NodeBlock* block;
    std::uint32_t index;
    Allocator(NodeBlock* b, std::uint32_t i) noexcept : block(b), index(i) {}
    template <class U>
    Allocator(const Allocator<U>& o) noexcept : block(o.block), index(o.index) {}  // NOLINT
    T* allocate(std::size_t n) { return static_cast<T*>(block->take(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { block->give(p, n * sizeof(T), alignof(T)); }
    template <class U>
    void destroy(U* p) noexcept {
      block->gone(index);
      p->~U();
    }
    template <class U>
    bool operator==(const Allocator<U>& o) const noexcept {
      return block == o.block;
    }
  };

  void* take(std::size_t bytes, std::size_t align);
  void give(void* p, std::size_t bytes, std::size_t align) noexcept;
  void gone(std::uint32_t index) noexcept {
    if (index < count_) nodes_[index].store(nullptr, std::memory_order_relaxed);
  }
  void release() noexcept;

  std::byte* storage_;
  std::size_t size_;
  std::size_t used_ = 0;
  std::atomic<Node*>* nodes_;
  std::uint32_t count_;
  std::uint32_t made_ = 0;
  std::atomic<std::size_t> holds_{1};
};

// A copy of a node made by the builder (each of its kind's class), the next node of `block`.
NodePtr copyInto(NodeBlock& block, const Node& proto);

}  // namespace pb
