// The console's two hot paths per display backend: a key from the moment it reaches the
// backend to ReadKeyByte returning it, and writing a full screen of text (25 rows of 80).
// The sdl backend runs when a display server answers ($DISPLAY); the terminal backend on a
// pseudo-terminal of its own.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "platform/display/sdl/sdl_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

const std::string kRow(80, 'x');

void WriteFullScreen() {
  console::MoveCursor(1, 1);
  for (int row = 0; row < 24; ++row) console::WriteText(kRow + "\r\n");
  console::WriteText(kRow);
}

// A pseudo-terminal standing in for the user's terminal; its output is drained and dropped.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{30, 100, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    saved_in_ = dup(STDIN_FILENO), saved_out_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO), dup2(slave_, STDOUT_FILENO);
    drain_ = std::thread([this] {
      char buffer[65536];
      while (!stop_ && read(master_, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~PseudoTerminal() {
    testing_support::FreshConsole(nullptr);  // gives the terminal back while it is still ours
    dup2(saved_in_, STDIN_FILENO), dup2(saved_out_, STDOUT_FILENO);
    stop_ = true;
    close(slave_);
    close(master_);
    drain_.join();
  }
  void Type(char c) { [[maybe_unused]] ssize_t n = write(master_, &c, 1); }

 private:
  int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

bool OpenBackend(const char* name) {
  setenv("ORAVEN_DISPLAY", name, 1);
  setenv("TERM", "xterm-256color", 0);
  testing_support::FreshConsole(nullptr);
  console::OpenConsole();
  return console::CurrentDisplay().Name() == name;
}

void BM_KeyToReadKeyByte_Headless(benchmark::State& state) {
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
  for (auto _ : state) {
    platform::Messages().Post({platform::MessageId::kChar, 'a', 0});
    benchmark::DoNotOptimize(console::ReadKeyByte());
  }
}
BENCHMARK(BM_KeyToReadKeyByte_Headless);

void BM_KeyToReadKeyByte_Sdl(benchmark::State& state) {
  if (!OpenBackend("sdl")) return state.SkipWithError("no display server for the sdl backend");
  for (auto _ : state) {
    platform::sdl::InjectTextInput("a");
    benchmark::DoNotOptimize(console::ReadKeyByte());
  }
  testing_support::FreshConsole(nullptr);
}
BENCHMARK(BM_KeyToReadKeyByte_Sdl);

void BM_KeyToReadKeyByte_Terminal(benchmark::State& state) {
  PseudoTerminal terminal;
  if (!OpenBackend("terminal")) return state.SkipWithError("the terminal backend did not start");
  for (auto _ : state) {
    terminal.Type('a');
    benchmark::DoNotOptimize(console::ReadKeyByte());
  }
}
BENCHMARK(BM_KeyToReadKeyByte_Terminal)->UseRealTime();

void BM_WriteFullScreen_Headless(benchmark::State& state) {
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
  for (auto _ : state) WriteFullScreen();
}
BENCHMARK(BM_WriteFullScreen_Headless);

void BM_WriteFullScreen_Sdl(benchmark::State& state) {
  if (!OpenBackend("sdl")) return state.SkipWithError("no display server for the sdl backend");
  for (auto _ : state) WriteFullScreen();
  testing_support::FreshConsole(nullptr);
}
BENCHMARK(BM_WriteFullScreen_Sdl)->UseRealTime();

void BM_WriteFullScreen_Terminal(benchmark::State& state) {
  PseudoTerminal terminal;
  if (!OpenBackend("terminal")) return state.SkipWithError("the terminal backend did not start");
  for (auto _ : state) WriteFullScreen();
}
BENCHMARK(BM_WriteFullScreen_Terminal)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
