#include "shared/load_buffer.h"

#include <sys/mman.h>

#include <new>

namespace sorv {

// Mapped rather than taken from the heap: the pages come from the system
// when first written, and an owner that keeps the text gives them back as
// one. A large buffer asks for large pages (a hint only): where each page's
// first touch costs microseconds, as in a virtual machine, a program that
// loaded 256 MiB into ordinary pages took half as long again on screen.
LoadBuffer::LoadBuffer(std::size_t headroom, std::size_t capacity) : headroom_(headroom), capacity_(capacity) {
  if (headroom + capacity == 0) return;
  void* const mapped = ::mmap(nullptr, headroom + capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  start_ = static_cast<char*>(mapped);
  constexpr std::size_t kLargePagesFrom = std::size_t{8} << 20;
  if (headroom + capacity >= kLargePagesFrom) ::madvise(mapped, headroom + capacity, MADV_HUGEPAGE);
}

LoadBuffer::~LoadBuffer() { unmap(); }

LoadBuffer::LoadBuffer(LoadBuffer&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)),
      headroom_(std::exchange(other.headroom_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

LoadBuffer& LoadBuffer::operator=(LoadBuffer&& other) noexcept {
  if (this != &other) {
    unmap();
    start_ = std::exchange(other.start_, nullptr);
    headroom_ = std::exchange(other.headroom_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void LoadBuffer::grow(std::size_t capacity) {
  if (capacity <= capacity_) return;
  if (start_ == nullptr) {
    *this = LoadBuffer(headroom_, capacity);
    return;
  }
  void* const moved = ::mremap(start_, headroom_ + capacity_, headroom_ + capacity, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  start_ = static_cast<char*>(moved);
  capacity_ = capacity;
}

std::pair<char*, std::size_t> LoadBuffer::release() noexcept {
  const std::pair<char*, std::size_t> memory{start_, headroom_ + capacity_};
  start_ = nullptr;
  headroom_ = capacity_ = size_ = 0;
  return memory;
}

void LoadBuffer::unmap() noexcept {
  if (start_ != nullptr) ::munmap(start_, headroom_ + capacity_);
  start_ = nullptr;
}

}  // namespace sorv
