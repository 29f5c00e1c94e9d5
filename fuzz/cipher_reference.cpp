#include "cipher_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sorv::fuzz {
namespace {

// Code page 932's two-byte characters, from its table's layout: a lead byte
// of 0x81..0x9F or 0xE0..0xFC, then a trail byte of 0x40..0x7E or 0x80..0xFC.
bool opensPair(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool closesPair(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

// The characters of `line`: a lead byte takes the trail byte after it, any
// other byte stands alone.
std::vector<std::string_view> charactersOf(std::string_view line) {
  std::vector<std::string_view> characters;
  for (std::size_t pos = 0; pos < line.size();) {
    const bool pair = pos + 1 < line.size() && opensPair(static_cast<unsigned char>(line[pos])) &&
                      closesPair(static_cast<unsigned char>(line[pos + 1]));
    const std::size_t length = pair ? 2 : 1;
    characters.push_back(line.substr(pos, length));
    pos += length;
  }
  return characters;
}

// The bytes of the character whose code is `code`: 0..255 is that byte; a
// negative code down to -32768 is the two bytes of code + 65536 when they
// form a two-byte character. Anything else is no character, written as the
// pair 0x85 0x40, which the code page leaves unassigned.
std::string bytesOfCode(std::int64_t code) {
  if (code >= 0 && code <= 0xFF) return std::string(1, static_cast<char>(code));
  if (code >= -32768 && code < 0) {
    const std::int64_t bits = code + 65536;
    const auto lead = static_cast<unsigned char>(bits / 256);
    const auto trail = static_cast<unsigned char>(bits % 256);
    if (opensPair(lead) && closesPair(trail)) return {static_cast<char>(lead), static_cast<char>(trail)};
  }
  return "\x85\x40";
}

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
  std::size_t position = 0;  // in the key, which is used round and round
  for (const std::string_view line : cipherLines(bytes)) {
    std::string token;
    for (const std::string_view character : charactersOf(line)) {
      if (character != "q") {
        token += character;
        continue;
      }
      text += bytesOfCode(tokenValue(token) - key.codes[position]);
      position = (position + 1) % key.length;
      token.clear();
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace sorv::fuzz
