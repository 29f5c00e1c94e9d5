// A whole text into and out of the window's text area, with what the area's
// type needs around it: the plain text edit guards a load by its document's
// memory and shows the progress of long loads and saves; the text view
// guards a load by its own, smaller, cost and is quick enough for none.
#pragma once

#include <string>
#include <string_view>

#include "shared/undecodable_bytes.h"
#include "window/text_area_type.h"

class QWidget;

namespace sorv {

// Replaces the contents of `area` with `text`, read from `fileName`, in one
// step. Throws LoadExceedsMemory before anything changes when the machine
// has not the memory for it, and WorkCancelled when the user cancels it;
// `window` is where a progress dialog opens.
UndecodableBytes loadIntoTextArea(TextArea& area, std::string_view text, std::string_view fileName, QWidget* window);

// The contents of `area` as a save to `fileName` writes them. Throws
// UnencodableCharacter, and WorkCancelled when the user cancels it.
std::string textToSaveFrom(const TextArea& area, std::string_view fileName, QWidget* window);

}  // namespace sorv
