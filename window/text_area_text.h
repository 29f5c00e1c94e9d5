// How the contents of the text area map to and from code page 932 text with
// CR LF line breaks.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cp932_codec.h"

namespace sorv {

// The text area's contents for `text`: each CR LF becomes one LF, the text
// area's line break; a lone CR or lone LF, which is an ordinary character of
// its line, shows as the symbol U+240D or U+240A so that it survives a save.
// The undecodable report counts lines as decodeCp932 does (CR LF, lone CR and
// lone LF each end one).
DecodedText textAreaFromCp932(std::string_view text);

// textAreaFromCp932 into `out`, which must hold at least text.size() units, as
// decodeCp932Into does; returns the units written and the report.
DecodedSize textAreaFromCp932Into(std::string_view text, std::span<char16_t> out);

// How many units of the CR LF form cp932FromTextArea hands to iconv at once.
inline constexpr std::size_t kTextAreaPieceUnits = std::size_t{32} * 1024;

// The inverse: every line break (U+2029, U+2028 or LF) becomes CR LF, U+240D
// and U+240A become CR and LF, a stand-in becomes its byte. Throws
// UnencodableCharacter with the line and column in the text area's own
// lines, which only its line breaks end.
std::string cp932FromTextArea(std::u16string_view contents);

}  // namespace sorv
