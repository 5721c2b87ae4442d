// Gives the terminal back on every way out: a normal end, a fatal signal or a crash.
#pragma once

namespace platform::terminal {

// Remembers the terminal's modes; call before ncurses changes them.
void SaveTerminalModes();
// Remembers the sequences that undo full-screen mode, and installs
// the handlers; call once ncurses has started.
void GuardTerminal();
// Restores the terminal at once; safe inside a signal handler.
void RestoreTerminalNow();

}  // namespace platform::terminal
