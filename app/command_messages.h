// The Japanese messages of the file commands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shared/file_error.h"
#include "shared/memory_exhausted.h"
#include "shared/window_ops.h"

namespace sorv {

// Runs `operation` and returns the message for the failure it throws
// (FileError, SaveLeftCopy, UnsafeLink, NotRegularFile, FileTooLarge, LoadExceedsMemory,
// MemoryExhausted or UnencodableCharacter), or nothing when it succeeded. Any other exception
// passes through.
std::optional<std::string> failureOf(const std::function<void()>& operation);

// A file that could not be opened, read or written: which, and why.
std::string fileErrorMessage(const FileError& error);

// A character the save cannot write, where it stands and that nothing was written.
std::string unencodableMessage(const UnencodableCharacter& error);

// A file too large to load into the text area: its size and the largest that loads.
std::string tooLargeMessage(const FileTooLarge& error);

// A file whose text would need more memory than a load may take: its lines,
// what it would need and what a load may take.
std::string exceedsMemoryMessage(const LoadExceedsMemory& error);

// A load or save that ran out of memory, and that the text and the file are
// as they were.
std::string memoryExhaustedMessage(const MemoryExhausted& error);

// A pipe, device or socket that a load would not read or a save would not replace.
std::string notRegularFileMessage(const NotRegularFile& error);

// The question before a save replaces `path`, which another program changed
// since this window last loaded or saved it.
std::string changedOnDiskQuestion(const std::string& path);

// The question before a plain text save replaces `path`, which holds cipher
// text: the save would write the deciphered text there in the clear.
std::string plainOverCipherQuestion(const std::string& path);

// A file loaded as a cipher file that holds bytes but no token of one.
std::string noCipherTokensMessage(const std::string& path);

// How many places of a loaded plain text file were no character, where the
// first is, and that their bytes are kept.
std::string undecodableMessage(const UndecodableBytes& undecodable);

}  // namespace sorv
