// The one rule that cuts text into lines for writing and the one rule that
// joins lines read from a file back into text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "char_code.h"

namespace sorv {

inline constexpr std::string_view kLineBreak{"\r\n"};

// Calls f(line) for every line that a writer emits from `text`: a CR ends the
// line and the character after it (the LF of CR LF, or whatever stands there)
// is passed over unread; a lone LF is an ordinary character of its line; an
// unfinished last line is emitted, an empty one is not. Lines are views into
// `text` and hold no CR.
template <typename F>
void forEachLineOf(std::string_view text, F&& f) {
  std::size_t lineStart = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = characterLength(text, pos);
    if (text[pos] == '\r') {
      f(text.substr(lineStart, pos - lineStart));
      pos += 1;
      if (pos < text.size()) pos += characterLength(text, pos);
      lineStart = pos;
    } else {
      pos += length;
    }
  }
  if (lineStart < text.size()) f(text.substr(lineStart));
}

// The lines of `text`, by forEachLineOf.
std::vector<std::string> splitLines(std::string_view text);

// Every line followed by CR LF, in order; no lines give the empty text.
std::string joinLines(const std::vector<std::string>& lines);

// Calls f(line) for every line of a file's bytes: a line ends at a CR, at CR LF
// (consumed whole) or at the end of the bytes; a lone LF is part of its line;
// bytes that end with a line end yield no empty last line. Line ends are found
// byte by byte: no two-byte character of code page 932 contains a CR.
template <typename F>
void forEachFileLine(std::string_view bytes, F&& f) {
  std::size_t lineStart = 0;
  while (lineStart < bytes.size()) {
    const std::size_t cr = bytes.find('\r', lineStart);
    if (cr == std::string_view::npos) {
      f(bytes.substr(lineStart));
      return;
    }
    f(bytes.substr(lineStart, cr - lineStart));
    lineStart = cr + 1;
    if (lineStart < bytes.size() && bytes[lineStart] == '\n') ++lineStart;
  }
}

}  // namespace sorv
