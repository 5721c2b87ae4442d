// The byte buffer: up to 128 MiB gathered from texts and pieces of files, then written to one
// binary output file. Memory is taken only as the buffer fills.
#include "commands/byte_buffer.hpp"

#include <algorithm>
#include <string>

#include "interpreter/readers.hpp"
#include "interpreter/run_end.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

struct ByteBuffer {
  std::string bytes;  // the filled part; its size is the fill count
  platform::FileDescriptor output;  // the binary output file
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

}  // namespace

bool CriaBin(State& state, std::string_view args) {
  Text name;
  ByteBuffer& buffer = Buffer();
  if (!interpreter::TakeOperand(state, args, name) || buffer.output.is_open()) return false;
  // An existing file of that name is never overwritten.
  auto created =
      platform::CreateFile(platform::MapPath(name.view()), platform::CreateMode::kExclusive);
  if (!created) return false;
  buffer.output = std::move(*created);
  return true;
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
  const auto file = platform::OpenRegular(platform::MapPath(name.view()));
  if (!file) return false;
  const auto facts = platform::FactsOf(*file);
  if (!facts || facts->size > kByteBufferCapacity) return false;
  // From is a 0-based offset and to an exclusive end; equal values read one byte.
  const int64_t count = to == from ? 1 : to - from;
  if (to < from || from < 0 || static_cast<uint64_t>(from) >= facts->size) return false;
  const int64_t room = static_cast<int64_t>(kByteBufferCapacity - bytes.size());
  return platform::ReadAt(*file, static_cast<uint64_t>(from),
                          static_cast<size_t>(std::min(count, room)), bytes)
      .ok();
}

// A failed write keeps the bytes that did not reach the file, so the script's bytes are not
// silently dropped.
bool GravaBytes(State&, std::string_view) {
  ByteBuffer& buffer = Buffer();
  if (!buffer.output.is_open() || !platform::SeekToEnd(buffer.output)) return false;
  size_t written = 0;
  if (!platform::WriteAll(buffer.output, buffer.bytes, &written)) {
    buffer.bytes.erase(0, written);  // what reached the file is not written twice
    return false;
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
  if (!buffer.output.is_open()) return false;
  return buffer.output.Close().ok();
}

size_t ByteBufferFill() {
  return Buffer().bytes.size();
}

void ResetByteBuffer() {
  ByteBuffer& buffer = Buffer();
  (void)buffer.output.Close();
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
