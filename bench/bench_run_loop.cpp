// Speed of the run loop: the counting loop against CPython's, lines per second for REPETE
// bodies, calls into a large program store, and allocations per line once warm.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/command_families.hpp"
#include "interpreter/readers.hpp"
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

// The text of a variable after a run: "I" is the letter variable i, "$SOMA" the named $soma.
std::string Value(std::string_view name) {
  State& state = interpreter::Interpreter();
  if (name.front() != '$') return state.Variable(name.front()).str();
  return state.Variable(interpreter::NamedSlot(state, name.substr(1))).str();
}

// Runs the lines and checks that the run ended without an error with `name` holding
// `expected` (the rounds it claims were all done); false, with the benchmark skipped, when not.
bool RunToCompletion(benchmark::State& bench, const std::vector<std::string>& lines,
                     std::string_view name, const std::string& expected) {
  const interpreter::Outcome outcome = Run(lines);
  if (outcome.failed) {
    bench.SkipWithError(("run error at line " + std::to_string(outcome.line)).c_str());
    return false;
  }
  if (Value(name) != expected) {
    bench.SkipWithError(("the run stopped early: " + std::string(name) + " = " + Value(name) +
                         ", expected " + expected)
                            .c_str());
    return false;
  }
  return true;
}

constexpr int kCount = 3000000;

// Processor seconds CPython takes for `while i < n: i = i + 1`, timed inside python3 itself
// (the machine may be shared, so processor time, not the wall clock, is compared); a negative
// answer when python3 is not on PATH.
double PythonSeconds() {
  const std::string command =
      "/usr/bin/python3 -c 'import time\nn=" + std::to_string(kCount) +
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
    if (!RunToCompletion(bench, lines, "I", std::to_string(kCount))) return;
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

// A REPETE loop whose body does arithmetic and comparisons: lines dispatched per second. The
// sum is halved each round so it stays far inside 32 bits (a plain running sum of the rounds
// passes 2^31 at round 65,537 and stops the run with an error); the last line counts the
// rounds, checked after each run.
void BM_RepeatBody(benchmark::State& bench) {
  const std::vector<std::string> lines = {
      "SEJA $soma 0", "SEJA $voltas 0", "REPETE i " + std::to_string(bench.range(0)),
      "  SEJA $soma ($soma / 2 + i)", "  SE $soma > 0 SOMA $voltas 1", "FIM REPETE"};
  for (auto _ : bench) {
    if (!RunToCompletion(bench, lines, "$VOLTAS", std::to_string(bench.range(0)))) return;
  }
  bench.SetItemsProcessed(bench.iterations() * bench.range(0) * 3);
}
BENCHMARK(BM_RepeatBody)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with a block SE, a text comparison and SOMA in the body.
void BM_RepeatBodyWithBlocks(benchmark::State& bench) {
  const std::vector<std::string> lines = {
      "SEJA $n 0", "REPETE i " + std::to_string(bench.range(0)), "  SE (i / 2 * 2) = i",
      "    SOMA $n 1", "  SEN\xC3O", "    SE $nome = \"Ana\" SEJA $n 0", "  FIM SE",
      "FIM REPETE"};
  for (auto _ : bench) {
    if (!RunToCompletion(bench, lines, "$N", std::to_string(bench.range(0) / 2))) return;
  }
  bench.SetItemsProcessed(bench.iterations() * bench.range(0) * 4);  // lines run per round
}
BENCHMARK(BM_RepeatBodyWithBlocks)->Arg(100000)->Unit(benchmark::kMillisecond);

// CHAMA to a label near the end of a 4000-line store, many times.
void BM_CallsIntoALargeStore(benchmark::State& bench) {
  std::vector<std::string> lines = {"SEJA $chamadas 0", "REPETE i 10000", "CHAMA @sub",
                                    "FIM REPETE", "TERMINA"};
  for (int i = 0; i < 4000; ++i) lines.push_back("* filler " + std::to_string(i));
  lines.push_back("@sub");
  lines.push_back("SOMA $chamadas 1");
  lines.push_back("RETORNA");
  for (auto _ : bench) {
    if (!RunToCompletion(bench, lines, "$CHAMADAS", "10000")) return;
  }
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
    lines.insert(lines.begin(), "SEJA $n 0");
    return lines;
  };
  double per_line = 0;
  for (auto _ : bench) {
    const uint64_t start = testing_support::allocations_counted;
    if (!RunToCompletion(bench, lines_for(10000), "$N", "10000")) return;
    const uint64_t middle = testing_support::allocations_counted;
    if (!RunToCompletion(bench, lines_for(20000), "$N", "20000")) return;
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
