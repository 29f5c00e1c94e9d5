// A fresh folder for one test's files, removed with everything in it afterwards.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorv::testing {

// Owns one folder made by mkdtemp and removes it on destruction; copying is deleted so that only
// one object ever removes a given folder.
class TempFolder {
 public:
  // In the system's folder for temporary files, or in `parent`.
  explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    // mkdtemp replaces the trailing X's in place, so the pattern must be a writable buffer;
    // afterwards it holds the name actually made.
    std::string pattern = (parent / "sorv-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Gives the owner full rights on the folder itself first, so that a test which took them away
    // still gets its files removed; errors are swallowed because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // The names in the folder, sorted: shows any temporary file left behind.
  std::string listing() const {
    std::string names;
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      sorted.push_back(entry.path().filename().string());
    }
    // directory_iterator order is unspecified, so the names are sorted to give a listing that
    // tests can compare exactly.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& name : sorted) names += name + "\n";
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream failed, so this single check after the write catches
  // both.
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Binary mode keeps CR LF and other bytes as stored; an empty file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace sorv::testing
