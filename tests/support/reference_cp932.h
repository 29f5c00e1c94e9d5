// Code page 932 read and written as plainly as can be, for the tests'
// reference models: glibc's table asked one character at a time, with what
// Windows maps and glibc does not written out by hand. Nothing of the
// programs' own codec is in it, so a model built on it does not share the
// codec's faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "testkit/iconv_converter.h"

namespace sorv::test {

class ReferenceCp932 {
 public:
  static constexpr bool leadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  }
  static constexpr bool trailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
  }
  // How many bytes the character at `pos` takes when read: a lead byte takes
  // the trail byte after it, whether or not the pair is assigned.
  static std::size_t cut(std::string_view bytes, std::size_t pos) {
    return leadByte(static_cast<unsigned char>(bytes[pos])) && pos + 1 < bytes.size() &&
                   trailByte(static_cast<unsigned char>(bytes[pos + 1]))
               ? 2
               : 1;
  }

  // The character one cut reads as, or nothing when the code page leaves it
  // unassigned (a lone lead byte among them).
  std::optional<char32_t> decode(std::string_view cut) {
    const auto first = static_cast<unsigned char>(cut[0]);
    const std::size_t key = cut.size() == 1 ? first : 256 + (std::size_t{first} << 8 | static_cast<unsigned char>(cut[1]));
    if (decoded_.empty()) decoded_.assign(256 + 65536, kUnknown);
    if (decoded_[key] == kUnknown) decoded_[key] = decodeAfresh(cut);
    if (decoded_[key] == kNone) return std::nullopt;
    return decoded_[key];
  }

  // The bytes a save writes for `character`, or nothing when the code page
  // has no code for it.
  std::optional<std::string> encode(char32_t character) {
    const auto known = encoded_.find(character);
    if (known != encoded_.end()) return known->second;
    return encoded_[character] = encodeAfresh(character);
  }

 private:
  static constexpr char32_t kUnknown = 0xFFFFFFFF;
  static constexpr char32_t kNone = 0xFFFFFFFE;

  // Windows' single bytes that glibc leaves out.
  struct Single {
    unsigned char byte;
    char32_t character;
  };
  static constexpr Single kWindowsSingles[] = {
      {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
  };
  // Characters Unix text uses where Windows has a look-alike: saved as the
  // look-alike's code.
  struct LookAlike {
    char32_t character;
    const char* bytes;
  };
  static constexpr LookAlike kLookAlikes[] = {
      {0x301C, "\x81\x60"},  // wave dash, as the full-width tilde
      {0x2212, "\x81\x7C"},  // minus sign, as the full-width hyphen-minus
      {0x2016, "\x81\x61"},  // double vertical line, as the parallel sign
      {0x00A5, "\x5C"},      // yen sign, as the backslash
      {0x203E, "\x7E"},      // overline, as the tilde
  };
  // The user-defined area: lead bytes F0 to F9, 188 trail bytes each, from U+E000.
  static constexpr unsigned char kUserFirstLead = 0xF0;
  static constexpr unsigned char kUserLastLead = 0xF9;
  static constexpr char32_t kUserFirst = 0xE000;
  static constexpr std::size_t kTrailsPerLead = 188;

  static std::size_t trailIndex(unsigned char trail) { return trail < 0x80 ? trail - 0x40 : trail - 0x41; }

  char32_t decodeAfresh(std::string_view cut) {
    const auto first = static_cast<unsigned char>(cut[0]);
    if (cut.size() == 1) {
      for (const Single& single : kWindowsSingles) {
        if (single.byte == first) return single.character;
      }
      if (leadByte(first)) return kNone;
    } else if (first >= kUserFirstLead && first <= kUserLastLead) {
      return kUserFirst + static_cast<char32_t>((first - kUserFirstLead) * kTrailsPerLead +
                                                trailIndex(static_cast<unsigned char>(cut[1])));
    }
    char16_t unit = 0;
    if (decoder_.tryConvert(cut.data(), cut.size(), &unit, sizeof unit) != sizeof unit) return kNone;
    return unit;
  }

  std::optional<std::string> encodeAfresh(char32_t character) {
    for (const LookAlike& alike : kLookAlikes) {
      if (alike.character == character) return std::string(alike.bytes);
    }
    for (const Single& single : kWindowsSingles) {
      if (single.character == character) return std::string(1, static_cast<char>(single.byte));
    }
    const std::size_t userLast = (kUserLastLead - kUserFirstLead + 1) * kTrailsPerLead;
    if (character >= kUserFirst && character < kUserFirst + userLast) {
      const std::size_t index = character - kUserFirst;
      const std::size_t trail = index % kTrailsPerLead;
      return std::string{static_cast<char>(kUserFirstLead + index / kTrailsPerLead),
                         static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail)};
    }
    if (character >= 0x10000 || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
    const auto unit = static_cast<char16_t>(character);
    char bytes[4];
    const std::optional<std::size_t> written = encoder_.tryConvert(&unit, sizeof unit, bytes, sizeof bytes);
    if (!written) return std::nullopt;
    return std::string(bytes, *written);
  }

  testkit::IconvConverter decoder_{testkit::utf16Name(), "CP932"};
  testkit::IconvConverter encoder_{"CP932", testkit::utf16Name()};
  std::vector<char32_t> decoded_;
  std::unordered_map<char32_t, std::optional<std::string>> encoded_;
};

}  // namespace sorv::test
