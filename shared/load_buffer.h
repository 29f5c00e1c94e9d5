// Memory that a load reads a file into and that the text it becomes can keep:
// the bytes stand after some room, so that whoever cuts them into pieces of
// its own may put each piece in front of what is still to be cut, in the same
// pages, rather than in fresh memory of the file's size.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace sorv {

// The headroom a load leaves before `capacity` bytes: enough for a text cut
// into chunks of up to 64 KiB, each taking a few bytes more than it holds, to
// put every chunk in front of the bytes still to be cut without overlapping
// them. Whoever keeps the buffer checks that the room suffices for its cuts.
constexpr std::size_t loadHeadroomFor(std::size_t capacity) noexcept {
  return (std::size_t{128} << 10) + capacity / 4096;
}

class LoadBuffer {
 public:
  LoadBuffer() noexcept = default;
  // Room for `capacity` bytes after `headroom` bytes. Throws std::bad_alloc
  // when the system gives no memory. Its pages are untouched until written.
  LoadBuffer(std::size_t headroom, std::size_t capacity);
  ~LoadBuffer();
  LoadBuffer(LoadBuffer&& other) noexcept;
  LoadBuffer& operator=(LoadBuffer&& other) noexcept;
  LoadBuffer(const LoadBuffer&) = delete;
  LoadBuffer& operator=(const LoadBuffer&) = delete;

  // The bytes held, after the headroom.
  char* data() noexcept { return start_ + headroom_; }
  std::string_view bytes() const noexcept { return {start_ + headroom_, size_}; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t headroom() const noexcept { return headroom_; }

  // How many of the bytes hold text: at most capacity().
  void setSize(std::size_t size) noexcept { size_ = size < capacity_ ? size : capacity_; }
  // Room for `capacity` bytes, the bytes held kept (the memory may move).
  // Throws std::bad_alloc.
  void grow(std::size_t capacity);

  // The whole memory, headroom and all, given to an owner that unmaps it
  // (munmap) itself; this buffer is empty afterwards.
  std::pair<char*, std::size_t> release() noexcept;

 private:
  void unmap() noexcept;

  char* start_ = nullptr;
  std::size_t headroom_ = 0;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace sorv
