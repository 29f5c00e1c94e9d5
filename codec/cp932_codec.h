// The one crossing between the toolkit's text (UTF-16) and code page 932.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "shared/undecodable_bytes.h"
#include "shared/unencodable_character.h"

namespace sorv {

// The stand-in for a byte that is no character, or part of none: U+F700 plus
// the byte, in a stretch of the Private Use Area that code page 932 leaves
// alone (its own user-defined characters take U+E000 to U+E757, Windows' extra
// single bytes U+F8F0 to U+F8F3), so a stand-in can never be a character of
// the file. The text area shows each as a marked box, a lone CR or LF as its
// symbol; a save writes the byte.
inline constexpr char16_t kRawByteStandIn = u'\uF700';

constexpr bool isRawByteStandIn(char16_t unit) { return unit >= kRawByteStandIn && unit <= kRawByteStandIn + 0xFF; }

// Whether an encoding writes a stand-in back as its byte (text that was
// decoded from a file) or refuses it like any other character code page 932
// cannot hold (text the user typed, as a key).
enum class RawBytes { Keep, Refuse };

// UTF-16 text decoded from code page 932 bytes.
struct DecodedText {
  std::u16string text;
  UndecodableBytes undecodable;
};

// Decodes code page 932 bytes as Windows does, never failing: a byte sequence
// that is no character becomes one stand-in a byte (kRawByteStandIn) and
// counts as one place. Characters are cut as characterLength cuts them, so a
// lead byte without its trail byte is one stand-in and the byte after it is
// read normally, and an unassigned pair is two stand-ins. Lines for the report are
// counted from 1, a new one after every CR LF, lone CR or lone LF. The single
// bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF give U+0080 and U+F8F0 to U+F8F3, as
// on Windows. Throws std::system_error only if iconv itself fails.
DecodedText decodeCp932(std::string_view bytes);

// What decodeCp932Into wrote: the number of UTF-16 units and the report.
struct DecodedSize {
  std::size_t size = 0;
  UndecodableBytes undecodable;
};

// decodeCp932 into `out`, which must hold at least bytes.size() units (no
// byte gives more than one); nothing past the units written is touched. For
// a caller whose string may stay uninitialised until written, so that a long
// text is neither cleared first nor copied afterwards. Throws
// std::length_error when `out` is shorter, std::system_error as decodeCp932.
DecodedSize decodeCp932Into(std::string_view bytes, std::span<char16_t> out);

// Encodes UTF-16 text as code page 932 bytes, the inverse of decodeCp932. A
// character with several codes (the NEC and IBM duplicates) takes the one
// Windows writes, and a few look-alikes that Unix text uses (U+301C, U+2212,
// U+00A5 and others) take the code of the Windows character. A stand-in is
// written as its byte, or with RawBytes::Refuse refused. Throws
// UnencodableCharacter for the first character code page 932 cannot hold, or
// that would join a stand-in's lead byte into one character with its own
// first byte (lines as for decodeCp932, columns in characters from 1, a
// surrogate pair being one); nothing is returned then.
std::string encodeCp932(std::u16string_view text, RawBytes rawBytes = RawBytes::Keep);

}  // namespace sorv
