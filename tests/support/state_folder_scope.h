// Points $XDG_STATE_HOME at a scratch folder for the length of a test, so
// that the copies and notes of saves land there and not in the user's home.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "testkit/scratch_folder.h"

namespace sorv::testing {

class StateFolderScope {
 public:
  // `owner` is the user id the folder is given to when the test runs as
  // root, for saves from a child that became that user.
  explicit StateFolderScope(std::optional<uid_t> owner = std::nullopt) {
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_ = old;
    if (owner && ::geteuid() == 0 && ::chown(home_.path().c_str(), *owner, *owner) != 0) {
      throw std::runtime_error("cannot give the state folder away");
    }
    ::setenv("XDG_STATE_HOME", home_.path().c_str(), 1);
  }
  ~StateFolderScope() {
    if (old_) {
      ::setenv("XDG_STATE_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }
  StateFolderScope(const StateFolderScope&) = delete;
  StateFolderScope& operator=(const StateFolderScope&) = delete;

  // The programs' own folder inside it ($XDG_STATE_HOME/sorvane).
  std::string folder() const { return home_.file("sorvane"); }
  // Its names, one a line, empty when it is missing: shows any copy or note left behind.
  std::string listing() const {
    namespace fs = std::filesystem;
    if (!fs::is_directory(folder())) return "";
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder())) names += entry.path().filename().string() + "\n";
    return names;
  }

 private:
  testkit::ScratchFolder home_;
  std::optional<std::string> old_;
};

}  // namespace sorv::testing
