#include "file_error.h"

#include <cstring>

namespace sorv {
namespace {

const char* verbOf(FileError::Operation operation) {
  switch (operation) {
    case FileError::Operation::Open: return "cannot open";
    case FileError::Operation::Read: return "cannot read";
    case FileError::Operation::Write: return "cannot write";
  }
  return "cannot use";
}

}  // namespace

FileError::FileError(std::string path, Operation operation, int errorNumber)
    : std::runtime_error(std::string(verbOf(operation)) + " " + path + ": " +
                         std::strerror(errorNumber)),
      path_(std::move(path)),
      operation_(operation),
      errorNumber_(errorNumber) {}

std::string FileError::reason() const { return std::strerror(errorNumber_); }

}  // namespace sorv
