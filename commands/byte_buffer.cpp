// The byte buffer: up to 128 MiB gathered from texts and pieces of files, then written to one
// binary output file. Memory is taken only as the buffer fills.
#include "commands/byte_buffer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "interpreter/readers.hpp"
#include "interpreter/run_end.hpp"
#include "platform/files/path_mapper.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

struct ByteBuffer {
  std::string bytes;  // the filled part; its size is the fill count
  int output = -1;    // the binary output file
};

ByteBuffer& Buffer() {
  static ByteBuffer buffer;
  // The output file is closed and the memory given back when the program ends.
  static const bool registered =
      (interpreter::AtRunEnd([](State&) { ResetByteBuffer(); }), true);
  (void)registered;
  return buffer;
}

bool TakeInteger(State& state, std::string_view& args, int64_t& number) {
  Text value;
  int32_t parsed;
  if (!interpreter::TakeOperand(state, args, value) ||
      !interpreter::ParseIntegerText(value.view(), parsed)) {
    return false;
  }
  number = parsed;
  return true;
}

// Reads exactly `count` bytes at `offset` or up to the end of the file; false on an error.
bool ReadAt(int fd, int64_t offset, size_t count, std::string& out) {
  const size_t start = out.size();
  out.resize(start + count);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out.data() + start + got, count - got, offset + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.resize(start);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(start + got);
  return true;
}

}  // namespace

bool CriaBin(State& state, std::string_view args) {
  Text name;
  ByteBuffer& buffer = Buffer();
  if (!interpreter::TakeOperand(state, args, name) || buffer.output >= 0) return false;
  const std::string host = platform::MapPath(name.view());
  // O_EXCL: an existing file of that name is never overwritten.
  buffer.output =
      host.empty() ? -1 : ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return buffer.output >= 0;
}

// The buffer never grows past its capacity: a text that does not fit whole is refused and the
// buffer is left as it was.
bool EscreveByte(State& state, std::string_view args) {
  Text text;
  if (!interpreter::TakeOperand(state, args, text)) return false;
  std::string& bytes = Buffer().bytes;
  if (text.size() > kByteBufferCapacity - bytes.size()) return false;
  bytes.append(text.view());
  return true;
}

// Operands that are not integer text, a negative offset and an unreadable file fail. A piece
// longer than the room left is cut to the room, so the buffer never passes its capacity.
bool LeByte(State& state, std::string_view args) {
  Text name;
  int64_t from, to;
  if (!interpreter::TakeOperand(state, args, name) || !TakeInteger(state, args, from) ||
      !TakeInteger(state, args, to)) {
    return false;
  }
  std::string& bytes = Buffer().bytes;
  if (bytes.size() >= kByteBufferCapacity) return false;
  const std::string host = platform::MapPath(name.view());
  const int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= kByteBufferCapacity;
  // From is a 0-based offset and to an exclusive end; equal values read one byte.
  const int64_t count = to == from ? 1 : to - from;
  ok = ok && to >= from && from >= 0 && from < info.st_size;
  if (ok) {
    const int64_t room = static_cast<int64_t>(kByteBufferCapacity - bytes.size());
    ok = ReadAt(fd, from, static_cast<size_t>(std::min(count, room)), bytes);
  }
  ::close(fd);
  return ok;
}

// A failed write keeps the bytes that did not reach the file, so the script's bytes are not
// silently dropped.
bool GravaBytes(State&, std::string_view) {
  ByteBuffer& buffer = Buffer();
  if (buffer.output < 0) return false;
  if (::lseek(buffer.output, 0, SEEK_END) < 0) return false;
  size_t written = 0;
  while (written < buffer.bytes.size()) {
    const ssize_t put =
        ::write(buffer.output, buffer.bytes.data() + written, buffer.bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      buffer.bytes.erase(0, written);  // what reached the file is not written twice
      return false;
    }
    written += static_cast<size_t>(put);
  }
  buffer.bytes.clear();
  return true;
}

bool LimpaBytes(State&, std::string_view) {
  std::string().swap(Buffer().bytes);  // gives the memory back
  return true;
}

bool FechaBin(State&, std::string_view) {
  ByteBuffer& buffer = Buffer();
  if (buffer.output < 0) return false;
  const int result = ::close(buffer.output);
  buffer.output = -1;
  return result == 0;
}

size_t ByteBufferFill() {
  return Buffer().bytes.size();
}

void ResetByteBuffer() {
  ByteBuffer& buffer = Buffer();
  if (buffer.output >= 0) ::close(buffer.output);
  buffer.output = -1;
  std::string().swap(buffer.bytes);
}


// The keywords of this family.
constexpr interpreter::CommandEntry kByteBufferCommands[] = {
    {"CRIABIN", CriaBin},
    {"ESCREVEBYTE", EscreveByte},
    {"LEBYTE", LeByte},
    {"GRAVABYTES", GravaBytes},
    {"LIMPABYTES", LimpaBytes},
    {"FECHABIN", FechaBin},
};

interpreter::CommandFamily ByteBufferCommands() { return kByteBufferCommands; }

}  // namespace commands
