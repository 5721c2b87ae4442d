// Streams and whole files over stdio and the descriptor wrappers.
#include "platform/files/file_stream.hpp"

#include <cerrno>

#include "platform/files/file_system.hpp"

namespace platform {
namespace {

// The letters after the mode are "b", binary, which changes nothing on POSIX, and "e", the glibc
// flag that opens the descriptor close-on-exec, so a program started later does not inherit the
// stream.
const char* ModeLetters(StreamMode mode) {
  switch (mode) {
    case StreamMode::kRead:
      return "rbe";
    case StreamMode::kReplace:
      return "wbe";
    case StreamMode::kAppend:
      return "abe";
    case StreamMode::kReadWrite:
      return "r+be";
  }
  // Reached only for a value outside the four named modes, which is then opened as kRead.
  return "rbe";
}

}  // namespace

void StreamCloser::operator()(std::FILE* stream) const {
  if (stream != nullptr) std::fclose(stream);
}

Result<Stream> OpenStream(const std::string& path, StreamMode mode) {
  if (path.empty()) return Error::WithCode(ENOENT, "fopen (no path)");
  Stream stream(std::fopen(path.c_str(), ModeLetters(mode)));
  if (!stream) return Error::FromErrno("fopen " + path);
  // stdio opens a folder for reading without a word; its first read then fails.
  auto facts = FactsOf(stream.get());
  if (!facts) return facts.error();
  if (facts->directory) return Error::WithCode(EISDIR, "fopen " + path);
  return stream;
}

Status CloseStream(Stream stream) {
  if (!stream) return Success();
  if (std::fclose(stream.release()) != 0) return Error::FromErrno("fclose");
  return Success();
}

Result<std::string> ReadWholeFile(const std::string& path, size_t limit) {
  auto file = OpenRegular(path);
  if (!file) return file.error();
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    auto got = ReadSome(*file, block, sizeof block);
    if (!got) return Error::WithCode(got.error().code, "read " + path);
    if (*got == 0) return bytes;
    // The bound is written as a subtraction because bytes.size() never exceeds limit, so it cannot
    // wrap: with limit 100, 90 bytes held and 20 more read, 20 > 10 gives EFBIG before appending;
    // the default SIZE_MAX never trips it.
    if (*got > limit - bytes.size()) return Error::WithCode(EFBIG, "read " + path);
    bytes.append(block, *got);
  }
}

Status WriteWholeFile(const std::string& path, std::string_view bytes) {
  // kReplace truncates an existing file at the open, so its old content is gone before the first
  // byte is written.
  auto file = CreateFile(path, CreateMode::kReplace);
  if (!file) return file.error();
  if (auto written = WriteAll(*file, bytes); !written) {
    return Error::WithCode(written.error().code, "write " + path);
  }
  // Returning Close's status makes an error that close reports count as a failed write.
  return file->Close();
}

}  // namespace platform
