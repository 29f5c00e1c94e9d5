// Which bytes and pairs of bytes glibc's CP932 reads as one character, read
// from iconv once per process, with what the block scans need of it.
#pragma once

#include <array>
#include <cstdint>

namespace sorv {

class Cp932Characters {
 public:
  enum class Byte : std::uint8_t { Character, Cr, Lf, Other };

  // Throws std::system_error if iconv cannot be opened.
  static const Cp932Characters& get();

  Byte kind(unsigned char byte) const { return bytes_[byte]; }
  bool pair(unsigned char lead, unsigned char trail) const {
    const unsigned code = static_cast<unsigned>(lead) << 8 | trail;
    return (pairs_[code >> 6] >> (code & 63) & 1) != 0;
  }

  // Whether the bytes that open no character alone are exactly the lead
  // bytes of isLeadByte, every other byte but CR and LF being a character:
  // the block scans find lead bytes by their ranges and rely on it.
  bool leadsAreTheLeadBytes() const { return leadsAreTheLeadBytes_; }
  // Whether `lead` with some trail byte (as isTrailByte takes it) reads as no
  // character: only pairs with such a lead need the table.
  bool rowHasGaps(unsigned char lead) const { return (rowsWithGaps_[lead >> 6] >> (lead & 63) & 1) != 0; }

 private:
  Cp932Characters();

  std::array<Byte, 256> bytes_{};
  std::array<std::uint64_t, 65536 / 64> pairs_{};
  std::array<std::uint64_t, 4> rowsWithGaps_{};
  bool leadsAreTheLeadBytes_ = false;
};

}  // namespace sorv
