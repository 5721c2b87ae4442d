// File channels: text files opened by ABRE, read by LE, written by ESCREVE, closed by FECHA.
#include "commands/file_channels.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_end.hpp"
#include "interpreter/run_error.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/text/codepage.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

constexpr int kCtrlZ = 0x1A;
constexpr size_t kChannelBuffer = 1 << 16;

// The error number of a failed stream operation; never 0 or 1, which mean success and end.
int ErrorNumber() {
  return errno > 1 ? errno : EIO;
}

// How the lines of a file reach the script: as they are, or turned from UTF-8 into
// Windows-1252 (a byte order mark at the start dropped).
enum class LineBytes { kAsTheyAre, kFromUtf8 };

class FileChannel final : public interpreter::Channel {
 public:
  FileChannel(std::FILE* file, std::string_view name, LineBytes bytes = LineBytes::kAsTheyAre)
      : file_(file), name_(name), bytes_(bytes) {}
  ~FileChannel() override { Close(); }

  int Write(std::string_view text, bool line_end) override {
    errno = 0;
    if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ||
        (line_end && std::fwrite("\r\n", 1, 2, file_) != 2)) {
      std::clearerr(file_);
      return ErrorNumber();
    }
    return 0;
  }

  int ReadLine(std::string& line) override {
    const int result = ReadTextLine(file_, line);
    if (bytes_ == LineBytes::kAsTheyAre || result != 0) return result;
    if (first_line_ && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    first_line_ = false;
    // ASCII is the same in both: most lines of a playlist need no new string.
    if (std::any_of(line.begin(), line.end(), [](char c) { return (c & 0x80) != 0; })) {
      line = platform::Utf8ToCp1252(line);
    }
    return result;
  }

  int Close() override {
    if (file_ == nullptr) return 0;
    errno = 0;
    const int result = std::fclose(file_) == 0 ? 0 : ErrorNumber();
    file_ = nullptr;
    return result;
  }

  std::string_view Name() const override { return name_; }

 private:
  std::FILE* file_;
  std::string name_;
  LineBytes bytes_;
  bool first_line_ = true;
};

// IsValidUtf8 over a text that arrives in pieces (a file read block by block), where a
// sequence may be split between two pieces.
class Utf8Check {
 public:
  void Add(std::string_view piece) {
    if (!valid_) return;
    std::string joined = pending_;
    joined.append(piece);
    // A sequence starts at a byte that is no continuation byte (10xxxxxx) and is at most
    // four bytes long, so the cut before the last such byte among the last four splits none.
    size_t cut = joined.size();
    for (size_t back = 1; back <= 4 && back <= joined.size(); ++back) {
      if ((static_cast<uint8_t>(joined[joined.size() - back]) & 0xC0) != 0x80) {
        cut = joined.size() - back;
        break;
      }
    }
    valid_ = platform::IsValidUtf8(std::string_view(joined).substr(0, cut));
    pending_ = joined.substr(cut);
    // A held-back sequence that is valid on its own is complete: nothing can join it.
    if (valid_ && platform::IsValidUtf8(pending_)) pending_.clear();
  }
  // Whether everything added so far, taken as one text, is valid UTF-8.
  bool Valid() const { return valid_ && pending_.empty(); }
  // Whether no later piece can make it valid again.
  bool Failed() const { return !valid_; }

 private:
  std::string pending_;  // the start of a sequence that the next piece may complete
  bool valid_ = true;
};

// Whether the whole file is valid UTF-8, read up to a Ctrl-Z as lines are; the file is left
// at its start. A text holding only ASCII is both, and reads the same either way.
bool HoldsUtf8(std::FILE* file) {
  Utf8Check check;
  char block[64 * 1024];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    const std::string_view piece(block, got);
    const size_t end = piece.find(static_cast<char>(kCtrlZ));
    check.Add(piece.substr(0, end));
    if (got < sizeof block || end != std::string_view::npos || check.Failed()) break;
  }
  const bool valid = !std::ferror(file) && check.Valid();
  std::rewind(file);
  return valid;
}

// Opens a text file for reading, or for appending (created when missing). A folder is not a
// file (EISDIR): reading one would only fail later, line by line.
platform::Result<platform::Stream> OpenTextFile(std::string_view name, bool append) {
  auto file = platform::OpenStream(platform::MapPath(name),
                                   append ? platform::StreamMode::kAppend : platform::StreamMode::kRead);
  // Large buffers: a list of many short lines costs few system calls, read or written.
  if (file) std::setvbuf(file->get(), nullptr, _IOFBF, kChannelBuffer);
  return file;
}

bool FailOpen(State& state, std::string_view name, int error) {
  std::string message = "Erro na abertura do arquivo ";
  message.append(name);
  console::WriteLineAndSpeak(message);
  if (!name.empty()) interpreter::NoteFailure(state, "ABRE", name, error);
  return false;
}

int CloseChannel(State& state, int channel) {
  auto& slot = state.channels[channel];
  if (!slot) return 0;
  const int result = slot->Close();
  slot.reset();
  return result;
}

// The bytes the stream has read ahead and not yet handed out: what getc_unlocked takes from
// (glibc keeps them between _IO_read_ptr and _IO_read_end). Scanning them in place finds a
// line's end without a call per byte.
std::string_view ReadBuffer(std::FILE* file) {
  if (file->_IO_read_ptr == nullptr || file->_IO_read_ptr >= file->_IO_read_end) return {};
  return {file->_IO_read_ptr, static_cast<size_t>(file->_IO_read_end - file->_IO_read_ptr)};
}

void Consume(std::FILE* file, size_t bytes) { file->_IO_read_ptr += bytes; }

void AppendWithoutCr(std::string& line, std::string_view bytes) {
  for (size_t cr; (cr = bytes.find('\r')) != std::string_view::npos;) {
    line.append(bytes.substr(0, cr));
    bytes.remove_prefix(cr + 1);
  }
  line.append(bytes);
}

// Where a line ends in `bytes`: its LF or a Ctrl-Z, whichever comes first. Two scans of
// memchr (find_first_of calls it once per byte).
size_t LineStop(std::string_view bytes) {
  const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
  const size_t end = lf != nullptr ? static_cast<const char*>(lf) - bytes.data() : bytes.size();
  const void* ctrl_z = std::memchr(bytes.data(), kCtrlZ, end);
  if (ctrl_z != nullptr) return static_cast<const char*>(ctrl_z) - bytes.data();
  return lf != nullptr ? end : std::string_view::npos;
}

}  // namespace

int ReadTextLine(std::FILE* file, std::string& line, size_t limit) {
  line.clear();
  errno = 0;
  int c = getc_unlocked(file);
  if (c == EOF || c == kCtrlZ) {
    if (c == kCtrlZ) ungetc(c, file);  // stays the end for every later read
    if (std::ferror(file)) {
      std::clearerr(file);
      return ErrorNumber();
    }
    return 1;
  }
  ungetc(c, file);  // the byte just read: only steps back in the buffer
  // Every byte consumed counts, dropped CRs too, so an endless stream always ends the read.
  size_t consumed = 0;
  for (;;) {
    std::string_view buffered = ReadBuffer(file);
    if (buffered.empty()) {
      c = getc_unlocked(file);  // refills the buffer
      if (c == EOF) break;      // a last line without a line end
      ungetc(c, file);
      continue;
    }
    // Up to the byte after the limit: a line end there still ends a line of `limit` bytes.
    const size_t room = limit - consumed + 1;
    const bool limited = buffered.size() >= room;
    if (limited) buffered = buffered.substr(0, room);
    const size_t stop = LineStop(buffered);
    if (stop == std::string_view::npos && limited) {  // the byte after the limit is no end
      line.clear();
      line.shrink_to_fit();
      Consume(file, room - 1);
      return EMSGSIZE;
    }
    const size_t taken = stop == std::string_view::npos ? buffered.size() : stop;
    AppendWithoutCr(line, buffered.substr(0, taken));
    consumed += taken;
    // A line end is consumed; a Ctrl-Z stays, the end for every later read.
    Consume(file, taken + (stop != std::string_view::npos && buffered[stop] == '\n'));
    if (stop != std::string_view::npos) return 0;
  }
  if (std::ferror(file)) {
    std::clearerr(file);
    return ErrorNumber();
  }
  return 0;
}

bool Abre(State& state, std::string_view args) {
  const bool append = interpreter::TakeTrailingAmpersand(args);
  int channel;
  Text name;
  if (!interpreter::TakeChannel(args, channel) || args.empty()) return FailOpen(state, "", 0);
  if (!interpreter::TakeOperand(state, args, name) || name.empty()) {
    return FailOpen(state, name.view(), 0);
  }
  // "UTF8" after the name: a file that is valid UTF-8 is read as such, any other as
  // Windows-1252, the choice the interpreter makes for a script file.
  const bool detect = !append && interpreter::EqualsFolded(interpreter::Trim(args), "UTF8");
  // Channels still open when the program ends are flushed and closed then.
  static const bool registered = (interpreter::AtRunEnd(CloseChannels), true);
  (void)registered;
  // A channel still open is closed first, so its buffered text reaches its file before the
  // channel is reused (possibly for the same file).
  CloseChannel(state, channel);
  auto opened = OpenTextFile(name.view(), append);
  if (!opened) return FailOpen(state, name.view(), opened.error().code);
  std::FILE* file = opened->release();  // the channel closes it
  const LineBytes bytes = detect && HoldsUtf8(file) ? LineBytes::kFromUtf8 : LineBytes::kAsTheyAre;
  state.channels[channel] = std::make_unique<FileChannel>(file, name.view(), bytes);
  return true;
}

bool Fecha(State& state, std::string_view args) {
  int channel;
  if (!interpreter::TakeChannel(args, channel)) {
    console::WriteLineAndSpeak("Erro no fechamento do arquivo");
    return false;
  }
  const std::string name(state.channels[channel] ? state.channels[channel]->Name() : "");
  if (const int error = CloseChannel(state, channel); error != 0) {
    console::WriteLineAndSpeak("Erro no fechamento do arquivo");
    interpreter::NoteFailure(state, "FECHA", name, error);
    return false;
  }
  return true;
}

bool Checa(State& state, std::string_view args) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot) || !args.empty()) return false;
  state.Variable(slot) = Text(interpreter::Decimal(state.check_status));
  return true;
}

void CloseChannels(State& state) {
  for (int channel = 0; channel < interpreter::kChannels; ++channel) CloseChannel(state, channel);
}


// The keywords of this family.
constexpr interpreter::CommandEntry kFileChannelCommands[] = {
    {"ABRE", Abre},
    {"FECHA", Fecha},
    {"CHECA", Checa},
};

interpreter::CommandFamily FileChannelCommands() { return kFileChannelCommands; }

}  // namespace commands
