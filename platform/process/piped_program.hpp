// The program last started with pipes on its standard streams: what ENVIACMD writes to and
// LE CONSOLE reads from. A new piped start replaces it; the replaced program's pipes are
// closed then, so no descriptor is left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/process/child_process.hpp"

namespace platform {

class PipedProgram {
 public:
  ~PipedProgram();
  // Takes over a child started with ChildStreams::kPipes, closing the previous one's pipes.
  void Replace(const StartedChild& child);
  // Writes the text (Windows-1252, given to the program as UTF-8) and CR LF to its input.
  // Nothing happens without a program; a program that no longer reads loses the text.
  void Send(std::string_view text);
  // What its output and error streams hold now, without waiting: the output, CR LF, the
  // errors, and CR LF after all when anything came (Windows-1252). Each stream gives at most
  // 65,535 bytes per call, up to its first zero byte.
  std::string TakePendingOutput();
  // Closes our ends of the pipes (the end of the program's life here).
  void Close();
  pid_t Pid() const { return pid_; }

 private:
  std::string ReadStream(int fd, std::string& held_back);

  pid_t pid_ = -1;
  ChildPipes pipes_;
  std::string output_tail_;  // an unfinished UTF-8 character, kept for the next read
  std::string error_tail_;
};

// The process's piped program.
PipedProgram& CurrentPipedProgram();

}  // namespace platform
