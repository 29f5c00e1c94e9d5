#include "text_area_text.h"

#include <algorithm>

#include "cp932_encoding.h"

namespace sorv {
namespace {

// The control pictures that stand in for a CR or LF that is no line break,
// so the edit control neither shows nor turns them into line breaks.
constexpr char16_t kCrSymbol = u'\u240D';
constexpr char16_t kLfSymbol = u'\u240A';

// The text area ends lines with LF; a paste from elsewhere may bring the
// Unicode line and paragraph separators, which it shows as line breaks too.
constexpr bool isLineBreak(char16_t unit) { return unit == u'\n' || unit == u'\u2028' || unit == u'\u2029'; }

// Throws for the character at `stop` of the CR LF form of `contents`, placed
// in the text area's lines: a CR LF written for a U+240D U+240A is no break there.
[[noreturn]] void throwUnencodable(std::u16string_view contents, std::size_t stop, detail::EncodeStop why) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  std::size_t pos = 0;
  for (std::size_t mapped = 0; mapped < stop; ++pos) {
    if (isLineBreak(contents[pos])) {
      ++line;
      lineStart = pos + 1;
      mapped += 2;
    } else {
      mapped += 1;
    }
  }
  throw detail::unencodableAt(contents, line, lineStart, pos, why);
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
        unit = kCrSymbol;
      }
    } else if (unit == u'\n') {
      unit = kLfSymbol;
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
  std::size_t lines = 0;
  for (std::size_t pos = 0; pos < end; ++pos) {
    if (text[pos] == '\n' || (text[pos] == '\r' && (pos + 1 == text.size() || text[pos + 1] != '\n'))) ++lines;
  }
  return lines;
}

std::string cp932FromTextArea(std::u16string_view contents,
                              const std::function<void(std::size_t encoded)>& encoded) {
  // The CR LF form is encoded a piece at a time, so a long text is never
  // held whole a second time. The bytes go into storage reserved up front for
  // the most they can take, so they are written once and never moved: two a
  // unit (a line break gives CR LF), plus the room appendCp932 asks for
  // beyond its output for one piece.
  //
  // A piece is large enough that the cost per piece vanishes and small
  // enough to stay in the processor's cache; a short text takes one just
  // large enough for it.
  const std::size_t pieceUnits = std::clamp<std::size_t>(2 * contents.size(), 2, kTextAreaPieceUnits);
  std::string bytes;
  bytes.reserve(2 * contents.size() + 2 * pieceUnits);
  std::u16string piece(pieceUnits, u'\0');
  std::size_t written = 0;  // units of the CR LF form before this piece
  detail::EncodeState state;
  std::size_t from = 0;
  while (from < contents.size()) {
    std::size_t to = 0;
    // A line break takes two units; the piece ends before one that would not fit.
    for (; from < contents.size() && to + 2 <= piece.size(); ++from) {
      const char16_t unit = contents[from];
      if (isLineBreak(unit)) {
        piece[to++] = u'\r';
        piece[to++] = u'\n';
      } else if (unit == kCrSymbol) {
        piece[to++] = u'\r';
      } else if (unit == kLfSymbol) {
        piece[to++] = u'\n';
      } else {
        piece[to++] = unit;
      }
    }
    // A surrogate pair cut by the piece's end stops the piece there, which is
    // right: no character outside the Basic Multilingual Plane has a code.
    const auto [stop, why] =
        detail::appendCp932(std::u16string_view(piece.data(), to), bytes, RawBytes::Keep, state);
    if (stop < to) throwUnencodable(contents, written + stop, why);
    written += to;
    if (encoded) encoded(from);
  }
  return bytes;
}

}  // namespace sorv
