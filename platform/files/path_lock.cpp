// Path locks over flock(2) on lock files named by a hash of the folded absolute path.
#include "platform/files/path_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

// FNV-1a over the path with ASCII letters folded.
uint64_t PathHash(const std::string& path) {
  // The loop folds only ASCII capitals, so "/Home/U/A.TLV" and "/home/u/a.tlv" land on one lock
  // file. The bytes of UTF-8 sequences pass through unchanged, so accented names that differ only
  // in case get different lock files.
  uint64_t hash = 1469598103934665603ULL;
  for (char c : path) {
    const char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ULL;
  }
  return hash;
}

Status EnsurePrivateFolder(const std::string& folder) {
  // EEXIST is accepted so that a folder made by an earlier run is reused; its kind and owner are
  // checked next either way.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return Error::FromErrno("mkdir " + folder);
  struct stat info {};
  // lstat rather than stat, so a symbolic link at this name is seen as a link, not as a folder,
  // and is refused.
  if (lstat(folder.c_str(), &info) != 0) return Error::FromErrno("lstat " + folder);
  // A folder that someone else made in /tmp could let that user take our locks.
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    return Error::WithCode(EPERM, "lock folder not ours: " + folder);
  }
  return Success();
}

}  // namespace

Result<std::string> PathLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  struct stat info {};
  // Only an absolute XDG_RUNTIME_DIR that names an existing folder is used. Otherwise the user's
  // id goes into the name, e.g. uid 1000 gives /tmp/oraven-travas-1000.
  if (runtime != nullptr && *runtime == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    folder = std::string(runtime) + "/oraven-travas";
  } else {
    folder = "/tmp/oraven-travas-" + std::to_string(getuid());
  }
  if (Status made = EnsurePrivateFolder(folder); !made) return made.error();
  return folder;
}

Result<std::string> PathLockFile(const std::string& host_path) {
  if (host_path.empty()) return Error::WithCode(ENOENT, "lock: no path");
  std::error_code error;
  // absolute() prefixes the current directory and lexically_normal() drops "." and ".." steps, so
  // "a/./b/../c" run from /home/u hashes as /home/u/a/c. Links are not resolved.
  const std::string absolute =
      std::filesystem::absolute(host_path, error).lexically_normal().string();
  if (error) return Error::WithCode(error.value(), "lock " + host_path);
  Result<std::string> folder = PathLockFolder();
  if (!folder) return folder.error();
  // The name is "/", 16 zero-padded hex digits and ".lock": 22 characters plus the terminator,
  // within the 32 bytes.
  char name[32];
  std::snprintf(name, sizeof name, "/%016llx.lock",
                static_cast<unsigned long long>(PathHash(absolute)));
  return *folder + name;
}

Result<FileDescriptor> OpenPathLock(const std::string& lock_file) {
  // O_NOFOLLOW makes the open fail when the lock file's name is a symbolic link; O_CLOEXEC keeps
  // programs started by exec from inheriting the descriptor.
  const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error::FromErrno("open " + lock_file);
  return FileDescriptor(fd);
}

Result<bool> TryTakePathLock(const FileDescriptor& lock) {
  // flock belongs to the open file description, so a second OpenPathLock of the same file in this
  // process also answers false while the first holds the lock.
  if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return Error::FromErrno("flock");
}

}  // namespace platform
