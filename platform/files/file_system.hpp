// Thin wrappers over the file system calls the command families make: each answers a value or
// the errno of the call that failed, with what was tried. Paths are host paths (UTF-8), as
// the path mapper gives them; an empty path fails with ENOENT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int Release();
  // Closes now, reporting what close reported (a delayed write error, for one).
  Status Close();

 private:
  int fd_ = -1;
};

struct FileFacts {
  bool directory = false;
  bool regular = false;
  uint64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modified_ns = 0;   // last change of the content, nanoseconds since 1970
  uint32_t permissions = 0;  // the mode's permission bits (0777 and the set-id bits)
};

// An existing regular file, for reading: a folder or any other kind fails (EISDIR, EINVAL).
Result<FileDescriptor> OpenRegular(const std::string& path);

enum class CreateMode {
  kReplace,    // created, or an existing file emptied
  kExclusive,  // created; an existing file of that name fails (EEXIST)
};
// A file for writing.
Result<FileDescriptor> CreateFile(const std::string& path, CreateMode mode);

// Reads up to `count` bytes; 0 at the end of the file. Interrupted reads are retried.
Result<size_t> ReadSome(const FileDescriptor& file, char* data, size_t count);
// Appends to `out` the bytes at `offset`, `count` of them or up to the end of the file. On a
// failure `out` is left as it was.
Status ReadAt(const FileDescriptor& file, uint64_t offset, size_t count, std::string& out);
// Writes every byte; `written` (when given) tells how many reached the file, also on failure.
Status WriteAll(const FileDescriptor& file, std::string_view bytes, size_t* written = nullptr);
// Moves the file position to the end.
Status SeekToEnd(const FileDescriptor& file);

Result<FileFacts> FactsOf(const FileDescriptor& file);
Result<FileFacts> FactsOf(std::FILE* stream);
// Of the path itself: a symbolic link is not followed.
Result<FileFacts> FactsOfPath(const std::string& path);
// Of what the path names, links followed.
Result<FileFacts> FactsOfTarget(const std::string& path);

Status MakeDirectory(const std::string& path);
Status RemoveDirectory(const std::string& path);
Status ChangeDirectory(const std::string& path);
// Removes a file (never a folder: that fails with EISDIR).
Status RemoveFile(const std::string& path);
// Renames; a move across file systems fails with EXDEV.
Status Rename(const std::string& from, const std::string& to);

// Whether the path names (links followed) a regular file, or a folder. A path that cannot be
// looked at answers false: these are questions, not operations.
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Whether the path names anything at all (a dangling symbolic link counts).
bool Exists(const std::string& path);

// The current folder of the process.
Result<std::string> CurrentDirectory();
// What a symbolic link points to, as written in the link.
Result<std::string> ReadLink(const std::string& path);

struct FolderEntry {
  std::string name;        // as the file system holds it, without the folder
  bool directory = false;  // links followed; a dangling link is no folder
};
// The entries of a folder in the order the file system gives them, "." and ".." left out.
Result<std::vector<FolderEntry>> ListFolder(const std::string& path);

// Copies the bytes of the regular file `from` into `to`, made or emptied first. A copy that
// fails part-way leaves `to` holding what was copied: the caller decides whether to remove it.
Status CopyFile(const std::string& from, const std::string& to);

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG), in
// Windows-1252; "," for the C locale or one that cannot be loaded.
std::string LocaleDecimalSeparator();

}  // namespace platform
