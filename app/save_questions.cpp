#include "app/save_questions.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/command_messages.h"
#include "app/save_messages.h"

namespace sorv {
namespace {

bool samePlace(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

// Whether `now`, the file `chosen` leads to, is the file the window knows:
// the same name, the same inode (a link to it, or it changed in place), or
// what the known name leads to now (it was replaced under that name).
bool isKnownFile(const std::string& chosen, const FileIdentity& now, const KnownFile& known) {
  if (known.path == chosen || samePlace(now, known.identity)) return true;
  const std::optional<FileIdentity> underKnownName = currentIdentity(known.path);
  return underKnownName && samePlace(now, *underKnownName);
}

bool ask(WindowOps& window, const std::string& question, MessageStyle style) {
  return window.showMessage(question, style) == MessageButton::Ok;
}

}  // namespace

bool confirmSave(WindowOps& window, const std::string& chosen, const std::optional<KnownFile>& known) {
  struct stat info {};
  if (::stat(chosen.c_str(), &info) != 0) return true;
  const FileIdentity now = FileIdentity::of(info);
  if (known && isKnownFile(chosen, now, *known) && now != known->identity &&
      !ask(window, changedOnDiskQuestion(chosen), MessageStyle::OkCancel)) {
    return false;
  }
  const bool noOneMayWrite = S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
  if (::geteuid() == 0 && noOneMayWrite &&
      !ask(window, readOnlyFileQuestion(chosen), MessageStyle::OkCancelDefaultCancel)) {
    return false;
  }
  return true;
}

}  // namespace sorv
