#include "shared/cipher_encipher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shared/char_code.h"
#include "shared/cipher_token_scan.h"
#include "shared/text_lines.h"

namespace sorv {
namespace {

constexpr char kTokenEnd = 'q';
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
constexpr char kUpperHex[] = "0123456789ABCDEF";

// The upper-case digits of every byte value, two characters each.
constexpr std::array<std::array<char, 2>, 256> makeHexPairs() {
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {kUpperHex[i >> 4], kUpperHex[i & 0xFu]};
  return pairs;
}
constexpr std::array<std::array<char, 2>, 256> kHexPairs = makeHexPairs();

// Writes the token of the enciphered value `t` (a sum of two CharCodes, so
// in -65536..65535) at `out`, which has room for five bytes, and returns its
// end: a negative t as the four digits of t + 65536, any other as its digits
// without leading zeros, then "q". Within that range both are the low 16 bits
// of t. Four digits are always written, the significant ones first, and the
// "q" lands where they end: a loop or a branch on the number of digits would
// be guessed wrong for every other one-byte character.
char* putToken(std::int32_t t, char* out) noexcept {
  const std::uint32_t bits = static_cast<std::uint16_t>(t);
  const unsigned digits = (static_cast<unsigned>(std::bit_width(bits | 1u)) + 3) / 4;
  const std::uint32_t aligned = bits << (16 - 4 * digits);
  std::memcpy(out, kHexPairs[aligned >> 8].data(), 2);
  std::memcpy(out + 2, kHexPairs[aligned & 0xFFu].data(), 2);
  out[digits] = kTokenEnd;
  return out + digits + 1;
}

// Gathers the file's bytes in a chunk that is handed on once it is full; the
// slack holds the token or line break that crosses the mark, with room to
// spare for a token written as a whole 8-byte word.
class Chunk {
 public:
  explicit Chunk(const std::function<void(std::string_view)>& handOn)
      : handOn_(handOn), bytes_(kChunkSize + 8, '\0') {}

  char* begin() noexcept { return begin_; }
  // Once the bytes written reach it, the chunk is handed on.
  char* limit() noexcept { return begin_ + kChunkSize; }

  // Hands on the bytes up to `end` and returns where the next go.
  char* handOn(char* end) {
    handOn_({begin_, static_cast<std::size_t>(end - begin_)});
    return begin_;
  }
  char* handOnWhenFull(char* end) { return end >= limit() ? handOn(end) : end; }

 private:
  const std::function<void(std::string_view)>& handOn_;
  std::string bytes_;
  char* const begin_ = bytes_.data();
};

// Walks a text fed in pieces as forEachCodeOfLines walks the whole text:
// code(c) for every character of every line, lineEnd() after each line. A
// two-byte character, or a CR and the character it passes over, may be split
// between two pieces; the lead byte that ends a piece waits for the next.
template <typename OnCode, typename OnLineEnd>
class CodeWalker {
 public:
  CodeWalker(OnCode& code, OnLineEnd& lineEnd) noexcept : code_(code), lineEnd_(lineEnd) {}

  void feed(std::string_view piece) {
    const std::size_t size = piece.size();
    if (size == 0) return;
    std::size_t pos = 0;
    if (pendingLead_ != 0) {
      const auto second = static_cast<unsigned char>(piece[0]);
      if (isTrailByte(second)) {
        code_(static_cast<CharCode>(static_cast<std::int32_t>(pendingLead_ * 256u + second) - 65536));
        pos = 1;
      } else {
        code_(static_cast<CharCode>(pendingLead_));
      }
      pendingLead_ = 0;
    } else if (skipping_ == Skip::TrailAfterLead) {
      skipping_ = Skip::Nothing;
      if (isTrailByte(static_cast<unsigned char>(piece[0]))) pos = 1;
    } else if (skipping_ == Skip::Character && !passOver(piece, pos)) {
      return;
    }
    while (pos < size) {
      const auto first = static_cast<unsigned char>(piece[pos]);
      if (first == '\r') {
        lineEnd_();
        lineOpen_ = false;
        pos += 1;
        skipping_ = Skip::Character;
        if (!passOver(piece, pos)) return;
        continue;
      }
      lineOpen_ = true;
      if (pos + 1 == size && isLeadByte(first)) {
        pendingLead_ = first;
        return;
      }
      // As forEachCodeOfLines: the length is computed, not branched on.
      const auto second = static_cast<unsigned char>(pos + 1 < size ? piece[pos + 1] : '\0');
      const unsigned pair = unsigned{isLeadByte(first)} & unsigned{isTrailByte(second)};
      const std::int32_t pairPart = static_cast<std::int32_t>(first * 255u + second) - 65536;
      code_(static_cast<CharCode>(static_cast<std::int32_t>(first) + (-static_cast<std::int32_t>(pair) & pairPart)));
      pos += 1 + pair;
    }
  }

  // A lead byte at the very end stands alone; an unfinished last line ends.
  void finish() {
    if (pendingLead_ != 0) code_(static_cast<CharCode>(pendingLead_));
    pendingLead_ = 0;
    if (lineOpen_) lineEnd_();
    lineOpen_ = false;
  }

 private:
  enum class Skip {
    Nothing,
    Character,       // the character after a CR, still to come
    TrailAfterLead,  // a lead byte after a CR ended its piece: its trail byte, if one comes
  };

  // Passes over the character at `pos` that a CR leaves unread; false when
  // the piece ends before it is known where that character ends.
  bool passOver(std::string_view piece, std::size_t& pos) {
    if (pos == piece.size()) return false;
    skipping_ = Skip::Nothing;
    if (isLeadByte(static_cast<unsigned char>(piece[pos])) && pos + 1 == piece.size()) {
      skipping_ = Skip::TrailAfterLead;
      pos = piece.size();
      return false;
    }
    pos += characterLength(piece, pos);
    return true;
  }

  OnCode& code_;
  OnLineEnd& lineEnd_;
  unsigned pendingLead_ = 0;  // a lead byte that ended a piece, or 0 (never a lead byte)
  Skip skipping_ = Skip::Nothing;
  bool lineOpen_ = false;
};

char* encipherByDigits(std::string_view text, const CipherKey& key, Chunk& chunk) {
  char* out = chunk.begin();
  std::size_t position = 0;
  forEachCodeOfLines(
      text,
      [&](CharCode code) {
        out = chunk.handOnWhenFull(putToken(std::int32_t{code} + key.keyCode(position), out));
        position = key.nextPosition(position);
      },
      [&] { out = chunk.handOnWhenFull(std::copy(kLineBreak.begin(), kLineBreak.end(), out)); });
  return out;
}

// The upper-case digits of every byte value as the 16-bit word whose store
// on a little-endian machine writes them, the first digit at the lower address.
constexpr std::array<std::uint16_t, 256> makeHexWords() {
  std::array<std::uint16_t, 256> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(kHexPairs[i][0]) |
                                          static_cast<unsigned char>(kHexPairs[i][1]) << 8);
  }
  return words;
}
constexpr std::array<std::uint16_t, 256> kHexWords = makeHexWords();

// putToken's bytes as one 64-bit word to store (little-endian), and how many
// of them are the token. The digits come from a table of 512 bytes, which
// stays in the processor's nearest cache: a table of every token would be
// half a megabyte, and the tokens of a text of many kanji go all over it.
struct TokenWord {
  std::uint64_t bytes;
  std::uint32_t length;
};
inline TokenWord tokenWord(std::uint32_t bits) noexcept {
  const auto digits = (static_cast<std::uint32_t>(std::bit_width(bits | 1u)) + 3) / 4;
  const std::uint32_t aligned = bits << (16 - 4 * digits);
  const std::uint32_t four = std::uint32_t{kHexWords[aligned >> 8 & 0xFFu]} |
                             std::uint32_t{kHexWords[aligned & 0xFFu]} << 16;
  const std::uint32_t significant = four & (0xFFFFFFFFu >> (32 - 8 * digits));
  return {std::uint64_t{significant} | std::uint64_t{static_cast<unsigned char>(kTokenEnd)} << (8 * digits),
          digits + 1};
}

// As encipherByDigits, cutting the text into lines and characters as
// forEachCodeOfLines does, and writing each token by one store of a word.
// The lead bytes, trail bytes and CRs of 64 bytes at a time are found by
// `kernel`, so the step from one character to the next is a shift of a mask,
// not a load of the byte and a test of it; the last 64 bytes or less go
// character by character, each line's end found by memchr. Little-endian
// only, as the kernels that call it are x86-64 only.
char* encipherByBlocks(std::string_view text, const CipherKey& givenKey, Chunk& chunk, ScanPath kernel) {
  // Copies and locals, which the stores of the tokens cannot be taken to change.
  const CipherKey key = givenKey;
  char* out = chunk.begin();
  char* const limit = chunk.limit();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t position = 0;
  std::size_t pos = 0;  // always where a character starts
  bool lineOpen = false;  // a character was written since the last line break
  const auto putTokenOf = [&](std::uint32_t code) {
    const auto keyCode = static_cast<std::uint32_t>(std::int32_t{key.keyCode(position)});
    const TokenWord token = tokenWord((code + keyCode) & 0xFFFFu);
    std::memcpy(out, &token.bytes, sizeof token.bytes);
    out += token.length;
    if (out >= limit) out = chunk.handOn(out);
    position = key.nextPosition(position);
  };
  // The byte after a block tells whether its last byte opens a two-byte character.
  while (size - pos > kScanBlock) {
    const unsigned char* const block = bytes + pos;
    const TextBlockMasks masks = scanTextBlock(text.data() + pos, kernel);
    const std::uint64_t nextTrails =
        masks.trails >> 1 | std::uint64_t{isTrailByte(block[kScanBlock])} << (kScanBlock - 1);
    // Bit j: byte j and the byte after it form a two-byte character, if one starts at j.
    const std::uint64_t pairs = masks.leads & nextTrails;
    std::size_t i = 0;
    while (i < kScanBlock) {
      if ((masks.crs >> i & 1u) != 0) {
        out = chunk.handOnWhenFull(std::copy(kLineBreak.begin(), kLineBreak.end(), out));
        lineOpen = false;
        // The CR ends the line; the character after it is passed over unread.
        ++i;
        if (pos + i < size) i += characterLength(text, pos + i);
        continue;
      }
      const auto pair = static_cast<std::uint32_t>(pairs >> i & 1u);
      const std::uint32_t first = block[i];
      // A two-byte character's code is lead * 256 + trail - 65536, and its
      // low 16 bits are all the token needs. block[i + 1] is at most the byte
      // after the block.
      putTokenOf(first << (8 * pair) | (std::uint32_t{block[i + 1]} & (0u - pair)));
      lineOpen = true;
      i += 1 + pair;
    }
    pos += i;
  }
  if (pos >= size) {
    if (lineOpen) out = chunk.handOnWhenFull(std::copy(kLineBreak.begin(), kLineBreak.end(), out));
    return out;
  }
  while (pos < size) {
    const void* cr = std::memchr(bytes + pos, '\r', size - pos);
    const std::size_t lineEnd = cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - bytes) : size;
    // The line's last character never pairs with the CR after it, which is
    // no trail byte: the CR (or a zero past the text's end) is read as the
    // second byte of a character that is one byte.
    while (pos < lineEnd) {
      const std::uint32_t first = bytes[pos];
      const std::uint32_t second = pos + 1 < size ? bytes[pos + 1] : 0u;
      const std::uint32_t pair = std::uint32_t{isLeadByte(static_cast<unsigned char>(first))} &
                                 std::uint32_t{isTrailByte(static_cast<unsigned char>(second))};
      // A two-byte character's code is lead * 256 + trail - 65536, and its low
      // 16 bits are all the token needs.
      putTokenOf(first << (8 * pair) | (second & (0u - pair)));
      pos += 1 + pair;
    }
    out = chunk.handOnWhenFull(std::copy(kLineBreak.begin(), kLineBreak.end(), out));
    if (pos >= size) break;
    // The CR ends the line; the character after it is passed over unread.
    pos = lineEnd + 1;
    if (pos < size) pos += characterLength(text, pos);
  }
  return out;
}

}  // namespace

void encipherText(std::string_view text, const CipherKey& key,
                  const std::function<void(std::string_view)>& handOn, ScanPath kernel) {
  Chunk chunk(handOn);
  chunk.handOn(kernel == ScanPath::Scalar ? encipherByDigits(text, key, chunk)
                                              : encipherByBlocks(text, key, chunk, kernel));
}

void encipherPieces(const TextSource& text, const CipherKey& key,
                    const std::function<void(std::string_view)>& handOn) {
  Chunk chunk(handOn);
  char* out = chunk.begin();
  std::size_t position = 0;
  auto onCode = [&](CharCode code) {
    out = chunk.handOnWhenFull(putToken(std::int32_t{code} + key.keyCode(position), out));
    position = key.nextPosition(position);
  };
  auto onLineEnd = [&] { out = chunk.handOnWhenFull(std::copy(kLineBreak.begin(), kLineBreak.end(), out)); };
  CodeWalker walker(onCode, onLineEnd);
  text.forEachPiece([&](std::string_view piece) { walker.feed(piece); });
  walker.finish();
  chunk.handOn(out);
}

}  // namespace sorv
