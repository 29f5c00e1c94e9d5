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
[[noreturn]] void throwUnencodable(std::u16string_view contents, std::size_t stop) {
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
  throw detail::unencodableAt(contents, line, lineStart, pos);
}

}  // namespace

DecodedText textAreaFromCp932(std::string_view text) {
  DecodedText decoded = decodeCp932(text);
  std::u16string& units = decoded.text;
  // In place: the text area form is never longer than the decoded text.
  std::size_t to = 0;
  for (std::size_t from = 0; from < units.size(); ++from) {
    char16_t unit = units[from];
    if (unit == u'\r') {
      if (from + 1 < units.size() && units[from + 1] == u'\n') {
        unit = u'\n';
        ++from;
      } else {
        unit = kCrSymbol;
      }
    } else if (unit == u'\n') {
      unit = kLfSymbol;
    }
    units[to++] = unit;
  }
  units.resize(to);
  return decoded;
}

std::string cp932FromTextArea(std::u16string_view contents) {
  const auto breaks = static_cast<std::size_t>(std::count_if(contents.begin(), contents.end(), isLineBreak));
  std::u16string crlf(contents.size() + breaks, u'\0');
  std::size_t to = 0;
  for (const char16_t unit : contents) {
    if (isLineBreak(unit)) {
      crlf[to++] = u'\r';
      crlf[to++] = u'\n';
    } else if (unit == kCrSymbol) {
      crlf[to++] = u'\r';
    } else if (unit == kLfSymbol) {
      crlf[to++] = u'\n';
    } else {
      crlf[to++] = unit;
    }
  }

  std::string bytes;
  const std::size_t stop = detail::appendCp932(crlf, bytes);
  if (stop < crlf.size()) throwUnencodable(contents, stop);
  return bytes;
}

}  // namespace sorv
