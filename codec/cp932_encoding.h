// Encoding pieces shared by the codec and the text area's mapping, which count
// lines differently and so locate a failed character each in their own way.
// Not for use outside codec/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "codec/cp932_codec.h"
#include "codec/cp932_encode_table.h"

#include "shared/unencodable_character.h"

namespace sorv::detail {

// Where an encoding that went in pieces stands between two of them.
struct EncodeState {
  // The last byte written was a stand-in's lead byte that no trail byte
  // followed yet, so the next character must not begin with a trail byte.
  bool openLead = false;
  // A stand-in was written: the bytes may read back as other characters.
  bool keptBytes = false;
};

// Why an encoding stopped.
enum class EncodeStop { None, NotInCodePage, JoinsRawByte };

// Appends the code page 932 bytes of `text` to `out` up to the first character
// that cannot be written, and returns that character's index in `text`
// (text.size() when all of it was encoded) and why it stopped. A character
// cannot be written when code page 932 cannot hold it, when it is a stand-in
// and `rawBytes` is Refuse, or when its first byte is a trail byte that would
// close a two-byte character opened by a stand-in's lead byte before it: the
// file would then hold a character nobody wrote. Throws std::system_error
// when iconv itself fails while the table is made.
// `codes` gives each unit's bytes: code page 932's own, or a form's that
// writes some units otherwise.
std::pair<std::size_t, EncodeStop> appendCp932(std::u16string_view text, std::string& out,
                                               RawBytes rawBytes, EncodeState& state,
                                               const Cp932EncodeTable& codes = Cp932EncodeTable::get());

// Where a character stands: its line, from 1, and the index where that line
// starts. A line ends at every CR LF, lone CR or lone LF. `pos` is the index
// of a character, so below text.size().
struct Place {
  std::size_t line = 1;
  std::size_t lineStart = 0;
};

template <typename Char>
Place placeOf(std::basic_string_view<Char> text, std::size_t pos) {
  constexpr auto cr = static_cast<Char>('\r');
  constexpr auto lf = static_cast<Char>('\n');
  Place place;
  for (std::size_t i = 0; i < pos; ++i) {
    // i + 1 <= pos, so the look-ahead stays inside the text.
    if (text[i] == lf || (text[i] == cr && text[i + 1] != lf)) {
      ++place.line;
      place.lineStart = i + 1;
    }
  }
  return place;
}

// The error for the first unencodable character, at `pos` of `text`, on line
// `line` that starts at `lineStart`; its code point joins a surrogate pair.
UnencodableCharacter unencodableAt(std::u16string_view text, std::size_t line,
                                   std::size_t lineStart, std::size_t pos, EncodeStop why);

}  // namespace sorv::detail
