#include "reader/reader_handlers.h"

#include "app/file_commands.h"
#include "app/key_refusal.h"
#include "shared/key_panel.h"
#include "app/unsaved_edits.h"

namespace sorv::reader {
namespace {

// The cipher load through the dialog, or of `fileName` when one is given,
// once the user agreed to give up unsaved edits.
void load(DocumentState& state, WindowOps& window, const std::string* fileName = nullptr) {
  if (!mayDropEdits(state.unsaved, window)) return;
  const bool unsaved = state.unsaved;
  const CommandOutcome outcome =
      fileName ? runFileCommandOn(FileCommand::MLOAD, window, state.path, state.key, state.knownFile, *fileName)
               : runFileCommand(FileCommand::MLOAD, window, state.path, state.key, state.knownFile);
  // A load that failed or was cancelled put the text back as it was, even
  // where putting it back counted as a change.
  state.unsaved = outcome == CommandOutcome::Done ? false : unsaved;
}

}  // namespace

void Form_Load(DocumentState& state, WindowOps& window) { initKey(window, state.key); }

void Form_Resize(DocumentState&, WindowOps& window) {
  window.setTextSize(window.clientWidth(), window.clientHeight());
}

bool Form_QueryUnload(DocumentState& state, WindowOps& window) {
  if (state.endingWithSession) return true;
  if (!mayDropEdits(state.unsaved, window)) return false;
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
  state.unsaved = true;
  state.endingWithSession = false;
}

void IDSAVE_Click(DocumentState& state, WindowOps& window) {
  if (runFileCommand(FileCommand::TSAVE, window, state.path, state.key, state.knownFile) == CommandOutcome::Done) {
    state.unsaved = false;
  }
}

void IDLOAD_Click(DocumentState& state, WindowOps& window) { load(state, window); }

void IDKEY_Click(DocumentState&, WindowOps& window) { showKeyPanel(window); }

void Command1_Click(DocumentState& state, WindowOps& window) { applyTypedKey(window, state.key); }

void exit_Click(DocumentState& state, WindowOps& window) {
  if (!mayDropEdits(state.unsaved, window)) return;
  state.unsaved = false;
  window.endProgram();
}

void OpenFile(DocumentState& state, WindowOps& window, const std::string& fileName) { load(state, window, &fileName); }

}  // namespace sorv::reader
