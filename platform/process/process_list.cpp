// The process list over /proc. Each process costs two small reads: its command line (argv[0])
// and its stat line (command name and state); nothing is allocated per process.
#include "platform/process/process_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/path_mapper.hpp"
#include "platform/process/child_process.hpp"
#include "platform/text/codepage.hpp"
#include "platform/text/upper_case.hpp"

namespace platform {
namespace {

// Reads up to `size` - 1 bytes of /proc/<pid>/<file> into `buffer`; the count, or -1.
ssize_t ReadProcFile(const char* pid, const char* file, char* buffer, size_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/%s", pid, file);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t got;
  do {
    got = read(fd, buffer, size - 1);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got >= 0) buffer[got] = '\0';
  return got;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Host names are UTF-8: ASCII names compare byte by byte without case; others as the
// Windows-1252 texts they stand for.
bool SameFolded(std::string_view a, std::string_view b) {
  if (!IsAscii(a) || !IsAscii(b)) return EqualIgnoringCase(Utf8ToCp1252(a), Utf8ToCp1252(b));
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCp1252(a[i]) != UpperCp1252(b[i])) return false;
  }
  return true;
}

std::string_view FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct Wanted {
  std::string name;         // UTF-8, as the host names processes
  bool whole_path = false;  // the script gave a path: compare whole argv[0] texts too
  std::string script_name;  // the script's own text, for "c:\..." comparisons
};

// The command name and whether the process is a zombie, from "pid (comm) S ...".
bool ReadStat(const char* pid, std::string_view& comm, char* buffer, size_t size, bool& zombie) {
  const ssize_t got = ReadProcFile(pid, "stat", buffer, size);
  if (got <= 0) return false;
  const char* open = std::strchr(buffer, '(');
  const char* close = std::strrchr(buffer, ')');
  if (open == nullptr || close == nullptr || close < open || close + 2 >= buffer + got) return false;
  comm = std::string_view(open + 1, static_cast<size_t>(close - open - 1));
  zombie = close[2] == 'Z' || close[2] == 'X';
  return true;
}

bool ArgvMatches(std::string_view argv0, const Wanted& wanted) {
  if (argv0.empty()) return false;
  if (SameFolded(FileNamePart(argv0), wanted.name) || SameFolded(argv0, wanted.name)) return true;
  return wanted.whole_path && argv0.front() == '/' &&
         EqualIgnoringCase(HostToScriptPath(argv0), wanted.script_name);
}

bool ProcessMatches(const char* pid, const Wanted& wanted) {
  char cmdline[4096];
  char stat[1024];
  const ssize_t got = ReadProcFile(pid, "cmdline", cmdline, sizeof cmdline);
  const std::string_view argv0(cmdline, got > 0 ? std::strlen(cmdline) : 0);
  std::string_view comm;
  bool zombie = false;
  if (!ArgvMatches(argv0, wanted)) {
    // The command name: kernel-named processes and programs that renamed themselves. It holds
    // at most 15 bytes, so a longer name can only be found through argv[0].
    if (wanted.name.size() > 15) return false;
    if (!ReadStat(pid, comm, stat, sizeof stat, zombie) || !SameFolded(comm, wanted.name)) return false;
    return !zombie;
  }
  return ReadStat(pid, comm, stat, sizeof stat, zombie) && !zombie;
}

}  // namespace

bool ProgramRunning(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (name.empty()) return false;
  Wanted wanted;
  wanted.name = Cp1252ToUtf8(name);
  wanted.script_name = std::string(name);
  wanted.whole_path = name.find_first_of("\\/:") != std::string_view::npos;
  // The programs started here are asked first. One that was started a moment ago may still be
  // inside its exec, with an empty command line for a few microseconds: it is given a little
  // time, so a script that starts a download and then waits for it never takes it for ended.
  for (const pid_t child : RunningChildren()) {
    const std::string pid = std::to_string(child);
    char cmdline[16];
    for (int attempt = 0; attempt < 100 && ReadProcFile(pid.c_str(), "cmdline", cmdline, sizeof cmdline) == 0;
         ++attempt) {
      usleep(500);
    }
    if (ProcessMatches(pid.c_str(), wanted)) return true;
  }
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(proc);
    if (entry == nullptr) break;
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    found = ProcessMatches(entry->d_name, wanted);
  }
  closedir(proc);
  return found;
}

}  // namespace platform

