// The editor's window with every event handed to the handler of the same
// name: what the program runs and what its tests start.
#pragma once

#include "editor/document_state.h"
#include "window/form.h"

namespace sorv::editor {

using EditorWindow = Form<DocumentState>;

// Gives `form` the editor's icon, connects every event of its window, menu
// and session to its handler, and raises Form_Load.
void startEditorWindow(EditorWindow& form);

}  // namespace sorv::editor
