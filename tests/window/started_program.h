// A window of a program (sorvane or sorvread) started and wired by the same
// start-up its main uses, so that a connection a main leaves out fails the
// tests that drive it.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "editor/editor_form.h"
#include "editor/editor_window.h"
#include "reader/reader_form.h"
#include "reader/reader_window.h"
#include "window/qt_window.h"

namespace sorv::test {

class StartedWindow {
 public:
  virtual ~StartedWindow() = default;
  virtual QtWindow& window() = 0;
};

template <class Form, void (*start)(Form&)>
class Started final : public StartedWindow {
 public:
  explicit Started(const FormLayout& layout) : form_(layout, QStringLiteral("quillbex")) { start(form_); }
  QtWindow& window() override { return form_.window(); }

 private:
  Form form_;
};

inline std::unique_ptr<StartedWindow> startProgram(const std::string& program) {
  if (program == "sorvane") {
    return std::make_unique<Started<editor::EditorWindow, editor::startEditorWindow>>(editor::kEditorForm);
  }
  return std::make_unique<Started<reader::ReaderWindow, reader::startReaderWindow>>(reader::kReaderForm);
}

}  // namespace sorv::test
