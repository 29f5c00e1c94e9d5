/*
 * Each folder is made by mkdtemp under a chosen base and removed with its contents when the object
 * ends; removal errors are ignored, so the destructor never throws.
 */
#include "testkit/scratch_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace sorv::testkit {

namespace {

std::filesystem::path baseFor(ScratchFolder::On on) {
  std::error_code error;
  // Memory without a /dev/shm folder falls back to the disk base; the error_code keeps
  // is_directory from throwing.
  return on == ScratchFolder::On::Memory && std::filesystem::is_directory("/dev/shm", error)
             ? std::filesystem::path("/dev/shm")
             : std::filesystem::temp_directory_path();
}

}  // namespace

ScratchFolder::ScratchFolder(On on) : ScratchFolder(baseFor(on)) {}

ScratchFolder::ScratchFolder(const std::filesystem::path& parent) {
  // mkdtemp rewrites the six X characters in place, so the pattern becomes the folder's path.
  std::string pattern = (parent / "sorv-scratch-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Owner rights are added back first, since remove_all cannot empty a folder a test made
  // unreadable or unwritable.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::file(std::string_view name) const { return (path_ / name).string(); }

std::string ScratchFolder::listing() const {
  std::vector<std::string> sorted;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    sorted.push_back(entry.path().filename().string());
  }
  std::sort(sorted.begin(), sorted.end());
  std::string names;
  for (const auto& name : sorted) names += name + "\n";
  return names;
}

}  // namespace sorv::testkit
