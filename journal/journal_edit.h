// One edit of a text as the journal keeps it: enough to make it again on
// the text it was made on, and nothing of what it erased.
#pragma once

#include "text_model/edited_text.h"
#include "text_model/uncoded_characters.h"

namespace sorv {

// What lay between `from` and `erasedTo` was replaced by `inserted`. The
// span's seams and bytes held kept include those at both of its ends, as the
// edit decided them, so that a replay leaves the text as the edit left it.
struct JournalEdit {
  TextPoint from;
  TextPoint erasedTo;
  TextSpan inserted;
  friend bool operator==(const JournalEdit&, const JournalEdit&) = default;
};

// The edit that has just replaced what lay between `from` and `erasedTo` of
// `text` by what now lies between `from` and `insertedTo`. Costs what the
// inserted part costs, never the whole text.
JournalEdit captureEdit(const EditedText& text, TextPoint from, TextPoint erasedTo, TextPoint insertedTo);

// Makes `edit` again on `text`. Throws std::out_of_range, and changes
// nothing, when it does not fit the text (a journal of another text).
void replayEdit(EditedText& text, const JournalEdit& edit);

// The end of a text of `bytes` bytes loaded from a file: loads bring no
// characters without a code.
inline TextPoint loadedTextEnd(std::size_t bytes) { return {bytes, 0}; }

}  // namespace sorv
