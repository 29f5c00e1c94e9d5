// Texts of the model written as one string in the tests: bytes as they are,
// "#x" for a character without a code (x a letter, standing for U+1F600
// and on: a character code page 932 has no code for), "|" for a seam, and
// "^" before a byte held kept (at the end of a span written over a text,
// the byte after it).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "text_model/edited_text.h"

namespace sorv {

inline char32_t uncodedFor(char letter) { return U'\U0001F600' + static_cast<char32_t>(letter - 'a'); }

inline TextSpan spanOf(std::string_view notation) {
  TextSpan span;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] == '#' && i + 1 < notation.size()) {
      span.uncoded.push_back({span.bytes.size(), uncodedFor(notation[++i])});
    } else if (notation[i] == '|') {
      span.seams.push_back(span.bytes.size());
    } else if (notation[i] == '^') {
      // Last, it holds the byte after the span.
      span.kept.push_back(span.bytes.size());
      if (i + 1 < notation.size()) span.bytes += notation[++i];
    } else {
      span.bytes += notation[i];
    }
  }
  return span;
}

inline std::string notationOf(const EditedText& text) {
  const std::string bytes = text.bytes().all();
  std::string out;
  auto entry = text.uncoded().entries().begin();
  const auto end = text.uncoded().entries().end();
  auto seam = text.seams().begin();
  for (std::size_t pos = 0; pos <= bytes.size(); ++pos) {
    for (; seam != text.seams().end() && *seam == pos; ++seam) out += '|';
    for (; entry != end && entry->offset == pos; ++entry) {
      out += '#';
      out += static_cast<char>('a' + (entry->character - U'\U0001F600'));
    }
    if (pos < bytes.size()) {
      if (text.keptByteAt(pos)) out += '^';
      out += bytes[pos];
    }
  }
  // An entry past the end of the bytes would be lost above: show it plainly.
  if (entry != end || seam != text.seams().end()) out += "<entries past the end>";
  return out;
}

inline EditedText textOf(std::string_view notation, std::size_t chunk = 3) {
  EditedText text(chunk);
  text.replace({}, {}, spanOf(notation));
  return text;
}

// A span in a failure message, in the notation above.
inline void PrintTo(const TextSpan& span, std::ostream* out) {
  EditedText text;
  text.replace({}, {}, span);
  *out << '"' << notationOf(text) << '"';
}

}  // namespace sorv
