/*
 * Classifies bytes a block of kScanBlock (64) at a time. For cipher file bytes it marks "q", CR
 * and LF and stops at the first block holding anything else; for text it marks candidate lead
 * bytes, trail bytes and CRs. scanTokenBlocks and scanTextBlock dispatch on ScanPath to a scalar
 * loop or to SSE2 or AVX2 code. The vector code builds the same 64-bit masks from 16- or 32-byte
 * movemasks. The vector code exists only on x86-64, and every other case falls to scalar.
 */
#include "shared/cipher_token_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "shared/char_code.h"

namespace sorv {
namespace {

constexpr bool isHexDigit(unsigned char byte) noexcept {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

// Returns the index of the first block holding a byte that is not a digit, "q", CR or LF. events
// is left unwritten for that block and those after it. For example, a space at byte 70 returns 1
// with only events[0] set.
std::size_t scanScalar(const char* at, std::size_t blocks, std::uint64_t* events) noexcept {
  for (std::size_t block = 0; block < blocks; ++block) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      const auto byte = static_cast<unsigned char>(at[block * kScanBlock + i]);
      if (byte == 'q' || byte == '\r' || byte == '\n') {
        // Bit i stands for byte i: a block opening "12q\r\n" sets bits 2, 3 and 4, giving 0x1C in
        // its low bits.
        mask |= std::uint64_t{1} << i;
      } else if (!isHexDigit(byte)) {
        return block;
      }
    }
    events[block] = mask;
  }
  return blocks;
}

#if defined(__x86_64__)

// The comparisons are signed, so every byte from 0x80 up (the bytes of
// two-byte characters) is below '0' and matches none of the ranges.
inline __m128i inRange(__m128i bytes, char low, char high) noexcept {
  // Comparing above low-1 and below high+1 makes both ends inclusive: for '0' to '9' the test is
  // above '/' and below ':'.
  return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
}

// Sets `events` to the event bits of 16 bytes and returns the bits of the
// bytes that are either events or digits.
inline unsigned classify16(const char* at, unsigned& events) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('q')),
                                    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
  // Setting the 0x20 bit makes "A" to "F" read as "a" to "f" and no other byte either.
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i digits = _mm_or_si128(inRange(bytes, '0', '9'), inRange(lower, 'a', 'f'));
  // movemask packs the top bit of each byte's compare result into bits 0 to 15, so the returned
  // value is 0xFFFF exactly when all 16 bytes are usual.
  events = static_cast<unsigned>(_mm_movemask_epi8(ends));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ends, digits)));
}

std::size_t scanSse2(const char* at, std::size_t blocks, std::uint64_t* events) noexcept {
  for (std::size_t block = 0; block < blocks; ++block) {
    const char* const base = at + block * kScanBlock;
    std::uint64_t mask = 0;
    // Starts with all 16 bits set and ANDs in each 16-byte part, so one odd byte anywhere among
    // the four parts clears a bit. Part p's event bits land at bits 16p to 16p+15.
    unsigned usual = 0xFFFFu;
    for (std::size_t part = 0; part < kScanBlock / 16; ++part) {
      unsigned partEvents = 0;
      usual &= classify16(base + 16 * part, partEvents);
      mask |= std::uint64_t{partEvents} << (16 * part);
    }
    // The rejected block gets no events entry, matching scanScalar.
    if (usual != 0xFFFFu) return block;
    events[block] = mask;
  }
  return blocks;
}

__attribute__((target("avx2"))) inline __m256i inRange32(__m256i bytes, char low, char high) noexcept {
  // AVX2 has no less-than compare, so "below high+1" is written as high+1 greater than bytes.
  return _mm256_and_si256(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(static_cast<char>(low - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), bytes));
}

__attribute__((target("avx2"))) inline std::uint32_t classify32(const char* at, std::uint32_t& events) noexcept {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('q')),
                                       _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                                                       _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))));
  const __m256i lower = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
  const __m256i digits = _mm256_or_si256(inRange32(bytes, '0', '9'), inRange32(lower, 'a', 'f'));
  events = static_cast<std::uint32_t>(_mm256_movemask_epi8(ends));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(ends, digits)));
}

__attribute__((target("avx2"))) std::size_t scanAvx2(const char* at, std::size_t blocks,
                                                     std::uint64_t* events) noexcept {
  for (std::size_t block = 0; block < blocks; ++block) {
    const char* const base = at + block * kScanBlock;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // low covers bytes 0 to 31 and high covers bytes 32 to 63; they are joined into one 64-bit
    // mask below.
    const std::uint32_t usual = classify32(base, low) & classify32(base + 32, high);
    if (usual != 0xFFFFFFFFu) return block;
    events[block] = std::uint64_t{high} << 32 | low;
  }
  return blocks;
}

// The bytes from `low` to `high`, compared unsigned: flipping the top bit
// turns the unsigned order into the signed one SSE2 compares by.
inline __m128i inUnsignedRange(__m128i bytes, unsigned char low, unsigned char high) noexcept {
  // XOR with 0x80 maps 0x81 to 0x01 and 0x40 to 0xC0 (-64 signed). For low 0x81 the bound becomes
  // 0, so flipped > 0 means byte ≥ 0x81. For high 0xFC the bound is 0x7D, so flipped < 0x7D means
  // byte ≤ 0xFC.
  const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80)));
  return _mm_and_si128(
      _mm_cmpgt_epi8(flipped, _mm_set1_epi8(static_cast<char>((low ^ 0x80) - 1))),
      _mm_cmplt_epi8(flipped, _mm_set1_epi8(static_cast<char>((high ^ 0x80) + 1))));
}

TextBlockMasks scanTextSse2(const char* at) noexcept {
  TextBlockMasks masks;
  for (std::size_t part = 0; part < kScanBlock / 16; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    // These are candidate bits only: a byte such as 0x90 falls in both a lead range and a trail
    // range, so it is set in both masks.
    const __m128i leads = _mm_or_si128(inUnsignedRange(bytes, 0x81, 0x9F), inUnsignedRange(bytes, 0xE0, 0xFC));
    const __m128i trails = _mm_or_si128(inUnsignedRange(bytes, 0x40, 0x7E), inUnsignedRange(bytes, 0x80, 0xFC));
    const __m128i crs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
    const unsigned shift = static_cast<unsigned>(16 * part);
    masks.leads |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(leads))} << shift;
    masks.trails |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(trails))} << shift;
    masks.crs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(crs))} << shift;
  }
  return masks;
}

__attribute__((target("avx2"))) inline __m256i inUnsignedRange32(__m256i bytes, unsigned char low,
                                                                 unsigned char high) noexcept {
  const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_and_si256(
      _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(static_cast<char>((low ^ 0x80) - 1))),
      _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>((high ^ 0x80) + 1)), flipped));
}

__attribute__((target("avx2"))) TextBlockMasks scanTextAvx2(const char* at) noexcept {
  TextBlockMasks masks;
  for (std::size_t part = 0; part < kScanBlock / 32; ++part) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * part));
    const __m256i leads =
        _mm256_or_si256(inUnsignedRange32(bytes, 0x81, 0x9F), inUnsignedRange32(bytes, 0xE0, 0xFC));
    const __m256i trails =
        _mm256_or_si256(inUnsignedRange32(bytes, 0x40, 0x7E), inUnsignedRange32(bytes, 0x80, 0xFC));
    const __m256i crs = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'));
    const unsigned shift = static_cast<unsigned>(32 * part);
    // Casting to uint32_t before widening keeps a set bit 31 (byte 31 of a part) from
    // sign-extending into the upper 32 bits of the mask.
    masks.leads |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(leads))} << shift;
    masks.trails |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(trails))} << shift;
    masks.crs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(crs))} << shift;
  }
  return masks;
}

#endif

// Tests each byte with isLeadByte and isTrailByte, where the vector kernels write the same tests
// as byte ranges.
TextBlockMasks scanTextScalar(const char* at) noexcept {
  TextBlockMasks masks;
  for (std::size_t i = 0; i < kScanBlock; ++i) {
    const auto byte = static_cast<unsigned char>(at[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (isLeadByte(byte)) masks.leads |= bit;
    if (isTrailByte(byte)) masks.trails |= bit;
    if (byte == '\r') masks.crs |= bit;
  }
  return masks;
}

}  // namespace

TextBlockMasks scanTextBlock(const char* at, ScanPath kernel) noexcept {
  switch (kernel) {
#if defined(__x86_64__)
    case ScanPath::Sse2:
      return scanTextSse2(at);
    case ScanPath::Avx2:
      return scanTextAvx2(at);
#endif
    // Serves Scalar, and Sse2 or Avx2 in builds that are not x86-64.
    default:
      return scanTextScalar(at);
  }
}

std::size_t scanTokenBlocks(const char* at, std::size_t blocks, std::uint64_t* events,
                            ScanPath kernel) noexcept {
  switch (kernel) {
#if defined(__x86_64__)
    case ScanPath::Sse2:
      return scanSse2(at, blocks, events);
    case ScanPath::Avx2:
      return scanAvx2(at, blocks, events);
#endif
    default:
      return scanScalar(at, blocks, events);
  }
}

}  // namespace sorv
