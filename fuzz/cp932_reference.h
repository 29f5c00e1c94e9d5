// What the code page 932 codec must do, worked out independently of it: every
// character of the code page is decoded through iconv once, at start-up, into
// tables that the codec fuzzer compares against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::fuzz {

// A code point read from UTF-16: a surrogate pair is one, a lone surrogate
// stands for itself.
struct CodePoint {
  std::uint32_t value;
  std::size_t units;  // 1 or 2
};
CodePoint codePointAt(std::u16string_view text, std::size_t pos);
void appendCodePoint(std::uint32_t value, std::u16string& out);

struct ReferenceDecoding {
  std::u16string text;
  std::size_t undecodable = 0;
  std::size_t firstUndecodableLine = 0;  // from 1; 0 when nothing was undecodable
};

class Cp932Reference {
 public:
  static constexpr std::uint32_t kReplacement = 0xFFFD;

  // Builds the tables from iconv's "CP932" and adds the five single bytes
  // that Windows decodes and iconv refuses (0x80, 0xA0, 0xFD to 0xFF).
  // Throws std::system_error if iconv cannot be opened.
  Cp932Reference();

  // The bytes decoded character by character as characterLength cuts them,
  // U+FFFD for each cut piece that is no character; lines counted from 1 and
  // ended by CR LF, lone CR or lone LF.
  ReferenceDecoding decode(std::string_view bytes) const;

  // `bytes` with every two-byte character that has a second code (an NEC or
  // IBM duplicate) replaced by the code iconv writes for it.
  std::string normalise(std::string_view bytes) const;

  // True when some byte sequence decodes to `codePoint`.
  bool isDecoded(std::uint32_t codePoint) const;

  // The number of two-byte codes that normalise replaces.
  std::size_t duplicateCount() const { return duplicateCount_; }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static std::size_t pairIndex(unsigned char lead, unsigned char trail) {
    return static_cast<std::size_t>(lead) * 256 + trail;
  }

  std::array<std::uint32_t, 256> single_{};
  std::vector<std::uint32_t> pair_;             // by lead * 256 + trail
  std::vector<std::uint16_t> preferredPair_;    // 0 unless a duplicate
  std::vector<bool> decoded_;                   // by code point, BMP only
  std::size_t duplicateCount_ = 0;
};

}  // namespace sorv::fuzz
