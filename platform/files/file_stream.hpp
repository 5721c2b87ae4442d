// Files read or written through a stdio stream or as a whole: the open, read and write that can
// fail answer a Result with the errno of the call and what was tried. Paths are host paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

struct StreamCloser {
  void operator()(std::FILE* stream) const;
};
// An open stdio stream, closed when it goes out of scope.
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

enum class StreamMode {
  kRead,       // an existing file, from its start
  kReplace,    // made, or an existing file emptied, for writing
  kAppend,     // made when missing; every write goes to the end
  kReadWrite,  // an existing file, read and written in place
};
// Opens a stream in binary mode (no conversion of line ends). Reading a folder fails with
// EISDIR at the open, not at the first read.
Result<Stream> OpenStream(const std::string& path, StreamMode mode);

// Closes the stream now, reporting a write that failed on the way out (a full disk).
Status CloseStream(Stream stream);

// The whole content of a regular file; anything else fails (EISDIR, EINVAL), and so does a
// file longer than `limit` bytes (EFBIG), found out before more than that is read.
Result<std::string> ReadWholeFile(const std::string& path, size_t limit = SIZE_MAX);
// Replaces the file's content by `bytes` (the file is made when missing).
Status WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace platform
