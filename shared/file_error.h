// The error every file operation of the core raises.
#pragma once

#include <stdexcept>
#include <string>

namespace sorv {

// A file that could not be opened, read or written: the path as given, what
// was being done, and the system's reason (errno).
class FileError : public std::runtime_error {
 public:
  enum class Operation { Open, Read, Write };

  FileError(std::string path, Operation operation, int errorNumber);

  const std::string& path() const noexcept { return path_; }
  Operation operation() const noexcept { return operation_; }
  int errorNumber() const noexcept { return errorNumber_; }
  // The system's text for errorNumber().
  std::string reason() const;

 private:
  std::string path_;
  Operation operation_;
  int errorNumber_;
};

}  // namespace sorv
