#include "text_area_text.h"

#include <algorithm>

#include "cp932_encoding.h"

namespace sorv {
namespace {

// A CR or LF that is no line break is held as the stand-in of its byte, like
// a byte that is no character: nothing typed or pasted becomes one.
constexpr char16_t kCrStandIn = kRawByteStandIn + u'\r';
constexpr char16_t kLfStandIn = kRawByteStandIn + u'\n';

// The text area ends lines with LF; a paste from elsewhere may bring the
// Unicode line and paragraph separators, which it shows as line breaks too.
constexpr bool isLineBreak(char16_t unit) { return unit == u'\n' || unit == u'\u2028' || unit == u'\u2029'; }

// Throws for the character at `stop` of `contents`, placed in the text
// area's lines.
[[noreturn]] void throwUnencodable(std::u16string_view contents, std::size_t stop, detail::EncodeStop why) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t pos = 0; pos < stop; ++pos) {
    if (isLineBreak(contents[pos])) {
      ++line;
      lineStart = pos + 1;
    }
  }
  throw detail::unencodableAt(contents, line, lineStart, stop, why);
}

// Code page 932's codes, but with the text area's line breaks written as CR
// LF: the text area's form is mapped to the file's in the same lookup that
// encodes it.
const detail::Cp932EncodeTable& textAreaCodes() {
  static const detail::Cp932EncodeTable codes = detail::Cp932EncodeTable::get().with({
      {u'\n', 0x0D0A},
      {u'\u2028', 0x0D0A},
      {u'\u2029', 0x0D0A},
  });
  return codes;
}

// Whether `read`, read back from the bytes written for `written`, is the same
// item: the same stand-in, or a character written with the same code (the
// look-alikes and duplicates read back as the character Windows has).
bool sameItem(char16_t written, char16_t read, const detail::Cp932EncodeTable& codes) {
  if (written == read) return true;
  if (isRawByteStandIn(written) || isRawByteStandIn(read)) return false;
  return codes.codeOf(written) == codes.codeOf(read);
}

// The index of the first item of `contents` that `bytes`, what it was encoded
// to, reads back as something else, or contents.size(). Kept bytes read apart
// from what now stands beside them only where the file put them: two kept
// bytes can form a character, a kept CR and LF a line break, a kept byte that
// was the second of a pair a character of its own. Decoded a piece at a time,
// as a load reads them, so the text is never held twice.
std::size_t firstItemReadOtherwise(std::u16string_view contents, std::string_view bytes) {
  const detail::Cp932EncodeTable& codes = textAreaCodes();
  constexpr std::size_t kPieceBytes = 2 * kTextAreaPieceUnits;
  std::u16string units(std::min(bytes.size(), kPieceBytes), u'\0');
  std::size_t item = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t to = textAreaPieceEnd(bytes, from, kPieceBytes);
    if (units.size() < to - from) units.resize(to - from);
    const DecodedSize piece = textAreaFromCp932Into(bytes.substr(from, to - from), units);
    for (std::size_t i = 0; i < piece.size; ++i, ++item) {
      // More items read than written: the last one split.
      if (item == contents.size()) return contents.size() - 1;
      if (!sameItem(contents[item], units[i], codes)) return item;
    }
    from = to;
  }
  return item;
}

}  // namespace

DecodedText textAreaFromCp932(std::string_view text) {
  DecodedText decoded;
  decoded.text.resize(text.size());
  const DecodedSize written = textAreaFromCp932Into(text, decoded.text);
  decoded.text.resize(written.size);
  decoded.undecodable = written.undecodable;
  return decoded;
}

DecodedSize textAreaFromCp932Into(std::string_view text, std::span<char16_t> out) {
  DecodedSize decoded = decodeCp932Into(text, out);
  // In place: the text area form is never longer than the decoded text.
  std::size_t to = 0;
  for (std::size_t from = 0; from < decoded.size; ++from) {
    char16_t unit = out[from];
    if (unit == u'\r') {
      if (from + 1 < decoded.size && out[from + 1] == u'\n') {
        unit = u'\n';
        ++from;
      } else {
        unit = kCrStandIn;
        ++decoded.loneBreaks;
      }
    } else if (unit == u'\n') {
      unit = kLfStandIn;
      ++decoded.loneBreaks;
    }
    out[to++] = unit;
  }
  decoded.size = to;
  return decoded;
}

std::size_t textAreaPieceEnd(std::string_view text, std::size_t from, std::size_t bytes) {
  const auto endsPiece = [](char byte) { return static_cast<unsigned char>(byte) < 0x40 && byte != '\r'; };
  const std::size_t near = std::min(text.size(), from + bytes);
  if (near == text.size()) return near;
  for (std::size_t end = near; end > from; --end) {
    if (endsPiece(text[end - 1])) return end;
  }
  const auto after = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(near), text.end(), endsPiece);
  return after == text.end() ? text.size() : static_cast<std::size_t>(after - text.begin()) + 1;
}

std::size_t linesEndedBefore(std::string_view text, std::size_t end) {
  return detail::placeOf(text, end).line - 1;
}

std::string cp932FromTextArea(std::u16string_view contents,
                              const std::function<void(std::size_t encoded)>& encoded) {
  // Encoded in pieces, each a view of the contents, to tell `encoded` how far
  // it got; the bytes go into storage reserved up front for the most they can
  // take (two a unit), so they are written once and never moved.
  const detail::Cp932EncodeTable& codes = textAreaCodes();
  std::string bytes;
  bytes.reserve(2 * contents.size());
  detail::EncodeState state;
  for (std::size_t from = 0; from < contents.size();) {
    const std::u16string_view piece = contents.substr(from, kTextAreaPieceUnits);
    // A surrogate pair cut by the piece's end stops the piece there, which is
    // right: no character outside the Basic Multilingual Plane has a code.
    const auto [stop, why] = detail::appendCp932(piece, bytes, RawBytes::Keep, state, codes);
    if (stop < piece.size()) {
      // A kept byte before it that would read back otherwise is named first.
      const std::size_t at = from + stop;
      if (state.keptBytes) {
        const std::size_t changed = firstItemReadOtherwise(contents.substr(0, at), bytes);
        if (changed < at) throwUnencodable(contents, changed, detail::EncodeStop::JoinsRawByte);
      }
      throwUnencodable(contents, at, why);
    }
    from += piece.size();
    if (encoded) encoded(from);
  }
  if (state.keptBytes) {
    const std::size_t changed = firstItemReadOtherwise(contents, bytes);
    if (changed < contents.size()) throwUnencodable(contents, changed, detail::EncodeStop::JoinsRawByte);
  }
  return bytes;
}

}  // namespace sorv
