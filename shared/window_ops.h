// The operations of the window toolkit that the programs' logic relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorv {

// The kinds of message box the logic shows.
enum class MessageStyle {
  InformationOk,  // information icon and an OK button
  OkCancel,       // OK and Cancel buttons, no icon
  WarningOk,      // warning icon and an OK button: a command that failed
};

// The button that closed a message box; OK is 1, as the logic compares it.
enum class MessageButton { Ok = 1, Cancel = 2 };

// Raised when a text of the window holds a character that code page 932
// cannot represent. Line and column count from 1, in characters.
class UnencodableCharacter : public std::runtime_error {
 public:
  enum class Reason {
    NotInCodePage,  // code page 932 has no code for it
    // It follows a byte kept from the file that opens a two-byte character,
    // and its first byte would close that character: the file would then
    // hold a character that nobody wrote.
    JoinsRawByte,
  };

  UnencodableCharacter(std::size_t line, std::size_t column, std::uint32_t codePoint,
                       Reason reason = Reason::NotInCodePage);
  Reason reason() const noexcept { return reason_; }
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }
  // The character's Unicode scalar value, for naming it in a message.
  std::uint32_t codePoint() const noexcept { return codePoint_; }

 private:
  std::size_t line_;
  std::size_t column_;
  std::uint32_t codePoint_;
  Reason reason_;
};

// Raised when the user cancelled a long load or save while it ran: nothing
// has changed, and there is nothing to report.
class WorkCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "the user cancelled the work"; }
};

// Raised by setLoadedText before anything has changed, when the text area
// would take more memory for the text than a load may take on this machine:
// what the file at `path` holds and what it would need, both in bytes.
class LoadExceedsMemory : public std::runtime_error {
 public:
  LoadExceedsMemory(std::string path, std::uint64_t lines, std::uint64_t needed, std::uint64_t budget);

  const std::string& path() const noexcept { return path_; }
  // The file's lines: every CR LF, lone CR and lone LF ends one.
  std::uint64_t lines() const noexcept { return lines_; }
  // What the load would take, in bytes.
  std::uint64_t needed() const noexcept { return needed_; }
  // The most a load may take here, in bytes.
  std::uint64_t budget() const noexcept { return budget_; }

 private:
  std::string path_;
  std::uint64_t lines_;
  std::uint64_t needed_;
  std::uint64_t budget_;
};

// What setting the text found in bytes that form no code page 932 character:
// each such place is shown as a stand-in a byte, which a save writes back.
struct UndecodableBytes {
  std::size_t count = 0;      // places replaced
  std::size_t firstLine = 0;  // line of the first one, from 1; 0 when count is 0
};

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

  // text() for a save to `fileName` and setText() for a load from it. Work
  // that runs long shows its progress under the file's name, with a button
  // that cancels it; then they throw WorkCancelled, and the text area is as
  // it was. setLoadedText throws LoadExceedsMemory, before it changes
  // anything, for a text the text area has not the memory to hold.
  virtual std::string textToSave(std::string_view fileName) = 0;
  virtual UndecodableBytes setLoadedText(std::string_view text, std::string_view fileName) = 0;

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
  virtual void showOpenDialog() = 0;
  virtual void showSaveDialog() = 0;
  virtual std::string dialogFileName() const = 0;

  // Message box titled with the program's title; a CR in `text` starts a new line.
  virtual MessageButton showMessage(std::string_view text, MessageStyle style) = 0;

  // Ends the program at once: no further events are handled and nothing is asked.
  virtual void endProgram() = 0;
};

}  // namespace sorv
