// A program's window after start-up, on the recording window, with a folder
// for its files: the editor's or the reader's, wired as each program wires it.
#pragma once

#include <string>

#include "editor/document_state.h"
#include "editor/editor_handlers.h"
#include "reader/document_state.h"
#include "reader/reader_handlers.h"
#include "recording_window.h"
#include "testkit/file_bytes.h"
#include "testkit/scratch_folder.h"

namespace sorv::testing {

template <typename State, void (*FormLoad)(State&, WindowOps&), void (*TextChange)(State&, WindowOps&)>
struct ProgramSession {
  State state;
  RecordingWindow window;
  testkit::ScratchFolder folder;

  ProgramSession() {
    window.onTextChange = [this] { TextChange(state, window); };
    FormLoad(state, window);
  }

  // The user types `bytes` at the end of the text.
  void type(const std::string& bytes) {
    window.textArea += bytes;
    window.onTextChange();
  }

  // Runs `command` with `name` chosen in its dialog: a file in the folder, a
  // full path elsewhere, or "" for Cancel.
  template <typename Handler>
  void run(Handler command, const std::string& name) {
    window.chosenFile = name.empty() || name.front() == '/' ? name : folder.file(name);
    command(state, window);
  }
};

using EditorSession = ProgramSession<editor::DocumentState, editor::Form_Load, editor::Text1_Change>;
using ReaderSession = ProgramSession<reader::DocumentState, reader::Form_Load, reader::Text1_Change>;

}  // namespace sorv::testing
