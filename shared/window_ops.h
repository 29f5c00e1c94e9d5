// The operations of the window toolkit that the programs' logic relies on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shared/load_buffer.h"
#include "shared/load_exceeds_memory.h"
#include "shared/text_source.h"
#include "shared/undecodable_bytes.h"
#include "shared/unencodable_character.h"
#include "shared/work_cancelled.h"

namespace sorv {

// The kinds of message box the logic shows.
enum class MessageStyle {
  InformationOk,  // information icon and an OK button
  OkCancel,       // OK and Cancel buttons, no icon, OK the default button
  // OK and Cancel buttons, no icon, Cancel the default button: for a question
  // whose OK throws work away, so that Return, like Escape, keeps it.
  OkCancelDefaultCancel,
  WarningOk,      // warning icon and an OK button: a command that failed
  WarningOkCancel,  // warning icon, OK and Cancel buttons, Cancel the default:
                    // a step that loses something unless the user says so
};

// The button that closed a message box; OK is 1, as the logic compares it.
enum class MessageButton { Ok = 1, Cancel = 2 };

// Text of the text area and the key box crosses this interface as code page
// 932 bytes with CR LF line breaks. Captions, messages, filter strings and
// file names are UTF-8, the desktop's own encoding for them.
class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // Main window (Form1).
  virtual void setCaption(std::string_view caption) = 0;
  virtual int clientWidth() const = 0;
  virtual int clientHeight() const = 0;

  // Text area (Text1). text() throws UnencodableCharacter. setText replaces the
  // whole contents in one step and raises Text1_Change if they changed.
  virtual std::string text() const = 0;
  virtual UndecodableBytes setText(std::string_view text) = 0;
  virtual void setTextSize(int width, int height) = 0;

  // text() for a save to `fileName`, handed on a piece at a time so that a
  // save holds no copy of the whole text; the source reads the text area,
  // which must not change while it is read. setText() for a load from it. A
  // window may let the user cancel work that runs long; then they throw
  // WorkCancelled, and the text area is as it was. setLoadedText throws
  // LoadExceedsMemory, before it changes anything, for a text the text area
  // has not the memory to hold.
  virtual std::unique_ptr<TextSource> textToSave(std::string_view fileName) = 0;
  virtual UndecodableBytes setLoadedText(std::string_view text, std::string_view fileName) = 0;
  // The same with the text in a LoadBuffer, whose memory the text area may
  // keep rather than copy the text; a refused load leaves it to be freed.
  virtual UndecodableBytes setLoadedText(LoadBuffer&& text, std::string_view fileName) = 0;

  // Key panel (Frame1) and its key box (Text2). keyBoxText() throws
  // UnencodableCharacter.
  virtual void setPanelEnabled(bool enabled) = 0;
  virtual void setPanelVisible(bool visible) = 0;
  virtual std::string keyBoxText() const = 0;
  virtual void setKeyBoxText(std::string_view text) = 0;

  // File dialog (CommonDialog1): description and pattern parts separated by
  // "|", several patterns in one part by ";". The chosen name is a full path,
  // empty when the user chose none.
  virtual void setDialogFilter(std::string_view filter) = 0;
  // Where the next dialog starts, for that dialog only: in `folder` (a full
  // path; empty: where the last dialog was left) with `name` filled in (empty:
  // none). Both are the file system's bytes, in any encoding; a name the user
  // keeps comes back from dialogFileName() with exactly its bytes.
  virtual void setDialogStart(std::string_view folder, std::string_view name) = 0;
  virtual void showOpenDialog() = 0;
  virtual void showSaveDialog() = 0;
  virtual std::string dialogFileName() const = 0;

  // Message box titled with the program's title; a CR in `text` starts a new line.
  virtual MessageButton showMessage(std::string_view text, MessageStyle style) = 0;

  // Ends the program at once: no further events are handled and nothing is asked.
  virtual void endProgram() = 0;
};

}  // namespace sorv
