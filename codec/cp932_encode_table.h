// Code page 932's code for every UTF-16 unit, read off iconv. Not for use
// outside codec/.
#pragma once

#include <array>
#include <cstdint>

namespace sorv::detail {

// A save converts every character of the text, and iconv's generic machinery
// costs several times more per character than a lookup in its own answers.
// So its answers are asked once, unit by unit, and kept: the table is what
// iconv says, plus the single bytes Windows maps and iconv does not.
class Cp932EncodeTable {
 public:
  // A unit code page 932 cannot hold on its own: a surrogate, a stand-in, a
  // character without a code. No code is 0xFFFF, since 0xFF leads no pair.
  static constexpr std::uint16_t kNoCode = 0xFFFF;

  // The table, made at its first use; it never changes after that.
  static const Cp932EncodeTable& get();

  // One byte (0x00 to 0xFF) or two (first << 8 | second), or kNoCode.
  std::uint16_t codeOf(char16_t unit) const { return codes_[unit]; }

  static constexpr bool isPair(std::uint16_t code) { return code > 0xFF; }
  static constexpr unsigned char firstByte(std::uint16_t code) {
    return static_cast<unsigned char>(isPair(code) ? code >> 8 : code);
  }

 private:
  Cp932EncodeTable();
  std::array<std::uint16_t, 0x10000> codes_;
};

}  // namespace sorv::detail
