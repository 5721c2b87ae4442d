// Detached program starts through posix_spawn: a shell starts the program in the background
// and ends at once, so the program is adopted by init and no zombie is left behind.
#include "platform/desktop/shell_open.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace platform {
namespace {

constexpr int kNotFound = 127;  // the shell's status for a command it cannot find

}  // namespace

Status StartDetached(const std::string& program, const std::string& parameter,
                     const std::string& working_folder) {
  if (program.empty()) return Error::WithCode(ENOENT, "start (no program)");
  // The program and its parameter travel as positional arguments, never through the
  // command text, so no character in them is interpreted by the shell. The shell's "cd"
  // stands for the working folder; command -v reports a program that cannot be found.
  std::string command =
      "cd -- \"$1\" 2>/dev/null; shift; command -v -- \"$1\" >/dev/null 2>&1 || exit 127; "
      "\"$@\" </dev/null >/dev/null 2>&1 &";
  std::vector<std::string> args = {"sh", "-c", command, "sh", working_folder, program};
  if (!parameter.empty()) args.push_back(parameter);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (const int error = posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv.data(), environ)) {
    return Error::WithCode(error, "posix_spawn /bin/sh");
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Success();
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotFound) {
    return Error::WithCode(ENOENT, "start " + program);
  }
  return Error::WithCode(0, "start " + program + ": the shell failed");
}

Status OpenWithDefaultHandler(const std::string& target, const std::string& working_folder) {
  return StartDetached("xdg-open", target, working_folder);
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace platform
