// The plain text edit's loads and saves.
#include <cstdint>

#include "shared/load_exceeds_memory.h"
#include "text_area/qt_strings.h"
#include "text_area/text_area_memory.h"
#include "text_area/work_progress.h"
#include "window/file_name_text.h"
#include "window/message_box.h"
#include "window/text_area_transfer.h"

namespace sorv {

UndecodableBytes loadIntoTextArea(TextArea& area, std::string_view text, std::string_view fileName, QWidget* window) {
  // Counted before a block is built: millions of short lines would otherwise
  // take the machine's memory a block at a time, and with it every other
  // program's.
  const TextAreaCounts counts = textAreaCountsOf(text);
  const std::uint64_t needed = textAreaLoadBytes(counts);
  const std::uint64_t budget = textAreaLoadBudget(physicalMemoryBytes());
  if (needed > budget) throw LoadExceedsMemory(std::string(fileName), counts.lines, needed, budget);
  WorkProgress progress(window, fromUtf8(kMessageTitle), WorkProgress::Work::Load, readableText(fileName));
  return area.setCp932Text(text, &progress);
}

std::string textToSaveFrom(const TextArea& area, std::string_view fileName, QWidget* window) {
  WorkProgress progress(window, fromUtf8(kMessageTitle), WorkProgress::Work::Save, readableText(fileName));
  return area.cp932Text(&progress);
}

}  // namespace sorv
