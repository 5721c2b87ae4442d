// The end requested by a signal: an async-signal-safe handler, and a watcher thread that
// only posts to the message queue (the console thread does the ending).
#include "platform/process/end_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/message_queue.hpp"
#include "platform/process/child_process.hpp"

namespace platform {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kOrderlyEndLimitMs = 5000;

std::atomic<int> g_received{0};
std::atomic<bool> g_end_started{false};
int g_wake[2] = {-1, -1};  // the handler writes the signal's number, the watcher reads it

void OnEndSignal(int signal) {
  const int saved_errno = errno;
  SignalKeptChildren(SIGTERM);
  int none = 0;
  if (g_received.compare_exchange_strong(none, signal)) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);
  }
  errno = saved_errno;
}

// Waits for the handler's byte, asks the console thread to end, and ends the process itself
// when the console thread has not begun within the limit.
void Watch() {
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(g_wake[0], &byte, 1);
    if (got == 1) break;
    if (got == 0 || errno != EINTR) return;
  }
  const int signal = static_cast<unsigned char>(byte);
  Messages().Post({MessageId::kEndSignal, signal, 0});
  for (int waited = 0; waited < kOrderlyEndLimitMs; waited += 100) {
    ::poll(nullptr, 0, 100);
    if (g_end_started.load()) return;
  }
  DieOfSignal(signal);
}

}  // namespace

void CatchEndSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    if (pipe2(g_wake, O_CLOEXEC) != 0) return;
    std::thread(Watch).detach();
    for (int signal : kEndSignals) {
      struct sigaction before {};
      if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = OnEndSignal;
      action.sa_flags = SA_RESTART;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
  });
}

int EndSignalReceived() {
  return g_received.load(std::memory_order_relaxed);
}

void NoteEndStarted() {
  g_end_started.store(true);
}

void DieOfSignal(int signal) {
  std::fflush(nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  // To this thread: delivered before raise returns. A signal to the process could go to
  // another thread while this one went on to _exit with a plain exit status.
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace platform
