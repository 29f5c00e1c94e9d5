#include "editor/editor_handlers.h"

#include <string>

#include "app/file_commands.h"
#include "shared/key_panel.h"

namespace sorv::editor {
namespace {

constexpr std::string_view kExitQuestion{"内容が変更されています。\r終了しますか？"};

}  // namespace

void Form_Load(DocumentState& state, WindowOps& window) {
  hideKeyPanel(window);
  state.path = kUntitled;
  applyKey(window, state.key);
}

void Form_Resize(DocumentState&, WindowOps& window) {
  window.setTextSize(window.clientWidth(), window.clientHeight());
}

bool Form_QueryUnload(DocumentState& state, WindowOps& window) {
  return !state.modified || window.showMessage(kExitQuestion, MessageStyle::OkCancel) == MessageButton::Ok;
}

void Text1_Change(DocumentState& state, WindowOps&) { state.modified = true; }

void IDNEW_Click(DocumentState& state, WindowOps& window) {
  window.setText("");
  state.path = kUntitled;
  window.setCaption(state.path + std::string(kCaptionSuffix));
}

void IDVER_Click(DocumentState&, WindowOps& window) {
  window.showMessage("Sorvane\rバージョン " SORV_VERSION, MessageStyle::InformationOk);
}

void exit_Click(DocumentState& state, WindowOps& window) {
  if (Form_QueryUnload(state, window)) window.endProgram();
}

void IDKEY_Click(DocumentState&, WindowOps& window) { showKeyPanel(window); }

void Command1_Click(DocumentState& state, WindowOps& window) { applyKey(window, state.key); }

void TSAVE_Click(DocumentState& state, WindowOps& window) {
  runFileCommand(FileCommand::TSAVE, window, state.path, state.key);
}

void TLOAD_Click(DocumentState& state, WindowOps& window) {
  runFileCommand(FileCommand::TLOAD, window, state.path, state.key);
}

void MSAVE_Click(DocumentState& state, WindowOps& window) {
  runFileCommand(FileCommand::MSAVE, window, state.path, state.key);
}

void MLOAD_Click(DocumentState& state, WindowOps& window) {
  runFileCommand(FileCommand::MLOAD, window, state.path, state.key);
}

void OpenFile(DocumentState& state, WindowOps& window, const std::string& fileName) {
  runFileCommandOn(editorLoadFor(fileName), window, state.path, state.key, fileName);
}

}  // namespace sorv::editor
