// The frame that every file command runs around the file dialog, shared by
// the editor and the reader.
#pragma once

#include <string>
#include <string_view>

#include <optional>

#include "shared/cipher_key.h"
#include "shared/window_ops.h"
#include "shared/file_identity.h"

namespace sorv {

inline constexpr std::string_view kCaptionSuffix{" - Sorvane"};
inline constexpr std::string_view kTextFilter{
    "テキストファイル(*.txt)|*.txt|ハイパーテキストファイル(*.html,*.htm)|*.html;*.htm"};
inline constexpr std::string_view kCipherFilter{"暗号ファイル(*.mqd)|*.mqd"};

enum class FileCommand {
  TSAVE,  // save the text as a plain text file
  TLOAD,  // load a plain text file
  MSAVE,  // save the text as a cipher file with the key in force
  MLOAD,  // load a cipher file with the key in force
};

// How a file command ended.
enum class CommandOutcome {
  Done,          // it ran on the chosen file to its end
  NoFileChosen,  // the dialog gave no name, and no file was touched
  Failed,        // a warning said why; nothing changed
  Cancelled,     // the user stopped it while it ran; nothing changed
};

// Sets the command's filter, shows the open or save dialog (a save dialog
// starting in the folder of `known`, with its name filled in while `path` is
// that file) and runs the
// command on the chosen file; then `path` is the chosen name and the caption
// is that name followed by " - Sorvane". Choosing no file empties `path` and
// touches no file. A command that fails shows a warning naming the file and
// the reason, and leaves the text area, `path`, the caption and every file as
// they were; so does one the user cancelled while it ran, without a word.
// A plain text load that met bytes which are no character says how
// many and where; a cipher load says nothing, whatever the key, unless the
// file held more than line breaks but not one token, as a plain text file does.
//
// `known` is the file the window last loaded or saved, which each command
// that went through replaces with the file it read or wrote. A save asks
// first where confirmSave says (that file changed by another program, or a
// file no one may write while the saver is root); so does a plain text save
// onto a file that reads as a cipher file. Cancel ends the command as if
// cancelled while it ran.
CommandOutcome runFileCommand(FileCommand command, WindowOps& window, std::string& path, const CipherKey& key,
                              std::optional<KnownFile>& known);

// The same command on `fileName`, as if the dialog had returned it: for a file
// named on the command line or dropped on the window. No dialog is shown and
// no filter is set.
CommandOutcome runFileCommandOn(FileCommand command, WindowOps& window, std::string& path, const CipherKey& key,
                                std::optional<KnownFile>& known, const std::string& fileName);

// The load the editor runs on a file named outside its dialog: MLOAD for a
// name that ends in ".mqd", in any case, TLOAD for any other.
FileCommand editorLoadFor(std::string_view fileName);

}  // namespace sorv
