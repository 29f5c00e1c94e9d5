// Memory for the bytes of a large load: one block from the system for all of
// a text's chunks, rather than thousands of small allocations each touching
// fresh pages one at a time.
#pragma once

#include <cstddef>
#include <memory_resource>

#include "shared/load_buffer.h"

namespace sorv {

// Hands out its block front to back and takes nothing back: a chunk that an
// edit grows or frees leaves its place unused until the block goes, which
// it does with the text it was made for, so what lies unused is at most what
// the load put there. Past the block it allocates as new and delete do. The
// block asks the system for large pages (2 MiB): where each page's first
// touch costs microseconds, as in a virtual machine, 256 MiB in 4 KiB pages
// cost more than copying the bytes into them.
class LoadBlock final : public std::pmr::memory_resource {
 public:
  // A block of `size` bytes; when the system gives none, every allocation
  // goes to new and delete.
  explicit LoadBlock(std::size_t size);
  // The whole memory of `buffer`, headroom and all, which the block now owns;
  // the bytes in it stay where they are until an allocation reaches them.
  explicit LoadBlock(LoadBuffer&& buffer) noexcept;
  ~LoadBlock() override;
  LoadBlock(const LoadBlock&) = delete;
  LoadBlock& operator=(const LoadBlock&) = delete;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* at, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  char* block_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

}  // namespace sorv
