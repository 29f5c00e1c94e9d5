// A WindowOps without a display: it holds the state a window would show,
// answers dialogs and message boxes as a test scripts them, and records what
// the logic did.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/cp932_codec.h"
#include "shared/window_ops.h"

namespace sorv::testing {

class RecordingWindow : public WindowOps {
 public:
  enum class Dialog { None, Open, Save };
  struct Message {
    std::string text;
    MessageStyle style;
  };

  // What the user will do.
  std::string chosenFile;                   // the name the next dialog returns
  std::deque<MessageButton> answers;        // the next message boxes' buttons; OK when empty
  std::optional<UnencodableCharacter> unencodable;  // text() throws it when set
  std::function<void()> onTextChange;       // the change handler, raised as the toolkit does
  bool cancelsFileWork = false;             // cancels the next load or save while it runs
  std::optional<LoadExceedsMemory> exceedsMemory;  // setLoadedText refuses with it when set

  // What the window shows.
  std::string caption = "Sorvane";
  std::string textArea;
  std::string keyBox{"quillbex"};
  bool panelEnabled = true;
  bool panelVisible = true;
  int width = 649;
  int height = 465;
  int textWidth = 0;
  int textHeight = 0;
  std::string filter;
  std::string dialogFolder;  // where the last dialog started
  std::string dialogName;    // the name it had filled in
  Dialog lastDialog = Dialog::None;
  std::vector<Message> messages;
  std::vector<std::string> fileWork;  // the file named by each load or save of the text
  bool ended = false;

  void setCaption(std::string_view text) override { caption = text; }
  int clientWidth() const override { return width; }
  int clientHeight() const override { return height; }

  std::string text() const override {
    if (unencodable) throw *unencodable;
    return textArea;
  }
  UndecodableBytes setText(std::string_view text) override {
    const bool changed = textArea != text;
    textArea = text;
    if (changed && onTextChange) onTextChange();
    return decodeCp932(text).undecodable;
  }
  std::unique_ptr<TextSource> textToSave(std::string_view fileName) override {
    fileWork.emplace_back(fileName);
    std::string contents = text();
    if (cancelsFileWork) throw WorkCancelled();
    return std::make_unique<OwnedText>(std::move(contents));
  }
  UndecodableBytes setLoadedText(std::string_view text, std::string_view fileName) override {
    fileWork.emplace_back(fileName);
    if (exceedsMemory) throw *exceedsMemory;
    if (cancelsFileWork) throw WorkCancelled();
    return setText(text);
  }
  UndecodableBytes setLoadedText(LoadBuffer&& text, std::string_view fileName) override {
    return setLoadedText(text.bytes(), fileName);
  }
  void setTextSize(int w, int h) override {
    textWidth = w;
    textHeight = h;
  }

  void setPanelEnabled(bool enabled) override { panelEnabled = enabled; }
  void setPanelVisible(bool visible) override { panelVisible = visible; }
  std::string keyBoxText() const override { return keyBox; }
  void setKeyBoxText(std::string_view text) override { keyBox = text; }

  void setDialogFilter(std::string_view text) override { filter = text; }
  void setDialogStart(std::string_view folder, std::string_view name) override {
    dialogFolder = folder;
    dialogName = name;
  }
  void showOpenDialog() override { lastDialog = Dialog::Open; }
  void showSaveDialog() override { lastDialog = Dialog::Save; }
  std::string dialogFileName() const override { return chosenFile; }

  MessageButton showMessage(std::string_view text, MessageStyle style) override {
    messages.push_back({std::string(text), style});
    if (answers.empty()) return MessageButton::Ok;
    const MessageButton answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void endProgram() override { ended = true; }
};

}  // namespace sorv::testing
