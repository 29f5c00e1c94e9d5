#include "file_commands.h"

#include <algorithm>
#include <cctype>

#include "cipher_file.h"
#include "command_messages.h"
#include "text_file.h"

namespace sorv {
namespace {

bool isSave(FileCommand command) {
  return command == FileCommand::TSAVE || command == FileCommand::MSAVE;
}

std::string_view filterOf(FileCommand command) {
  return command == FileCommand::TSAVE || command == FileCommand::TLOAD ? kTextFilter
                                                                        : kCipherFilter;
}

// Runs the command's core operation on `chosen`. Throws FileError,
// NotRegularFile, FileTooLarge, UnencodableCharacter or WorkCancelled before
// anything has changed.
void runOn(FileCommand command, WindowOps& window, const std::string& chosen,
           const CipherKey& key) {
  switch (command) {
    case FileCommand::TSAVE:
      TextFileWriter::write(chosen, window.textToSave(chosen));
      return;
    case FileCommand::MSAVE:
      CipherFileWriter::write(chosen, window.textToSave(chosen), key);
      return;
    case FileCommand::TLOAD: {
      const UndecodableBytes undecodable = window.setLoadedText(TextFileReader::read(chosen), chosen);
      if (undecodable.count > 0) {
        window.showMessage(undecodableMessage(undecodable), MessageStyle::WarningOk);
      }
      return;
    }
    case FileCommand::MLOAD:
      // A wrong key gives other characters and no message: the format cannot
      // tell it from the right one.
      window.setLoadedText(CipherFileReader::read(chosen, key), chosen);
      return;
  }
}

}  // namespace

CommandOutcome runFileCommand(FileCommand command, WindowOps& window, std::string& path,
                    const CipherKey& key) {
  window.setDialogFilter(filterOf(command));
  if (isSave(command)) {
    window.showSaveDialog();
  } else {
    window.showOpenDialog();
  }
  return runFileCommandOn(command, window, path, key, window.dialogFileName());
}

CommandOutcome runFileCommandOn(FileCommand command, WindowOps& window, std::string& path,
                                const CipherKey& key, const std::string& chosen) {
  if (!chosen.empty()) {
    try {
      const std::optional<std::string> failure = failureOf([&] { runOn(command, window, chosen, key); });
      if (failure) {
        window.showMessage(*failure, MessageStyle::WarningOk);
        return CommandOutcome::Failed;
      }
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
