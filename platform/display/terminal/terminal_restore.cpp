// The terminal's way back: saved modes and undo sequences written with async-signal-safe
// calls, so a fatal signal or a crash leaves a usable terminal behind. The handler runs on an
// alternate signal stack, so it still runs when the crash is a stack overflow, and then hands
// the signal to whoever handled it before (the sanitizer's report, a debugger's hook, or the
// default action that ends the process).
#include "platform/display/terminal/terminal_restore.hpp"

#include <curses.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace platform::terminal {
namespace {

termios saved_modes;
bool saved = false;
char undo[256];  // filled before any handler can run
size_t undo_length = 0;

// Signals sent from outside: a handler installed over an ignored one would take away what the
// user who started the program chose (nohup, a shell's background job), so those stay ignored.
constexpr int kRequests[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Faults of the program itself.
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What each signal did before the guard took it, indexed by signal number.
struct sigaction previous[NSIG];
bool guarded[NSIG];

// The handler's own stack, used when the thread has no alternate stack yet. Large enough for
// the handler and for a sanitizer's report that is chained to from it.
alignas(16) char alternate_stack[64 * 1024];

void Append(const char* sequence) {
  if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
  const size_t length = std::strlen(sequence);
  if (undo_length + length >= sizeof undo) return;
  std::memcpy(undo + undo_length, sequence, length);
  undo_length += length;
}

void OnFatalSignal(int signal_number, siginfo_t* info, void* context) {
  RestoreTerminalNow();
  const struct sigaction& before = previous[signal_number];
  // The earlier handler gets the signal as it came, once: it is put back first, so a fault
  // that repeats after it returns reaches it directly.
  sigaction(signal_number, &before, nullptr);
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  } else if (before.sa_handler == SIG_DFL) {
    // The default action ends the process as it would have. A fault raised by the processor
    // comes again when the handler returns; one sent by kill or raise is sent again here.
    ::raise(signal_number);
  }
}

// Gives this thread an alternate signal stack unless it has one (a sanitizer sets its own).
void EnsureAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
}

void Guard(int signal_number, bool keep_ignored) {
  if (guarded[signal_number]) return;
  struct sigaction before {};
  if (sigaction(signal_number, nullptr, &before) != 0) return;
  if (keep_ignored && before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  previous[signal_number] = before;
  guarded[signal_number] = sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

void SaveTerminalModes() {
  saved = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
}

void GuardTerminal() {
  undo_length = 0;
  Append("\033[?1000l");  // mouse reporting off
  Append(tigetstr(const_cast<char*>("sgr0")));
  Append(tigetstr(const_cast<char*>("cnorm")));
  Append(tigetstr(const_cast<char*>("rmkx")));
  Append(tigetstr(const_cast<char*>("rmcup")));
  EnsureAlternateStack();
  for (int s : kRequests) Guard(s, true);
  for (int s : kCrashes) Guard(s, false);
}

void RestoreTerminalNow() {
  if (undo_length > 0) {
    [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, undo, undo_length);
  }
  if (saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

}  // namespace platform::terminal
