// The reader's event handlers.
#pragma once

#include <string>

#include "reader/document_state.h"
#include "shared/window_ops.h"

namespace sorv::reader {

void Form_Load(DocumentState& state, WindowOps& window);
void Form_Resize(DocumentState& state, WindowOps& window);
void IDSAVE_Click(DocumentState& state, WindowOps& window);
void IDLOAD_Click(DocumentState& state, WindowOps& window);
void IDKEY_Click(DocumentState& state, WindowOps& window);
void Command1_Click(DocumentState& state, WindowOps& window);
void exit_Click(DocumentState& state, WindowOps& window);
// A file named on the command line or dropped on the window, as a full path:
// loaded as IDLOAD loads a cipher file, whatever its name.
void OpenFile(DocumentState& state, WindowOps& window, const std::string& fileName);

}  // namespace sorv::reader
