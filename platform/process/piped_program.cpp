// Pipes of the piped program: non-blocking reads of whatever is there, and writes that never
// end this process with SIGPIPE when the program has gone.
#include "platform/process/piped_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/text/codepage.hpp"

namespace platform {
namespace {

constexpr size_t kLargestRead = 65535;
constexpr int kWriteLimitMs = 2000;  // a program that stops reading does not hang the script

// Length of an unfinished UTF-8 character at the end of `bytes` (0 when the text ends whole).
size_t UnfinishedTail(std::string_view bytes) {
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<uint8_t>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// A program's output as the script sees it: UTF-8 becomes Windows-1252; other bytes (a program
// that writes Windows-1252 or binary data) stay as they are.
std::string ToScriptText(const std::string& bytes) {
  return IsValidUtf8(bytes) ? Utf8ToCp1252(bytes) : bytes;
}

// Writes all of `bytes`, waiting for room at most kWriteLimitMs in all. SIGPIPE is held back
// while writing, and one that the write raised is taken away before it is let through.
void WriteAll(int fd, std::string_view bytes) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteLimitMs);
  bool broken = false;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd room{fd, POLLOUT, 0};
      if (left.count() > 0 && poll(&room, 1, static_cast<int>(left.count())) > 0) continue;
    }
    broken = errno == EPIPE;
    break;
  }
  if (broken && !was_pending) {
    const timespec now{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

PipedProgram::~PipedProgram() { Close(); }

void PipedProgram::Replace(const StartedChild& child) {
  Close();
  pid_ = child.pid;
  pipes_ = child.pipes;
  if (pipes_.input >= 0) {
    fcntl(pipes_.input, F_SETFL, fcntl(pipes_.input, F_GETFL) | O_NONBLOCK);
  }
}

void PipedProgram::Close() {
  ClosePipes(pipes_);
  pid_ = -1;
  output_tail_.clear();
  error_tail_.clear();
}

void PipedProgram::Send(std::string_view text) {
  if (pipes_.input < 0) return;
  WriteAll(pipes_.input, Cp1252ToUtf8(text) + "\r\n");
}

std::string PipedProgram::ReadStream(int fd, std::string& held_back) {
  if (fd < 0) return {};
  std::string bytes = std::move(held_back);
  held_back.clear();
  const size_t start = bytes.size();
  bytes.resize(start + kLargestRead);
  ssize_t got;
  do {
    got = read(fd, bytes.data() + start, kLargestRead);
  } while (got < 0 && errno == EINTR);
  bytes.resize(start + static_cast<size_t>(got > 0 ? got : 0));
  // As the pipe's reader took it: the text ends at its first zero byte.
  if (const size_t zero = bytes.find('\0'); zero != std::string::npos) {
    bytes.resize(zero);
  } else if (const size_t tail = UnfinishedTail(bytes); tail > 0) {
    held_back = bytes.substr(bytes.size() - tail);
    bytes.resize(bytes.size() - tail);
  }
  return ToScriptText(bytes);
}

std::string PipedProgram::TakePendingOutput() {
  std::string text = ReadStream(pipes_.output, output_tail_);
  const std::string errors = ReadStream(pipes_.error, error_tail_);
  if (!text.empty()) text += "\r\n";
  text += errors;
  if (!text.empty()) text += "\r\n";
  return text;
}

PipedProgram& CurrentPipedProgram() {
  static PipedProgram program;
  return program;
}

}  // namespace platform
