/*
 * Turns a stretch of the text into UTF-16 units of a QString, walking it item by item with an
 * ItemReader from `from` until the reader's position reaches `to` or it runs out. Every unit
 * appended gets one entry in `places`, and `to` is added last, so `places` always ends one longer
 * than `shown`. Kept bytes and lone breaks become `keptAs`, and a line break becomes two of them.
 */
#include "text_view/shown_units.h"

#include "text_model/item_reader.h"

namespace sorv {

void decodeUnits(const EditedText& text, TextPoint from, TextPoint to, char16_t keptAs, QString& shown,
                 std::vector<TextPoint>& places, std::vector<std::pair<int, unsigned char>>* kept,
                 std::vector<std::pair<int, int>>* uncoded) {
  shown.clear();
  places.clear();
  // A `to` at or before `from`'s byte gives a length of zero.
  const std::size_t length = to.byte > from.byte ? to.byte - from.byte : 0;
  shown.reserve(static_cast<qsizetype>(length + 2));
  places.reserve(length + 3);
  // The index is taken before the unit is appended, so it is the index of that unit.
  const auto putKept = [&](TextPoint place, unsigned char byte) {
    if (kept != nullptr) kept->emplace_back(static_cast<int>(shown.size()), byte);
    shown += QChar(keptAs);
    places.push_back(place);
  };
  // Decodes the stretch asked for (a piece, the end of one), not a whole block.
  for (ItemReader reader(text, from, length + 1); reader.position() < to;) {
    const std::optional<TextItem> item = reader.next();
    // The reader can run out before reaching `to`; the closing entry is still appended.
    if (!item) break;
    switch (item->kind) {
      case TextItem::Kind::Uncoded: {
        // A code point above U+FFFF needs two units, and both map to the item's start.
        const bool pair = QChar::requiresSurrogates(item->codePoint);
        if (uncoded != nullptr) uncoded->emplace_back(static_cast<int>(shown.size()), pair ? 2 : 1);
        if (pair) {
          shown += QChar(QChar::highSurrogate(item->codePoint));
          shown += QChar(QChar::lowSurrogate(item->codePoint));
          places.push_back(item->start);
        } else {
          shown += QChar(static_cast<char16_t>(item->codePoint));
        }
        places.push_back(item->start);
        break;
      }
      case TextItem::Kind::Character:
        shown += QChar(static_cast<char16_t>(item->codePoint));
        places.push_back(item->start);
        break;
      case TextItem::Kind::KeptByte:
      case TextItem::Kind::LoneBreak:
        putKept(item->start, static_cast<unsigned char>(item->code));
        break;
      case TextItem::Kind::LineBreak:
        // Each byte of the pair gets its own unit; the LF's place is the byte after the CR.
        putKept(item->start, '\r');
        putKept({item->start.byte + 1, 0}, '\n');
        break;
    }
  }
  // Lets unit index `shown.size()` map to the stretch's end.
  places.push_back(to);
}

}  // namespace sorv
