// The view's text counted as the text area counts its own, over the view's
// public functions, for the tests and benchmarks that drive either.
#include <algorithm>
#include <cstddef>
#include <string>

#include "shared/char_code.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// Calls `stop(pos)` at the start of each character of `text` (a CR LF is
// one, a byte that forms no character is one), and at its end, until it
// returns true; returns where it stopped. The text is read a piece at a time,
// each with one byte more to see whether a character or a CR LF goes on.
template <class Stop>
std::size_t walkCharacters(const ChunkedText& text, Stop stop) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t to = std::min(text.size(), pos + kPiece + 1);
    const std::string piece = text.bytes(pos, to);
    const std::size_t last = to == text.size() ? piece.size() : piece.size() - 1;
    std::size_t at = 0;
    while (at < last) {
      if (stop(pos + at)) return pos + at;
      const bool crLf = piece[at] == '\r' && at + 1 < piece.size() && piece[at + 1] == '\n';
      at += crLf ? 2 : characterLength(piece, at);
    }
    pos += at;
  }
  stop(pos);
  return pos;
}

}  // namespace

int TextView::lineCount() const { return static_cast<int>(text().lineCount()); }

int TextView::characterCount() const {
  int characters = -1;  // the call at the end counts no character
  walkCharacters(text(), [&characters](std::size_t) {
    ++characters;
    return false;
  });
  return characters;
}

void TextView::placeCaretAtLineEnd(int line) {
  const auto last = text().lineCount() - 1;
  placeCaret(text().lineEnd(std::min(static_cast<std::size_t>(std::max(line, 0)), last)));
}

void TextView::placeCaretBefore(int index) {
  int before = 0;
  placeCaret(walkCharacters(text(), [&before, index](std::size_t) { return before++ == index; }));
}

}  // namespace sorv
