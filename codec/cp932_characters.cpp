#include "codec/cp932_characters.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <string>
#include <system_error>

#include "shared/char_code.h"

namespace sorv {
namespace {

// The single bytes Windows maps and glibc does not; the codec decodes them
// as Windows does, so they are characters here too.
bool isWindowsOnly(unsigned char byte) {
  return byte == 0x80 || byte == 0xA0 || byte == 0xFD || byte == 0xFE || byte == 0xFF;
}

}  // namespace

const Cp932Characters& Cp932Characters::get() {
  static const Cp932Characters table;
  return table;
}

// A whole text is decoded by the same descriptor, one character after the
// other (CP932 keeps no state between them), so what a byte or pair reads
// as alone is what it reads as anywhere.
Cp932Characters::Cp932Characters() {
  const char* utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  const iconv_t cd = iconv_open(utf16, "CP932");
  if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
    throw std::system_error(errno, std::generic_category(), std::string("iconv_open from CP932 to ") + utf16);
  }
  // Whether `length` bytes read as exactly one UTF-16 unit.
  const auto oneCharacter = [cd](const unsigned char* bytes, std::size_t length) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    std::size_t inLeft = length;
    char16_t units[4];
    char* out = reinterpret_cast<char*>(units);
    std::size_t outLeft = sizeof units;
    return iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
           outLeft == sizeof units - sizeof(char16_t);
  };
  pairs_.fill(0);
  leadsAreTheLeadBytes_ = true;
  for (unsigned first = 0; first < 256; ++first) {
    const unsigned char byte[1] = {static_cast<unsigned char>(first)};
    if (first == '\r') {
      bytes_[first] = Byte::Cr;
    } else if (first == '\n') {
      bytes_[first] = Byte::Lf;
    } else if (oneCharacter(byte, 1) || isWindowsOnly(byte[0])) {
      bytes_[first] = Byte::Character;
    } else {
      bytes_[first] = Byte::Other;
      for (unsigned second = 0; second < 256; ++second) {
        const unsigned char pair[2] = {byte[0], static_cast<unsigned char>(second)};
        if (oneCharacter(pair, 2)) {
          pairs_[(first << 8 | second) >> 6] |= std::uint64_t{1} << (second & 63);
        } else if (isTrailByte(static_cast<unsigned char>(second))) {
          rowsWithGaps_[first >> 6] |= std::uint64_t{1} << (first & 63);
        }
      }
    }
    if ((bytes_[first] == Byte::Other) != isLeadByte(byte[0])) leadsAreTheLeadBytes_ = false;
  }
  iconv_close(cd);
}

}  // namespace sorv
