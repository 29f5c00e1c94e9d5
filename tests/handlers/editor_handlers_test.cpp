/*
 * Checks the editor's command handlers through EditorSession, which holds the state, a recording
 * window and a scratch folder. The handlers covered are start-up, resize, Exit from the menu and
 * from the frame, New, the version message and the key panel. Each case builds its own session, so
 * no state or file carries over between cases. Expected keys are compared against what acceptKey
 * gives for the same typed text.
 */
#include "editor/editor_handlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shared/cipher_file.h"
#include "program_session.h"
#include "app/file_commands.h"

namespace sorv::editor {
namespace {

using testing::EditorSession;
using testkit::readBytes;
using testing::RecordingWindow;
using testkit::writeBytes;

// Six bytes holding three two-byte characters.
const std::string kHiragana = "\x82\xA0\x82\xA2\x82\xA4";  // あいう

TEST(EditorStartUp, HidesThePanelAppliesTheDefaultKeyAndNamesTheText) {
  EditorSession session;
  EXPECT_FALSE(session.window.panelVisible);
  EXPECT_FALSE(session.window.panelEnabled);
  EXPECT_EQ(session.state.path, "無題");
  // std::get throws if acceptKey refused "quillbex", so this also proves the default key is one
  // acceptKey takes.
  EXPECT_EQ(session.state.key, std::get<CipherKey>(acceptKey("quillbex")));
  EXPECT_EQ(session.window.caption, "Sorvane");
  EXPECT_FALSE(session.state.modified);
}

// The text area's size follows the window's width and height exactly.
TEST(EditorResize, TextAreaTakesTheClientArea) {
  EditorSession session;
  session.window.width = 20;
  session.window.height = 10;
  Form_Resize(session.state, session.window);
  EXPECT_EQ(session.window.textWidth, 20);
  EXPECT_EQ(session.window.textHeight, 10);
}

// What a user did before choosing Exit, whether Exit then asks, and what the
// window must look like after answering.
struct ExitCase {
  const char* description;
  // Runs on a fresh session before Exit; asks is whether Exit must then show its question.
  std::function<void(EditorSession&)> before;
  bool asks;
};

// Loading a non-empty file counts as a change while an empty file into the empty area does not,
// and saving or New does not clear the flag for Exit.
TEST(EditorExit, AsksOnlyWhenTheTextWasModified) {
  const ExitCase cases[] = {
      {"right after start-up", [](EditorSession&) {}, false},
      {"after typing, nothing saved", [](EditorSession& s) { s.type("x"); }, true},
      {"after loading a non-empty file without typing",
       [](EditorSession& s) {
         writeBytes(s.folder.file("a.txt"), "abc\r\n");
         s.run(TLOAD_Click, "a.txt");
       },
       true},
      {"after loading an empty file into the empty area",
       [](EditorSession& s) {
         writeBytes(s.folder.file("empty.txt"), "");
         s.run(TLOAD_Click, "empty.txt");
       },
       false},
      {"after typing and then saving",
       [](EditorSession& s) {
         s.type("x");
         s.run(TSAVE_Click, "saved.txt");
       },
       true},
      {"after New on a modified text",
       [](EditorSession& s) {
         s.type("x");
         IDNEW_Click(s.state, s.window);
       },
       true},
      {"after New on the empty start-up text", [](EditorSession& s) { IDNEW_Click(s.state, s.window); }, false},
  };
  for (const auto& c : cases) {
    for (const MessageButton answer : {MessageButton::Ok, MessageButton::Cancel}) {
      EditorSession session;
      c.before(session);
      // Snapshot taken before Exit, so the test can check that Exit leaves text, caption and the
      // modified flag alone whatever the answer.
      const std::string text = session.window.textArea;
      const std::string caption = session.window.caption;
      const bool modified = session.state.modified;
      session.window.messages.clear();
      session.window.answers = {answer};

      exit_Click(session.state, session.window);

      if (!c.asks) {
        EXPECT_TRUE(session.window.messages.empty()) << c.description;
        EXPECT_TRUE(session.window.ended) << c.description;
        continue;
      }
      ASSERT_EQ(session.window.messages.size(), 1u) << c.description;
      EXPECT_EQ(session.window.messages[0].text, "内容が変更されています。\r終了しますか？");
      EXPECT_EQ(session.window.messages[0].style, MessageStyle::OkCancel);
      EXPECT_EQ(session.window.ended, answer == MessageButton::Ok) << c.description;
      // Edits given up with the user's leave are not kept for recovery.
      if (answer == MessageButton::Ok) {
        // Only OK clears unsaved; after Cancel it is not checked here.
        EXPECT_FALSE(session.state.unsaved) << c.description;
      }
      EXPECT_EQ(session.window.textArea, text) << c.description;
      EXPECT_EQ(session.window.caption, caption) << c.description;
      EXPECT_EQ(session.state.modified, modified) << c.description;
    }
  }
}

// Form_QueryUnload returns whether the close may go on, and it asks only when the text was
// modified.
TEST(EditorExit, ClosingByTheFrameAsksTheSameQuestion) {
  EditorSession session;
  EXPECT_TRUE(Form_QueryUnload(session.state, session.window));
  EXPECT_TRUE(session.window.messages.empty());

  session.type("x");
  session.window.answers = {MessageButton::Cancel};
  EXPECT_FALSE(Form_QueryUnload(session.state, session.window));
  EXPECT_TRUE(session.state.unsaved) << "kept, journal and all";
  session.window.answers = {MessageButton::Ok};
  EXPECT_TRUE(Form_QueryUnload(session.state, session.window));
  EXPECT_FALSE(session.state.unsaved) << "given up with the user's leave: nothing to recover";
  // Two messages, one for each question asked while the text was modified.
  EXPECT_EQ(session.window.messages.size(), 2u);
  EXPECT_FALSE(session.window.ended) << "the frame closes the window itself";
}

// The key "abc" is accepted before typing and saving, so New must keep that key rather than return
// to the default one.
TEST(EditorNew, EmptiesTheTextWithoutAskingAndKeepsTheKey) {
  EditorSession session;
  session.window.keyBox = "abc";
  Command1_Click(session.state, session.window);
  session.type(kHiragana);
  session.run(TSAVE_Click, "a.txt");

  IDNEW_Click(session.state, session.window);

  EXPECT_EQ(session.window.textArea, "");
  EXPECT_EQ(session.state.path, "無題");
  // After New the caption carries the 無題 name, unlike the bare program name shown at start-up.
  EXPECT_EQ(session.window.caption, "無題 - Sorvane");
  EXPECT_TRUE(session.window.messages.empty());
  EXPECT_EQ(session.state.key, std::get<CipherKey>(acceptKey("abc")));
}

TEST(EditorVersion, ShowsTheNameAndVersion) {
  EditorSession session;
  IDVER_Click(session.state, session.window);
  ASSERT_EQ(session.window.messages.size(), 1u);
  // SORV_VERSION must expand to a string literal, since it is joined to the preceding literal by
  // adjacent-literal concatenation.
  EXPECT_EQ(session.window.messages[0].text, "Sorvane\rバージョン " SORV_VERSION);
  EXPECT_EQ(session.window.messages[0].style, MessageStyle::InformationOk);
}

struct KeyCase {
  const char* description;
  std::string typed;
  bool accepted;
};

// Accepted keys here have 1 to 10 characters; the two half-width bytes pass while a full-width
// character fails. On acceptance the panel hides and is disabled and the box keeps the typed text;
// on refusal the key stays, the panel stays open and the box is emptied.
TEST(EditorKeyPanel, AcceptsOrRefusesTheTypedKey) {
  const KeyCase cases[] = {
      {"ten characters", "0123456789", true},
      {"one character", "k", true},
      {"half-width katakana", "\xB6\xB7", true},  // ｶｷ
      {"eleven characters", "0123456789a", false},
      {"empty", "", false},
      {"a full-width character", "a\x82\xA0", false},  // あ
  };
  for (const auto& c : cases) {
    EditorSession session;
    const CipherKey before = session.state.key;
    IDKEY_Click(session.state, session.window);
    EXPECT_TRUE(session.window.panelVisible && session.window.panelEnabled) << c.description;
    // Opening the panel shows the current default key in the box.
    EXPECT_EQ(session.window.keyBox, "quillbex") << "opening keeps the key box";
    session.window.keyBox = c.typed;

    Command1_Click(session.state, session.window);

    if (c.accepted) {
      EXPECT_EQ(session.state.key, std::get<CipherKey>(acceptKey(c.typed))) << c.description;
      EXPECT_FALSE(session.window.panelVisible || session.window.panelEnabled) << c.description;
      EXPECT_EQ(session.window.keyBox, c.typed) << c.description;
    } else {
      EXPECT_EQ(session.state.key, before) << c.description;
      EXPECT_TRUE(session.window.panelVisible && session.window.panelEnabled) << c.description;
      EXPECT_EQ(session.window.keyBox, "") << c.description;
    }
  }
}

TEST(EditorKeyPanel, AKeyWithACharacterOutsideCodePage932IsRefused) {
  EditorSession session;
  IDKEY_Click(session.state, session.window);
  // The window reports the key box's text as unencodable by throwing; the
  // fake's key box cannot, so stand in with a window whose key box does.
  struct UnencodableKeyBox : RecordingWindow {
    // The override makes reading the key box throw UnencodableCharacter, which Command1_Click must
    // turn into a refusal rather than pass on.
    std::string keyBoxText() const override { throw UnencodableCharacter(1, 2, 0x1F600); }
  } window;
  const CipherKey before = session.state.key;
  Command1_Click(session.state, window);
  EXPECT_EQ(session.state.key, before);
  EXPECT_EQ(window.keyBox, "");
  EXPECT_TRUE(window.panelVisible);
}

// After the refused key the panel is reopened and MSAVE runs without pressing its button, so the
// default key must still be in use. 'A' (0x41) plus the key's first character 'q' (0x71) gives
// 0xB2, written in hex and ended by q.
TEST(EditorKeyPanel, ARefusedKeyLeavesThePreviousKeyForTheNextSave) {
  EditorSession session;
  session.type("A");
  IDKEY_Click(session.state, session.window);
  session.window.keyBox = "0123456789a";
  Command1_Click(session.state, session.window);
  IDKEY_Click(session.state, session.window);  // reopened, then another command without the button
  session.run(MSAVE_Click, "a.mqd");
  EXPECT_EQ(readBytes(session.folder.file("a.mqd")), "B2q\r\n");  // 'A' + 'q'
}

}  // namespace
}  // namespace sorv::editor
