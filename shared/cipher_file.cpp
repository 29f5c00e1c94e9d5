#include "shared/cipher_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shared/atomic_file_writer.h"
#include "shared/text_lines.h"
#include "shared/whole_file.h"

namespace sorv {
namespace {

constexpr char kTokenEnd = 'q';
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
// Small enough to stay in the processor's cache between the read and the deciphering.
constexpr std::size_t kPieceSize = std::size_t{1} << 18;
constexpr char kUpperHex[] = "0123456789ABCDEF";

// The upper-case digits of every byte value, two characters each.
constexpr std::array<std::array<char, 2>, 256> makeHexPairs() {
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {kUpperHex[i >> 4], kUpperHex[i & 0xFu]};
  return pairs;
}
constexpr std::array<std::array<char, 2>, 256> kHexPairs = makeHexPairs();

// The sum of two CharCodes lies in -65536..65535, so a token has at most four digits.
constexpr std::size_t kLongestToken = 5;

// Writes the token of the enciphered value `t` (a sum of two CharCodes) at
// `out`, which has room for kLongestToken bytes, and returns its end: a
// negative t as the four digits of t + 65536, any other as its digits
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

constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> makeHexValues() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  for (int i = 0; i < 10; ++i) values[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values[static_cast<std::size_t>('A' + i)] = static_cast<std::uint8_t>(10 + i);
    values[static_cast<std::size_t>('a' + i)] = static_cast<std::uint8_t>(10 + i);
  }
  return values;
}
constexpr std::array<std::uint8_t, 256> kHexValues = makeHexValues();

// The value of one token's text (what stands between two "q"): its leading
// hexadecimal digits; up to four significant digits are a 16-bit two's
// complement number, more are a plain number (saturated far beyond any code).
class TokenValue {
 public:
  void add(unsigned char byte) noexcept {
    if (stopped_) return;
    const std::uint8_t digit = kHexValues[byte];
    if (digit == kNotHex) {
      stopped_ = true;
      return;
    }
    if (significantDigits_ == 0 && digit == 0) return;
    if (++significantDigits_ <= 8) value_ = value_ * 16 + digit;
  }

  std::int32_t value() const noexcept {
    if (significantDigits_ <= 4) {
      return value_ >= 0x8000 ? static_cast<std::int32_t>(value_) - 65536
                              : static_cast<std::int32_t>(value_);
    }
    if (significantDigits_ > 7) return 0x10000000;  // out of every range, without overflow
    return static_cast<std::int32_t>(value_);
  }

 private:
  std::uint32_t value_ = 0;
  int significantDigits_ = 0;
  bool stopped_ = false;
};

// Deciphers a cipher file's bytes fed in pieces of any size, as if its lines
// were cut at CR LF, CR or LF and each read character by character, cut as
// characterLength cuts them: a token, a two-byte character, or a CR and the
// LF after it may be split between two pieces.
class Decipherer {
 public:
  Decipherer(const CipherKey& key, std::string& text) noexcept : key_(key), text_(text) {}

  void feed(std::string_view bytes) {
    const char* next = bytes.data();
    const char* const end = next + bytes.size();
    while (next != end) {
      if (atTokenStart_ && !afterCr_ && end - next >= static_cast<std::ptrdiff_t>(kLongestToken)) {
        if (const char* after = takeWrittenToken(next)) {
          next = after;
          continue;
        }
      }
      takeByte(static_cast<unsigned char>(*next++));
    }
  }

  // Ends a last line that has no CR.
  void finish() {
    if (lineOpen_) endLine();
  }

  // Tokens deciphered so far, each into one character.
  std::uint64_t tokens() const noexcept { return tokens_; }

 private:
  // Takes the token at `at` if it is one the writer writes (one to four
  // digits and a "q", here at most kLongestToken bytes from `at`, all of which
  // are in the piece) and returns the byte after it, or returns nullptr and
  // leaves everything else to takeByte. The digits are looked at all at once:
  // a token of a one-byte character is shorter than one of a two-byte
  // character, and a loop over them would end where the processor guesses
  // wrong.
  const char* takeWrittenToken(const char* at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    const std::uint32_t d0 = kHexValues[bytes[0]];
    const std::uint32_t d1 = kHexValues[bytes[1]];
    const std::uint32_t d2 = kHexValues[bytes[2]];
    const std::uint32_t d3 = kHexValues[bytes[3]];
    const unsigned isDigit = unsigned{d0 != kNotHex} | unsigned{d1 != kNotHex} << 1 |
                             unsigned{d2 != kNotHex} << 2 | unsigned{d3 != kNotHex} << 3;
    const auto digits = static_cast<unsigned>(std::countr_one(isDigit));
    if (bytes[digits] != kTokenEnd) return nullptr;
    // The digits past the token's are shifted out; no digit at all gives 0.
    const std::uint32_t four = (d0 & 0xFu) << 12 | (d1 & 0xFu) << 8 | (d2 & 0xFu) << 4 | (d3 & 0xFu);
    const std::uint32_t value = four >> (4 * (4 - digits));
    // As TokenValue reads at most four digits: a 16-bit two's complement number.
    const std::int32_t code = static_cast<std::int32_t>(value) - (value >= 0x8000 ? 65536 : 0);
    appendCharacter(code);
    lineOpen_ = true;
    return at + digits + 1;
  }

  void takeByte(unsigned char byte) {
    if (afterCr_) {
      afterCr_ = false;
      if (byte == '\n') return;  // the rest of a CR LF
    }
    if (afterLead_) {
      afterLead_ = false;
      // The second byte of a two-byte character, which the lead byte already
      // made no digit of the token: even a "q" here ends nothing.
      if (isTrailByte(byte)) return;
    }
    if (byte == kTokenEnd) {
      appendCharacter(token_.value());
      token_ = TokenValue{};
      atTokenStart_ = true;
      lineOpen_ = true;
    } else if (byte == '\r') {
      endLine();
      afterCr_ = true;
    } else if (byte == '\n') {
      // The writer never writes LF alone, so one here is a CR LF that a
      // version-control system or a Unix tool turned into LF: read as a line
      // end, the file keeps its lines and the first character of each.
      endLine();
    } else {
      token_.add(byte);
      atTokenStart_ = false;
      lineOpen_ = true;
      afterLead_ = isLeadByte(byte);
    }
  }

  void appendCharacter(std::int32_t value) {
    ++tokens_;
    appendCharacterOf(value - key_.keyCode(position_), text_);
    position_ = key_.nextPosition(position_);
  }

  // Whatever is left of a token is dropped.
  void endLine() {
    token_ = TokenValue{};
    atTokenStart_ = true;
    text_ += kLineBreak;
    lineOpen_ = false;
  }

  const CipherKey& key_;
  std::string& text_;
  TokenValue token_;
  std::size_t position_ = 0;
  std::uint64_t tokens_ = 0;
  bool atTokenStart_ = true;  // no byte of the token under way was taken yet
  bool afterCr_ = false;      // the byte before was a CR
  bool afterLead_ = false;    // the byte before was a lead byte inside a token
  bool lineOpen_ = false;     // bytes of a line that has not ended yet were taken
};

// Room for the text of a file of `fileSize` bytes: a two-byte character takes
// five bytes in the file and two in the text.
std::size_t textSizeHint(std::uint64_t fileSize) { return static_cast<std::size_t>(fileSize / 2) + 16; }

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

}  // namespace

FileIdentity CipherFileWriter::write(const std::string& path, std::string_view text, const CipherKey& key) {
  return write(path, ViewedText(text), key);
}

FileIdentity CipherFileWriter::write(const std::string& path, const TextSource& text, const CipherKey& key) {
  AtomicFileWriter file(path);
  // Tokens are written straight into a chunk that is handed on once it is
  // full; the slack holds the token or line break that crosses the mark.
  std::string chunk(kChunkSize + kLongestToken, '\0');
  char* const begin = chunk.data();
  char* out = begin;
  const auto handOnWhenFull = [&] {
    if (static_cast<std::size_t>(out - begin) >= kChunkSize) {
      file.write({begin, static_cast<std::size_t>(out - begin)});
      out = begin;
    }
  };
  std::size_t position = 0;
  auto onCode = [&](CharCode code) {
    out = putToken(std::int32_t{code} + key.keyCode(position), out);
    position = key.nextPosition(position);
    handOnWhenFull();
  };
  auto onLineEnd = [&] {
    out = std::copy(kLineBreak.begin(), kLineBreak.end(), out);
    handOnWhenFull();
  };
  CodeWalker walker(onCode, onLineEnd);
  text.forEachPiece([&](std::string_view piece) { walker.feed(piece); });
  walker.finish();
  file.write({begin, static_cast<std::size_t>(out - begin)});
  return file.commit();
}

std::string CipherFileReader::read(const std::string& path, const CipherKey& key,
                                   std::uint64_t largest) {
  return load(path, key, largest).text;
}

CipherFileReader::Loaded CipherFileReader::load(const std::string& path, const CipherKey& key,
                                                std::uint64_t largest) {
  RegularFileReader file(path, largest);
  Loaded loaded{{}, file.identity()};
  loaded.text.reserve(textSizeHint(file.reportedSize()));
  Decipherer decipherer(key, loaded.text);
  file.readPieces(kPieceSize, [&](std::string_view piece) {
    if (loaded.onlyLineBreaks) loaded.onlyLineBreaks = piece.find_first_not_of("\r\n") == std::string_view::npos;
    decipherer.feed(piece);
  });
  decipherer.finish();
  loaded.tokens = decipherer.tokens();
  return loaded;
}

std::string CipherFileReader::decipher(std::string_view bytes, const CipherKey& key) {
  std::string text;
  text.reserve(textSizeHint(bytes.size()));
  Decipherer decipherer(key, text);
  decipherer.feed(bytes);
  decipherer.finish();
  return text;
}

}  // namespace sorv
