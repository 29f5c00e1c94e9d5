#include "shared/cipher_decipherer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "shared/char_code.h"
#include "shared/cipher_token_scan.h"
#include "shared/text_lines.h"

namespace sorv {
namespace {

constexpr char kTokenEnd = 'q';

// The sum of two CharCodes lies in -65536..65535, so a token the writer
// writes has at most four digits.
constexpr std::size_t kLongestToken = 5;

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

// Blocks scanned at a time: their text is gathered on the stack and appended
// at once, which costs less than growing the text a character at a time.
constexpr std::size_t kBlocksAtOnce = 16;
// A token end, a CR and an LF each give at most two bytes of text.
constexpr std::size_t kTextOfBlocks = 2 * kBlocksAtOnce * kScanBlock;
// A token's digits are read four bytes at a time from its first, which may lie
// up to three bytes before the end of the last block scanned.
constexpr std::size_t kReadPastBlocks = 3;

// As TokenValue reads at most four digits: a 16-bit two's complement number.
constexpr std::int32_t codeOfFourDigits(std::uint32_t value) noexcept {
  return static_cast<std::int32_t>(value) - (value >= 0x8000 ? 65536 : 0);
}

// The value of the one to four hexadecimal digits at `digits` (either case),
// all in one 32-bit word: each byte's low four bits, plus nine for a letter
// (whose 0x40 bit is set), then the bytes past the token masked away and the
// nibbles packed, the first the most significant. Little-endian only, as the
// kernels that call it are x86-64 only.
inline std::uint32_t valueOfDigits(const char* digits, std::size_t length) noexcept {
  std::uint32_t word;
  std::memcpy(&word, digits, sizeof word);
  std::uint32_t nibbles = (word & 0x0F0F0F0Fu) + ((word >> 6) & 0x01010101u) * 9;
  nibbles &= 0xFFFFFFFFu >> (8 * (4 - length));
  const std::uint32_t swapped = __builtin_bswap32(nibbles);
  const std::uint32_t paired = swapped | swapped >> 4;
  const std::uint32_t four = (paired & 0xFFu) | (paired >> 8 & 0xFF00u);
  return four >> (4 * (4 - length));
}

// For every byte: bit 0 set when it may open a two-byte character, bit 1
// when it may close one.
constexpr std::array<std::uint8_t, 256> makeByteKinds() {
  std::array<std::uint8_t, 256> kinds{};
  for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    kinds[byte] = static_cast<std::uint8_t>((isLeadByte(b) ? 1 : 0) | (isTrailByte(b) ? 2 : 0));
  }
  return kinds;
}
constexpr std::array<std::uint8_t, 256> kByteKinds = makeByteKinds();

// Writes the character of `value` at `out`, which has room for two bytes,
// and returns its end: appendCharacterOf's bytes, chosen with masks rather
// than branches, since one- and two-byte characters come in no order a
// processor could guess. Little-endian only, as valueOfDigits.
inline char* putCharacter(std::int32_t value, char* out) noexcept {
  const std::uint32_t oneByte = static_cast<std::uint32_t>(value) <= 0xFFu;
  // -32768..-1, where the two-byte characters lie, is 32768..65535 here.
  const auto bits = static_cast<std::uint32_t>(value + 65536);
  const std::uint32_t lead = bits >> 8 & 0xFFu;
  const std::uint32_t trail = bits & 0xFFu;
  const std::uint32_t pair = std::uint32_t{bits - 32768u < 32768u} &
                             (std::uint32_t{kByteKinds[lead]} & std::uint32_t{kByteKinds[trail]} >> 1);
  const std::uint32_t pairWord = lead | trail << 8;
  const std::uint32_t noCharacter = static_cast<unsigned char>(kNoCharacter[0]) |
                                    std::uint32_t{static_cast<unsigned char>(kNoCharacter[1])} << 8;
  const std::uint32_t twoBytes = pairWord ^ ((pairWord ^ noCharacter) & (pair - 1u));
  const std::uint32_t word = twoBytes ^ ((twoBytes ^ static_cast<std::uint32_t>(value)) & (0u - oneByte));
  const auto stored = static_cast<std::uint16_t>(word);
  std::memcpy(out, &stored, sizeof stored);
  return out + 2 - oneByte;
}

}  // namespace

void CipherDecipherer::TokenValue::add(unsigned char byte) noexcept {
  if (stopped_) return;
  const std::uint8_t digit = kHexValues[byte];
  if (digit == kNotHex) {
    stopped_ = true;
    return;
  }
  if (significantDigits_ == 0 && digit == 0) return;
  if (++significantDigits_ <= 8) value_ = value_ * 16 + digit;
}

// Up to four significant digits are a 16-bit two's complement number, more
// are a plain number (saturated far beyond any code).
std::int32_t CipherDecipherer::TokenValue::value() const noexcept {
  if (significantDigits_ <= 4) return codeOfFourDigits(value_);
  if (significantDigits_ > 7) return 0x10000000;  // out of every range, without overflow
  return static_cast<std::int32_t>(value_);
}

CipherDecipherer::CipherDecipherer(const CipherKey& key, std::string& text, ScanPath kernel) noexcept
    : key_(key), text_(text), kernel_(kernel) {}

void CipherDecipherer::feed(std::string_view bytes) {
  const char* next = bytes.data();
  const char* const end = next + bytes.size();
  if (kernel_ == ScanPath::Scalar) {
    feedByByte(next, end, end);
    return;
  }
  while (next != end) {
    const char* byByteUntil = next + 1;
    if (atCleanStart()) {
      const char* scanned = next;
      next = takeBlocks(next, end, scanned);
      // The block the scan stopped at, or the piece's end, goes byte by byte.
      byByteUntil = end - scanned > static_cast<std::ptrdiff_t>(kScanBlock) ? scanned + kScanBlock : end;
    }
    feedByByte(next, end, byByteUntil);
  }
}

void CipherDecipherer::finish() {
  if (lineOpen_) endLine();
}

// Takes the bytes from `next` one at a time until `until`, and on past it to
// the next start of a token with nothing left over, or to `end`.
void CipherDecipherer::feedByByte(const char*& next, const char* end, const char* until) {
  while (next != end && (next < until || !atCleanStart())) {
    if (atTokenStart_ && !afterCr_ && end - next >= static_cast<std::ptrdiff_t>(kLongestToken)) {
      if (const char* after = takeWrittenToken(next)) {
        next = after;
        continue;
      }
    }
    takeByte(static_cast<unsigned char>(*next++));
  }
}

// From `at`, a clean start, takes every token and line end of the blocks the
// scan finds usual (only digits, "q", CR and LF), and returns the start of
// the token they leave unfinished, with the state set for reading on from
// there byte by byte; `scanned` is set to the end of those blocks. Within
// them every token is digits alone: one to four digits are read at once, an
// empty token or a longer one as TokenValue reads it.
const char* CipherDecipherer::takeBlocks(const char* at, const char* end, const char*& scanned) {
  const char* const regionStart = at;
  const char* start = at;  // of the token under way
  const char* block = at;
  // Copies, which the text's stores cannot be taken to change.
  const CipherKey key = key_;
  std::size_t position = position_;
  std::uint64_t tokens = tokens_;
  bool lineOpen = lineOpen_;
  std::array<std::uint64_t, kBlocksAtOnce> events;
  std::array<char, kTextOfBlocks + 1> text;  // one more for a character's second byte
  for (;;) {
    const auto left = static_cast<std::size_t>(end - block);
    if (left < kScanBlock + kReadPastBlocks) break;
    const std::size_t asked = std::min(kBlocksAtOnce, (left - kReadPastBlocks) / kScanBlock);
    const std::size_t usual = scanTokenBlocks(block, asked, events.data(), kernel_);
    char* out = text.data();
    for (std::size_t i = 0; i < usual; ++i) {
      const char* const base = block + i * kScanBlock;
      for (std::uint64_t mask = events[i]; mask != 0; mask &= mask - 1) {
        const char* const event = base + std::countr_zero(mask);
        if (*event == kTokenEnd) {
          const auto length = static_cast<std::size_t>(event - start);
          std::int32_t code;
          if (length - 1 < 4) {
            code = codeOfFourDigits(valueOfDigits(start, length));
          } else {
            TokenValue value;
            for (const char* digit = start; digit != event; ++digit) value.add(static_cast<unsigned char>(*digit));
            code = value.value();
          }
          out = putCharacter(code - key.keyCode(position), out);
          position = key.nextPosition(position);
          ++tokens;
          lineOpen = true;
        } else if (*event == '\r' || event == regionStart || event[-1] != '\r') {
          // A CR, or an LF that is not the rest of a CR LF.
          out = std::copy(kLineBreak.begin(), kLineBreak.end(), out);
          lineOpen = false;
        }
        start = event + 1;
      }
    }
    text_.append(text.data(), static_cast<std::size_t>(out - text.data()));
    block += usual * kScanBlock;
    if (usual < asked) break;
  }
  position_ = position;
  tokens_ = tokens;
  lineOpen_ = lineOpen;
  afterCr_ = start != regionStart && start[-1] == '\r';
  scanned = block;
  return start;
}

// Takes the token at `at` if it is one the writer writes (one to four
// digits and a "q", here at most kLongestToken bytes from `at`, all of which
// are in the piece) and returns the byte after it, or returns nullptr and
// leaves everything else to takeByte. The digits are looked at all at once:
// a token of a one-byte character is shorter than one of a two-byte
// character, and a loop over them would end where the processor guesses
// wrong.
const char* CipherDecipherer::takeWrittenToken(const char* at) {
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
  appendCharacter(codeOfFourDigits(four >> (4 * (4 - digits))));
  lineOpen_ = true;
  return at + digits + 1;
}

void CipherDecipherer::takeByte(unsigned char byte) {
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

void CipherDecipherer::appendCharacter(std::int32_t value) {
  ++tokens_;
  appendCharacterOf(value - key_.keyCode(position_), text_);
  position_ = key_.nextPosition(position_);
}

// Whatever is left of a token is dropped.
void CipherDecipherer::endLine() {
  token_ = TokenValue{};
  atTokenStart_ = true;
  text_ += kLineBreak;
  lineOpen_ = false;
}

}  // namespace sorv
