/*
 * Adapts the text view to the edit model test's driver. index walks the model's items and works
 * out each item's length in code page 932 bytes, caching it per character. From these lengths it
 * builds places_, the TextPoint before each item and at the end, and stretches_, the items that
 * open a line or a kStretchBytes piece of it. itemOf, select, selection and caretNow translate
 * between item indexes and TextPoints through these tables, so index must have run on the current
 * items first. Edits, pastes and undo/redo reach the view as key clicks or direct calls.
 */
#include "text_view_under_test.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

#include "codec/cp932_codec.h"
#include "shared/unencodable_character.h"
#include "text_view/text_view.h"

namespace sorv::model {
namespace {

// The view lays a long line out in pieces of about this many bytes; picks
// near where they are cut find the faults of the cuts, as picks near block
// breaks do in today's text area.
constexpr std::size_t kStretchBytes = 2048;

// Orders by byte, then by the uncoded count, which is the order places_ is built in, so itemAt can
// binary-search it.
bool before(const TextPoint& a, const TextPoint& b) { return std::tie(a.byte, a.uncoded) < std::tie(b.byte, b.uncoded); }

}  // namespace

QWidget& TextViewUnderTest::widget() { return view_; }

void TextViewUnderTest::load(const std::string& bytes) { view_.setCp932Text(bytes); }

QString TextViewUnderTest::heldText() { return view_.textBetween({0, 0}, view_.textEnd()); }

std::string TextViewUnderTest::cp932Text() { return view_.cp932Text(); }

std::string TextViewUnderTest::heldBytes() { return view_.editedText().bytes().all(); }

std::size_t TextViewUnderTest::bytesOf(const Item& item) {
  // A line break counts as two bytes, a kept byte as one.
  if (item.kind == Item::Kind::LineBreak) return 2;
  if (item.kind == Item::Kind::KeptByte) return 1;
  const auto known = characterBytes_.find(item.value);
  if (known != characterBytes_.end()) return known->second;
  std::u16string units;
  // A character above U+FFFF goes in as a surrogate pair: U+1F600 gives 0xD800 + (0xF600 >> 10) =
  // 0xD83D and 0xDC00 + (0xF600 & 0x3FF) = 0xDE00.
  if (item.value >= 0x10000) {
    units = {static_cast<char16_t>(0xD800 + ((item.value - 0x10000) >> 10)),
             static_cast<char16_t>(0xDC00 + ((item.value - 0x10000) & 0x3FF))};
  } else {
    units = {static_cast<char16_t>(item.value)};
  }
  std::size_t bytes = 0;  // a character without a code takes none
  try {
    // When encoding throws UnencodableCharacter, bytes stays 0, and that zero is cached like any
    // other length.
    bytes = encodeCp932(units, RawBytes::Refuse).size();
  } catch (const UnencodableCharacter&) {
  }
  characterBytes_[item.value] = static_cast<std::uint8_t>(bytes);
  return bytes;
}

void TextViewUnderTest::index(const ItemUnits& units) {
  units_ = units;
  const Items& items = *units.items;
  // Both tables start over: the place before the first item is {0, 0}, and item 0 opens the first
  // stretch.
  places_.assign(1, TextPoint{});
  stretches_.assign(1, 0);
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextPoint at = places_.back();
    const std::size_t bytes = bytesOf(items[i]);
    // A zero-byte item stays on the same byte and counts one more uncoded character, while any
    // other item moves the byte on and resets the count. For example, 'a', an uncoded character
    // and 'b' give {0,0}, {1,0}, {1,1}, {2,0}.
    places_.push_back(bytes == 0 ? TextPoint{at.byte, at.uncoded + 1} : TextPoint{at.byte + bytes, 0});
    const TextPoint next = places_.back();
    if (items[i].kind == Item::Kind::LineBreak) {
      lineStart = next.byte;
      stretches_.push_back(i + 1);
    } else if ((next.byte - lineStart) / kStretchBytes > (at.byte - lineStart) / kStretchBytes) {
      stretches_.push_back(i + 1);
    }
  }
}

std::size_t TextViewUnderTest::itemOf(const Pick& pick) {
  const std::vector<std::size_t>& starts = units_.starts;
  // starts holds each item's first unit plus the end, so it has one entry more than there are
  // items.
  const std::size_t items = starts.size() - 1;
  // In Item mode the value wraps over items + 1 choices, so the end can be picked too.
  if (pick.mode == Pick::Mode::Item) return pick.value % (items + 1);
  // No block breaks here: `afterBreak` has nothing to choose between.
  const std::size_t stretch = stretches_[pick.value % stretches_.size()];
  // The stretch's first unit is moved by delta and clamped to the text's units. lower_bound then
  // gives the first item starting at or after that unit.
  const auto unit = static_cast<std::size_t>(std::clamp<long long>(
      static_cast<long long>(starts[stretch]) + pick.delta, 0, static_cast<long long>(starts.back())));
  // Within a surrogate pair, the character after it.
  return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), unit) - starts.begin());
}

void TextViewUnderTest::select(std::size_t anchor, bool, std::size_t caret, bool) {
  view_.setSelection(places_[anchor], places_[caret]);
}

bool TextViewUnderTest::hasSelection() { return view_.hasSelection(); }

std::optional<std::size_t> TextViewUnderTest::itemAt(TextPoint place) const {
  const auto found = std::lower_bound(places_.begin(), places_.end(), place, before);
  // Only an exact match counts; a point inside an item's bytes or past the end gives nothing.
  if (found == places_.end() || !(*found == place)) return std::nullopt;
  return static_cast<std::size_t>(found - places_.begin());
}

std::optional<std::string> TextViewUnderTest::selection(std::size_t& anchor, std::size_t& caret) {
  const auto a = itemAt(view_.anchor());
  const auto c = itemAt(view_.caret());
  if (!a || !c) {
    // Names whichever end has no item, and reports the anchor when neither end has one.
    const TextPoint off = a ? view_.caret() : view_.anchor();
    return std::string(a ? "the caret" : "the anchor") + " stands at byte " + std::to_string(off.byte) + " (" +
           std::to_string(off.uncoded) + " without a code before it), inside an item or past the end";
  }
  anchor = *a;
  caret = *c;
  return std::nullopt;
}

std::optional<std::size_t> TextViewUnderTest::caretNow() { return itemAt(view_.caret()); }

void TextViewUnderTest::paste(const QString& text) {
  // Goes through the system clipboard and Ctrl+V, as a user's paste does.
  QApplication::clipboard()->setText(text);
  QTest::keyClick(&view_, Qt::Key_V, Qt::ControlModifier);
}

bool TextViewUnderTest::canUndo() { return view_.canUndo(); }

bool TextViewUnderTest::canRedo() { return view_.canRedo(); }

void TextViewUnderTest::undo(bool byKey) {
  if (byKey) {
    QTest::keyClick(&view_, Qt::Key_Z, Qt::ControlModifier);
  } else {
    view_.undo();
  }
}

void TextViewUnderTest::redo() { QTest::keyClick(&view_, Qt::Key_Y, Qt::ControlModifier); }

std::optional<std::string> TextViewUnderTest::brokenRule() {
  try {
    // checkInvariants signals a broken rule by throwing logic_error, and its message becomes the
    // report.
    view_.editedText().checkInvariants();
  } catch (const std::logic_error& broken) {
    return std::string("the text breaks a rule: ") + broken.what();
  }
  return std::nullopt;
}

// The offset is the item's first unit in starts.
int TextViewUnderTest::accessibleOffset(std::size_t item, bool) { return static_cast<int>(units_.starts[item]); }

}  // namespace sorv::model
