// Carrying a file's extended attributes over to the new version that replaces it.
#pragma once

#include <string>

namespace sorv {

// Sets on the open file `target` every extended attribute of the file at
// `source` that belongs to its user or to its access rights: the user.*
// attributes and the POSIX ACL (system.posix_acl_access). Attributes of the
// security.* and trusted.* namespaces are left to the system: it labels a new
// file itself, keeps integrity data (security.ima, security.evm) and file
// capabilities for the bytes they were made for, and stores its own
// bookkeeping there (trusted.overlay.*); copying them would need privileges an
// ordinary user lacks and could be wrong for the new contents.
//
// A source on a file system without extended attributes has none to carry.
// Throws FileError (KeepAttributes) naming `pathForErrors` when one cannot be
// read or set.
void copyExtendedAttributes(const std::string& source, int target, const std::string& pathForErrors);

}  // namespace sorv
