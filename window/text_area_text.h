// How the contents of the text area map to and from code page 932 text with
// CR LF line breaks.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cp932_codec.h"

namespace sorv {

// The text area's contents for `text`: each CR LF becomes one LF, the text
// area's line break; a lone CR or lone LF, which is a byte of its line and no
// line break, becomes its stand-in (U+F70D, U+F70A), shown as the symbol of
// a CR or LF, and counts in loneBreaks, not among the undecodable bytes. The
// undecodable report counts lines as decodeCp932 does (CR LF, lone CR and
// lone LF each end one).
DecodedText textAreaFromCp932(std::string_view text);

// textAreaFromCp932 into `out`, which must hold at least text.size() units, as
// decodeCp932Into does; returns the units written and the report.
DecodedSize textAreaFromCp932Into(std::string_view text, std::span<char16_t> out);

// Where a piece of `text` that starts at `from` and takes about `bytes`
// ends, so that textAreaFromCp932Into gives for the pieces, one after
// another, what it gives for the whole: right after a byte below 0x40 other
// than CR, which is a character of its own and ends no CR LF. The last such
// byte within `bytes` of `from`, else the first after them, else the end.
std::size_t textAreaPieceEnd(std::string_view text, std::size_t from, std::size_t bytes);

// How many lines of `text` have ended before `end` (below text.size()), as
// textAreaFromCp932Into counts them: a CR LF, a lone CR and a lone LF each end one.
std::size_t linesEndedBefore(std::string_view text, std::size_t end);

// How many units of the contents cp932FromTextArea encodes at once.
inline constexpr std::size_t kTextAreaPieceUnits = std::size_t{32} * 1024;

// The inverse: every line break (U+2029, U+2028 or LF) becomes CR LF, a
// stand-in becomes its byte. Throws UnencodableCharacter with the line and
// column in the text area's own lines, which only its line breaks end: for a
// character code page 932 cannot hold, one that would join a kept lead byte,
// or, for contents with stand-ins, the first item that the bytes would read
// back as something else (JoinsRawByte): kept bytes that an edit brought
// together so that they form a character or a line break, say.
// `encoded`, when given, hears how many units of `contents` are encoded after
// every piece; what it throws passes through.
std::string cp932FromTextArea(std::u16string_view contents,
                              const std::function<void(std::size_t encoded)>& encoded = {});

}  // namespace sorv
