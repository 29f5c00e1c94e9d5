#include "cipher_file.h"

#include <array>
#include <cstdint>

#include "atomic_file_writer.h"
#include "text_lines.h"
#include "whole_file.h"

namespace sorv {
namespace {

constexpr char kTokenEnd = 'q';
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Appends the token of the enciphered value `t`: a negative t as the four
// digits of t + 65536, any other as its digits without leading zeros.
void appendToken(std::int32_t t, std::string& out) {
  char digits[5];
  char* end = digits + sizeof digits;
  char* first = end;
  auto bits = static_cast<std::uint32_t>(t < 0 ? t + 65536 : t);
  do {
    *--first = kUpperHex[bits & 0xFu];
    bits >>= 4;
  } while (bits != 0);
  out.append(first, end);
  out.push_back(kTokenEnd);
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

}  // namespace

void CipherFileWriter::write(const std::string& path, std::string_view text, const CipherKey& key) {
  AtomicFileWriter file(path);
  std::string chunk;
  chunk.reserve(kChunkSize + 64);
  std::size_t position = 0;
  forEachLineOf(text, [&](std::string_view line) {
    forEachCharacter(line, [&](std::string_view character) {
      appendToken(std::int32_t{codeOf(character)} + key.keyCode(position), chunk);
      position = key.nextPosition(position);
      if (chunk.size() >= kChunkSize) {
        file.write(chunk);
        chunk.clear();
      }
    });
    chunk += kLineBreak;
  });
  file.write(chunk);
  file.commit();
}

std::string CipherFileReader::read(const std::string& path, const CipherKey& key) {
  return decipher(readWholeFile(path), key);
}

std::string CipherFileReader::decipher(std::string_view bytes, const CipherKey& key) {
  std::string text;
  // A two-byte character takes five bytes in the file and two in the text.
  text.reserve(bytes.size() / 2 + 16);
  std::size_t position = 0;
  forEachFileLine(bytes, [&](std::string_view line) {
    TokenValue token;
    for (const char byte : line) {
      if (byte == kTokenEnd) {
        appendCharacterOf(token.value() - key.keyCode(position), text);
        position = key.nextPosition(position);
        token = TokenValue{};
      } else {
        token.add(static_cast<unsigned char>(byte));
      }
    }
    text += kLineBreak;
  });
  return text;
}

}  // namespace sorv
