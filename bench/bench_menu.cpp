// The selection menu with a whole playlist in it: MENU ADICIONA of 100,000 items, and a key
// (Page Down) from ReadKeyByte through the move, the redraw of the visible rows and the spoken
// item, in a menu of 100,000 items on the headless console.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "commands/command_families.hpp"
#include "commands/menu_commands.hpp"
#include "console/console.hpp"
#include "console/key_codes.hpp"
#include "console/keyboard.hpp"
#include "console/menu.hpp"
#include "interpreter/state.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

constexpr int kItems = 100000;
// The key queue holds 64 bytes: 31 extended keys and the Enter that ends the run.
constexpr int kKeysPerRun = 31;

void OpenHeadless() {
  setenv("ORAVEN_AUDIO", "null", 1);
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
}

void BM_MenuAdiciona100k(benchmark::State& state) {
  OpenHeadless();
  interpreter::State& interp = interpreter::Interpreter();
  interpreter::ResetState(interp);
  commands::InstallAllCommands();
  interp.Variable('T') = interpreter::Text(
      "Canal de not\xED"
      "cias 24 horas HD");
  for (auto _ : state) {
    commands::Menu(interp, "CRIA 1 1 80 25");
    for (int i = 0; i < kItems; ++i) commands::Menu(interp, "ADICIONA T");
    benchmark::DoNotOptimize(console::MenuItemCount());
  }
  state.counters["items"] = kItems;
  console::MenuFree();
}
BENCHMARK(BM_MenuAdiciona100k)->Unit(benchmark::kMillisecond);

void BM_MenuPageDownIn100k(benchmark::State& state) {
  OpenHeadless();
  console::MenuCreate(1, 1, 80, 25);
  for (int i = 0; i < kItems; ++i) console::MenuAdd("canal " + std::to_string(i + 1));
  int start = 1;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < kKeysPerRun; ++k) {
      console::QueueKeyByte(console::kExtendedKey);
      console::QueueKeyByte(console::kPageDown);
    }
    console::QueueKeyByte(console::kEnter);
    state.ResumeTiming();
    const console::MenuOutcome outcome = console::MenuRun(start, console::SpeakFirst::kYes);
    start = outcome.item < kItems - 400 ? outcome.item : 1;
  }
  // Each run is 31 Page Down keys and the Enter that leaves.
  state.SetItemsProcessed(state.iterations() * (kKeysPerRun + 1));
  console::MenuFree();
}
BENCHMARK(BM_MenuPageDownIn100k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
