// The terminal backend's guard: a child process on a pseudo-terminal puts it in raw mode,
// then overflows its stack or is sent a signal. The terminal must come back (undo sequences
// written, modes restored) and the signal must still reach what handled it before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/display/terminal/terminal_restore.hpp"

namespace {

enum class Trigger { kStackOverflow, kTerminate };
enum class Before { kDefault, kOwnHandler };

constexpr int kOwnHandlerExit = 42;

void OwnHandler(int) {
  static const char kMark[] = "[anterior]";
  [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, kMark, sizeof kMark - 1);
  _exit(kOwnHandlerExit);
}

// Recursion the compiler cannot turn into a loop: each level keeps a buffer it reads after
// the call returns. The bound is never reached; the stack runs out first.
volatile int overflow_bound = 1 << 30;
int Overflow(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == overflow_bound) return 0;
  return Overflow(depth + 1) + frame[0];
}

[[noreturn]] void RunChild(int slave, Trigger trigger, Before before) {
  ::dup2(slave, STDIN_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  const int fatal = trigger == Trigger::kStackOverflow ? SIGSEGV : SIGTERM;
  ::signal(fatal, before == Before::kDefault ? SIG_DFL : OwnHandler);
  platform::terminal::SaveTerminalModes();
  termios raw;
  tcgetattr(STDIN_FILENO, &raw);
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  platform::terminal::GuardTerminal();
  if (trigger == Trigger::kStackOverflow) _exit(Overflow(0));
  static const char kReady[] = "[pronto]";
  [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, kReady, sizeof kReady - 1);
  for (;;) pause();
}

// Everything the child wrote to the terminal, up to `until` or its end.
std::string Drain(int master, const std::string& until = "") {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    char buffer[256];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<size_t>(got));
      if (!until.empty() && out.find(until) != std::string::npos) break;
    } else if (got < 0 && errno == EAGAIN) {
      if (until.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      break;
    }
  }
  return out;
}

struct Case {
  const char* name;
  Trigger trigger;
  Before before;
};

class TerminalGuard : public testing::TestWithParam<Case> {};

TEST_P(TerminalGuard, RestoresTheTerminalAndHandsTheSignalOn) {
  const Case& c = GetParam();
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios cooked;
  ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  ASSERT_NE(cooked.c_lflag & ICANON, 0u);
  fcntl(master, F_SETFL, O_NONBLOCK);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RunChild(slave, c.trigger, c.before);
  std::string output;
  if (c.trigger == Trigger::kTerminate) {
    output = Drain(master, "[pronto]");
    ::kill(child, SIGTERM);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  output += Drain(master);

  if (c.before == Before::kOwnHandler) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kOwnHandlerExit) << status;
    EXPECT_NE(output.find("\033[?1000l[anterior]"), std::string::npos) << output;
  } else {
    const int expected = c.trigger == Trigger::kStackOverflow ? SIGSEGV : SIGTERM;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == expected) << status;
    EXPECT_NE(output.find("\033[?1000l"), std::string::npos) << output;
  }
  termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), cooked.c_lflag & (ICANON | ECHO));
  ::close(slave);
  ::close(master);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalGuard,
    testing::Values(Case{"StackOverflow", Trigger::kStackOverflow, Before::kDefault},
                    Case{"StackOverflowChained", Trigger::kStackOverflow, Before::kOwnHandler},
                    Case{"Terminate", Trigger::kTerminate, Before::kDefault},
                    Case{"TerminateChained", Trigger::kTerminate, Before::kOwnHandler}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
