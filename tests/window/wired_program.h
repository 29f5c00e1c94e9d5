// Either program's window with its start-up and key panel wired as its main
// wires them, for tests that drive the window from the keyboard.
#pragma once

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

#include "shared/cipher_key.h"
#include "editor/document_state.h"
#include "editor/editor_form.h"
#include "editor/editor_handlers.h"
#include "window/form.h"
#include "reader/document_state.h"
#include "reader/reader_form.h"
#include "reader/reader_handlers.h"
#include "text_view/text_view.h"

QT_BEGIN_NAMESPACE
// Failures show the text rather than its code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace sorv::test {

class WiredProgram {
 public:
  virtual ~WiredProgram() = default;
  virtual QtWindow& window() = 0;
  // The key in force.
  virtual CipherKey key() const = 0;
};

template <class State>
class WiredForm final : public WiredProgram {
 public:
  using Handler = typename Form<State>::Handler;
  WiredForm(const FormLayout& layout, Handler load, Handler idKey, Handler command1)
      : form_(layout, QStringLiteral("quillbex")) {
    form_.on(&QtWindow::keyButtonClicked, command1);
    form_.onCommand("IDKEY", idKey);
    form_.load(load);
  }
  QtWindow& window() override { return form_.window(); }
  CipherKey key() const override { return form_.state().key; }

 private:
  Form<State> form_;
};

inline constexpr const char* kPrograms[] = {"sorvane", "sorvread"};

// `program` is one of kPrograms.
inline std::unique_ptr<WiredProgram> wireProgram(const std::string& program) {
  if (program == "sorvane") {
    namespace e = editor;
    return std::make_unique<WiredForm<e::DocumentState>>(e::kEditorForm, e::Form_Load, e::IDKEY_Click,
                                                         e::Command1_Click);
  }
  namespace r = reader;
  return std::make_unique<WiredForm<r::DocumentState>>(r::kReaderForm, r::Form_Load, r::IDKEY_Click,
                                                       r::Command1_Click);
}

// The key `typed` spells; `typed` must be one acceptKey accepts.
inline CipherKey keyOf(std::string_view typed) { return std::get<CipherKey>(acceptKey(typed)); }

// The text typed before the keyboard goes elsewhere, and where the caret is
// left in it: both must be as they were when the keyboard comes back.
inline const QString kText = QStringLiteral("abcdef");
inline constexpr int kCaret = 3;

// `program` wired, shown and active, its text area holding kText with the
// caret at kCaret and the keyboard.
inline std::unique_ptr<WiredProgram> started(const std::string& program) {
  auto wired = wireProgram(program);
  QtWindow& window = wired->window();
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << program;
  window.setText(kText.toStdString());
  window.textArea()->placeCaretBefore(kCaret);
  EXPECT_EQ(QApplication::focusWidget(), window.textArea()) << program;
  return wired;
}

}  // namespace sorv::test
