// The reader's window with every event handed to the handler of the same
// name: what the program runs and what its tests start.
#pragma once

#include "reader/document_state.h"
#include "window/form.h"

namespace sorv::reader {

using ReaderWindow = Form<DocumentState>;

// Gives `form` the reader's icon, connects every event of its window, menu
// and session to its handler, and raises Form_Load.
void startReaderWindow(ReaderWindow& form);

}  // namespace sorv::reader
