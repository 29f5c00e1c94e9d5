#include "app/file_commands.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>

#include "shared/cipher_file.h"
#include "shared/cipher_file_probe.h"
#include "app/command_messages.h"
#include "app/save_questions.h"
#include "app/shown_name.h"
#include "shared/memory_exhausted.h"
#include "shared/text_file.h"

namespace sorv {
namespace {

bool isSave(FileCommand command) {
  return command == FileCommand::TSAVE || command == FileCommand::MSAVE;
}

std::string_view filterOf(FileCommand command) {
  return command == FileCommand::TSAVE || command == FileCommand::TLOAD ? kTextFilter
                                                                        : kCipherFilter;
}

// Whether a plain text save may go to `chosen`: at once unless the file there
// reads as a cipher file, whose text it would write in the clear (the reader
// saving "secret.mqd" as text under its own name, say); then only when the
// user says so.
bool mayWritePlainOver(WindowOps& window, const std::string& chosen) {
  if (!readsAsCipherFile(chosen)) return true;
  return window.showMessage(plainOverCipherQuestion(chosen), MessageStyle::WarningOkCancel) == MessageButton::Ok;
}

// A save dialog starts in the folder of the file this window last loaded or
// saved, with that file's name filled in while it is still the window's file
// (not after 「新規作成」), so that saving back is a click and a name in any
// encoding is saved back by its own bytes.
void startSaveDialog(WindowOps& window, const std::string& path, const std::optional<KnownFile>& known) {
  if (!known) return;
  const std::size_t slash = known->path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? "/" : known->path.substr(0, slash);
  window.setDialogStart(folder, path == known->path ? known->path.substr(slash + 1) : "");
}

// Runs the command's core operation on `chosen` and returns the identity of
// the file it read or wrote. Throws FileError, NotRegularFile, FileTooLarge,
// LoadExceedsMemory, UnencodableCharacter or WorkCancelled before anything
// has changed.
FileIdentity runCoreOn(FileCommand command, WindowOps& window, const std::string& chosen, const CipherKey& key,
                   const std::optional<KnownFile>& known) {
  if (command == FileCommand::TSAVE && !mayWritePlainOver(window, chosen)) throw WorkCancelled();
  if (isSave(command) && !confirmSave(window, chosen, known)) throw WorkCancelled();
  switch (command) {
    case FileCommand::TSAVE:
      return TextFileWriter::write(chosen, *window.textToSave(chosen));
    case FileCommand::MSAVE:
      return CipherFileWriter::write(chosen, *window.textToSave(chosen), key);
    case FileCommand::TLOAD: {
      TextFileReader::LoadedBuffer loaded = TextFileReader::loadBuffer(chosen);
      const UndecodableBytes undecodable = window.setLoadedText(std::move(loaded.text), chosen);
      if (undecodable.count > 0) {
        window.showMessage(undecodableMessage(undecodable), MessageStyle::WarningOk);
      }
      return loaded.identity;
    }
    case FileCommand::MLOAD: {
      // A wrong key gives other characters and no message: the format cannot
      // tell it from the right one.
      const CipherFileReader::Loaded loaded = CipherFileReader::load(chosen, key);
      window.setLoadedText(loaded.text, chosen);
      // A plain text file named here shows as nothing but empty lines.
      if (!loaded.onlyLineBreaks && loaded.tokens == 0) {
        window.showMessage(noCipherTokensMessage(chosen), MessageStyle::WarningOk);
      }
      return loaded.identity;
    }
  }
  throw std::logic_error("unknown file command");
}

// runCoreOn, with an allocation that failed on the way turned into
// MemoryExhausted: the load's or save's buffers are freed by then, the writer
// has removed its temporary file, and the program goes on.
FileIdentity runOn(FileCommand command, WindowOps& window, const std::string& chosen, const CipherKey& key,
                   const std::optional<KnownFile>& known) {
  try {
    return runCoreOn(command, window, chosen, key, known);
  } catch (const std::bad_alloc&) {
    throw MemoryExhausted(chosen, isSave(command));
  } catch (const std::length_error&) {
    // What a container throws for a size beyond any it can hold.
    throw MemoryExhausted(chosen, isSave(command));
  }
}

}  // namespace

CommandOutcome runFileCommand(FileCommand command, WindowOps& window, std::string& path, const CipherKey& key,
                              std::optional<KnownFile>& known) {
  window.setDialogFilter(filterOf(command));
  if (isSave(command)) {
    startSaveDialog(window, path, known);
    window.showSaveDialog();
  } else {
    window.showOpenDialog();
  }
  return runFileCommandOn(command, window, path, key, known, window.dialogFileName());
}

CommandOutcome runFileCommandOn(FileCommand command, WindowOps& window, std::string& path, const CipherKey& key,
                                std::optional<KnownFile>& known, const std::string& chosen) {
  if (!chosen.empty()) {
    try {
      FileIdentity identity;
      const std::optional<std::string> failure =
          failureOf([&] { identity = runOn(command, window, chosen, key, known); });
      if (failure) {
        window.showMessage(*failure, MessageStyle::WarningOk);
        return CommandOutcome::Failed;
      }
      known = KnownFile{chosen, identity, command == FileCommand::MSAVE || command == FileCommand::MLOAD};
    } catch (const WorkCancelled&) {
      return CommandOutcome::Cancelled;
    }
  }
  path = chosen;
  window.setCaption(shownName(path) + std::string(kCaptionSuffix));
  return chosen.empty() ? CommandOutcome::NoFileChosen : CommandOutcome::Done;
}

FileCommand editorLoadFor(std::string_view fileName) {
  constexpr std::string_view kCipherExtension{".mqd"};
  if (fileName.size() < kCipherExtension.size()) return FileCommand::TLOAD;
  const std::string_view extension = fileName.substr(fileName.size() - kCipherExtension.size());
  const bool cipher = std::equal(extension.begin(), extension.end(), kCipherExtension.begin(),
                                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return cipher ? FileCommand::MLOAD : FileCommand::TLOAD;
}

}  // namespace sorv
