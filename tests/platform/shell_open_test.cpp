// Starting programs on their own and stopping children: what succeeds, and the error each
// failure names (a program that is not there, a process that is not ours).
#include "platform/desktop/shell_open.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/child_process.hpp"

namespace platform {
namespace {

TEST(StartDetached, StartsAProgramOrNamesWhyNot) {
  struct Case {
    const char* program;
    int error;  // 0: started
  };
  const Case cases[] = {
      {"true", 0},                              // found in PATH
      {"/bin/true", 0},                         // a host path
      {"", ENOENT},                             // nothing to start
      {"oraven-no-such-program-here", ENOENT},  // the shell cannot find it
  };
  for (const Case& c : cases) {
    const Status started = StartDetached(c.program, "", "/");
    EXPECT_EQ(started.ok() ? 0 : started.error().code, c.error) << c.program;
  }
}

TEST(StopChild, RefusesWhatIsNotAChildOfOurs) {
  for (const pid_t pid : {pid_t{0}, pid_t{-1}, getpid()}) {
    const Status stopped = StopChild(pid, StopWay::kAsk);
    ASSERT_FALSE(stopped.ok()) << pid;
    EXPECT_EQ(stopped.error().code, ESRCH) << pid;
  }
}

}  // namespace
}  // namespace platform
