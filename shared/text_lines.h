// The one rule that cuts text into lines for writing and the one rule that
// joins lines read from a file back into text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/char_code.h"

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

// Calls code(c) with the CharCode of every character of every line that
// forEachLineOf emits, cut as forEachCharacter cuts it, and lineEnd() after
// each of those lines. One walk cuts both, and the length of a character is
// computed rather than branched on: one- and two-byte characters mix at random
// in Japanese text, and a wrongly guessed branch costs the processor more than
// all the rest of the work on a character.
template <typename OnCode, typename OnLineEnd>
void forEachCodeOfLines(std::string_view text, OnCode&& code, OnLineEnd&& lineEnd) {
  const std::size_t size = text.size();
  std::size_t lineStart = 0;
  std::size_t pos = 0;
  while (pos < size) {
    const auto first = static_cast<unsigned char>(text[pos]);
    if (first == '\r') {
      lineEnd();
      pos += 1;
      if (pos < size) pos += characterLength(text, pos);
      lineStart = pos;
      continue;
    }
    // A zero after the last byte is no trail byte: a lead byte there stands alone.
    const auto second = static_cast<unsigned char>(pos + 1 < size ? text[pos + 1] : '\0');
    const unsigned pair = unsigned{isLeadByte(first)} & unsigned{isTrailByte(second)};
    // codeOf: first, or first * 256 + second - 65536 for a pair, selected by a mask.
    const std::int32_t pairPart = static_cast<std::int32_t>(first * 255u + second) - 65536;
    code(static_cast<CharCode>(static_cast<std::int32_t>(first) + (-static_cast<std::int32_t>(pair) & pairPart)));
    pos += 1 + pair;
  }
  if (lineStart < size) lineEnd();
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
