/*
 * Checks that every CR precedes an LF, and lists the offsets of CR LF pairs, with a plain byte
 * loop and, on x86-64, SSE2 and AVX2 versions. The vector versions turn each 64-byte block into
 * one bit per byte for CR and one for LF. They then test or list the CR bits whose next byte is
 * LF, and leave the tail of under 64 bytes to the plain loop. The public functions check that the
 * named path runs here, then dispatch on it.
 */
#include "shared/line_end_scan.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sorv {
namespace {

bool everyCrBeforeLfScalar(std::string_view bytes) {
  // A CR as the final byte fails, since no LF can follow it.
  for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos; cr = bytes.find('\r', cr + 1)) {
    if (cr + 1 == bytes.size() || bytes[cr + 1] != '\n') return false;
  }
  return true;
}

void appendCrLfOffsetsScalar(const char* begin, const char* end, const char* origin,
                             std::vector<std::uint16_t>& offsets) {
  for (const char* cr = begin; end - cr >= 2;) {
    // Searching one byte short of the end skips a final CR, which has nothing after it. A lone CR
    // moves the search on one byte, a CR LF two.
    cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<std::size_t>(end - cr - 1)));
    if (cr == nullptr) break;
    if (cr[1] == '\n') {
      // Offsets count from origin, not begin, so a tail scanned after the blocks keeps the whole
      // buffer's numbering.
      offsets.push_back(static_cast<std::uint16_t>(cr - origin));
      cr += 2;
    } else {
      ++cr;
    }
  }
}

#if defined(__x86_64__)

// The CRs and LFs of 64 bytes, a bit a byte, the first byte lowest.
struct LineEndBits {
  std::uint64_t cr;
  std::uint64_t lf;
};

struct Sse2Bits {
  static LineEndBits of(const char* at) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    LineEndBits bits{0, 0};
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      const auto shift = static_cast<unsigned>(16 * part);
      // Each movemask gives 16 bits, one per byte, and each part fills its own 16-bit lane of the
      // 64.
      bits.cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))} << shift;
      bits.lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))} << shift;
    }
    return bits;
  }
};

struct Avx2Bits {
  __attribute__((target("avx2"))) static LineEndBits of(const char* at) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const auto bitsOf = [](__m256i v, __m256i byte) __attribute__((target("avx2"))) {
      // The cast to 32 bits keeps a set top bit from sign-extending into the high half when it is
      // shifted and ORed.
      return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, byte)))};
    };
    return {bitsOf(low, cr) | bitsOf(high, cr) << 32, bitsOf(low, lf) | bitsOf(high, lf) << 32};
  }
};

// The CRs of the 64 bytes at `at` that a LF follows, the byte after them
// included when there is one.
template <typename Bits>
[[gnu::always_inline]] inline std::uint64_t crLfBits(const char* at, const char* end) {
  const LineEndBits bits = Bits::of(at);
  // Shifting the LF bits down one marks each byte whose next byte is LF: a CR at byte 5 and an LF
  // at byte 6 give bit 5 in both. Bit 63 comes from the byte after the block, read only when that
  // byte exists.
  const std::uint64_t lfAfter = bits.lf >> 1 | std::uint64_t{at + 64 < end && at[64] == '\n'} << 63;
  return bits.cr & lfAfter;
}

template <typename Bits>
[[gnu::always_inline]] inline bool everyCrBeforeLfBlocks(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  for (; end - at >= 64; at += 64) {
    const LineEndBits bits = Bits::of(at);
    if (bits.cr == 0) continue;
    const std::uint64_t lfAfter = bits.lf >> 1 | std::uint64_t{at + 64 < end && at[64] == '\n'} << 63;
    // One CR bit without a following LF fails the whole check; a CR that ends the buffer gets no
    // bit 63 and fails.
    if ((bits.cr & ~lfAfter) != 0) return false;
  }
  return everyCrBeforeLfScalar(std::string_view(at, static_cast<std::size_t>(end - at)));
}

template <typename Bits>
[[gnu::always_inline]] inline void appendCrLfOffsetsBlocks(std::string_view bytes,
                                                           std::vector<std::uint16_t>& offsets) {
  const char* const origin = bytes.data();
  const char* at = origin;
  const char* const end = at + bytes.size();
  for (; end - at >= 64; at += 64) {
    const auto base = static_cast<std::size_t>(at - origin);
    // crs & (crs - 1) clears the lowest set bit, so countr_zero yields the CR positions in rising
    // order.
    for (std::uint64_t crs = crLfBits<Bits>(at, end); crs != 0; crs &= crs - 1) {
      offsets.push_back(static_cast<std::uint16_t>(base + static_cast<std::size_t>(std::countr_zero(crs))));
    }
  }
  // An LF opening the tail belongs to a CR already counted in the last block, and the scalar loop
  // looks only for CRs, so nothing is counted twice.
  appendCrLfOffsetsScalar(at, end, origin, offsets);
}

bool everyCrBeforeLfSse2(std::string_view bytes) { return everyCrBeforeLfBlocks<Sse2Bits>(bytes); }

__attribute__((target("avx2"))) bool everyCrBeforeLfAvx2(std::string_view bytes) {
  return everyCrBeforeLfBlocks<Avx2Bits>(bytes);
}

void appendCrLfOffsetsSse2(std::string_view bytes, std::vector<std::uint16_t>& offsets) {
  appendCrLfOffsetsBlocks<Sse2Bits>(bytes, offsets);
}

__attribute__((target("avx2"))) void appendCrLfOffsetsAvx2(std::string_view bytes,
                                                          std::vector<std::uint16_t>& offsets) {
  appendCrLfOffsetsBlocks<Avx2Bits>(bytes, offsets);
}

#endif

// A path this processor cannot run is the caller's mistake, not a reason to
// take another quietly: a test that names it must not pass on the reference.
void requireRuns(ScanPath path) {
  if (!scanPathRuns(path)) throw std::invalid_argument(std::string("scan path not available here: ") + scanPathName(path));
}

}  // namespace

bool everyCrBeforeLf(std::string_view bytes, ScanPath path) {
  requireRuns(path);
  switch (path) {
#if defined(__x86_64__)
    case ScanPath::Sse2:
      return everyCrBeforeLfSse2(bytes);
    case ScanPath::Avx2:
      return everyCrBeforeLfAvx2(bytes);
#endif
    // Any other path that gets past requireRuns takes the plain loop.
    default:
      return everyCrBeforeLfScalar(bytes);
  }
}

void appendCrLfOffsets(std::string_view bytes, std::vector<std::uint16_t>& offsets, ScanPath path) {
  requireRuns(path);
  switch (path) {
#if defined(__x86_64__)
    case ScanPath::Sse2:
      return appendCrLfOffsetsSse2(bytes, offsets);
    case ScanPath::Avx2:
      return appendCrLfOffsetsAvx2(bytes, offsets);
#endif
    default:
      return appendCrLfOffsetsScalar(bytes.data(), bytes.data() + bytes.size(), bytes.data(), offsets);
  }
}

}  // namespace sorv
