/*
 * splitLines copies each line that forEachLineOf emits, and joinLines ends every line with CR LF.
 */
#include "shared/text_lines.h"

namespace sorv {

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  forEachLineOf(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  // The exact size is summed first so the text is reserved only once.
  for (const auto& line : lines) size += line.size() + kLineBreak.size();
  std::string text;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += kLineBreak;
  }
  return text;
}

}  // namespace sorv
