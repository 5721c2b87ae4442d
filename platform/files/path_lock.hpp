// Exclusive advisory locks tied to a path's name. The lock is not taken on the file itself: a
// script that holds it may replace the file by a rename, and a second process must still find
// the same lock. Each path has a lock file of its own in the user's lock folder, named after
// the path (compared without case, as scripts name files).
#pragma once

#include <string>

#include "platform/files/file_system.hpp"
#include "platform/result.hpp"

namespace platform {

// The lock file that stands for a host path: the same for every spelling of the path that
// differs only in case or in "." and ".." steps.
Result<std::string> PathLockFile(const std::string& host_path);

// Opens a lock file (made when missing); not locked yet.
Result<FileDescriptor> OpenPathLock(const std::string& lock_file);

// Takes the exclusive lock without waiting: true when taken, false while another open lock
// file holds it. Closing the descriptor releases it.
Result<bool> TryTakePathLock(const FileDescriptor& lock);

// The folder of the lock files: $XDG_RUNTIME_DIR/oraven-travas, else
// /tmp/oraven-travas-UID; made with mode 0700 and refused when another user owns it.
Result<std::string> PathLockFolder();

}  // namespace platform
