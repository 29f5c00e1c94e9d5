/*
 * Constructs the save errors; each keeps its strings so a caller can name the refused link or the
 * kept copy.
 */
#include "shared/save_errors.h"

namespace sorv {

UnsafeLink::UnsafeLink(std::string path, std::string link)
    : std::runtime_error("refused to follow " + link + " while saving " + path),
      path_(std::move(path)),
      link_(std::move(link)) {}

SaveLeftCopy::SaveLeftCopy(std::string path, int errorNumber, std::string copy)
    : FileError(std::move(path), Operation::Write, errorNumber), copy_(std::move(copy)) {}

}  // namespace sorv
