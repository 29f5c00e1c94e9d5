#include "journal/journal_edit.h"

#include <algorithm>

namespace sorv {

JournalEdit captureEdit(const EditedText& text, TextPoint from, TextPoint erasedTo, TextPoint insertedTo) {
  JournalEdit edit{from, erasedTo, text.span(from, insertedTo)};
  // span() leaves out what stands at its ends; the edit decided those too.
  const auto& seams = text.seams();
  edit.inserted.seams.clear();
  for (auto seam = std::lower_bound(seams.begin(), seams.end(), from.byte);
       seam != seams.end() && *seam <= insertedTo.byte; ++seam) {
    edit.inserted.seams.push_back(*seam - from.byte);
  }
  const auto& kept = text.keptBytes();
  edit.inserted.kept.clear();
  for (auto byte = std::lower_bound(kept.begin(), kept.end(), from.byte);
       byte != kept.end() && *byte <= insertedTo.byte; ++byte) {
    edit.inserted.kept.push_back(*byte - from.byte);
  }
  return edit;
}

void replayEdit(EditedText& text, const JournalEdit& edit) {
  if (edit.erasedTo < edit.from) throw std::out_of_range("journal: an edit ends before it starts");
  // EditedText::replace checks the places of the bytes, and the list of
  // characters without a code checks its own before anything changes.
  text.replace(edit.from, edit.erasedTo, edit.inserted);
}

}  // namespace sorv
