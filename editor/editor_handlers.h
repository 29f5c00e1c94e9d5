// The editor's event handlers: what each menu command and window event does.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "editor/document_state.h"
#include "shared/window_ops.h"

namespace sorv::editor {

inline constexpr std::string_view kUntitled{"無題"};

void Form_Load(DocumentState& state, WindowOps& window);
void Form_Resize(DocumentState& state, WindowOps& window);
// Closing the window by its frame: whether it may close. A modified text is
// not dropped without the same question Exit asks, unless the session's end
// already asked (Form_SessionEnd).
bool Form_QueryUnload(DocumentState& state, WindowOps& window);
// The desktop session is ending: whether the program may end with it.
// Unsaved edits get the question the loads ask, once `mayAsk` (the session
// manager's leave to ask the user) allows it; without leave the session goes
// on and the edits are lost. The window's close that follows asks nothing.
bool Form_SessionEnd(DocumentState& state, WindowOps& window, const std::function<bool()>& mayAsk);
void Text1_Change(DocumentState& state, WindowOps& window);
void IDNEW_Click(DocumentState& state, WindowOps& window);
void IDVER_Click(DocumentState& state, WindowOps& window);
void exit_Click(DocumentState& state, WindowOps& window);
void IDKEY_Click(DocumentState& state, WindowOps& window);
void Command1_Click(DocumentState& state, WindowOps& window);
void TSAVE_Click(DocumentState& state, WindowOps& window);
void TLOAD_Click(DocumentState& state, WindowOps& window);
void MSAVE_Click(DocumentState& state, WindowOps& window);
void MLOAD_Click(DocumentState& state, WindowOps& window);
// New and the loads ask before they replace unsaved edits; Cancel leaves
// everything as it was, and no dialog is shown.
//
// A file named on the command line or dropped on the window, as a full path:
// a name ending in ".mqd", in any case, is loaded as MLOAD does, any other as
// TLOAD does, with the same question, messages, caption and path.
void OpenFile(DocumentState& state, WindowOps& window, const std::string& fileName);

}  // namespace sorv::editor
