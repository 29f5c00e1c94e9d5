/*
 * Wraps a TextView so the edit model test can drive it and read it back. It loads bytes, reads
 * text and bytes, selects, pastes, undoes and redoes by key or by call, and checks invariants.
 * index() takes the model's items and builds places_, a TextPoint before each item and one for the
 * end, together with the items near piece bounds and the kept bytes. itemOf, select, selection,
 * caretNow and placeOf all read against the last index, so index must run before them. From
 * construction on, a UnitIndex of its own follows every replaced signal, and brokenRule checks
 * that index along with the document.
 */
#include "view_under_test.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

#include "text_model/text_document.h"
#include "text_view/text_view.h"

namespace sorv::model {
namespace {

// The view cuts a long line into pieces of at most this many items, each
// ending where a row may end within the last few hundred items before the
// bound, or at the bound in a run with no such place. The pieces themselves
// are the view's own; picks near every multiple of this count in a line,
// reaching back as far as a piece's end may lie, find the faults of the cuts.
constexpr std::size_t kPieceItems = 2048;

// Orders places by byte, then by how many characters without a code come before at that byte;
// places_ grows strictly in this order, which is what lets itemAt binary search it.
bool before(const TextPoint& a, const TextPoint& b) { return std::tie(a.byte, a.uncoded) < std::tie(b.byte, b.uncoded); }

}  // namespace

// The unit index starts over the document's text as it stands now; connecting through the member
// receiver_ ties the lambda, which captures this, to this object's life.
ViewUnderTest::ViewUnderTest(TextView& view) : view_(view), unitIndex_(view.document().text()) {
  QObject::connect(&view, &TextView::replaced, &receiver_,
                   [this](TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
                     // Every change the view reports moves the places the index has counted, so
                     // its later offsets fit the edited text.
                     unitIndex_.replaced(from, erasedTo, insertedTo);
                   });
}

QWidget& ViewUnderTest::widget() { return view_; }

void ViewUnderTest::load(const std::string& bytes) { view_.setCp932Text(bytes); }

QString ViewUnderTest::heldText() { return view_.textBetween({0, 0}, view_.textEnd()); }

std::string ViewUnderTest::cp932Text() { return view_.cp932Text(); }

std::string ViewUnderTest::heldBytes() { return view_.document().text().bytes().all(); }

std::size_t ViewUnderTest::bytesOf(const Item& item) const {
  // A line break counts two bytes, CR and LF, as the document holds it.
  if (item.kind == Item::Kind::LineBreak) return 2;
  if (item.kind == Item::Kind::KeptByte) return 1;
  // A character without a code takes none.
  const std::optional<std::string> bytes = bytesOfCharacter(item.value);
  return bytes ? bytes->size() : 0;
}

void ViewUnderTest::index(const ItemUnits& units) {
  units_ = units;
  const Items& items = *units.items;
  // The origin {0, 0} comes first and each item adds one place, so places_ ends with items.size()
  // + 1 entries, the last being the end.
  places_.assign(1, TextPoint{});
  pieceEnds_.clear();
  keptBytes_.clear();
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextPoint at = places_.back();
    const std::size_t bytes = bytesOf(items[i]);
    // Example: a two-byte character at {4, 0} gives {6, 0}; a character without a code there gives
    // {6, 1}; a one-byte item after it gives {7, 0}.
    places_.push_back(bytes == 0 ? TextPoint{at.byte, at.uncoded + 1} : TextPoint{at.byte + bytes, 0});
    if (items[i].kind == Item::Kind::KeptByte) keptBytes_.push_back(i);
    if (items[i].kind == Item::Kind::LineBreak) {
      // The count restarts after each break, and the break itself is never noted; with lineStart
      // 10, items 2058 and 4106 are noted.
      lineStart = i + 1;
    } else if (i > lineStart && (i - lineStart) % kPieceItems == 0) {
      pieceEnds_.push_back(i);
    }
  }
}

std::size_t ViewUnderTest::itemOf(const Pick& pick) const {
  // starts holds one entry per item plus the end, so this is the item count of the last index.
  const std::size_t items = units_.starts.size() - 1;
  const std::vector<std::size_t>* near = pick.mode == Pick::Mode::PieceEnd   ? &pieceEnds_
                                         : pick.mode == Pick::Mode::KeptByte ? &keptBytes_
                                                                             : nullptr;
  // In Item mode, or with no place of the wanted kind, the pick wraps modulo items + 1, so it can
  // name the end.
  if (near == nullptr || near->empty()) return pick.value % (items + 1);
  // Example: with three noted items and value 7 the second is taken (7 % 3 = 1), delta then moves
  // it, and the clamp keeps the result within 0..items.
  const auto item = static_cast<long long>((*near)[pick.value % near->size()]) + pick.delta;
  return static_cast<std::size_t>(std::clamp<long long>(item, 0, static_cast<long long>(items)));
}

void ViewUnderTest::select(std::size_t anchor, std::size_t caret) {
  // Precondition: both indexes are at most the item count of the last index.
  view_.setSelection(places_[anchor], places_[caret]);
}

bool ViewUnderTest::hasSelection() { return view_.hasSelection(); }

std::optional<std::size_t> ViewUnderTest::itemAt(TextPoint place) const {
  const auto found = std::lower_bound(places_.begin(), places_.end(), place, before);
  // Unless the first place not before `place` equals it exactly, the point lies inside an item or
  // past the end, and no item answers it.
  if (found == places_.end() || !(*found == place)) return std::nullopt;
  return static_cast<std::size_t>(found - places_.begin());
}

std::optional<std::string> ViewUnderTest::selection(std::size_t& anchor, std::size_t& caret) const {
  const auto a = itemAt(view_.anchor());
  const auto c = itemAt(view_.caret());
  if (!a || !c) {
    // Only one end is reported, the anchor when both are off; anchor and caret are then left
    // untouched.
    const TextPoint off = a ? view_.caret() : view_.anchor();
    return std::string(a ? "the caret" : "the anchor") + " stands at byte " + std::to_string(off.byte) + " (" +
           std::to_string(off.uncoded) + " without a code before it), inside an item or past the end";
  }
  anchor = *a;
  caret = *c;
  return std::nullopt;
}

std::optional<std::size_t> ViewUnderTest::caretNow() const { return itemAt(view_.caret()); }

void ViewUnderTest::paste(const QString& text) {
  QApplication::clipboard()->setText(text);
  // Goes through the clipboard and Ctrl+V, so the view's own key handling does the paste.
  QTest::keyClick(&view_, Qt::Key_V, Qt::ControlModifier);
}

bool ViewUnderTest::canUndo() { return view_.canUndo(); }

bool ViewUnderTest::canRedo() { return view_.canRedo(); }

void ViewUnderTest::undo(bool byKey) {
  if (byKey) {
    QTest::keyClick(&view_, Qt::Key_Z, Qt::ControlModifier);
  } else {
    view_.undo();
  }
}

void ViewUnderTest::redo() { QTest::keyClick(&view_, Qt::Key_Y, Qt::ControlModifier); }

std::optional<std::string> ViewUnderTest::brokenRule() {
  try {
    // The document is checked first; if it fails, the unit index is not checked.
    view_.document().checkInvariants();
  } catch (const std::logic_error& broken) {
    return std::string("the document breaks a rule: ") + broken.what();
  }
  try {
    unitIndex_.checkInvariants();
  } catch (const std::logic_error& broken) {
    return std::string("the unit index kept in step breaks a rule: ") + broken.what();
  }
  return std::nullopt;
}

// The unit start is narrowed to int, the offset type the accessibility interface takes.
int ViewUnderTest::accessibleOffset(std::size_t item) const { return static_cast<int>(units_.starts[item]); }

}  // namespace sorv::model
