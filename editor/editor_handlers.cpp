#include "editor/editor_handlers.h"

#include <string>

#include "app/file_commands.h"
#include "app/key_refusal.h"
#include "shared/key_panel.h"
#include "app/unsaved_edits.h"

namespace sorv::editor {
namespace {

constexpr std::string_view kExitQuestion{"内容が変更されています。\r終了しますか？"};

// Exit's question, when the text was ever changed.
bool mayEnd(const DocumentState& state, WindowOps& window) {
  return !state.modified || window.showMessage(kExitQuestion, MessageStyle::OkCancel) == MessageButton::Ok;
}

// A load through the dialog, or of `fileName` when one is given, once the
// user agreed to give up unsaved edits.
void load(FileCommand command, DocumentState& state, WindowOps& window, const std::string* fileName = nullptr) {
  if (!mayDropEdits(state.unsaved, window)) return;
  const bool unsaved = state.unsaved;
  const CommandOutcome outcome =
      fileName ? runFileCommandOn(command, window, state.path, state.key, state.knownFile, *fileName)
               : runFileCommand(command, window, state.path, state.key, state.knownFile);
  // A load that failed or was cancelled put the text back as it was, even
  // where putting it back counted as a change.
  state.unsaved = outcome == CommandOutcome::Done ? false : unsaved;
}

void save(FileCommand command, DocumentState& state, WindowOps& window) {
  if (runFileCommand(command, window, state.path, state.key, state.knownFile) == CommandOutcome::Done) {
    state.unsaved = false;
  }
}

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
  if (state.endingWithSession) return true;
  if (!mayEnd(state, window)) return false;
  // The user gave the edits up: nothing is left to recover.
  state.unsaved = false;
  return true;
}

bool Form_SessionEnd(DocumentState& state, WindowOps& window, const std::function<bool()>& mayAsk) {
  if (state.unsaved && mayAsk() && !mayDropEdits(true, window)) return false;
  state.endingWithSession = true;
  return true;
}

void Text1_Change(DocumentState& state, WindowOps&) {
  state.modified = true;
  state.unsaved = true;
  state.endingWithSession = false;
}

void IDNEW_Click(DocumentState& state, WindowOps& window) {
  if (!mayDropEdits(state.unsaved, window)) return;
  window.setText("");
  state.unsaved = false;
  state.path = kUntitled;
  window.setCaption(state.path + std::string(kCaptionSuffix));
}

void IDVER_Click(DocumentState&, WindowOps& window) {
  window.showMessage("Sorvane\rバージョン " SORV_VERSION, MessageStyle::InformationOk);
}

void exit_Click(DocumentState& state, WindowOps& window) {
  if (!mayEnd(state, window)) return;
  state.unsaved = false;
  window.endProgram();
}

void IDKEY_Click(DocumentState&, WindowOps& window) { showKeyPanel(window); }

void Command1_Click(DocumentState& state, WindowOps& window) { applyTypedKey(window, state.key); }

void TSAVE_Click(DocumentState& state, WindowOps& window) {
  save(FileCommand::TSAVE, state, window);
}

void TLOAD_Click(DocumentState& state, WindowOps& window) {
  load(FileCommand::TLOAD, state, window);
}

void MSAVE_Click(DocumentState& state, WindowOps& window) {
  save(FileCommand::MSAVE, state, window);
}

void MLOAD_Click(DocumentState& state, WindowOps& window) {
  load(FileCommand::MLOAD, state, window);
}

void OpenFile(DocumentState& state, WindowOps& window, const std::string& fileName) {
  load(editorLoadFor(fileName), state, window, &fileName);
}

}  // namespace sorv::editor
