// The file system wrappers: one system call each, its errno kept in the answer.
#include "platform/files/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/text/codepage.hpp"

namespace platform {
namespace {

// modified_ns folds seconds and nanoseconds into one count, so 2 s and 500 ns become 2000000500;
// the 07777 mask keeps the rwx, setuid, setgid and sticky bits and drops the file type bits.
FileFacts FactsFrom(const struct stat& info) {
  FileFacts facts;
  facts.directory = S_ISDIR(info.st_mode);
  facts.regular = S_ISREG(info.st_mode);
  facts.size = static_cast<uint64_t>(info.st_size);
  facts.device = static_cast<uint64_t>(info.st_dev);
  facts.inode = static_cast<uint64_t>(info.st_ino);
  facts.modified_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  facts.permissions = static_cast<uint32_t>(info.st_mode & 07777);
  return facts;
}

Result<FileDescriptor> Open(const std::string& path, int flags, std::string_view what) {
  if (path.empty()) return Error::WithCode(ENOENT, std::string(what) + " (no path)");
  // O_CLOEXEC keeps the descriptor out of programs started later; the 0666 mode matters only when
  // O_CREAT makes the file, and the process umask then narrows it.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return Error::FromErrno(std::string(what) + " " + path);
  return FileDescriptor(fd);
}

// A call on one path that answers 0 or -1 with errno.
Status PathCall(const std::string& path, std::string_view what, int (*call)(const char*)) {
  // An empty path gets ENOENT here without a system call, matching the other wrappers.
  if (path.empty()) return Error::WithCode(ENOENT, std::string(what) + " (no path)");
  if (call(path.c_str()) != 0) return Error::FromErrno(std::string(what) + " " + path);
  return Success();
}

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

// Errors from close are dropped here; a caller that needs them calls Close first, which leaves fd_
// at -1 so nothing is closed twice.
FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without the self-check, moving a descriptor onto itself would close it and then take back -1.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

// Hands the descriptor to the caller and leaves -1, so neither the destructor nor Close will touch
// it.
int FileDescriptor::Release() {
  return std::exchange(fd_, -1);
}

Status FileDescriptor::Close() {
  if (fd_ < 0) return Success();
  // Release runs before close, so fd_ is -1 even when close fails and the destructor does not
  // close the number again.
  if (::close(Release()) != 0) return Error::FromErrno("close");
  return Success();
}

// The type is tested with fstat on the opened descriptor; a folder fails with EISDIR, any other
// non-regular file with EINVAL, and the descriptor is closed on the way out.
Result<FileDescriptor> OpenRegular(const std::string& path) {
  auto file = Open(path, O_RDONLY, "open");
  // Returning file passes the open's own error through unchanged.
  if (!file) return file;
  auto facts = FactsOf(*file);
  if (!facts) return facts.error();
  if (!facts->regular) {
    return Error::WithCode(facts->directory ? EISDIR : EINVAL, "not a regular file: " + path);
  }
  return file;
}

Result<FileDescriptor> CreateFile(const std::string& path, CreateMode mode) {
  // kExclusive fails with EEXIST when the file exists; any other mode empties an existing file.
  const int how = mode == CreateMode::kExclusive ? O_EXCL : O_TRUNC;
  return Open(path, O_WRONLY | O_CREAT | how, "create");
}

// A signal that interrupts read restarts it; 0 means end of file, and a result may be shorter than
// count.
Result<size_t> ReadSome(const FileDescriptor& file, char* data, size_t count) {
  for (;;) {
    const ssize_t got = ::read(file.get(), data, count);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return Error::FromErrno("read");
  }
}

// Appends to out: with 10 bytes held, count 100 and only 40 bytes left from offset, out grows to
// 110 and is trimmed to 50; on error it is put back to its first 10 bytes. pread leaves the file
// position alone.
Status ReadAt(const FileDescriptor& file, uint64_t offset, size_t count, std::string& out) {
  const size_t start = out.size();
  out.resize(start + count);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(file.get(), out.data() + start + got, count - got,
                              static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const Error error = Error::FromErrno("pread");
      out.resize(start);
      return error;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(start + got);
  return Success();
}

Status WriteAll(const FileDescriptor& file, std::string_view bytes, size_t* written) {
  size_t done = 0;
  Status status = Success();
  while (done < bytes.size()) {
    const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that puts 0 bytes becomes EIO, so the loop cannot spin forever; *written still
    // receives the bytes done before any failure.
    if (put <= 0) {
      status = put < 0 ? Error::FromErrno("write") : Error::WithCode(EIO, "write");
      break;
    }
    done += static_cast<size_t>(put);
  }
  if (written != nullptr) *written = done;
  return status;
}

Status SeekToEnd(const FileDescriptor& file) {
  if (::lseek(file.get(), 0, SEEK_END) < 0) return Error::FromErrno("lseek");
  return Success();
}

Result<FileFacts> FactsOf(const FileDescriptor& file) {
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return Error::FromErrno("fstat");
  return FactsFrom(info);
}

Result<FileFacts> FactsOf(std::FILE* stream) {
  struct stat info;
  if (::fstat(fileno(stream), &info) != 0) return Error::FromErrno("fstat");
  return FactsFrom(info);
}

Result<FileFacts> FactsOfPath(const std::string& path) {
  struct stat info;
  // lstat does not follow a final symbolic link, so this describes the link itself; FactsOfTarget
  // below follows it with stat.
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
    return Error::WithCode(path.empty() ? ENOENT : errno, "lstat " + path);
  }
  return FactsFrom(info);
}

Result<FileFacts> FactsOfTarget(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    return Error::WithCode(path.empty() ? ENOENT : errno, "stat " + path);
  }
  return FactsFrom(info);
}

Status MakeDirectory(const std::string& path) {
  // The lambda supplies mkdir's mode, since PathCall takes a one-argument call; the umask then
  // narrows 0777.
  return PathCall(path, "mkdir", [](const char* p) { return ::mkdir(p, 0777); });
}

Status RemoveDirectory(const std::string& path) {
  return PathCall(path, "rmdir", ::rmdir);
}

Status ChangeDirectory(const std::string& path) {
  return PathCall(path, "chdir", ::chdir);
}

Status RemoveFile(const std::string& path) {
  // The lstat test reports EISDIR for a folder whatever unlink would say; a link to a folder is
  // not a folder to lstat, so the link is removed.
  auto facts = FactsOfPath(path);
  if (!facts) return facts.error();
  if (facts->directory) return Error::WithCode(EISDIR, "unlink " + path);
  return PathCall(path, "unlink", ::unlink);
}

Status Rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return Error::WithCode(ENOENT, "rename (no path)");
  if (::rename(from.c_str(), to.c_str()) != 0) return Error::FromErrno("rename " + from);
  return Success();
}

// Follows links; any failure to stat, including a missing path, answers false.
bool IsRegularFile(const std::string& path) {
  auto facts = FactsOfTarget(path);
  return facts && facts->regular;
}

bool IsDirectory(const std::string& path) {
  auto facts = FactsOfTarget(path);
  return facts && facts->directory;
}

// Uses lstat, so a link whose target is gone still exists.
bool Exists(const std::string& path) {
  return FactsOfPath(path).ok();
}

Result<std::string> CurrentDirectory() {
  // A path longer than the PATH_MAX buffer makes getcwd fail; otherwise the string is cut at the
  // terminating NUL.
  std::string folder(PATH_MAX, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return Error::FromErrno("getcwd");
  folder.resize(std::char_traits<char>::length(folder.c_str()));
  return folder;
}

Result<std::string> ReadLink(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  // readlink writes no NUL, so the returned length alone sets the size.
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length < 0) return Error::FromErrno("readlink " + path);
  target.resize(static_cast<size_t>(length));
  return target;
}

Result<std::vector<FolderEntry>> ListFolder(const std::string& path) {
  if (path.empty()) return Error::WithCode(ENOENT, "opendir (no path)");
  // closedir runs through the unique_ptr on every return, including the error paths.
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
  if (!folder) return Error::FromErrno("opendir " + path);
  std::vector<FolderEntry> entries;
  for (;;) {
    // readdir answers null both at the end and on an error, so errno is cleared before each call
    // to tell them apart; it is cleared here because the IsDirectory call in between may leave its
    // own errno.
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Entries keep readdir's order; the folder flag follows links with stat, and an entry that
    // cannot be stat'd counts as not a folder.
    entries.push_back({std::string(name), IsDirectory(path + "/" + std::string(name))});
  }
  if (errno != 0) return Error::FromErrno("readdir " + path);
  return entries;
}

// The source must be a regular file; the destination is made or emptied, and both descriptors
// close on every early return.
Status CopyFile(const std::string& from, const std::string& to) {
  auto in = OpenRegular(from);
  if (!in) return in.error();
  auto out = CreateFile(to, CreateMode::kReplace);
  if (!out) return out.error();
  char block[64 * 1024];
  for (;;) {
    auto got = ReadSome(*in, block, sizeof block);
    if (!got) return Error::WithCode(got.error().code, "read " + from);
    if (*got == 0) break;
    if (auto put = WriteAll(*out, std::string_view(block, *got)); !put) {
      return Error::WithCode(put.error().code, "write " + to);
    }
  }
  return out->Close();
}

std::string LocaleDecimalSeparator() {
  // The variables are consulted in POSIX precedence: LC_ALL, then LC_NUMERIC, then LANG, with "C"
  // when none is set.
  const char* name = std::getenv("LC_ALL");
  if (!IsSet(name)) name = std::getenv("LC_NUMERIC");
  if (!IsSet(name)) name = std::getenv("LANG");
  const std::string_view chosen = IsSet(name) ? name : "C";
  if (chosen == "C" || chosen == "POSIX" || chosen.starts_with("C.")) return ",";
  // The empty name makes newlocale read the same environment, and the C and POSIX locales were
  // answered "," above without building one.
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return ",";
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  // The separator is copied before freelocale, because radix points into the locale's data; a
  // UTF-8 separator is converted to Windows-1252, and an empty one falls back to ",".
  std::string separator = IsSet(radix) ? Utf8ToCp1252(radix) : ",";
  freelocale(locale);
  return separator;
}

}  // namespace platform
