// The reader's event handlers.
#pragma once

#include <functional>
#include <string>

#include "reader/document_state.h"
#include "shared/window_ops.h"

namespace sorv::reader {

void Form_Load(DocumentState& state, WindowOps& window);
void Form_Resize(DocumentState& state, WindowOps& window);
// Closing the window by its frame: whether it may close. Unsaved edits are
// not dropped without the question, unless the session's end already asked
// (Form_SessionEnd).
bool Form_QueryUnload(DocumentState& state, WindowOps& window);
// The desktop session is ending: whether the program may end with it.
// Unsaved edits get the question the loads ask, once `mayAsk` (the session
// manager's leave to ask the user) allows it; without leave the session goes
// on and the edits are lost. The window's close that follows asks nothing.
bool Form_SessionEnd(DocumentState& state, WindowOps& window, const std::function<bool()>& mayAsk);
// Every change of the text area's contents: the text now holds unsaved edits.
void Text1_Change(DocumentState& state, WindowOps& window);
void IDSAVE_Click(DocumentState& state, WindowOps& window);
void IDLOAD_Click(DocumentState& state, WindowOps& window);
void IDKEY_Click(DocumentState& state, WindowOps& window);
void Command1_Click(DocumentState& state, WindowOps& window);
// Ends the program, after the question when there are unsaved edits.
void exit_Click(DocumentState& state, WindowOps& window);
// IDLOAD asks before it replaces unsaved edits; Cancel leaves everything as
// it was, and no dialog is shown.
//
// A file named on the command line or dropped on the window, as a full path:
// loaded as IDLOAD loads a cipher file, whatever its name, with the same question.
void OpenFile(DocumentState& state, WindowOps& window, const std::string& fileName);

}  // namespace sorv::reader
