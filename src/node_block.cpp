/*
 * Puts the nodes of one instance into a single heap block and frees it when the last hold goes.
 * make lays out header, index and storage; take moves a cursor forward and adds a hold, which give
 * drops again through release. The cursor is a plain member, so nodes have to be made by one
 * thread at a time, while the atomic count lets them go on others.
 */
#include "node_block.h"

namespace pb {

namespace {

constexpr std::size_t alignUp(std::size_t n, std::size_t align) {
  return (n + align - 1) / align * align;
}
constexpr std::size_t kStorageAlign = alignof(std::max_align_t);

bool overAligned(std::size_t align) { return align > __STDCPP_DEFAULT_NEW_ALIGNMENT__; }

}  // namespace

NodeBlock* NodeBlock::make(std::size_t bytes, std::uint32_t nodes) {
  // One heap block: this header, the node of each index, then the nodes' storage.
  const std::size_t table = alignUp(sizeof(NodeBlock), alignof(std::atomic<Node*>));
  const std::size_t storage = alignUp(table + nodes * sizeof(std::atomic<Node*>), kStorageAlign);
  auto* memory =
      static_cast<std::byte*>(::operator new (storage + bytes, std::align_val_t{kStorageAlign}));
  auto* index = reinterpret_cast<std::atomic<Node*>*>(memory + table);
  for (std::uint32_t i = 0; i < nodes; ++i) new (index + i) std::atomic<Node*>(nullptr);
  return new (memory) NodeBlock(memory + storage, bytes, index, nodes);
}

void* NodeBlock::take(std::size_t bytes, std::size_t align) {
  // The cursor moves on even for what goes to the heap, so that a block of 0 bytes still measures
  // the full need for sized(). With used_ at 20, 24 bytes aligned to 8 start at 24 and end at 48.
  const std::size_t at = alignUp(used_, align);
  used_ = at + bytes;
  void* p = used_ <= size_ && align <= kStorageAlign ? storage_ + at
            : overAligned(align) ? ::operator new (bytes, std::align_val_t{align})
                                 : ::operator new(bytes);
  holds_.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void NodeBlock::give(void* p, std::size_t bytes, std::size_t align) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(p),
             from = reinterpret_cast<std::uintptr_t>(storage_);
  if (at < from || at >= from + size_) {
    // The sized forms where the compiler has them (Clang before 19 only when asked).
#if defined(__cpp_sized_deallocation)
    if (overAligned(align))
      ::operator delete (p, bytes, std::align_val_t{align});
    else
      ::operator delete(p, bytes);
#else
    (void)bytes;
    if (overAligned(align))
      ::operator delete (p, std::align_val_t{align});
    else
      ::operator delete(p);
#endif
  }
  release();
}

void NodeBlock::release() noexcept {
  // acq_rel, so that the thread that frees the block sees what others wrote before they let go.
  if (holds_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  void* memory = this;
  this->~NodeBlock();
  ::operator delete (memory, std::align_val_t{kStorageAlign});
}

}  // namespace pb
