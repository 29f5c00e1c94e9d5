#include "text_view/scroll_model.h"

#include <algorithm>
#include <climits>

#include "text_model/item_reader.h"

namespace sorv {

void ScrollModel::setViewport(std::size_t rowsVisible, std::size_t bytesPerRow) {
  rowsVisible_ = std::max<std::size_t>(1, rowsVisible);
  bytesPerRow_ = std::max<std::size_t>(1, bytesPerRow);
}

int ScrollModel::pageRows() const { return std::max(1, static_cast<int>(rowsVisible_) - 1); }

TextPoint ScrollModel::textEnd() const { return {text_.bytes().size(), text_.uncodedAt(text_.bytes().size())}; }

std::uint64_t ScrollModel::rowsBefore(TextPoint pos) const {
  return text_.bytes().lineOf(pos.byte) + (pos.byte + 2 * uncodedBefore(text_, pos)) / bytesPerRow_;
}

std::uint64_t ScrollModel::scale() const {
  // A text too long for the bar's int is counted in steps of several rows.
  return rowsBefore(textEnd()) / INT32_MAX + 1;
}

bool ScrollModel::lastPageFound() const {
  // Each piece found is a row at least: walking back from the end over lines
  // whose pieces are all found reaches a page without cutting any further.
  const ChunkedText& bytes = text_.bytes();
  std::size_t rows = 0;
  for (std::size_t line = bytes.lineCount(); line-- > 0 && rows < rowsVisible_;) {
    if (!layouts_.piecesAllFound(line)) return false;
    rows += layouts_.piecesFound(line);
  }
  return true;
}

TextPoint ScrollModel::lastPageTop() {
  if (!lastPageTop_) {
    LayoutCache::Row row = layouts_.rowOf(textEnd());
    for (std::size_t i = 1; i < rowsVisible_; ++i) {
      if (!layouts_.previousRow(row)) break;
    }
    lastPageTop_ = layouts_.rowStart(row);
  }
  return *lastPageTop_;
}

bool ScrollModel::beforeLastPage(TextPoint pos) {
  if (lastPageTop_) return pos < *lastPageTop_;
  // A page of lines and pieces after the one holding `pos` puts it above the
  // last page, found without cutting to the end of a long line.
  const auto [line, piece] = layouts_.pieceOf(std::min(pos, textEnd()));
  std::size_t rows = text_.bytes().lineCount() - 1 - line;
  for (std::size_t at = piece; rows < rowsVisible_ && !layouts_.isLastPiece(line, at); ++at) ++rows;
  if (rows >= rowsVisible_) return true;
  return pos < lastPageTop();
}

TextPoint ScrollModel::clampTop(TextPoint pos) { return beforeLastPage(pos) ? pos : std::min(pos, lastPageTop()); }

void ScrollModel::update() {
  lastPageTop_.reset();
  const std::uint64_t end = rowsBefore(textEnd());
  if (lastPageFound()) {
    const TextPoint top = lastPageTop();
    maximum_ = top == TextPoint{} ? 0 : std::max(1, static_cast<int>(rowsBefore(top) / scale()));
  } else {
    // A long line not cut to its end: the last page is estimated to start a
    // page's rows before the text's end.
    const std::uint64_t rows = rowsVisible_ - 1;
    maximum_ = std::max(1, static_cast<int>((end > rows ? end - rows : 0) / scale()));
  }
}

int ScrollModel::valueOf(TextPoint pos) {
  if (!beforeLastPage(pos)) return maximum_;
  return std::min(maximum_, static_cast<int>(rowsBefore(pos) / scale()));
}

TextPoint ScrollModel::placeAt(int value) {
  if (value >= maximum_) return lastPageTop();
  const std::uint64_t wanted = static_cast<std::uint64_t>(std::max(value, 0)) * scale();
  const ChunkedText& bytes = text_.bytes();
  // The last line, then the last byte in it, then the last character without
  // a code at that byte, that the estimate puts at or before `wanted`.
  const auto lastAtMost = [&](std::size_t low, std::size_t high, const auto& pointOf) {
    while (low < high) {
      const std::size_t middle = low + (high - low + 1) / 2;
      if (rowsBefore(pointOf(middle)) <= wanted) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    return low;
  };
  const std::size_t line =
      lastAtMost(0, bytes.lineCount() - 1, [&](std::size_t at) { return TextPoint{bytes.lineStart(at), 0}; });
  const std::size_t byte =
      lastAtMost(bytes.lineStart(line), bytes.lineEnd(line), [](std::size_t at) { return TextPoint{at, 0}; });
  const std::size_t uncoded = lastAtMost(0, text_.uncodedAt(byte), [byte](std::size_t at) { return TextPoint{byte, at}; });
  return clampTop(layouts_.rowStart(layouts_.rowOf(itemStart(text_, {byte, uncoded}))));
}

}  // namespace sorv
