// A channel list held in one accumulator: built entry by entry with CONCATENA, then walked
// entry by entry with POS, COPIA and DELETA, as the TV script does with a large list. Runs the
// script in process through the interpreter; the time must grow linearly with the entries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "commands/command_families.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/state.hpp"

namespace {

// About 80 bytes per entry: a name, the entry number and an address, ended by "|".
std::vector<std::string> Script(int64_t entries) {
  return {
      "SEJA $acc \"\"",
      "SEJA $n 0",
      "ENQUANTO $n < " + std::to_string(entries),
      "  CONCATENA $acc \"Canal de exemplo numero \"",
      "  CONCATENA $acc $n",
      "  CONCATENA $acc \";http://exemplo.com.br/lista/canal/fluxo/index.m3u8|\"",
      "  SOMA $n 1",
      "FIM ENQUANTO",
      "SEJA $tamanho TAMANHO $acc",
      "SEJA $conta 0",
      "SEJA $p POS \"|\" $acc",
      "ENQUANTO $p > 0",
      "  COPIA $item $acc 1 ($p - 1)",
      "  DELETA $acc 1 $p",
      "  SOMA $conta 1",
      "  SEJA $p POS \"|\" $acc",
      "FIM ENQUANTO",
  };
}

std::string Value(interpreter::State& state, std::string_view name) {
  return state.Variable(interpreter::NamedSlot(state, name)).str();
}

void BM_AccumulatorWalk(benchmark::State& bench) {
  const int64_t entries = bench.range(0);
  const std::vector<std::string> lines = Script(entries);
  commands::InstallAllCommands();
  interpreter::State& state = interpreter::Interpreter();
  for (auto _ : bench) {
    interpreter::ResetState(state);
    int number = 0;
    for (const auto& line : lines) interpreter::StoreLine(state, line, ++number);
    const interpreter::Outcome outcome = interpreter::RunProgram(state);
    if (outcome.failed || Value(state, "CONTA") != std::to_string(entries)) {
      bench.SkipWithError("the script did not walk every entry");
      break;
    }
    bench.counters["bytes"] = std::stod(Value(state, "TAMANHO"));
  }
  bench.counters["entries"] = static_cast<double>(entries);
}

BENCHMARK(BM_AccumulatorWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
