// Offsets into the text as other programs read it (TextView::textBetween of
// the whole text), in UTF-16 units, and the places of the view they stand
// for: what assistive technology counts in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text_model/edited_text.h"
#include "text_model/uncoded_characters.h"

namespace sorv {

// A line break (CR LF) is one unit, a kept byte or a lone CR or LF one
// unit, a character its units, a character without a code its own units.
//
// Code page 932 cannot be read backwards, so a count must start from a place
// known to start an item. The index keeps such places, about every
// kMarkBytes, with the units before each: an offset or a place is then found
// by a binary search and a decoding of one stretch between two marks. The
// marks are found by one pass over the text, made when first asked; an edit
// recounts only the stretch it touched and moves the marks after it, or,
// where its stretch runs to the text's end, drops the marks from there on
// to be found again when asked.
class UnitIndex {
 public:
  static constexpr std::size_t kMarkBytes = 16 * 1024;

  // The text must outlive the index; its items are read as the screen reads them.
  explicit UnitIndex(const EditedText& text) : text_(text) {}

  // Forgets every count, for a text the index did not see change.
  void clear();
  // Whether anything is counted: what an edit would have to update.
  bool counted() const { return marks_.size() > 1 || complete_; }

  // The units of the whole text.
  std::size_t size();
  // The offset of `at`; a place inside an item counts as the item's start.
  std::size_t offsetOf(TextPoint at);
  // The place of `offset` (at most size()); an offset inside an item (the
  // second unit of a surrogate pair) gives the item's start.
  TextPoint pointAt(std::size_t offset);

  // What lay between `from` and `erasedTo` now lies between `from` and
  // `insertedTo`.
  void replaced(TextPoint from, TextPoint erasedTo, TextPoint insertedTo);

  // Throws std::logic_error where a mark or the count of the whole text is
  // not what a count afresh finds (text_invariants.cpp); slow, for checks.
  void checkInvariants() const;

 private:
  struct Mark {
    std::size_t byte = 0;
    std::size_t unit = 0;
  };
  // An item of a stretch: where it starts, relative to the stretch.
  struct Item {
    std::uint32_t byte = 0;
    std::uint32_t uncoded = 0;  // characters without a code at `byte` before it
    std::uint32_t unit = 0;
  };
  struct WalkEnd {
    std::size_t byte = 0;
    std::size_t units = 0;
  };

  // Walks the items from byte `from`, an item boundary, to the first item
  // boundary at or past `stop`, or to the text's end (and the characters
  // without a code standing there). Adds a mark (units counted from `from`)
  // at the first boundary past every kMarkBytes to `marks`, and every item
  // with one for the end to `items`, if given.
  WalkEnd walk(std::size_t from, std::size_t stop, std::vector<Mark>* marks, std::vector<Item>* items) const;
  // Counts the rest of the text.
  void complete();
  // The stretch from mark `mark` to the next, decoded, kept for the next question.
  const std::vector<Item>& stretch(std::size_t mark);

  const EditedText& text_;
  std::vector<Mark> marks_{Mark{}};  // from the text's start; the first always {0, 0}
  bool complete_ = false;            // marks_ reach the last stretch
  std::size_t units_ = 0;            // of the whole text, once complete
  std::size_t stretchMark_ = SIZE_MAX;
  std::vector<Item> stretchItems_;
};

}  // namespace sorv
