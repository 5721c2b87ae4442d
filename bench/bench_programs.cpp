// Programs: the time from EXECUTA "&" until the started program runs (it creates a file, which
// is watched for without sleeping), and EXISTEPROG over a process list of at least 500
// processes, for a name that no process has (the whole list is read).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_families.hpp"
#include "commands/program_commands.hpp"
#include "interpreter/state.hpp"
#include "platform/process/child_process.hpp"
#include "platform/process/process_list.hpp"

namespace {

namespace fs = std::filesystem;

int ProcessCount() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    count += !name.empty() && name[0] >= '0' && name[0] <= '9';
  }
  return count;
}

void BM_ExecutaUntilTheProgramRuns(benchmark::State& bench) {
  interpreter::State& state = interpreter::Interpreter();
  const std::string marker = fs::temp_directory_path() / ("bench-executa-" + std::to_string(getpid()));
  const std::string line = "\"touch " + marker + "\" &";
  for (auto _ : bench) {
    fs::remove(marker);
    if (!commands::Executa(state, line)) {
      bench.SkipWithError("EXECUTA failed");
      break;
    }
    while (!fs::exists(marker)) {
    }
  }
  fs::remove(marker);
}
BENCHMARK(BM_ExecutaUntilTheProgramRuns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ExisteProgOverTheProcessList(benchmark::State& bench) {
  std::vector<pid_t> sleepers;
  while (ProcessCount() + 0 < 500 && sleepers.size() < 600) {
    platform::SpawnRequest request;
    request.program = "/bin/sleep";
    request.argv = {"sleep", "120"};
    const auto child = platform::SpawnChild(request);
    if (!child) break;
    sleepers.push_back(child->pid);
  }
  bench.counters["processes"] = ProcessCount();
  for (auto _ : bench) {
    benchmark::DoNotOptimize(platform::ProgramRunning("programa-ausente.exe"));
  }
  for (pid_t pid : sleepers) kill(pid, SIGTERM);
}
BENCHMARK(BM_ExisteProgOverTheProcessList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  commands::InstallAllCommands();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
