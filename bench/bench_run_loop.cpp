// Speed of the run loop: the counting loop against CPython's, lines per second for REPETE
// bodies, calls into a large program store, and allocations per line once warm.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/command_families.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/state.hpp"
#include "tests/support/counting_new.hpp"

namespace {

using interpreter::State;

State& Store(const std::vector<std::string>& lines) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  commands::InstallAllCommands();
  State& state = interpreter::Interpreter();
  interpreter::ResetState(state);
  int number = 0;
  for (const auto& line : lines) interpreter::StoreLine(state, line, ++number);
  return state;
}

interpreter::Outcome Run(const std::vector<std::string>& lines) {
  return interpreter::RunProgram(Store(lines));
}

constexpr int kCount = 3000000;

// Processor seconds CPython takes for `while i < n: i = i + 1`, timed inside python3 itself
// (the machine may be shared, so processor time, not the wall clock, is compared); a negative
// answer when python3 is not on PATH.
double PythonSeconds() {
  const std::string command =
      "python3 -c 'import time\nn=" + std::to_string(kCount) +
      "\ni=0\nt=time.process_time()\nwhile i < n: i = i + 1\nprint(time.process_time()-t)' "
      "2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  pclose(pipe);
  return seconds;
}

// The label, SEJA i (i+1) and SE i < n DESVIA, 3,000,000 rounds, against CPython's loop run
// in the same benchmark: processor seconds of each and the ratio (ours / CPython's, lower is
// faster).
void BM_CountingLoopAgainstCPython(benchmark::State& bench) {
  const std::vector<std::string> lines = {"SEJA i 0", "@laco", "SEJA i (i+1)",
                                          "SE i < " + std::to_string(kCount) + " DESVIA @laco"};
  double ours = 0, python = 0;
  int rounds = 0;
  for (auto _ : bench) {
    const std::clock_t start = std::clock();
    benchmark::DoNotOptimize(Run(lines));
    ours += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    bench.PauseTiming();
    const double p = PythonSeconds();
    bench.ResumeTiming();
    if (p < 0) {
      bench.SkipWithError("python3 is not on PATH");
      return;
    }
    python += p;
    ++rounds;
  }
  bench.counters["rotalino_s"] = ours / rounds;
  bench.counters["python_s"] = python / rounds;
  bench.counters["ratio"] = ours / python;
}
BENCHMARK(BM_CountingLoopAgainstCPython)->Iterations(3)->Unit(benchmark::kMillisecond);

// A REPETE loop whose body does arithmetic and comparisons: lines dispatched per second.
void BM_RepeatBody(benchmark::State& bench) {
  const std::vector<std::string> lines = {
      "SEJA $soma 0", "REPETE i " + std::to_string(bench.range(0)), "  SEJA $soma ($soma + i)",
      "  SE $soma > 0 * positivo", "FIM REPETE"};
  for (auto _ : bench) benchmark::DoNotOptimize(Run(lines));
  bench.SetItemsProcessed(bench.iterations() * bench.range(0) * 3);
}
BENCHMARK(BM_RepeatBody)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with a block SE, a text comparison and SOMA in the body.
void BM_RepeatBodyWithBlocks(benchmark::State& bench) {
  const std::vector<std::string> lines = {
      "SEJA $n 0", "REPETE i " + std::to_string(bench.range(0)), "  SE (i / 2 * 2) = i",
      "    SOMA $n 1", "  SEN\xC3O", "    SE $nome = \"Ana\" SEJA $n 0", "  FIM SE",
      "FIM REPETE"};
  for (auto _ : bench) benchmark::DoNotOptimize(Run(lines));
  bench.SetItemsProcessed(bench.iterations() * bench.range(0) * 4);  // lines run per round
}
BENCHMARK(BM_RepeatBodyWithBlocks)->Arg(100000)->Unit(benchmark::kMillisecond);

// CHAMA to a label near the end of a 4000-line store, many times.
void BM_CallsIntoALargeStore(benchmark::State& bench) {
  std::vector<std::string> lines = {"REPETE i 10000", "CHAMA @sub", "FIM REPETE", "TERMINA"};
  for (int i = 0; i < 4000; ++i) lines.push_back("* filler " + std::to_string(i));
  lines.push_back("@sub");
  lines.push_back("RETORNA");
  for (auto _ : bench) benchmark::DoNotOptimize(Run(lines));
  bench.SetItemsProcessed(bench.iterations() * 10000);
}
BENCHMARK(BM_CallsIntoALargeStore)->Unit(benchmark::kMillisecond);

// Allocations per line of the busiest commands once warm: the difference between a run of
// 20,000 rounds and one of 10,000, per line of the extra rounds.
void BM_AllocationsPerLine(benchmark::State& bench) {
  const std::vector<std::string> body = {
      "SEJA $a ($a + i * 2)", "SEJA $t $longo", "SEJA $p POS \"caber\" $longo",
      "SE $a > 5 SEJA $b 1", "SOMA $n 1", "CONCATENA $u \"ab\"", "SEJA $u \"\"",
      "COPIA $c $longo 3 40", "CHAMA @rotina", "DESVIA @adiante", "@adiante"};
  auto lines_for = [&](int rounds) {
    std::vector<std::string> lines = {"SEJA $longo \"um texto longo demais para caber aqui\"",
                                      "SEJA $a 0", "REPETE i " + std::to_string(rounds)};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.insert(lines.end(), {"FIM REPETE", "TERMINA MUDO", "@rotina", "RETORNA"});
    return lines;
  };
  double per_line = 0;
  for (auto _ : bench) {
    const uint64_t start = testing_support::allocations_counted;
    Run(lines_for(10000));
    const uint64_t middle = testing_support::allocations_counted;
    Run(lines_for(20000));
    const uint64_t end = testing_support::allocations_counted;
    const double extra_lines = 10000.0 * (body.size() + 2);  // with RETORNA and FIM REPETE
    per_line = (static_cast<double>(end - middle) - static_cast<double>(middle - start)) /
               extra_lines;
  }
  bench.counters["allocations_per_line"] = per_line;
}
BENCHMARK(BM_AllocationsPerLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
