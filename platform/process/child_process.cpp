// posix_spawn of programs and the reaper of their ends.
//
// The reaper is a SIGCHLD handler that calls waitpid only for the pids in its own table, so
// children that other code starts and waits for (popen, the shell of the detached opener)
// are left to that code. The table is a fixed array of atomics: the handler may run on any
// thread and may only use async-signal-safe calls.
#include "platform/process/child_process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

extern char** environ;

namespace platform {
namespace {

constexpr size_t kChildSlots = 4096;
constexpr size_t kEndSlots = 256;

// A running child's slot packs its pid (low 32 bits) with its kind (bits 32 and up), so that
// the signal handlers read both in one load: 0 is a free slot.
constexpr int64_t kKept = int64_t{1} << 32;       // its exit status is kept for ChildOutcomeOf
constexpr int64_t kOwnGroup = int64_t{1} << 33;   // it leads a process group of its own

std::array<std::atomic<int64_t>, kChildSlots> g_children{};
// The ends of kept children, newest overwriting the oldest: pid (low 32 bits), the wait
// status (bits 32 to 47) and kEndOwnGroup.
std::array<std::atomic<int64_t>, kEndSlots> g_ends{};
std::atomic<size_t> g_next_end{0};
constexpr int64_t kEndOwnGroup = int64_t{1} << 48;
struct sigaction g_previous_handler {};

pid_t PidOf(int64_t entry) { return static_cast<pid_t>(entry & 0xFFFFFFFF); }

void KeepEnd(int64_t entry, int status) {
  const size_t slot = g_next_end.fetch_add(1, std::memory_order_acq_rel) % kEndSlots;
  int64_t packed = (static_cast<int64_t>(status & 0xFFFF) << 32) | (entry & 0xFFFFFFFF);
  if ((entry & kOwnGroup) != 0) packed |= kEndOwnGroup;
  g_ends[slot].store(packed, std::memory_order_release);
}

// Reaps the registered child in `slot` when it has ended. Async-signal-safe.
void ReapSlot(std::atomic<int64_t>& slot) {
  int64_t entry = slot.load(std::memory_order_acquire);
  if (entry == 0) return;
  const pid_t pid = PidOf(entry);
  int status = 0;
  const pid_t result = waitpid(pid, &status, WNOHANG);
  if (result == pid || (result < 0 && errno == ECHILD)) {
    // The end is kept before the slot frees, so a reader never finds the child in neither.
    // Only the call that reaped it has its status.
    if ((entry & kKept) != 0 && result == pid) KeepEnd(entry, status);
    slot.compare_exchange_strong(entry, 0, std::memory_order_acq_rel);
  }
}

void ReapAll() {
  const int saved_errno = errno;
  for (auto& slot : g_children) ReapSlot(slot);
  errno = saved_errno;
}

void OnChildSignal(int signal, siginfo_t* info, void* context) {
  ReapAll();
  // A handler that someone installed before us still hears of its own children.
  if ((g_previous_handler.sa_flags & SA_SIGINFO) != 0 && g_previous_handler.sa_sigaction) {
    g_previous_handler.sa_sigaction(signal, info, context);
  } else if (g_previous_handler.sa_handler != SIG_DFL && g_previous_handler.sa_handler != SIG_IGN &&
             g_previous_handler.sa_handler != nullptr) {
    g_previous_handler.sa_handler(signal);
  }
}

void InstallReaper() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnChildSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &g_previous_handler);
  });
}

// Enters the child in a free slot; false when every slot holds a running child (then the
// caller reaps that child itself later).
bool Register(int64_t entry) {
  for (auto& slot : g_children) {
    int64_t empty = 0;
    if (slot.compare_exchange_strong(empty, entry, std::memory_order_acq_rel)) return true;
  }
  return false;
}

// The newest kept end of that pid, or 0: a pid the system gave out again is the later child.
int64_t LastEnd(pid_t pid) {
  const size_t newest = g_next_end.load(std::memory_order_acquire);
  for (size_t back = 1; back <= kEndSlots; ++back) {
    const int64_t end = g_ends[(newest - back) % kEndSlots].load(std::memory_order_acquire);
    if (end != 0 && PidOf(end) == pid) return end;
  }
  return 0;
}

// The slot entry of a running child, or 0.
int64_t RunningEntry(pid_t pid) {
  for (auto& slot : g_children) {
    const int64_t entry = slot.load(std::memory_order_acquire);
    if (entry != 0 && PidOf(entry) == pid) return entry;
  }
  return 0;
}

bool NameIs(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
         entry[name.size()] == '=';
}

// Descriptors of a spawn's file actions and attributes, released however the spawn ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  std::array<int, 6> pipe_ends{-1, -1, -1, -1, -1, -1};  // in r/w pairs: input, output, error
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : pipe_ends) {
      if (fd >= 0) close(fd);
    }
  }
};

Status PrepareStreams(SpawnSetup& setup, ChildStreams streams) {
  auto& actions = setup.actions;
  if (streams == ChildStreams::kNull) {
    for (int fd = 0; fd < 3; ++fd) {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                       0);
    }
  } else if (streams == ChildStreams::kPipes) {
    for (int i = 0; i < 3; ++i) {
      if (pipe2(&setup.pipe_ends[i * 2], O_CLOEXEC) != 0) return Error::FromErrno("pipe");
    }
    // The child reads the first pipe and writes the other two.
    posix_spawn_file_actions_adddup2(&actions, setup.pipe_ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, setup.pipe_ends[3], 1);
    posix_spawn_file_actions_adddup2(&actions, setup.pipe_ends[5], 2);
  }
  return Success();
}

void PrepareAttributes(SpawnSetup& setup, ChildSession session) {
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (session == ChildSession::kDetached) flags |= POSIX_SPAWN_SETSID;
  if (session == ChildSession::kOwnGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&setup.attributes, 0);
  }
  posix_spawnattr_setflags(&setup.attributes, flags);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
}

// Our pipe ends: non-blocking reads, and a write end that never raises SIGPIPE by itself
// (writes block SIGPIPE around them).
ChildPipes TakeParentEnds(SpawnSetup& setup) {
  ChildPipes pipes{setup.pipe_ends[1], setup.pipe_ends[2], setup.pipe_ends[4]};
  for (int i : {1, 2, 4}) setup.pipe_ends[i] = -1;
  for (int fd : {pipes.output, pipes.error}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return pipes;
}

}  // namespace

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (NameIs(text, "ORAVEN_KEYS") || NameIs(text, "ORAVEN_SCREEN_DUMP") ||
        NameIs(text, "ORAVEN_SPEECH_LOG_APPEND")) {
      continue;
    }
    environment.emplace_back(text);
  }
  // The speech log is shared: a child adds its lines after ours instead of starting anew.
  if (std::getenv("ORAVEN_SPEECH_LOG") != nullptr) {
    environment.emplace_back("ORAVEN_SPEECH_LOG_APPEND=1");
  }
  return environment;
}

Result<StartedChild> SpawnChild(const SpawnRequest& request) {
  if (request.program.empty() || request.argv.empty()) {
    return Error::WithCode(ENOENT, "spawn: no program");
  }
  InstallReaper();
  SpawnSetup setup;
  if (Status prepared = PrepareStreams(setup, request.streams); !prepared) return prepared.error();
  PrepareAttributes(setup, request.session);
  if (!request.folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.folder.c_str());
  }
  std::vector<char*> argv;
  std::vector<std::string> args = request.argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int failed = posix_spawn(&pid, request.program.c_str(), &setup.actions,
                                 &setup.attributes, argv.data(), envp.data());
  if (failed != 0) return Error::WithCode(failed, "spawn " + request.program);
  // A child that ended before it was registered sent its signal too early: the sweep after
  // registering reaps it.
  int64_t entry = static_cast<uint32_t>(pid);
  if (request.keep_status) entry |= kKept;
  if (request.session != ChildSession::kSame) entry |= kOwnGroup;
  if (Register(entry)) ReapAll();
  StartedChild child;
  child.pid = pid;
  if (request.streams == ChildStreams::kPipes) child.pipes = TakeParentEnds(setup);
  return child;
}

bool ChildRunning(pid_t pid) {
  if (pid <= 0) return false;
  ReapAll();
  return RunningEntry(pid) != 0;
}

std::vector<pid_t> RunningChildren() {
  ReapAll();
  std::vector<pid_t> children;
  for (auto& slot : g_children) {
    if (const int64_t entry = slot.load(std::memory_order_acquire); entry != 0) {
      children.push_back(PidOf(entry));
    }
  }
  return children;
}

ChildOutcome ChildOutcomeOf(pid_t pid) {
  if (pid <= 0) return {ChildOutcome::Kind::kUnknown};
  ReapAll();
  const int64_t entry = RunningEntry(pid);
  if (entry != 0) {
    return {(entry & kKept) != 0 ? ChildOutcome::Kind::kRunning : ChildOutcome::Kind::kUnknown};
  }
  const int64_t end = LastEnd(pid);
  if (end == 0) return {ChildOutcome::Kind::kUnknown};
  const int status = static_cast<int>((end >> 32) & 0xFFFF);
  if (WIFSIGNALED(status)) return {ChildOutcome::Kind::kEnded, 128 + WTERMSIG(status)};
  return {ChildOutcome::Kind::kEnded, WEXITSTATUS(status)};
}

namespace {

// True when a live process (zombies left out: they wait only for whoever reaps them, which
// an init that never reaps would never do) is in the process group `group`.
bool GroupHasLiveMember(pid_t group) {
  if (group <= 0) return false;
  // The common answer without a scan: no process at all is in the group.
  if (kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* folder = opendir("/proc");
  if (folder == nullptr) return true;
  char path[300];  // "/proc/" + a name of at most 255 bytes + "/stat"
  char stat[512];
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t got = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (got <= 0) continue;
    stat[got] = '\0';
    // "pid (comm) state ppid pgrp ...": the command name may hold anything but its last ")".
    const char* close_paren = std::strrchr(stat, ')');
    char state = 0;
    int parent = 0, member_of = 0;
    if (close_paren == nullptr ||
        std::sscanf(close_paren + 1, " %c %d %d", &state, &parent, &member_of) != 3) {
      continue;
    }
    if (member_of == group && state != 'Z' && state != 'X') {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

// The process group a kept child led and may have left behind; 0 when none.
pid_t EndedGroup(pid_t pid) {
  const int64_t end = LastEnd(pid);
  return (end & kEndOwnGroup) != 0 ? pid : 0;
}

}  // namespace

Status StopChild(pid_t pid, StopWay way) {
  const int signal = way == StopWay::kAsk ? SIGTERM : SIGKILL;
  pid_t target = 0;  // a process, or a group as its negative leader
  if (pid > 0) {
    if (const int64_t entry = RunningEntry(pid); entry != 0) {
      target = (entry & kOwnGroup) != 0 ? -pid : pid;
    } else if (const pid_t group = EndedGroup(pid); group != 0) {
      target = -group;
    }
  }
  const std::string what = "kill " + std::to_string(pid);
  if (target == 0) return Error::WithCode(ESRCH, what + " (not a child of ours)");
  if (kill(target, signal) != 0) return Error::FromErrno(what);
  return Success();
}

bool ChildOrGroupAlive(pid_t pid) {
  if (pid <= 0) return false;
  ReapAll();
  if (RunningEntry(pid) != 0) return true;
  return GroupHasLiveMember(EndedGroup(pid));
}

void SignalKeptChildren(int signal) {
  const int saved_errno = errno;
  for (auto& slot : g_children) {
    const int64_t entry = slot.load(std::memory_order_acquire);
    if (entry == 0 || (entry & kKept) == 0) continue;
    const pid_t pid = PidOf(entry);
    kill((entry & kOwnGroup) != 0 ? -pid : pid, signal);
  }
  errno = saved_errno;
}

void ClosePipes(ChildPipes& pipes) {
  for (int* fd : {&pipes.input, &pipes.output, &pipes.error}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace platform
