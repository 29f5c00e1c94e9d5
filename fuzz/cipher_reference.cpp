#include "cipher_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "shared/char_code.h"

namespace sorv::fuzz {
namespace {

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of a token's text: its digits up to the first other byte, leading
// zeros ignored. Up to four significant digits are a 16-bit two's complement
// number; more are a plain number, here held to a bound far beyond any code
// (so it stays beyond one whatever key code is taken from it). No digit is 0.
std::int64_t tokenValue(std::string_view token) {
  constexpr std::int64_t kFarBeyond = std::int64_t{1} << 40;
  std::int64_t value = 0;
  std::size_t significant = 0;
  for (const char c : token) {
    const int digit = hexDigitValue(c);
    if (digit < 0) break;
    if (significant == 0 && digit == 0) continue;
    ++significant;
    value = std::min(value * 16 + digit, kFarBeyond);
  }
  if (significant <= 4 && value >= 0x8000) value -= 0x10000;
  return value;
}

}  // namespace

std::vector<std::string_view> cipherLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
    if (bytes[pos] != '\r' && bytes[pos] != '\n') continue;
    lines.push_back(bytes.substr(start, pos - start));
    if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
    start = pos + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

std::string referenceDecipher(std::string_view bytes, const CipherKey& key) {
  std::string text;
  std::size_t position = 0;
  for (const std::string_view line : cipherLines(bytes)) {
    std::string token;
    forEachCharacter(line, [&](std::string_view character) {
      if (character != "q") {
        token += character;
        return;
      }
      const std::int64_t code = tokenValue(token) - key.keyCode(position);
      // Anything outside int's range is no character, as its bound is.
      appendCharacterOf(static_cast<std::int32_t>(std::clamp<std::int64_t>(
                            code, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())),
                        text);
      position = key.nextPosition(position);
      token.clear();
    });
    text += "\r\n";
  }
  return text;
}

}  // namespace sorv::fuzz
