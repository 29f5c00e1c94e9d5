// The end of the desktop session: unsaved edits get the question where the
// session manager lets the program ask, and the close that follows asks
// nothing more.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_handlers.h"
#include "program_session.h"
#include "reader/reader_handlers.h"
#include "app/unsaved_edits.h"

namespace sorv {
namespace {

using testing::EditorSession;
using testing::RecordingWindow;

struct SessionCase {
  const char* description;
  bool edited;
  bool leaveToAsk;
  MessageButton answer;
  bool asksLeave;  // whether the session manager is asked for leave
  bool asks;
  bool mayEnd;
};

const SessionCase kCases[] = {
    {"nothing edited", false, true, MessageButton::Cancel, false, false, true},
    {"edited, leave given, OK", true, true, MessageButton::Ok, true, true, true},
    {"edited, leave given, Cancel", true, true, MessageButton::Cancel, true, true, false},
    {"edited, no leave to ask", true, false, MessageButton::Cancel, true, false, true},
};

// Runs `sessionEnd` as the session manager would, then checks what it asked
// and whether the window's close then goes ahead without a question.
template <typename State>
void check(const SessionCase& c, const char* program, State& state, RecordingWindow& window,
           bool (*sessionEnd)(State&, WindowOps&, const std::function<bool()>&),
           bool (*queryUnload)(State&, WindowOps&)) {
  const std::string where = std::string(program) + ": " + c.description;
  window.messages.clear();
  window.answers = {c.answer};
  bool leaveAsked = false;
  const bool mayEnd = sessionEnd(state, window, [&] {
    leaveAsked = true;
    return c.leaveToAsk;
  });
  EXPECT_EQ(mayEnd, c.mayEnd) << where;
  EXPECT_EQ(leaveAsked, c.asksLeave) << where;
  ASSERT_EQ(window.messages.size(), c.asks ? 1u : 0u) << where;
  if (c.asks) {
    EXPECT_EQ(window.messages[0].text, kUnsavedEditsQuestion) << where;
    EXPECT_EQ(window.messages[0].style, MessageStyle::OkCancelDefaultCancel) << where;
  }
  window.messages.clear();
  window.answers = {MessageButton::Cancel};
  if (mayEnd) {
    // The session's quit closes the window: one question is enough. Edits
    // the user could not be asked about stay unsaved, so that the window's
    // journal keeps them.
    const bool unsaved = state.unsaved;
    EXPECT_TRUE(queryUnload(state, window)) << where;
    EXPECT_TRUE(window.messages.empty()) << where;
    EXPECT_EQ(state.unsaved, unsaved) << where;
    if (c.edited && !c.leaveToAsk) {
      EXPECT_TRUE(state.unsaved) << where;
    }
  } else {
    // The logout was cancelled: the window still asks before it closes.
    EXPECT_FALSE(queryUnload(state, window)) << where;
  }
}

TEST(SessionEnd, UnsavedEditsAreAskedAboutOnceWhereTheSessionManagerAllows) {
  for (const auto& c : kCases) {
    EditorSession editor;
    if (c.edited) editor.type("x");
    check(c, "editor", editor.state, editor.window, editor::Form_SessionEnd, editor::Form_QueryUnload);

    reader::DocumentState state;
    RecordingWindow window;
    window.onTextChange = [&] { reader::Text1_Change(state, window); };
    reader::Form_Load(state, window);
    if (c.edited) window.setText("x");
    check(c, "reader", state, window, reader::Form_SessionEnd, reader::Form_QueryUnload);
  }
}

TEST(SessionEnd, AnEditAfterTheSessionsQuestionIsAskedAboutAgainOnClose) {
  EditorSession editor;
  editor.type("x");
  ASSERT_TRUE(editor::Form_SessionEnd(editor.state, editor.window, [] { return true; }));
  editor.type("y");
  editor.window.messages.clear();
  editor.window.answers = {MessageButton::Cancel};
  EXPECT_FALSE(editor::Form_QueryUnload(editor.state, editor.window));
  EXPECT_EQ(editor.window.messages.size(), 1u);
}

}  // namespace
}  // namespace sorv
