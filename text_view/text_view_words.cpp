// Words for double-click selection in Japanese text. Qt's word boundaries
// (QTextBoundaryFinder) cut kanji and hiragana one character at a time, and
// those of QTextCursor run on through a whole sentence up to a space or a
// mark; a word here is a run of characters of one script instead.
#include <QChar>
#include <QString>
#include <algorithm>
#include <vector>

#include "shared/char_code.h"
#include "text_view/text_view.h"

namespace sorv {
namespace {

// How many pieces of a long line a word may reach over either side of the
// one clicked: a run longer than that (megabytes of one letter) is cut there
// instead of being read whole on a double click.
constexpr std::size_t kMostWordPieces = 32;

enum class Kind { Kanji, Hiragana, Katakana, Latin, Greek, Cyrillic, Space, Lengthener, Alone };

// U+FFFD is what textBetween gives for a kept byte or a lone CR or LF.
Kind kindOf(char16_t unit) {
  const QChar ch(unit);
  // The long vowel mark and the voiced sound marks go with the kana before them.
  if (unit == u'\u30FC' || unit == u'\uFF70' || unit == u'\u309B' || unit == u'\u309C' || unit == u'\uFF9E' ||
      unit == u'\uFF9F') {
    return Kind::Lengthener;
  }
  if (unit == u'\uFFFD') return Kind::Alone;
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
// with the kind its word is made of. A character without a code takes no
// byte: it stands before the byte at its offset.
std::vector<Item> itemsBetween(const TextView& view, TextPoint from, TextPoint to) {
  const std::string bytes = view.text().bytes(from.byte, to.byte);
  const QString text = view.textBetween(from, to);
  const std::vector<UncodedCharacter>& uncoded = view.editedText().uncoded().entries();
  auto character = std::lower_bound(uncoded.begin(), uncoded.end(), from.byte,
                                    [](const UncodedCharacter& entry, std::size_t at) { return entry.offset < at; });
  character += static_cast<std::ptrdiff_t>(from.uncoded);
  std::vector<Item> items;
  items.reserve(static_cast<std::size_t>(text.size()));
  TextPoint at = from;
  for (qsizetype unit = 0; unit < text.size(); ++unit) {
    const char16_t ch = text[unit].unicode();
    TextPoint next;
    Kind kind;
    if (character != uncoded.end() && character->offset == at.byte) {
      next = {at.byte, at.uncoded + 1};
      // A character past U+FFFF, two units, reads as one item.
      kind = QChar::requiresSurrogates(character->character) ? Kind::Alone : kindOf(ch);
      if (QChar::requiresSurrogates(character->character)) ++unit;
      ++character;
    } else {
      // A kept byte or a lone CR or LF is one byte; any other unit a character.
      next = {at.byte + (ch == u'\uFFFD' ? 1 : characterLength(bytes, at.byte - from.byte)), 0};
      kind = kindOf(ch);
    }
    if (kind == Kind::Lengthener && !items.empty() &&
        (items.back().kind == Kind::Hiragana || items.back().kind == Kind::Katakana)) {
      kind = items.back().kind;
    }
    items.push_back({at, next, kind});
    at = next;
  }
  return items;
}

}  // namespace

std::pair<TextPoint, TextPoint> TextView::wordAround(TextPoint pos) {
  const ChunkedText& bytes = text_.bytes();
  pos = std::min(pos, textEnd());
  const std::size_t line = bytes.lineOf(pos.byte);
  const std::size_t lineStart = bytes.lineStart(line);
  const std::size_t lineEnd = bytes.lineEnd(line);
  const TextPoint lineEndPoint{lineEnd, text_.uncodedAt(lineEnd)};
  if (TextPoint{lineStart, 0} == lineEndPoint) return {pos, pos};
  // Read a piece at a time (a long line's pieces are cut between characters),
  // as far as the word goes; the last piece holds the characters without a
  // code at the line's end.
  const std::vector<std::uint32_t> starts = pieceStarts(line);
  const auto pieceRange = [&](std::size_t piece) {
    return std::pair(TextPoint{lineStart + starts[piece], 0},
                     piece + 1 < starts.size() ? TextPoint{lineStart + starts[piece + 1], 0} : lineEndPoint);
  };
  // At the line's end the word is the one before it.
  const std::size_t inside = pos.byte == lineEnd && pos.byte > lineStart ? pos.byte - 1 : pos.byte;
  std::size_t piece =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), inside - lineStart) - starts.begin()) - 1;
  auto [pieceFrom, pieceTo] = pieceRange(piece);
  std::vector<Item> items = itemsBetween(*this, pieceFrom, pieceTo);
  std::size_t at = 0;
  while (at + 1 < items.size() && items[at].end <= pos) ++at;
  const Kind kind = items[at].kind;
  if (kind == Kind::Alone) return {items[at].start, items[at].end};

  std::size_t first = at;
  std::size_t firstPiece = piece;
  std::vector<Item> firstItems = items;
  for (;;) {
    while (first > 0 && firstItems[first - 1].kind == kind) --first;
    if (first > 0 || firstPiece == 0 || piece - firstPiece >= kMostWordPieces) break;
    std::vector<Item> before = itemsBetween(*this, pieceRange(firstPiece - 1).first, pieceRange(firstPiece - 1).second);
    if (before.empty() || before.back().kind != kind) break;
    --firstPiece;
    firstItems = std::move(before);
    first = firstItems.size() - 1;
  }
  std::size_t last = at;
  for (const std::size_t clicked = piece;;) {
    while (last + 1 < items.size() && items[last + 1].kind == kind) ++last;
    if (last + 1 < items.size() || piece + 1 == starts.size() || piece - clicked >= kMostWordPieces) break;
    std::vector<Item> after = itemsBetween(*this, pieceRange(piece + 1).first, pieceRange(piece + 1).second);
    if (after.empty() || after.front().kind != kind) break;
    ++piece;
    items = std::move(after);
    last = 0;
  }
  return {firstItems[first].start, items[last].end};
}

}  // namespace sorv
