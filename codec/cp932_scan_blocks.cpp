#include "codec/cp932_scan_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <iterator>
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
  // Lead bytes whose pair with the next byte must be looked up in the table
  // (all of them when the bits do not sort them out).
  std::uint64_t lookUp;
  // Lead bytes whose pair with the next byte is known to read as no character.
  std::uint64_t unmapped;
};

// The rows of hiragana, katakana and punctuation, which have gaps and fill
// most of a Japanese text: the trail bytes each maps, as a set a byte
// shuffle looks up. A trail byte t is in the set when bit (t >> 4) & 7 of
// `low[t & 15]` (t below 0x80) or of `high[t & 15]` (t from 0x80) is set.
inline constexpr unsigned char kShuffledRows[] = {0x81, 0x82, 0x83};

struct TrailSet {
  alignas(16) std::uint8_t low[16];
  alignas(16) std::uint8_t high[16];
};

// What the AVX2 path looks up by byte shuffles. Which lead bytes have rows
// with gaps besides the shuffled ones: `gapRows[low nibble]` has bit (high
// nibble - 8) set for each, and `gapBits[high nibble]` is that bit (none for
// the high nibbles below 8, where no lead byte is). `nibbleBits[n]` is
// bit n & 7.
struct ShuffleTables {
  alignas(16) std::uint8_t gapRows[16];
  alignas(16) std::uint8_t gapBits[16];
  alignas(16) std::uint8_t nibbleBits[16];
  TrailSet rows[std::size(kShuffledRows)];

  explicit ShuffleTables(const Cp932Characters& characters) : gapRows{}, gapBits{}, nibbleBits{}, rows{} {
    for (unsigned high = 0; high < 16; ++high) {
      nibbleBits[high] = static_cast<std::uint8_t>(1u << (high & 7));
      if (high < 8) continue;
      gapBits[high] = static_cast<std::uint8_t>(1u << (high - 8));
      for (unsigned low = 0; low < 16; ++low) {
        const auto lead = static_cast<unsigned char>(high << 4 | low);
        const bool shuffled = std::find(std::begin(kShuffledRows), std::end(kShuffledRows), lead) != std::end(kShuffledRows);
        if (characters.rowHasGaps(lead) && !shuffled) {
          gapRows[low] = static_cast<std::uint8_t>(gapRows[low] | 1u << (high - 8));
        }
      }
    }
    for (std::size_t row = 0; row < std::size(kShuffledRows); ++row) {
      for (unsigned trail = 0; trail < 256; ++trail) {
        if (!characters.pair(kShuffledRows[row], static_cast<unsigned char>(trail))) continue;
        std::uint8_t* const half = trail < 0x80 ? rows[row].low : rows[row].high;
        half[trail & 15] = static_cast<std::uint8_t>(half[trail & 15] | 1u << ((trail >> 4) & 7));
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
  // A lead byte last takes the byte after the block as its trail; a CR last
  // takes a LF there. Neither is guessed at by a branch: in Japanese text
  // the first is as likely as not.
  const std::uint64_t leadLast = leads >> 63;
  const std::uint64_t crLfLast = bits.cr >> 63 & std::uint64_t{bytes[at + 64] == '\n'};
  std::uint64_t broken = ((leads << 1) & ~bits.trail) | (leads & bits.unmapped) |
                         (leadLast & std::uint64_t{!isTrailByte(bytes[at + 64])});
  const std::uint64_t crLfs = bits.lf & (bits.cr << 1);
  const std::size_t next = at + 64 + (leadLast | crLfLast);
  for (std::uint64_t look = leads & bits.lookUp; look != 0; look &= look - 1) {
    const std::size_t lead = at + static_cast<std::size_t>(std::countr_zero(look));
    broken |= std::uint64_t{!characters.pair(bytes[lead], bytes[lead + 1])};
  }
  if (broken != 0) return scanCp932Span(characters, text, at, at + 64, scan);
  scan.lineEnds += static_cast<std::uint64_t>(std::popcount(bits.cr) + std::popcount(bits.lf & ~crLfs));
  scan.crLfs += static_cast<std::uint64_t>(std::popcount(crLfs)) + crLfLast;
  return next;
}

template <typename Bits>
[[gnu::always_inline]] inline Cp932Scan scanBlocks(const Cp932Characters& characters, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const ShuffleTables tables(characters);
  Cp932Scan scan;
  std::size_t at = 0;
  // Each block looks at the byte after it too.
  while (text.size() - at > 64) at = scanBlock(characters, text, at, Bits::of(bytes + at, tables), scan);
  scanCp932Span(characters, text, at, text.size(), scan);
  return scan;
}

// For unsigned bytes: low <= byte <= high, as all ones.
inline __m128i inRange(__m128i v, unsigned char low, unsigned char high) {
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low)));
  return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(high - low))), shifted);
}

struct Sse2Bits {
  static BlockBits of(const unsigned char* at, const ShuffleTables&) {
    BlockBits bits{0, 0, 0, 0, ~std::uint64_t{0}, 0};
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

__attribute__((target("avx2"))) inline __m256i broadcast(const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

struct Avx2Bits {
  __attribute__((target("avx2"))) static BlockBits of(const unsigned char* at, const ShuffleTables& tables) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i gapRows = broadcast(tables.gapRows);
    const __m256i gapBits = broadcast(tables.gapBits);
    const __m256i nibbleBits = broadcast(tables.nibbleBits);
    __m256i lead[2], trail[2], cr[2], lf[2], noGap[2], unmapped[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * half));
      const __m256i low = _mm256_and_si256(v, nibble);
      const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
      lead[half] = _mm256_or_si256(inRange256(v, 0x81, 0x9F), inRange256(v, 0xE0, 0xFC));
      trail[half] = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)), inRange256(v, 0x40, 0xFC));
      cr[half] = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'));
      lf[half] = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'));
      const __m256i gap = _mm256_and_si256(_mm256_shuffle_epi8(gapRows, low), _mm256_shuffle_epi8(gapBits, high));
      noGap[half] = _mm256_cmpeq_epi8(gap, _mm256_setzero_si256());
      // Each byte's next byte, as a trail byte looked up in the set of the
      // shuffled row its lead byte opens.
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * half + 1));
      const __m256i nextLow = _mm256_and_si256(next, nibble);
      const __m256i nextBit = _mm256_shuffle_epi8(nibbleBits, _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble));
      unmapped[half] = _mm256_setzero_si256();
      for (std::size_t row = 0; row < std::size(kShuffledRows); ++row) {
        const __m256i rowBits = _mm256_blendv_epi8(_mm256_shuffle_epi8(broadcast(tables.rows[row].low), nextLow),
                                                   _mm256_shuffle_epi8(broadcast(tables.rows[row].high), nextLow), next);
        const __m256i missing = _mm256_cmpeq_epi8(_mm256_and_si256(rowBits, nextBit), _mm256_setzero_si256());
        const __m256i inRow = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kShuffledRows[row])));
        unmapped[half] = _mm256_or_si256(unmapped[half], _mm256_and_si256(inRow, missing));
      }
    }
    return {bits256(lead[0], lead[1]), bits256(trail[0], trail[1]), bits256(cr[0], cr[1]),
            bits256(lf[0], lf[1]), ~bits256(noGap[0], noGap[1]), bits256(unmapped[0], unmapped[1])};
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
