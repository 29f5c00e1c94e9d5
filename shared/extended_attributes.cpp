#include "shared/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "shared/file_error.h"

namespace sorv {
namespace {

bool isCarried(std::string_view name) {
  return name.starts_with("user.") || name == "system.posix_acl_access";
}

[[noreturn]] void fail(const std::string& pathForErrors, int errorNumber) {
  throw FileError(pathForErrors, FileError::Operation::KeepAttributes, errorNumber);
}

// The NUL-separated names of the attributes of `source`; empty when its file
// system has none. The list may grow between asking its size and reading it.
std::string namesOf(const std::string& source, const std::string& pathForErrors) {
  for (;;) {
    const ssize_t size = ::listxattr(source.c_str(), nullptr, 0);
    if (size < 0 && errno == ENOTSUP) return {};
    if (size < 0) fail(pathForErrors, errno);
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::listxattr(source.c_str(), names.data(), names.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) fail(pathForErrors, errno);
    names.resize(static_cast<std::size_t>(got));
    return names;
  }
}

// The value of the attribute `name`; nothing when it was removed since the
// names were listed.
std::optional<std::string> valueOf(const std::string& source, const char* name,
                                   const std::string& pathForErrors) {
  for (;;) {
    const ssize_t size = ::getxattr(source.c_str(), name, nullptr, 0);
    if (size < 0 && errno == ENODATA) return std::nullopt;
    if (size < 0) fail(pathForErrors, errno);
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::getxattr(source.c_str(), name, value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0 && errno == ENODATA) return std::nullopt;
    if (got < 0) fail(pathForErrors, errno);
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

}  // namespace

void copyExtendedAttributes(const std::string& source, int target, const std::string& pathForErrors) {
  // Read through the name: the writer holds no descriptor of the old file,
  // and opening one would ask for read access, which a save does not need.
  const std::string names = namesOf(source, pathForErrors);
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = names.find('\0', start);
    const std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? names.size() : end + 1;
    if (!isCarried(name)) continue;
    const std::optional<std::string> value = valueOf(source, name.c_str(), pathForErrors);
    if (value && ::fsetxattr(target, name.c_str(), value->data(), value->size(), 0) != 0) {
      fail(pathForErrors, errno);
    }
  }
}

}  // namespace sorv
