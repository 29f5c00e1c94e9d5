/*
 * Carves a text's allocations out of one private anonymous mapping, or out of an adopted load
 * buffer, by bumping an offset through it. A request that does not fit, or any request when there
 * is no block, goes to the new/delete resource. The destructor unmaps the block whole.
 */
#include "text_model/load_block.h"

#include <sys/mman.h>

#include <cstdint>

namespace sorv {

LoadBlock::LoadBlock(std::size_t size) {
  void* const mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // On failure block_ stays null, so every allocation falls through to new and delete, and the
  // destructor unmaps nothing.
  if (mapped == MAP_FAILED) return;
  block_ = static_cast<char*>(mapped);
  size_ = size;
  // A hint only: refused, the pages come 4 KiB at a time as before.
  ::madvise(mapped, size, MADV_HUGEPAGE);
}

LoadBlock::LoadBlock(LoadBuffer&& buffer) noexcept {
  const auto [start, size] = buffer.release();
  block_ = start;
  size_ = size;
}

LoadBlock::~LoadBlock() {
  if (block_ != nullptr) ::munmap(block_, size_);
}

void* LoadBlock::do_allocate(std::size_t bytes, std::size_t alignment) {
  // Rounds used_ up to the alignment: used_ 10 with alignment 8 gives start 16.
  const std::size_t start = (used_ + alignment - 1) / alignment * alignment;
  // Comparing bytes with size_ - start, only after start <= size_ holds, cannot overflow as start
  // + bytes could.
  if (block_ == nullptr || start > size_ || bytes > size_ - start) {
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  used_ = start + bytes;
  return block_ + start;
}

void LoadBlock::do_deallocate(void* at, std::size_t bytes, std::size_t alignment) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  const auto begin = reinterpret_cast<std::uintptr_t>(block_);
  // Memory inside the block is never handed back; only memory that came from new and delete is
  // returned there.
  if (block_ != nullptr && address >= begin && address < begin + size_) return;
  std::pmr::new_delete_resource()->deallocate(at, bytes, alignment);
}

}  // namespace sorv
