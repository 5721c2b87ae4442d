// Speed of the run loop: lines dispatched per second on a counting loop, and label jumps in a
// large program store.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "commands/command_families.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/state.hpp"

namespace {

using interpreter::State;

void Store(State& state, const std::vector<std::string>& lines) {
  interpreter::ResetState(state);
  int number = 0;
  for (const auto& line : lines) interpreter::StoreLine(state, line, ++number);
}

// A REPETE loop whose body does arithmetic and a comparison: about 4 lines per round.
void BM_CountingLoop(benchmark::State& bench) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  const std::vector<std::string> lines = {
      "SEJA $soma 0", "REPETE i " + std::to_string(bench.range(0)), "  SEJA $soma ($soma + i)",
      "  SE $soma > 0 * positivo", "FIM REPETE"};
  commands::InstallAllCommands();
  State& state = interpreter::Interpreter();
  for (auto _ : bench) {
    Store(state, lines);
    benchmark::DoNotOptimize(interpreter::RunProgram(state));
  }
  bench.SetItemsProcessed(bench.iterations() * bench.range(0) * 3);
}
BENCHMARK(BM_CountingLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

// CHAMA to a label near the end of a 4000-line store, many times: labels are indexed once.
void BM_CallsIntoALargeStore(benchmark::State& bench) {
  std::vector<std::string> lines = {"REPETE i 10000", "CHAMA @sub", "FIM REPETE", "TERMINA"};
  for (int i = 0; i < 4000; ++i) lines.push_back("* filler " + std::to_string(i));
  lines.push_back("@sub");
  lines.push_back("RETORNA");
  commands::InstallAllCommands();
  State& state = interpreter::Interpreter();
  for (auto _ : bench) {
    Store(state, lines);
    benchmark::DoNotOptimize(interpreter::RunProgram(state));
  }
  bench.SetItemsProcessed(bench.iterations() * 10000);
}
BENCHMARK(BM_CallsIntoALargeStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
