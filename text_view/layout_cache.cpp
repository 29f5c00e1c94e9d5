#include "text_view/layout_cache.h"

#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <bit>
#include <climits>
#include <tuple>

#include "text_model/item_reader.h"

namespace sorv {
namespace {

// Laid out pieces kept at most; more are forgotten all at once.
constexpr std::size_t kMostLaidPieces = 1024;

}  // namespace

std::size_t uncodedBefore(const EditedText& text, TextPoint pos) {
  const auto& entries = text.uncoded().entries();
  const auto atByte = std::lower_bound(entries.begin(), entries.end(), pos.byte,
                                       [](const UncodedCharacter& entry, std::size_t byte) { return entry.offset < byte; });
  const auto afterByte = std::upper_bound(atByte, entries.end(), pos.byte, [](std::size_t byte, const UncodedCharacter& entry) {
    return byte < entry.offset;
  });
  return static_cast<std::size_t>(atByte - entries.begin()) +
         std::min(pos.uncoded, static_cast<std::size_t>(afterByte - atByte));
}

LayoutCache::LayoutCache(const EditedText& text, PieceBounds bounds) : text_(text), bounds_(bounds) {}

void LayoutCache::setFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  laid_.clear();
}

void LayoutCache::setLineWidth(qreal width) {
  if (width == width_) return;
  width_ = width;
  laid_.clear();
}

void LayoutCache::setPreedit(Preedit preedit) {
  // The pieces laid out with the old preedit go; a commit is an edit of the
  // text without it.
  std::erase_if(laid_, [](const auto& entry) { return entry.second->preeditAt >= 0; });
  preedit_ = std::move(preedit);
  if (!preedit_.text.isEmpty()) laid_.erase(pieceOf(preedit_.at));
}

void LayoutCache::forget() {
  laid_.clear();
  longLinePieces_.clear();
}

std::size_t LayoutCache::weightBetween(TextPoint from, TextPoint to) const {
  return to.byte - from.byte + uncodedBefore(text_, to) - uncodedBefore(text_, from);
}

bool LayoutCache::isShort(std::size_t line) const {
  const ChunkedText& bytes = text_.bytes();
  const std::size_t start = bytes.lineStart(line);
  const std::size_t end = bytes.lineEnd(line);
  return end - start <= bounds_.items &&
         (text_.uncoded().count() == 0 || weightBetween({start, 0}, {end, text_.uncodedAt(end)}) <= bounds_.items);
}

bool LayoutCache::piecesAllFound(std::size_t line) const {
  if (isShort(line)) return true;
  const auto found = longLinePieces_.find(line);
  return found != longLinePieces_.end() && found->second.complete;
}

std::size_t LayoutCache::piecesFound(std::size_t line) const {
  if (isShort(line)) return 1;
  const auto found = longLinePieces_.find(line);
  return found == longLinePieces_.end() ? 0 : found->second.starts.size();
}

bool LayoutCache::cutFurther(std::size_t line) {
  // Asked for the last piece found, the cache cuts once more to find its end.
  const std::size_t found = piecesFound(line);
  pieceStarts(line, found == 0 ? 0 : found - 1);
  return piecesAllFound(line);
}

LayoutCache::LongLineSearch LayoutCache::findLongLine(std::size_t from, std::size_t end, std::size_t steps) const {
  const ChunkedText& bytes = text_.bytes();
  end = std::min(end, bytes.lineCount());
  const auto& uncoded = text_.uncoded().entries();
  std::size_t line = from;
  for (std::size_t step = 0; line < end && step < steps; ++step) {
    if (!isShort(line)) return {line, true};
    if (line + 1 >= bytes.lineCount()) return {end, false};
    // A short line ends within a piece's worth of bytes of its start, and so
    // do the lines after it up to the one holding the byte past that: none
    // of them is long by its bytes.
    const std::size_t past = bytes.lineStart(line) + bounds_.items + 1;
    std::size_t next = past > bytes.size() ? end : bytes.lineOf(past);
    // But a line may be long by its characters without a code: the next line
    // holding one is looked at on the way.
    const std::size_t after = bytes.lineStart(line + 1);
    const auto holding = std::lower_bound(uncoded.begin(), uncoded.end(), after,
                                          [](const UncodedCharacter& entry, std::size_t byte) { return entry.offset < byte; });
    if (holding != uncoded.end()) next = std::min(next, bytes.lineOf(holding->offset));
    line = std::max(line + 1, next);
  }
  return {std::min(line, end), false};
}

const std::vector<TextPoint>& LayoutCache::pieceStarts(std::size_t line) { return pieceStarts(line, SIZE_MAX - 1); }

const std::vector<TextPoint>& LayoutCache::pieceStarts(std::size_t line, std::size_t piece) {
  static const std::vector<TextPoint> kWhole{TextPoint{}};
  if (isShort(line)) return kWhole;
  auto found = longLinePieces_.find(line);
  if (found == longLinePieces_.end()) {
    if (longLinePieces_.size() >= kMostCutLines) longLinePieces_.clear();
    found = longLinePieces_.emplace(line, Cuts{}).first;
  }
  Cuts& cuts = found->second;
  while (!cuts.complete && cuts.starts.size() - 1 <= piece) findNextCut(line, cuts);
  return cuts.starts;
}

void LayoutCache::findNextCut(std::size_t line, Cuts& cuts) {
  // Items are found by reading from a piece's start (a place where an item
  // starts, so they read as they would from the line's start): a cut depends
  // only on the items from the piece's start to a little past its bound, so
  // cutting on from the last piece found cuts where one pass over the whole
  // line would.
  const ChunkedText& bytes = text_.bytes();
  const std::size_t start = bytes.lineStart(line);
  const std::size_t end = bytes.lineEnd(line);
  const TextPoint lineEnd{end, text_.uncodedAt(end)};
  const TextPoint pieceStart = cuts.starts.back();
  // The starts of the items read last, by their number in the piece, enough
  // to look back from its bound for a place to end it.
  const std::size_t kept = std::bit_ceil(bounds_.lookback + bounds_.context + 1);
  std::vector<TextPoint> recent(kept);
  const auto itemAt = [&](std::size_t item) { return recent[item & (kept - 1)]; };
  // Ends the piece at most bounds_.items items on, where the line breaking
  // rules let a row end, judged on the items read up to `lastPoint`.
  const auto cut = [&](TextPoint lastPoint) {
    const std::size_t bound = bounds_.items;
    const std::size_t first = std::max<std::size_t>(1, bound > bounds_.lookback ? bound - bounds_.lookback : 0);
    TextPoint chosen = itemAt(bound);
    QString shown;
    std::vector<TextPoint> places;
    const TextPoint from{start + itemAt(first).byte, itemAt(first).uncoded};
    decodeUnits(text_, from, {start + lastPoint.byte, lastPoint.uncoded}, kKeptByteRoom, shown, places, nullptr,
                nullptr);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, shown);
    finder.toEnd();
    for (qsizetype at = finder.toPreviousBoundary(); at > 0; at = finder.toPreviousBoundary()) {
      const TextPoint place = places[static_cast<std::size_t>(at)];
      const TextPoint within{place.byte - start, place.uncoded};
      if (at < shown.size() && within <= itemAt(bound)) {
        chosen = within;
        break;
      }
    }
    cuts.starts.push_back(chosen);
  };
  // A piece holds at most two bytes an item: the reader decodes no more than it reads.
  ItemReader reader(text_, {start + pieceStart.byte, pieceStart.uncoded},
                    2 * (bounds_.items + bounds_.context) + 2);
  std::size_t items = 0;
  for (std::optional<TextPoint> at = reader.skip(); at && *at < lineEnd; at = reader.skip()) {
    const TextPoint within{at->byte - start, at->uncoded};
    recent[items & (kept - 1)] = within;
    if (items == bounds_.items + bounds_.context) {
      cut(within);
      return;
    }
    ++items;
  }
  // A last piece longer than the bound, with what the line has after it.
  if (items > bounds_.items) cut({end - start, lineEnd.uncoded});
  cuts.complete = true;
}

LayoutCache::Laid& LayoutCache::laidOut(std::size_t line, std::size_t piece) {
  const auto found = laid_.find({line, piece});
  if (found != laid_.end()) return *found->second;
  if (laid_.size() >= kMostLaidPieces) laid_.clear();

  const std::vector<TextPoint>& starts = pieceStarts(line, piece);
  const std::size_t lineStart = text_.bytes().lineStart(line);
  auto laid = std::make_unique<Laid>();
  const bool lastPiece = piece + 1 >= starts.size();
  // A piece runs from its start to the next one's; the characters without a
  // code at the line's end stand in its last piece.
  const TextPoint start{lineStart + starts[piece].byte, starts[piece].uncoded};
  const TextPoint end = lastPiece ? TextPoint{text_.bytes().lineEnd(line), text_.uncodedAt(text_.bytes().lineEnd(line))}
                                  : TextPoint{lineStart + starts[piece + 1].byte, starts[piece + 1].uncoded};
  laid->start = start.byte;
  laid->end = end.byte;

  QString shown;
  decodeUnits(text_, start, end, kKeptByteRoom, shown, laid->places, &laid->keptBytes, &laid->uncoded);

  laid->layout.setText(shown);
  laid->layout.setFont(font_);
  if (!preedit_.text.isEmpty() && pieceOf(preedit_.at) == std::pair(line, piece)) {
    // Laid out with the preedit in it, so what follows the caret moves aside.
    laid->preeditAt = unitOf(*laid, preedit_.at);
    laid->preeditLength = static_cast<int>(preedit_.text.size());
    laid->layout.setPreeditArea(laid->preeditAt, preedit_.text);
    QList<QTextLayout::FormatRange> formats = preedit_.formats;
    for (QTextLayout::FormatRange& format : formats) format.start += laid->preeditAt;
    laid->layout.setFormats(formats);
  }
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  laid->layout.setTextOption(option);
  laid->layout.setCacheEnabled(true);
  laid->layout.beginLayout();
  for (QTextLine row = laid->layout.createLine(); row.isValid(); row = laid->layout.createLine()) {
    row.setLineWidth(width_);
    row.setPosition(QPointF(0, laid->height));
    laid->height += row.height();
  }
  laid->layout.endLayout();
  return *(laid_[{line, piece}] = std::move(laid));
}

const LayoutCache::Laid* LayoutCache::laidIfKept(std::size_t line, std::size_t piece) const {
  const auto found = laid_.find({line, piece});
  return found == laid_.end() ? nullptr : found->second.get();
}

int LayoutCache::unitOf(const Laid& laid, TextPoint pos) {
  const auto after = std::upper_bound(laid.places.begin(), laid.places.end(), pos);
  int unit = static_cast<int>(std::max<std::ptrdiff_t>(0, after - laid.places.begin() - 1));
  // Not between the two units of a surrogate pair.
  if (lowSurrogateAt(laid.layout.text(), unit)) --unit;
  return unit;
}

TextPoint LayoutCache::posOf(const Laid& laid, int unit) {
  const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(unit, 0)), 0, laid.places.size() - 1);
  return laid.places[at];
}

int LayoutCache::toShown(const Laid& laid, int unit) {
  return laid.preeditAt >= 0 && unit > laid.preeditAt ? unit + laid.preeditLength : unit;
}

int LayoutCache::fromShown(const Laid& laid, int shown) {
  if (laid.preeditAt < 0 || shown <= laid.preeditAt) return shown;
  // A place inside the preedit is the caret's, before it.
  return std::max(laid.preeditAt, shown - laid.preeditLength);
}

std::pair<std::size_t, std::size_t> LayoutCache::pieceOf(TextPoint pos) {
  const ChunkedText& bytes = text_.bytes();
  const std::size_t line = bytes.lineOf(pos.byte);
  const TextPoint within{std::min(pos.byte, bytes.lineEnd(line)) - bytes.lineStart(line), pos.uncoded};
  if (isShort(line)) return {line, 0};
  // Cut on until a piece starts past `pos`, or the line's end.
  for (std::size_t piece = 0;;) {
    const std::vector<TextPoint>& starts = pieceStarts(line, piece);
    const auto found =
        static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), within) - starts.begin()) - 1;
    if (found + 1 < starts.size() || piecesAllFound(line)) return {line, found};
    piece = found;
  }
}

LayoutCache::Row LayoutCache::rowOf(TextPoint pos) {
  Row row;
  std::tie(row.line, row.piece) = pieceOf(pos);
  const Laid& laid = laidOut(row.line, row.piece);
  row.row = laid.layout.lineForTextPosition(toShown(laid, unitOf(laid, pos))).lineNumber();
  row.row = std::max(row.row, 0);
  return row;
}

TextPoint LayoutCache::rowStart(const Row& row) {
  const Laid& laid = laidOut(row.line, row.piece);
  return posOf(laid, fromShown(laid, laid.layout.lineAt(row.row).textStart()));
}

bool LayoutCache::nextRow(Row& row) {
  if (row.row + 1 < laidOut(row.line, row.piece).layout.lineCount()) {
    ++row.row;
  } else if (!isLastPiece(row.line, row.piece)) {
    row = {row.line, row.piece + 1, 0};
  } else if (row.line + 1 < text_.bytes().lineCount()) {
    row = {row.line + 1, 0, 0};
  } else {
    return false;
  }
  return true;
}

bool LayoutCache::previousRow(Row& row) {
  if (row.row > 0) {
    --row.row;
    return true;
  }
  if (row.piece > 0) {
    --row.piece;
  } else if (row.line > 0) {
    --row.line;
    row.piece = pieceCount(row.line) - 1;
  } else {
    return false;
  }
  row.row = laidOut(row.line, row.piece).layout.lineCount() - 1;
  return true;
}

void LayoutCache::shift(Laid& laid, std::size_t erased, std::size_t inserted) {
  laid.start = laid.start - erased + inserted;
  laid.end = laid.end - erased + inserted;
  for (TextPoint& place : laid.places) place.byte = place.byte - erased + inserted;
}

LayoutCache::Edit LayoutCache::beforeEdit(TextPoint from, TextPoint to, bool breaks) {
  const ChunkedText& text = text_.bytes();
  Edit edit;
  edit.from = from;
  edit.to = to;
  edit.linesBefore = text.lineCount();
  edit.line = text.lineOf(from.byte);
  edit.oneLine = text.lineOf(to.byte) == edit.line && !breaks;
  const TextPoint within{from.byte - text.lineStart(edit.line), from.uncoded};
  // The pieces are found up to the one after the edit's start.
  const std::vector<TextPoint>& startsBefore = pieceStarts(edit.line, pieceOf(from).second + 1);
  edit.piecesBefore = startsBefore.size();
  // What is written where a piece starts ends the piece before it: typing
  // there goes on from the text before, and the row may end where it ended.
  edit.written = from == to;
  const auto firstAfter = edit.written ? std::lower_bound(startsBefore.begin() + 1, startsBefore.end(), within)
                                       : std::upper_bound(startsBefore.begin(), startsBefore.end(), within);
  edit.edited = static_cast<std::size_t>(firstAfter - startsBefore.begin()) - 1;
  // Then the piece after it starts after what was written, at places read afresh.
  edit.writtenAtCut = edit.written && firstAfter != startsBefore.end() && *firstAfter == within;
  if (const Laid* laid = laidIfKept(edit.line, edit.edited)) edit.heightBefore = laid->height;
  return edit;
}

bool LayoutCache::afterEdit(const Edit& edit, TextPoint insertedEnd) {
  const ChunkedText& text = text_.bytes();
  const std::size_t erased = edit.to.byte - edit.from.byte;
  const std::size_t inserted = insertedEnd.byte - edit.from.byte;
  if (!edit.oneLine || text.lineCount() != edit.linesBefore) {
    forget();
    return false;
  }
  const std::size_t line = edit.line;
  const std::size_t lineStart = text.lineStart(line);
  const TextPoint within{edit.from.byte - lineStart, edit.from.uncoded};
  bool recut = false;
  const auto pieces = longLinePieces_.find(line);
  if (pieces != longLinePieces_.end()) {
    // The cuts past the edit move with it; a cut within what was erased goes.
    const TextPoint toWithin{edit.to.byte - lineStart, edit.to.uncoded};
    const TextPoint endWithin{insertedEnd.byte - lineStart, insertedEnd.uncoded};
    Cuts& cuts = pieces->second;
    std::vector<TextPoint> moved;
    for (const TextPoint start : cuts.starts) {
      const bool behind = start.byte == 0 && start.uncoded == 0;
      if (start < within || (start == within && (behind || !edit.written))) {
        moved.push_back(start);
      } else if (start >= toWithin) {
        moved.push_back(start.byte == toWithin.byte
                            ? TextPoint{endWithin.byte, endWithin.uncoded + start.uncoded - toWithin.uncoded}
                            : TextPoint{start.byte - erased + inserted, start.uncoded});
      }
    }
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    cuts.starts = std::move(moved);
    // A piece that has grown to twice the bound is cut afresh, so that a
    // key never lays out more than that. The last piece found of a line not
    // cut to its end has no end yet: it is cut when it is asked for.
    const std::size_t next = edit.edited + 1;
    if (edit.edited < cuts.starts.size() && (next < cuts.starts.size() || cuts.complete)) {
      const TextPoint pieceEnd = next < cuts.starts.size()
                                     ? TextPoint{lineStart + cuts.starts[next].byte, cuts.starts[next].uncoded}
                                     : TextPoint{text.lineEnd(line), text_.uncodedAt(text.lineEnd(line))};
      const TextPoint pieceStart{lineStart + cuts.starts[edit.edited].byte, cuts.starts[edit.edited].uncoded};
      if (weightBetween(pieceStart, pieceEnd) > 2 * bounds_.items) {
        longLinePieces_.erase(line);
        recut = true;
      }
    }
  }
  // The lines after it keep their numbers but move in the file.
  for (auto later = laid_.upper_bound({line, SIZE_MAX}); later != laid_.end(); ++later) {
    shift(*later->second, erased, inserted);
  }
  if (!recut && piecesFound(line) == edit.piecesBefore) {
    // Only the edited piece changed; those after it moved in the file.
    laid_.erase({line, edit.edited});
    if (edit.writtenAtCut) laid_.erase({line, edit.edited + 1});
    for (std::size_t piece = edit.edited + 1; piece < edit.piecesBefore; ++piece) {
      const auto later = laid_.find({line, piece});
      if (later != laid_.end()) shift(*later->second, erased, inserted);
    }
    return edit.heightBefore >= 0 && laidOut(line, edit.edited).height == edit.heightBefore;
  }
  std::erase_if(laid_, [line](const auto& entry) { return entry.first.first == line; });
  return false;
}

}  // namespace sorv
