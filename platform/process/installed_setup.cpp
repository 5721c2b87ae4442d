// Installed programs lay out the user's drive C on their first start (see the header).
#include "platform/process/installed_setup.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/files/path_mapper.hpp"

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

bool RunsFromThePackage() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return !error && self.parent_path() == fs::path(ORAVEN_INSTALLED_BIN_DIR);
}

// The version whose setup last laid out this drive, written by the setup itself.
std::string LaidOutVersion(const std::string& drive_c) {
  std::ifstream stamp(drive_c + "/.oraven-versao");
  std::string version;
  std::getline(stamp, version);
  return version;
}

Status RunSetup(const char* setup) {
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(setup), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // What the setup prints is for a log, not for the console the program is about to open.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int started = posix_spawn(&pid, setup, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return Error::WithCode(started, std::string("start ") + setup);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error::FromErrno(std::string("wait for ") + setup);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Error::WithCode(0, std::string(setup) + " failed");
  }
  return Success();
}

}  // namespace

Status LayOutDriveOfInstalledProgram() {
  if (!RunsFromThePackage()) return Success();
  const char* setup = ORAVEN_INSTALLED_SETUP;
  if (access(setup, X_OK) != 0) return Error::FromErrno(std::string("find ") + setup);
  if (LaidOutVersion(DriveFolder('c')) == ORAVEN_VERSION) return Success();
  return RunSetup(setup);
}

}  // namespace platform
