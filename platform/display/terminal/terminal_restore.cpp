// The terminal's way back: saved modes and undo sequences written with async-signal-safe
// calls, so a crash or a kill leaves a usable terminal behind.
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

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                            SIGBUS, SIGFPE,  SIGILL, SIGABRT};

void Append(const char* sequence) {
  if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
  const size_t length = std::strlen(sequence);
  if (undo_length + length >= sizeof undo) return;
  std::memcpy(undo + undo_length, sequence, length);
  undo_length += length;
}

void OnFatalSignal(int signal_number) {
  RestoreTerminalNow();
  ::signal(signal_number, SIG_DFL);  // the default action then ends the process as it would
  ::raise(signal_number);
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
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void RestoreTerminalNow() {
  if (undo_length > 0) {
    [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, undo, undo_length);
  }
  if (saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

}  // namespace platform::terminal
