// An editor window after start-up, on the recording window, with a folder for its files.
#pragma once

#include <string>

#include "editor/document_state.h"
#include "editor/editor_handlers.h"
#include "recording_window.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv::testing {

struct EditorSession {
  editor::DocumentState state;
  RecordingWindow window;
  testkit::ScratchFolder folder;

  EditorSession() {
    window.onTextChange = [this] { editor::Text1_Change(state, window); };
    editor::Form_Load(state, window);
  }

  // The user types `bytes` at the end of the text.
  void type(const std::string& bytes) {
    window.textArea += bytes;
    window.onTextChange();
  }

  // Runs `command` with `name` (a file in the folder, or "" for Cancel) chosen in its dialog.
  template <typename Handler>
  void run(Handler command, const std::string& name) {
    window.chosenFile = name.empty() ? "" : folder.file(name);
    command(state, window);
  }
};

}  // namespace sorv::testing
