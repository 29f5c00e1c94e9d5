// Replaces the global operator new and delete of a fuzzer so that blocks of
// more than 128 KiB are kept when freed and handed out again for the same size.
//
// Every file write and read of the core takes a buffer of 256 KiB to 1 MiB,
// whatever the file's size. AddressSanitizer gives each block over 128 KiB a
// fresh mapping whose shadow is poisoned on the way in and on the way out,
// close to a millisecond apiece on a virtual machine, which held the file
// fuzzers to a few hundred inputs a second. Keeping those few blocks costs only the detection of a use after
// free inside them; a read or write past their end still hits the redzone
// that the sanitizer's malloc put there.
#include <sanitizer/allocator_interface.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Above this the sanitizer's allocator maps every block on its own.
constexpr std::size_t kLargeBlock = (std::size_t{1} << 17) + 1;

struct Slot {
  void* block = nullptr;
  std::size_t size = 0;
};

// Plain aggregates with constant initialisation: usable by allocations made
// before main, and destroyed after every allocation that could use them.
std::array<Slot, 8> slots;
std::mutex slotsLock;

void* takeCached(std::size_t size) noexcept {
  if (size < kLargeBlock) return nullptr;
  const std::lock_guard<std::mutex> hold(slotsLock);
  for (Slot& slot : slots) {
    if (slot.block != nullptr && slot.size == size) {
      void* block = slot.block;
      slot.block = nullptr;
      return block;
    }
  }
  return nullptr;
}

bool keep(void* block) noexcept {
  const std::size_t size = __sanitizer_get_allocated_size(block);
  if (size < kLargeBlock) return false;
  const std::lock_guard<std::mutex> hold(slotsLock);
  for (Slot& slot : slots) {
    if (slot.block == nullptr) {
      slot = {block, size};
      return true;
    }
  }
  return false;
}

void* allocate(std::size_t size) noexcept {
  if (void* cached = takeCached(size)) return cached;
  return std::malloc(size == 0 ? 1 : size);
}

void release(void* block) noexcept {
  if (block == nullptr || keep(block)) return;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
