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
};

struct SpawnRequest {
  std::string program;             // host path of the executable (UTF-8)
  std::vector<std::string> argv;   // argv[0] first: the name the child is started under
  std::string folder;              // working folder (host path); empty: this process's
  ChildStreams streams = ChildStreams::kNull;
  ChildSession session = ChildSession::kDetached;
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

// Closes the pipe ends of a child (each that is open) and marks them closed.
void ClosePipes(ChildPipes& pipes);

// The environment a started program receives, as "NAME=value" texts (exposed for tests).
std::vector<std::string> ChildEnvironment();

}  // namespace platform
