// Starting programs: posix_spawn with the child's standard streams inherited, on /dev/null or
// on three pipes, in a given folder, with the test seams' environment rules. Every child that
// ends is reaped at once by a SIGCHLD handler that waits only for the children started here.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// Where the child's standard input, output and error go.
enum class ChildStreams {
  kInherit,  // this process's own (the terminal, when the child gets it)
  kNull,     // /dev/null, so nothing it prints reaches the console's screen
  kPipes,    // three pipes whose other ends the caller receives
};

// How the child stands towards this process's session.
enum class ChildSession {
  kSame,      // in this process group: it may use the terminal
  kDetached,  // a session of its own, as a program started from the desktop
  kOwnGroup,  // a process group of its own in this session
};

struct SpawnRequest {
  std::string program;             // host path of the executable (UTF-8)
  std::vector<std::string> argv;   // argv[0] first: the name the child is started under
  std::string folder;              // working folder (host path); empty: this process's
  ChildStreams streams = ChildStreams::kNull;
  ChildSession session = ChildSession::kDetached;
  // Its exit status is kept for ChildOutcomeOf, and it is stopped with this process when a
  // signal ends it (SignalKeptChildren).
  bool keep_status = false;
};

// Our ends of a piped child's streams: write to its input, read its output and errors. The
// read ends do not block. -1 where there is no pipe.
struct ChildPipes {
  int input = -1;
  int output = -1;
  int error = -1;
};

struct StartedChild {
  pid_t pid = -1;
  ChildPipes pipes;
};

// Starts the program. The child gets this process's environment without the seams that
// belong to this process only (ORAVEN_KEYS, ORAVEN_SCREEN_DUMP), appends to the speech log,
// and starts with default signal handling and no blocked signals.
Result<StartedChild> SpawnChild(const SpawnRequest& request);

// True while a child started by SpawnChild has not ended (its end reaps it at once).
bool ChildRunning(pid_t pid);

// The children started here that have not ended yet.
std::vector<pid_t> RunningChildren();

// What became of a child started with keep_status.
struct ChildOutcome {
  enum class Kind { kRunning, kEnded, kUnknown };
  Kind kind = Kind::kUnknown;
  int code = 0;  // kEnded: the exit status 0..255, or 128 + n when signal n ended it
};
// kUnknown: not a child started here with keep_status, or its end was reaped elsewhere or is
// too old to be remembered (the last 256 ends are).
ChildOutcome ChildOutcomeOf(pid_t pid);

// Stopping a child started here: asked (SIGTERM) or forced (SIGKILL). The signal goes to
// its process group when it leads one, also after it ended itself while programs it started
// in its group live on (for the last 256 kept ends). ESRCH when there is nothing to signal.
enum class StopWay { kAsk, kForce };
Status StopChild(pid_t pid, StopWay way);

// True while the child runs, or any process is left in the group it led (kept children).
bool ChildOrGroupAlive(pid_t pid);

// Sends the signal to every running child started with keep_status, to its group where it
// leads one. Async-signal-safe: signal handlers call it.
void SignalKeptChildren(int signal);

// Closes the pipe ends of a child (each that is open) and marks them closed.
void ClosePipes(ChildPipes& pipes);

// The environment a started program receives, as "NAME=value" texts (exposed for tests).
std::vector<std::string> ChildEnvironment();

}  // namespace platform
