// The text view's loads and saves. A load of the largest file the read limit
// lets in takes a few seconds and a save less, so neither shows a progress
// dialog, and neither can be cancelled.
#include "text_area/text_area_memory.h"
#include "text_view/text_view_memory.h"
#include "window/text_area_transfer.h"

namespace sorv {

UndecodableBytes loadIntoTextArea(TextArea& area, std::string_view text, std::string_view fileName, QWidget*) {
  // Counted before the view takes anything, against the same budget as the
  // text edit's loads, by the one reading that also finds what forms no
  // character.
  const Cp932Scan scan = scanCp932(text);
  refuseLoadBeyond(textViewCountsOf(text, scan), fileName, textAreaLoadBudget(physicalMemoryBytes()));
  return area.setCp932Text(text, scan);
}

std::string textToSaveFrom(const TextArea& area, std::string_view, QWidget*) { return area.cp932Text(); }

}  // namespace sorv
