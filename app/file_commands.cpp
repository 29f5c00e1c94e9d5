#include "app/file_commands.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "shared/cipher_file.h"
#include "app/command_messages.h"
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

// Whether a save may replace `chosen`: at once unless it is the file this
// window last loaded or saved and another program changed it since; then
// only when the user says so.
bool mayReplace(WindowOps& window, const std::string& chosen, const std::optional<KnownFile>& known) {
  if (!known || known->path != chosen) return true;
  const std::optional<FileIdentity> now = currentIdentity(chosen);
  if (!now || *now == known->identity) return true;
  return window.showMessage(changedOnDiskQuestion(chosen), MessageStyle::OkCancel) == MessageButton::Ok;
}

// Runs the command's core operation on `chosen` and returns the identity of
// the file it read or wrote. Throws FileError, NotRegularFile, FileTooLarge,
// LoadExceedsMemory, UnencodableCharacter or WorkCancelled before anything
// has changed.
FileIdentity runOn(FileCommand command, WindowOps& window, const std::string& chosen, const CipherKey& key,
                   const std::optional<KnownFile>& known) {
  if (isSave(command) && !mayReplace(window, chosen, known)) throw WorkCancelled();
  switch (command) {
    case FileCommand::TSAVE:
      return TextFileWriter::write(chosen, window.textToSave(chosen));
    case FileCommand::MSAVE:
      return CipherFileWriter::write(chosen, window.textToSave(chosen), key);
    case FileCommand::TLOAD: {
      TextFileReader::Loaded loaded = TextFileReader::load(chosen);
      const UndecodableBytes undecodable = window.setLoadedText(loaded.text, chosen);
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

}  // namespace

CommandOutcome runFileCommand(FileCommand command, WindowOps& window, std::string& path, const CipherKey& key,
                              std::optional<KnownFile>& known) {
  window.setDialogFilter(filterOf(command));
  if (isSave(command)) {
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
  window.setCaption(path + std::string(kCaptionSuffix));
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
