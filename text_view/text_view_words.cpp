// Words for double-click selection and the word keys in Japanese text. Qt's word boundaries
// (QTextBoundaryFinder) cut kanji and hiragana one character at a time, and
// those of QTextCursor run on through a whole sentence up to a space or a
// mark; a word here is a run of characters of one script instead.
#include <QChar>
#include <QKeyEvent>
#include <QKeySequence>
#include <QString>
#include <algorithm>
#include <functional>
#include <vector>

#include "text_model/item_reader.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// How many pieces of a long line a word may reach over either side of the
// one clicked: a run longer than that (megabytes of one letter) is cut there
// instead of being read whole on a double click.
constexpr std::size_t kMostWordPieces = 32;

enum class Kind { Kanji, Hiragana, Katakana, Latin, Greek, Cyrillic, Space, Lengthener, Alone };

Kind kindOf(char16_t unit) {
  const QChar ch(unit);
  // The long vowel mark and the voiced sound marks go with the kana before them.
  if (unit == u'\u30FC' || unit == u'\uFF70' || unit == u'\u309B' || unit == u'\u309C' || unit == u'\uFF9E' ||
      unit == u'\uFF9F') {
    return Kind::Lengthener;
  }
  if (ch.isSpace()) return Kind::Space;
  switch (ch.script()) {
    case QChar::Script_Han:
      return Kind::Kanji;
    case QChar::Script_Hiragana:
      return Kind::Hiragana;
    case QChar::Script_Katakana:
      return Kind::Katakana;
    case QChar::Script_Greek:
      return Kind::Greek;
    case QChar::Script_Cyrillic:
      return Kind::Cyrillic;
    default:
      break;
  }
  // Digits, half- and full-width, and the underscore belong with the letters.
  if (ch.isLetterOrNumber() || unit == u'_' || unit == u'\uFF3F') return Kind::Latin;
  return Kind::Alone;
}

struct Item {
  TextPoint start;
  TextPoint end;
  Kind kind;
};

// The items between `from` and `to` (item boundaries within one line), each
// with the kind its word is made of.
std::vector<Item> itemsBetween(const TextView& view, TextPoint from, TextPoint to) {
  std::vector<Item> items;
  for (ItemReader reader(view.editedText(), from); reader.position() < to;) {
    const std::optional<TextItem> read = reader.next();
    if (!read) break;
    Kind kind = Kind::Alone;  // a kept byte or a lone CR or LF
    if (read->kind == TextItem::Kind::Character || read->kind == TextItem::Kind::Uncoded) {
      // A character past U+FFFF stands alone.
      kind = read->codePoint > 0xFFFF ? Kind::Alone : kindOf(static_cast<char16_t>(read->codePoint));
    }
    if (kind == Kind::Lengthener && !items.empty() &&
        (items.back().kind == Kind::Hiragana || items.back().kind == Kind::Katakana)) {
      kind = items.back().kind;
    }
    items.push_back({read->start, read->end, kind});
  }
  return items;
}

// A place among the items of one line that steps an item at a time, reading
// the line a piece at a time (a long line's pieces are cut between
// characters) and never more than kMostWordPieces pieces away from the piece
// it started in: a run longer than that ends there.
class ItemWalk {
 public:
  using Range = std::function<std::pair<TextPoint, TextPoint>(std::size_t)>;

  // At `pos`, or where the item holding it starts, in piece `piece` of `pieces`.
  ItemWalk(const TextView& view, Range range, std::size_t pieces, std::size_t piece, TextPoint pos)
      : view_(view), range_(std::move(range)), pieces_(pieces), first_(piece), piece_(piece) {
    read(piece);
    while (index_ < items_.size() && items_[index_].end <= pos) ++index_;
  }

  // The item before the place or after it; none at the line's ends or the bound.
  const Item* before() {
    while (index_ == 0) {
      if (piece_ == 0 || piece_ + kMostWordPieces <= first_) return nullptr;
      read(piece_ - 1);
      index_ = items_.size();
    }
    return &items_[index_ - 1];
  }
  const Item* after() {
    while (index_ == items_.size()) {
      if (piece_ + 1 == pieces_ || first_ + kMostWordPieces <= piece_) return nullptr;
      read(piece_ + 1);
      index_ = 0;
    }
    return &items_[index_];
  }
  // Over the item that before() or after() gave.
  void back() { --index_; }
  void forward() { ++index_; }
  // Back or forward over a word: the items of `kind` next to the place, or
  // one item alone.
  void backOver(Kind kind) {
    back();
    while (kind != Kind::Alone && before() != nullptr && before()->kind == kind) back();
  }
  void forwardOver(Kind kind) {
    forward();
    while (kind != Kind::Alone && after() != nullptr && after()->kind == kind) forward();
  }
  TextPoint place() const {
    return index_ < items_.size() ? items_[index_].start : range_(piece_).second;
  }

 private:
  void read(std::size_t piece) {
    piece_ = piece;
    const auto [from, to] = range_(piece);
    items_ = itemsBetween(view_, from, to);
  }

  const TextView& view_;
  Range range_;
  std::size_t pieces_;
  std::size_t first_;
  std::size_t piece_;
  std::vector<Item> items_;
  std::size_t index_ = 0;
};

// A walk at `pos` in its line, whose pieces start at `starts`.
ItemWalk walkAt(const TextView& view, std::vector<TextPoint> starts, TextPoint pos) {
  const ChunkedText& bytes = view.text();
  const std::size_t lineStart = bytes.lineStart(bytes.lineOf(pos.byte));
  const std::size_t lineEnd = bytes.lineEnd(bytes.lineOf(pos.byte));
  // The last piece holds the characters without a code at the line's end.
  const TextPoint lineEndPoint{lineEnd, view.editedText().uncodedAt(lineEnd)};
  const std::size_t piece = static_cast<std::size_t>(
      std::upper_bound(starts.begin(), starts.end(), TextPoint{pos.byte - lineStart, pos.uncoded}) - starts.begin() - 1);
  const std::size_t pieces = starts.size();
  auto range = [starts = std::move(starts), lineStart, lineEndPoint](std::size_t at) {
    return std::pair(TextPoint{lineStart + starts[at].byte, starts[at].uncoded},
                     at + 1 < starts.size() ? TextPoint{lineStart + starts[at + 1].byte, starts[at + 1].uncoded}
                                            : lineEndPoint);
  };
  return ItemWalk(view, std::move(range), pieces, piece, pos);
}

}  // namespace

const std::vector<TextPoint>& TextView::wordPieceStarts(TextPoint pos) {
  // A walk reads no further than kMostWordPieces pieces past the one it
  // starts in; each of those needs its end.
  return layouts().pieceStarts(text_.bytes().lineOf(pos.byte), pieceOf(pos).second + kMostWordPieces);
}

std::pair<TextPoint, TextPoint> TextView::wordAround(TextPoint pos) {
  pos = std::min(pos, textEnd());
  ItemWalk last = walkAt(*this, wordPieceStarts(pos), pos);
  // At the line's end the word is the one before it.
  if (last.after() == nullptr) {
    if (last.before() == nullptr) return {pos, pos};
    last.back();
  }
  const Kind kind = last.after()->kind;
  ItemWalk first = last;
  last.forwardOver(kind);
  while (kind != Kind::Alone && first.before() != nullptr && first.before()->kind == kind) first.back();
  return {first.place(), last.place()};
}

TextPoint TextView::previousWordStart(TextPoint pos) {
  pos = std::min(pos, textEnd());
  if (pos.uncoded == 0 && pos.byte == text_.bytes().lineStart(text_.bytes().lineOf(pos.byte))) return itemBefore(pos);
  ItemWalk walk = walkAt(*this, wordPieceStarts(pos), pos);
  while (walk.before() != nullptr && walk.before()->kind == Kind::Space) walk.back();
  if (walk.before() != nullptr) walk.backOver(walk.before()->kind);
  return walk.place();
}

TextPoint TextView::nextWordStart(TextPoint pos) {
  pos = std::min(pos, textEnd());
  ItemWalk walk = walkAt(*this, wordPieceStarts(pos), pos);
  if (walk.after() == nullptr) return itemAfter(pos);
  if (walk.after()->kind != Kind::Space) walk.forwardOver(walk.after()->kind);
  while (walk.after() != nullptr && walk.after()->kind == Kind::Space) walk.forward();
  return walk.place();
}

TextPoint TextView::wordEnd(TextPoint pos) {
  pos = std::min(pos, textEnd());
  ItemWalk walk = walkAt(*this, wordPieceStarts(pos), pos);
  // A run of spaces is a word of its own here, as for a double click.
  if (walk.after() == nullptr) return itemAfter(pos);
  walk.forwardOver(walk.after()->kind);
  return walk.place();
}

bool TextView::wordKey(QKeyEvent* event) {
  const TextPoint from = std::min(caret_, anchor_);
  const TextPoint to = std::max(caret_, anchor_);
  // From the caret, as an edit control moves by words, with a selection or not.
  if (event->matches(QKeySequence::MoveToPreviousWord) || event->matches(QKeySequence::SelectPreviousWord)) {
    moveCaret(previousWordStart(caret_), event->matches(QKeySequence::SelectPreviousWord));
  } else if (event->matches(QKeySequence::MoveToNextWord) || event->matches(QKeySequence::SelectNextWord)) {
    moveCaret(nextWordStart(caret_), event->matches(QKeySequence::SelectNextWord));
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    replace(from != to ? from : previousWordStart(caret_), to, {});
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    replace(from, from != to ? to : wordEnd(caret_), {});
  } else {
    return false;
  }
  return true;
}

}  // namespace sorv
