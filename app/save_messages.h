// The Japanese messages of a save's own refusals and questions.
#pragma once

#include <string>

#include "shared/save_errors.h"

namespace sorv {

// A save refused because it would follow a link another user planted in a shared folder.
std::string unsafeLinkMessage(const UnsafeLink& error);

// A save in place that failed midway and could not put the old contents
// back: why, and where the copy holding them is.
std::string leftCopyMessage(const SaveLeftCopy& error);

// The question before root replaces `path`, which no one may write to.
std::string readOnlyFileQuestion(const std::string& path);

}  // namespace sorv
