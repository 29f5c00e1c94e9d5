// The question before New or a load replaces edits that were never saved, and
// before the reader's exit or frame close drops them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "editor/editor_handlers.h"
#include "program_session.h"
#include "reader/reader_handlers.h"
#include "app/unsaved_edits.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using testing::EditorSession;
using testkit::readBytes;
using testing::RecordingWindow;
using testkit::writeBytes;

// Both programs must show exactly this text; it is compared for equality with messages[0].
constexpr std::string_view kQuestion{"内容が変更されています。\r保存していない変更は失われます。続けますか？"};

// What the user did before the command, and whether the text then holds
// unsaved edits.
struct History {
  const char* description;
  std::function<void(EditorSession&)> steps;
  // Whether a command that replaces the text must then ask first.
  bool unsaved;
};

// These histories separate what clears the unsaved mark (a successful save of either kind, a load,
// New) from what keeps it (failed, empty-choice or cancelled saves and loads, and typing after a
// save).
const History kHistories[] = {
    {"nothing since start-up", [](EditorSession&) {}, false},
    {"typed", [](EditorSession& s) { s.type("x"); }, true},
    {"typed, then saved as text",
     [](EditorSession& s) {
       s.type("x");
       s.run(editor::TSAVE_Click, "saved.txt");
     },
     false},
    {"typed, then saved as cipher",
     [](EditorSession& s) {
       s.type("x");
       s.run(editor::MSAVE_Click, "saved.mqd");
     },
     false},
    {"typed, then a save that failed",
     [](EditorSession& s) {
       s.type("x");
       // The missing folder makes the save fail, so the edits stay unsaved.
       s.run(editor::TSAVE_Click, "missing/saved.txt");
     },
     true},
    {"typed, then a save with no file chosen",
     [](EditorSession& s) {
       s.type("x");
       // An empty name stands for a dialog in which nothing was chosen.
       s.run(editor::TSAVE_Click, "");
     },
     true},
    {"typed, then a save cancelled while it ran",
     [](EditorSession& s) {
       s.type("x");
       // Makes the window cancel the file work while it runs; it is reset afterwards so later
       // commands run normally.
       s.window.cancelsFileWork = true;
       s.run(editor::MSAVE_Click, "saved.mqd");
       s.window.cancelsFileWork = false;
     },
     true},
    {"loaded a file without typing",
     [](EditorSession& s) {
       writeBytes(s.folder.file("loaded.txt"), "abc\r\n");
       s.run(editor::TLOAD_Click, "loaded.txt");
     },
     false},
    {"typed, saved, typed again",
     [](EditorSession& s) {
       s.type("x");
       s.run(editor::TSAVE_Click, "saved.txt");
       s.type("y");
     },
     true},
    {"typed, then New", [](EditorSession& s) {
       s.type("x");
       // New replaces the typed text, so nothing is left unsaved afterwards.
       IDNEW_Click(s.state, s.window);
     },
     false},
    {"typed, then a load that failed",
     [](EditorSession& s) {
       s.type("x");
       // The load fails, so the typed text stays and is still unsaved.
       s.run(editor::TLOAD_Click, "missing.txt");
     },
     true},
    {"typed, then a load cancelled while it ran",
     [](EditorSession& s) {
       s.type("x");
       // The file exists, so only the cancellation stops this load.
       writeBytes(s.folder.file("loaded.txt"), "abc\r\n");
       s.window.cancelsFileWork = true;
       s.run(editor::TLOAD_Click, "loaded.txt");
       s.window.cancelsFileWork = false;
     },
     true},
};

// A command that replaces the editor's text, and the text it leaves when it
// goes ahead; `dialog` whether it shows a file dialog.
struct Replacing {
  const char* description;
  std::function<void(EditorSession&)> run;
  // The text the window must hold once the command goes ahead.
  std::string textAfter;
  bool dialog;
};

TEST(UnsavedEdits, TheEditorAsksBeforeNewOrALoadReplacesThemAndCancelChangesNothing) {
  const Replacing commands[] = {
      {"New", [](EditorSession& s) { IDNEW_Click(s.state, s.window); }, "", false},
      {"TLOAD", [](EditorSession& s) { s.run(editor::TLOAD_Click, "other.txt"); }, "other\r\n", true},
      {"MLOAD", [](EditorSession& s) { s.run(editor::MLOAD_Click, "other.mqd"); }, "other\r\n", true},
      {"a file named outside the dialog",
       [](EditorSession& s) { OpenFile(s.state, s.window, s.folder.file("other.txt")); }, "other\r\n", false},
      {"a cipher file named outside the dialog",
       [](EditorSession& s) { OpenFile(s.state, s.window, s.folder.file("other.mqd")); }, "other\r\n", false},
  };
  for (const auto& history : kHistories) {
    for (const auto& command : commands) {
      for (const MessageButton answer : {MessageButton::Ok, MessageButton::Cancel}) {
        const std::string where = std::string(history.description) + " / " + command.description +
                                  (answer == MessageButton::Ok ? " / OK" : " / Cancel");
        EditorSession session;
        // other.txt is plain text; other.mqd comes from another session's cipher save, so MLOAD
        // reads a real cipher file. The inner block ends that session before the history runs.
        writeBytes(session.folder.file("other.txt"), "other\r\n");
        {
          EditorSession writer;
          writer.type("other");
          writer.run(editor::MSAVE_Click, "other.mqd");
          fs::copy_file(writer.folder.file("other.mqd"), session.folder.file("other.mqd"));
        }
        history.steps(session);
        // The state before the command, which Cancel must leave untouched.
        const std::string text = session.window.textArea;
        const std::string caption = session.window.caption;
        const std::string path = session.state.path;
        session.window.messages.clear();
        // lastDialog is reset so that only a dialog opened by the command itself is seen.
        session.window.lastDialog = RecordingWindow::Dialog::None;
        session.window.answers = {answer};

        command.run(session);

        // With nothing unsaved the command goes ahead without any question.
        if (!history.unsaved) {
          EXPECT_TRUE(session.window.messages.empty()) << where;
          EXPECT_EQ(session.window.textArea, command.textAfter) << where;
          continue;
        }
        // ASSERT, because the lines below read messages[0].
        ASSERT_FALSE(session.window.messages.empty()) << where;
        EXPECT_EQ(session.window.messages[0].text, kQuestion) << where;
        EXPECT_EQ(session.window.messages[0].style, MessageStyle::OkCancelDefaultCancel) << where;
        if (answer == MessageButton::Ok) {
          EXPECT_EQ(session.window.messages.size(), 1u) << where;
          EXPECT_EQ(session.window.textArea, command.textAfter) << where;
          // After OK a dialog appears only for the commands that open one.
          EXPECT_EQ(session.window.lastDialog != RecordingWindow::Dialog::None, command.dialog) << where;
          continue;
        }
        EXPECT_EQ(session.window.messages.size(), 1u) << where;
        // The question comes before the dialog, so Cancel never opens one.
        EXPECT_EQ(session.window.lastDialog, RecordingWindow::Dialog::None) << "no dialog after Cancel: " << where;
        EXPECT_EQ(session.window.textArea, text) << where;
        EXPECT_EQ(session.window.caption, caption) << where;
        EXPECT_EQ(session.state.path, path) << where;

        // The edits are as unsaved as before: the next replacing command asks again.
        session.window.messages.clear();
        // A second replacing command must again show exactly one question, proving the unsaved
        // mark survived the Cancel.
        IDNEW_Click(session.state, session.window);
        EXPECT_EQ(session.window.messages.size(), 1u) << where;
      }
    }
  }
}

using testing::ReaderSession;

struct ReaderHistory {
  const char* description;
  std::function<void(ReaderSession&)> steps;
  bool unsaved;
};

// A reader's command that replaces or drops the text; `ends` whether it ends
// the program when it goes ahead, `dialog` whether it shows a file dialog,
// `query` whether it answers if the window may close.
struct ReaderCommand {
  const char* description;
  // Every command except the frame close returns true, since only a frame close can be refused.
  std::function<bool(ReaderSession&)> run;  // false when a frame close was refused
  bool dialog;
  bool ends;
  // Only the frame case sets this, so mayClose is checked for it alone.
  bool query = false;
};

TEST(UnsavedEdits, TheReaderAsksBeforeALoadExitOrCloseDropsThem) {
  const ReaderHistory histories[] = {
      {"nothing since start-up", [](ReaderSession&) {}, false},
      {"loaded a cipher file", [](ReaderSession& r) { r.run(reader::IDLOAD_Click, "a.mqd"); }, false},
      {"loaded, then edited",
       [](ReaderSession& r) {
         r.run(reader::IDLOAD_Click, "a.mqd");
         r.type("x");
       },
       true},
      {"edited, then saved",
       [](ReaderSession& r) {
         r.type("x");
         r.run(reader::IDSAVE_Click, "saved.txt");
       },
       false},
      {"edited, then a save that failed",
       [](ReaderSession& r) {
         r.type("x");
         r.run(reader::IDSAVE_Click, "missing/saved.txt");
       },
       true},
      {"edited, then a save with no file chosen",
       [](ReaderSession& r) {
         r.type("x");
         r.run(reader::IDSAVE_Click, "");
       },
       true},
  };
  const ReaderCommand commands[] = {
      {"IDLOAD", [](ReaderSession& r) { r.run(reader::IDLOAD_Click, "a.mqd"); return true; }, true, false},
      {"a file named outside the dialog",
       [](ReaderSession& r) { reader::OpenFile(r.state, r.window, r.folder.file("a.mqd")); return true; },
       false, false},
      {"exit", [](ReaderSession& r) { reader::exit_Click(r.state, r.window); return true; }, false, true},
      {"the frame", [](ReaderSession& r) { return reader::Form_QueryUnload(r.state, r.window); }, false, false,
       true},
  };
  for (const auto& history : histories) {
    for (const auto& command : commands) {
      for (const MessageButton answer : {MessageButton::Ok, MessageButton::Cancel}) {
        const std::string where = std::string(history.description) + " / " + command.description +
                                  (answer == MessageButton::Ok ? " / OK" : " / Cancel");
        ReaderSession session;
        // The history and IDLOAD both load this file, which is written before either runs.
        writeBytes(session.folder.file("a.mqd"), "41q42q\r\n");
        history.steps(session);
        const std::string text = session.window.textArea;
        const std::string caption = session.window.caption;
        session.window.messages.clear();
        session.window.lastDialog = RecordingWindow::Dialog::None;
        session.window.answers = {answer};

        const bool mayClose = command.run(session);

        const bool asked = !session.window.messages.empty();
        EXPECT_EQ(asked, history.unsaved) << where;
        if (asked) {
          EXPECT_EQ(session.window.messages[0].text, kQuestion) << where;
          EXPECT_EQ(session.window.messages[0].style, MessageStyle::OkCancelDefaultCancel) << where;
        }
        // The command goes ahead when there was no question or the answer was OK; with unsaved
        // edits and Cancel it does not, so there is no end and no dialog, and the text and caption
        // stay as they were.
        const bool goesAhead = !asked || answer == MessageButton::Ok;
        if (command.query) {
          EXPECT_EQ(mayClose, goesAhead) << where;
        }
        // The window ends only when exit goes ahead.
        EXPECT_EQ(session.window.ended, goesAhead && command.ends) << where;
        EXPECT_EQ(session.window.lastDialog != RecordingWindow::Dialog::None, goesAhead && command.dialog) << where;
        if (!goesAhead) {
          EXPECT_EQ(session.window.textArea, text) << where;
          EXPECT_EQ(session.window.caption, caption) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorv
