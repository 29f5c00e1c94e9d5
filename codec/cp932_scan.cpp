#include "codec/cp932_scan.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "shared/char_code.h"

namespace sorv {
namespace {

// Which bytes and pairs of bytes glibc's CP932 reads as one character. A
// whole text is decoded by the same descriptor, one character after the
// other (CP932 keeps no state between them), so what a byte or pair reads
// as alone is what it reads as anywhere.
class Cp932Characters {
 public:
  enum class Byte : std::uint8_t { Character, Cr, Lf, Other };

  static const Cp932Characters& get() {
    static const Cp932Characters table;
    return table;
  }

  Byte kind(unsigned char byte) const { return bytes_[byte]; }
  bool pair(unsigned char lead, unsigned char trail) const {
    const unsigned code = static_cast<unsigned>(lead) << 8 | trail;
    return (pairs_[code >> 6] >> (code & 63) & 1) != 0;
  }

 private:
  Cp932Characters() {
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
          if (oneCharacter(pair, 2)) pairs_[(first << 8 | second) >> 6] |= std::uint64_t{1} << (second & 63);
        }
      }
    }
    iconv_close(cd);
  }

  // The single bytes Windows maps and glibc does not; the codec decodes them
  // as Windows does, so they are characters here too.
  static bool isWindowsOnly(unsigned char byte) {
    return byte == 0x80 || byte == 0xA0 || byte == 0xFD || byte == 0xFE || byte == 0xFF;
  }

  std::array<Byte, 256> bytes_{};
  std::array<std::uint64_t, 65536 / 64> pairs_{};
};

}  // namespace

Cp932Scan scanCp932(std::string_view text) {
  const Cp932Characters& characters = Cp932Characters::get();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  Cp932Scan scan;
  std::uint64_t undecodable = 0;
  for (std::size_t at = 0; at < size;) {
    const unsigned char byte = bytes[at];
    switch (characters.kind(byte)) {
      case Cp932Characters::Byte::Character:
        ++at;
        break;
      case Cp932Characters::Byte::Cr:
        ++scan.lineEnds;
        if (at + 1 < size && bytes[at + 1] == '\n') {
          ++scan.crLfs;
          at += 2;
        } else {
          ++at;
        }
        break;
      case Cp932Characters::Byte::Lf:
        ++scan.lineEnds;
        ++at;
        break;
      case Cp932Characters::Byte::Other:
        if (at + 1 < size && characters.pair(byte, bytes[at + 1])) {
          at += 2;
          break;
        }
        if (undecodable == 0) scan.undecodable.firstLine = scan.lineEnds + 1;
        ++undecodable;
        at += characterLength(text, at);
        break;
    }
  }
  scan.undecodable.count = undecodable;
  return scan;
}

}  // namespace sorv
