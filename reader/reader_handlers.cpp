#include "reader/reader_handlers.h"

#include "app/file_commands.h"
#include "shared/key_panel.h"

namespace sorv::reader {

void Form_Load(DocumentState& state, WindowOps& window) { initKey(window, state.key); }

void Form_Resize(DocumentState&, WindowOps& window) {
  window.setTextSize(window.clientWidth(), window.clientHeight());
}

void IDSAVE_Click(DocumentState& state, WindowOps& window) {
  runFileCommand(FileCommand::TSAVE, window, state.path, state.key);
}

void IDLOAD_Click(DocumentState& state, WindowOps& window) {
  runFileCommand(FileCommand::MLOAD, window, state.path, state.key);
}

void IDKEY_Click(DocumentState&, WindowOps& window) { showKeyPanel(window); }

void Command1_Click(DocumentState& state, WindowOps& window) { applyKey(window, state.key); }

void exit_Click(DocumentState&, WindowOps& window) { window.endProgram(); }

void OpenFile(DocumentState& state, WindowOps& window, const std::string& fileName) {
  runFileCommandOn(FileCommand::MLOAD, window, state.path, state.key, fileName);
}

}  // namespace sorv::reader
