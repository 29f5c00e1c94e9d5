// What the code page 932 codec must do, worked out independently of it: every
// character of the code page is decoded, and every code point below U+10000
// encoded, through iconv once, at start-up, into tables that the codec fuzzer
// compares against.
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

// A byte that is no character, or part of none, is held in UTF-16 as U+F700
// plus the byte.
inline constexpr char16_t kStandInBase = u'\uF700';
constexpr bool isStandIn(std::uint32_t value) { return value >= kStandInBase && value <= kStandInBase + 0xFFu; }

struct ReferenceDecoding {
  std::u16string text;
  std::size_t undecodable = 0;           // places, not bytes
  std::size_t firstUndecodableLine = 0;  // from 1; 0 when nothing was undecodable
};

// Where an encoding must stop, and why.
enum class ReferenceStop { None, NotInCodePage, JoinsRawByte };

struct ReferenceEncoding {
  std::string bytes;                   // up to the stop
  std::size_t stop = std::u16string_view::npos;  // index of the refused character
  ReferenceStop why = ReferenceStop::None;
};

class Cp932Reference {
 public:
  // Builds the tables from iconv's "CP932" and adds the five single bytes
  // that Windows decodes and iconv refuses (0x80, 0xA0, 0xFD to 0xFF).
  // Throws std::system_error if iconv cannot be opened.
  Cp932Reference();

  // The bytes decoded character by character as characterLength cuts them,
  // each byte of a cut piece that is no character as its stand-in; lines
  // counted from 1 and ended by CR LF, lone CR or lone LF.
  ReferenceDecoding decode(std::string_view bytes) const;

  // `text` encoded character by character from the tables. A stand-in is its
  // byte when `keepRawBytes`, else refused like any character without a code.
  // Walking the written bytes left to right as characterLength cuts them, a
  // stand-in's lead byte leaves a character open that a stand-in's trail byte
  // closes; a character after an open one whose first byte is a trail byte
  // would close it, and is refused.
  ReferenceEncoding encode(std::u16string_view text, bool keepRawBytes) const;

  // `bytes` with every two-byte character that has a second code (an NEC or
  // IBM duplicate) replaced by the code iconv writes for it.
  std::string normalise(std::string_view bytes) const;

  // True when some byte sequence decodes to `codePoint`.
  bool isDecoded(std::uint32_t codePoint) const;

  // True when iconv, or Windows for its five extra bytes, gives `codePoint` a code.
  bool hasCode(std::uint32_t codePoint) const { return codePoint < code_.size() && code_[codePoint] != kNoCode; }

  // The number of two-byte codes that normalise replaces.
  std::size_t duplicateCount() const { return duplicateCount_; }

  // The number of code points that encode.
  std::size_t encodableCount() const { return encodableCount_; }

 private:

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // No pair ends in 0xFF, so this is no code.
  static constexpr std::uint16_t kNoCode = 0xFFFF;
  static std::size_t pairIndex(unsigned char lead, unsigned char trail) {
    return static_cast<std::size_t>(lead) * 256 + trail;
  }

  std::array<std::uint32_t, 256> single_{};
  std::vector<std::uint32_t> pair_;             // by lead * 256 + trail
  std::vector<std::uint16_t> preferredPair_;    // 0 unless a duplicate
  std::vector<bool> decoded_;                   // by code point, BMP only
  std::vector<std::uint16_t> code_;             // by code point, BMP only: a byte, lead * 256 + trail, or kNoCode
  std::size_t duplicateCount_ = 0;
  std::size_t encodableCount_ = 0;
};

}  // namespace sorv::fuzz
