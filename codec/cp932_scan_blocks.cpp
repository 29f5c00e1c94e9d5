#include "codec/cp932_scan_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "shared/char_code.h"

namespace sorv {
namespace {

// What a block scan needs to know of 64 bytes, a bit a byte, the first
// byte lowest.
struct BlockBits {
  std::uint64_t lead;   // isLeadByte
  std::uint64_t trail;  // isTrailByte
  std::uint64_t cr;
  std::uint64_t lf;
  std::uint64_t gaps;  // lead bytes whose pairs need the table (all ones when not sorted out)
};

// Which lead bytes have rows with gaps, in the form a byte shuffle looks up:
// `rows[low nibble]` has bit (high nibble - 8) set for each such lead byte,
// and `bits[high nibble]` is that bit (none for the high nibbles below 8,
// where no lead byte is).
struct GapTable {
  alignas(16) std::uint8_t rows[16];
  alignas(16) std::uint8_t bits[16];

  explicit GapTable(const Cp932Characters& characters) : rows{}, bits{} {
    for (unsigned high = 8; high < 16; ++high) {
      bits[high] = static_cast<std::uint8_t>(1u << (high - 8));
      for (unsigned low = 0; low < 16; ++low) {
        if (characters.rowHasGaps(static_cast<unsigned char>(high << 4 | low))) {
          rows[low] = static_cast<std::uint8_t>(rows[low] | 1u << (high - 8));
        }
      }
    }
  }
};

// The lead bytes of `lead` where a character starts, given that the first
// byte starts one. In a run of lead bytes (each of them also a trail byte)
// the first starts a character and takes the next as its trail, so the
// starts are every other byte from the run's first; the byte after a run
// that is no lead byte always ends a character, so every run begins at a
// start.
inline std::uint64_t leadStarts(std::uint64_t lead) {
  constexpr std::uint64_t even = 0x5555555555555555;
  const std::uint64_t runStarts = lead & ~(lead << 1);
  // Adding a run's first bit carries through the run and clears it: what
  // the sum clears is the runs that begin on an even byte.
  const std::uint64_t evenRuns = lead & ~(lead + (runStarts & even));
  return (evenRuns & even) | (lead & ~evenRuns & ~even);
}

// One block of 64 bytes from `at`, a character's start, with a byte after it:
// either every character in it is whole and mapped, and its line ends are
// counted from the bits, or the plain loop takes the block. Returns where
// the next character starts.
[[gnu::always_inline]] inline std::size_t scanBlock(const Cp932Characters& characters, std::string_view text,
                                                    std::size_t at, const BlockBits& bits, Cp932Scan& scan) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::uint64_t leads = leadStarts(bits.lead);
  std::uint64_t broken = (leads << 1) & ~bits.trail;
  const std::uint64_t crLfs = bits.lf & (bits.cr << 1);
  std::uint64_t crLfCount = static_cast<std::uint64_t>(std::popcount(crLfs));
  std::size_t next = at + 64;
  if ((leads >> 63) != 0) {
    broken |= std::uint64_t{!isTrailByte(bytes[at + 64])};
    next = at + 65;
  } else if ((bits.cr >> 63) != 0 && bytes[at + 64] == '\n') {
    ++crLfCount;
    next = at + 65;
  }
  for (std::uint64_t look = leads & bits.gaps; look != 0; look &= look - 1) {
    const std::size_t lead = at + static_cast<std::size_t>(std::countr_zero(look));
    broken |= std::uint64_t{!characters.pair(bytes[lead], bytes[lead + 1])};
  }
  if (broken != 0) return scanCp932Span(characters, text, at, at + 64, scan);
  scan.lineEnds += static_cast<std::uint64_t>(std::popcount(bits.cr) + std::popcount(bits.lf & ~crLfs));
  scan.crLfs += crLfCount;
  return next;
}

template <typename Bits>
[[gnu::always_inline]] inline Cp932Scan scanBlocks(const Cp932Characters& characters, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const GapTable gaps(characters);
  Cp932Scan scan;
  std::size_t at = 0;
  // Each block looks at the byte after it too.
  while (text.size() - at > 64) at = scanBlock(characters, text, at, Bits::of(bytes + at, gaps), scan);
  scanCp932Span(characters, text, at, text.size(), scan);
  return scan;
}

// For unsigned bytes: low <= byte <= high, as all ones.
inline __m128i inRange(__m128i v, unsigned char low, unsigned char high) {
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low)));
  return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(high - low))), shifted);
}

struct Sse2Bits {
  static BlockBits of(const unsigned char* at, const GapTable&) {
    BlockBits bits{0, 0, 0, 0, ~std::uint64_t{0}};
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      const auto shift = static_cast<unsigned>(16 * part);
      const auto bitsOf = [shift](__m128i mask) {
        return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))} << shift;
      };
      bits.lead |= bitsOf(_mm_or_si128(inRange(v, 0x81, 0x9F), inRange(v, 0xE0, 0xFC)));
      bits.trail |= bitsOf(_mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)), inRange(v, 0x40, 0xFC)));
      bits.cr |= bitsOf(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
      bits.lf |= bitsOf(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    }
    return bits;
  }
};

__attribute__((target("avx2"))) inline __m256i inRange256(__m256i v, unsigned char low, unsigned char high) {
  const __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(low)));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(shifted, _mm256_set1_epi8(static_cast<char>(high - low))), shifted);
}

__attribute__((target("avx2"))) inline std::uint64_t bits256(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

struct Avx2Bits {
  __attribute__((target("avx2"))) static BlockBits of(const unsigned char* at, const GapTable& table) {
    const __m256i v[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))};
    const __m256i rows = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table.rows)));
    const __m256i rowBits = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table.bits)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i lead[2], trail[2], cr[2], lf[2], noGap[2];
    for (int half = 0; half < 2; ++half) {
      lead[half] = _mm256_or_si256(inRange256(v[half], 0x81, 0x9F), inRange256(v[half], 0xE0, 0xFC));
      trail[half] = _mm256_andnot_si256(_mm256_cmpeq_epi8(v[half], _mm256_set1_epi8(0x7F)), inRange256(v[half], 0x40, 0xFC));
      cr[half] = _mm256_cmpeq_epi8(v[half], _mm256_set1_epi8('\r'));
      lf[half] = _mm256_cmpeq_epi8(v[half], _mm256_set1_epi8('\n'));
      const __m256i row = _mm256_shuffle_epi8(rows, _mm256_and_si256(v[half], nibble));
      const __m256i bit = _mm256_shuffle_epi8(rowBits, _mm256_and_si256(_mm256_srli_epi16(v[half], 4), nibble));
      noGap[half] = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
    }
    return {bits256(lead[0], lead[1]), bits256(trail[0], trail[1]), bits256(cr[0], cr[1]), bits256(lf[0], lf[1]),
            ~bits256(noGap[0], noGap[1])};
  }
};

}  // namespace

Cp932Scan scanCp932Sse2(const Cp932Characters& characters, std::string_view text) {
  return scanBlocks<Sse2Bits>(characters, text);
}

__attribute__((target("avx2"))) Cp932Scan scanCp932Avx2(const Cp932Characters& characters, std::string_view text) {
  return scanBlocks<Avx2Bits>(characters, text);
}

}  // namespace sorv

#endif
