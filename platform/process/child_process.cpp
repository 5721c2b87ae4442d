// posix_spawn of programs and the reaper of their ends.
//
// The reaper is a SIGCHLD handler that calls waitpid only for the pids in its own table, so
// children that other code starts and waits for (popen, the shell of the detached opener)
// are left to that code. The table is a fixed array of atomics: the handler may run on any
// thread and may only use async-signal-safe calls.
#include "platform/process/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

extern char** environ;

namespace platform {
namespace {

constexpr size_t kChildSlots = 4096;
std::array<std::atomic<pid_t>, kChildSlots> g_children{};
struct sigaction g_previous_handler {};

// Reaps the registered child in `slot` when it has ended. Async-signal-safe.
void ReapSlot(std::atomic<pid_t>& slot) {
  pid_t pid = slot.load(std::memory_order_acquire);
  if (pid <= 0) return;
  int status = 0;
  const pid_t result = waitpid(pid, &status, WNOHANG);
  if (result == pid || (result < 0 && errno == ECHILD)) {
    slot.compare_exchange_strong(pid, 0, std::memory_order_acq_rel);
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

// Enters the pid in a free slot; false when every slot holds a running child (then the
// caller reaps that child itself later).
bool Register(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid, std::memory_order_acq_rel)) return true;
  }
  return false;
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
  if (Register(pid)) ReapAll();
  StartedChild child;
  child.pid = pid;
  if (request.streams == ChildStreams::kPipes) child.pipes = TakeParentEnds(setup);
  return child;
}

bool ChildRunning(pid_t pid) {
  if (pid <= 0) return false;
  ReapAll();
  for (auto& slot : g_children) {
    if (slot.load(std::memory_order_acquire) == pid) return true;
  }
  return false;
}

std::vector<pid_t> RunningChildren() {
  ReapAll();
  std::vector<pid_t> children;
  for (auto& slot : g_children) {
    if (const pid_t pid = slot.load(std::memory_order_acquire); pid > 0) children.push_back(pid);
  }
  return children;
}

void ClosePipes(ChildPipes& pipes) {
  for (int* fd : {&pipes.input, &pipes.output, &pipes.error}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace platform
