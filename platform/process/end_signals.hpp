// Ending on a request from outside (SIGTERM, SIGHUP, SIGINT). The handler stops at once the
// children started with a kept status (their process groups get SIGTERM) and tells the console
// thread, through a kEndSignal message, to end the program in order: open files written out,
// then the process dies of the same signal, as its parent expects.
#pragma once

namespace platform {

// Installs the handlers once. A signal that was ignored when the program started stays
// ignored (nohup, a shell's background job).
void CatchEndSignals();

// The signal that asked the program to end, or 0. A loop that runs without pumping messages
// checks it and pumps, so that the end is not held up.
int EndSignalReceived();

// The console thread has begun ending the program; until it does, the program is ended
// without its orderly end after 5 seconds, so a program stuck in a long call still ends.
void NoteEndStarted();

// Writes out the C streams, puts back the signal's default action and dies of it.
[[noreturn]] void DieOfSignal(int signal);

}  // namespace platform
