// Whole processes side by side: rotalino running a script against Debian's own python3 doing
// the same work, each started afresh, in turns, in the same run. Wall time, processor time
// (user + system) and peak memory of each; the ratios are ours over CPython's (lower is
// faster). Every run is checked: it ended with status 0 and its output shows the work done.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_home.hpp"
#include "build_paths.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";  // never a version manager's shim
constexpr int kRounds = 7;                           // runs of each side; medians compared

struct ProcessFigures {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
  double peak_mib = 0;
  int status = -1;  // exit status, -1 when it did not exit normally
};

// A child's peak memory as the kernel reports it starts from this process's own peak (the
// child begins as a copy of it), so the peak is brought down to what is resident now before
// each start, and the figures hold nothing big meanwhile. The resident size that remains is
// the floor under both sides' figures.
void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Starts `argv` with standard output into `output` and waits for it.
ProcessFigures RunProcess(const std::vector<std::string>& argv, const fs::path& output) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProcessFigures figures;
  ResetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return figures;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return figures;
  figures.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  figures.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  figures.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (WIFEXITED(status)) figures.status = WEXITSTATUS(status);
  return figures;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether two files hold the same bytes, read a piece at a time.
bool SameFiles(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  std::vector<char> x(1 << 16), y(1 << 16);
  while (first && second) {
    first.read(x.data(), static_cast<std::streamsize>(x.size()));
    second.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (first.gcount() != second.gcount() ||
        !std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) {
      return false;
    }
  }
  return first.eof() && second.eof();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One comparison: the script for rotalino and the program for python3, each with the text its
// output must hold once the work is done (rotalino's is its console screen, dumped at its end).
struct Contest {
  std::string script;  // ROTALINO lines
  std::string python;  // python3 -c program
  std::string expect;  // text both outputs must contain
  std::vector<std::string> python_args;
  std::function<bool()> verify = [] { return true; };  // what the work left, after each run
};

class Arena {
 public:
  Arena() : dir_(home_.root() / "arena") {
    fs::create_directories(dir_);
    setenv("ORAVEN_DISPLAY", "headless", 1);
    setenv("ORAVEN_SCREEN_DUMP", (dir_ / "screen.txt").c_str(), 1);
    unsetenv("ORAVEN_KEYS");
  }
  const fs::path& dir() const { return dir_; }

  // Runs both sides kRounds times in turns; false with the reason when a run failed.
  bool Compare(const Contest& contest, benchmark::State& bench) {
    std::ofstream(dir_ / "script.rot", std::ios::binary) << contest.script;
    const std::vector<std::string> ours = {ORAVEN_ROTALINO, (dir_ / "script.rot").string()};
    std::vector<std::string> theirs = {kPython, "-c", contest.python};
    theirs.insert(theirs.end(), contest.python_args.begin(), contest.python_args.end());
    std::vector<double> wall[2], cpu[2], peak[2];
    for (int round = 0; round < kRounds; ++round) {
      for (int side = 0; side < 2; ++side) {
        fs::remove(dir_ / "screen.txt");
        const ProcessFigures f = RunProcess(side == 0 ? ours : theirs, dir_ / "out.txt");
        const std::string shown = ReadAll(dir_ / (side == 0 ? "screen.txt" : "out.txt"));
        if (f.status != 0 || shown.find(contest.expect) == std::string::npos || !contest.verify()) {
          std::ostringstream why;
          why << (side == 0 ? "rotalino" : "python3") << " did not finish its work (status "
              << f.status << ", output: " << shown.substr(0, 200) << ")";
          bench.SkipWithError(why.str().c_str());
          return false;
        }
        wall[side].push_back(f.wall);
        cpu[side].push_back(f.cpu);
        peak[side].push_back(f.peak_mib);
      }
    }
    bench.counters["rotalino_s"] = Median(wall[0]);
    bench.counters["python_s"] = Median(wall[1]);
    bench.counters["ratio"] = Median(wall[0]) / Median(wall[1]);
    bench.counters["cpu_ratio"] = Median(cpu[0]) / Median(cpu[1]);
    bench.counters["rotalino_MiB"] = Median(peak[0]);
    bench.counters["python_MiB"] = Median(peak[1]);
    bench.counters["floor_MiB"] = ResidentMiB();
    return true;
  }

 private:
  bench_support::BenchHome home_;
  fs::path dir_;
};

Arena& TheArena() {
  static Arena arena;
  return arena;
}

// An empty script against `python3 -c pass`: the cost of starting (target 1.2 times, 20 MiB).
void BM_EmptyScript(benchmark::State& bench) {
  const Contest contest{"* nada\r\nESCREVE \"fim\"\r\n", "print('fim')", "fim", {}};
  for (auto _ : bench) {
    if (!TheArena().Compare(contest, bench)) return;
  }
}
BENCHMARK(BM_EmptyScript)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with the settings file a new user gets (data/Oraven.ini): its espeak-ng engine
// starts with every program, before the script's first line.
void BM_EmptyScriptDefaultSettings(benchmark::State& bench) {
  Arena& arena = TheArena();  // its home sets XDG_CONFIG_HOME
  const fs::path settings = fs::path(std::getenv("XDG_CONFIG_HOME")) / "oraven" / "Oraven.ini";
  fs::create_directories(settings.parent_path());
  fs::copy_file(fs::path(ORAVEN_SOURCE_DIR) / "data" / "Oraven.ini", settings,
                fs::copy_options::overwrite_existing);
  const Contest contest{"* nada\r\nESCREVE \"fim\"\r\n", "print('fim')", "fim", {}};
  for (auto _ : bench) {
    if (!arena.Compare(contest, bench)) break;
  }
  fs::remove(settings);
}
BENCHMARK(BM_EmptyScriptDefaultSettings)->Iterations(1)->Unit(benchmark::kMillisecond);

// The counting loop of 3,000,000 rounds, whole process (target 1.0 times CPython).
void BM_CountingLoop(benchmark::State& bench) {
  const Contest contest{
      "SEJA i 0\r\n@laco\r\nSEJA i (i+1)\r\nSE i < 3000000 DESVIA @laco\r\nESCREVE \"voltas \" "
      "i\r\n",
      "n = 3000000\ni = 0\nwhile i < n: i = i + 1\nprint('voltas', i)",
      "voltas 3000000",
      {}};
  for (auto _ : bench) {
    if (!TheArena().Compare(contest, bench)) return;
  }
}
BENCHMARK(BM_CountingLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100,000 lines read one by one and written to another file, then counted (target 1.0 times
// CPython). Both copies must equal the source.
void BM_FileLines(benchmark::State& bench) {
  Arena& arena = TheArena();
  const fs::path source = arena.dir() / "linhas.txt";
  {
    std::ofstream out(source, std::ios::binary);
    for (int i = 0; i < 100000; ++i) {
      out << "Canal de exemplo " << i << ";http://exemplo.com.br/canal/" << i << "/index.m3u8\r\n";
    }
  }
  const fs::path copy = arena.dir() / "copia.txt";
  const std::string source_name = "\"" + source.string() + "\"";
  const std::string copy_name = "\"" + copy.string() + "\"";
  const Contest contest{
      "ABRE #1 " + source_name + "\r\nREMOVE " + copy_name + " &\r\nABRE #2 " + copy_name +
          " &\r\nSEJA $n 0\r\n@laco\r\nLE #1 $l\r\nCHECA $s\r\nSE $s <> 0 DESVIA @fim\r\n"
          "ESCREVE #2 $l\r\nSOMA $n 1\r\nDESVIA @laco\r\n@fim\r\nFECHA #1\r\nFECHA #2\r\n"
          "ESCREVE \"linhas \" $n\r\n",
      "import sys\nn = 0\nwith open(sys.argv[1], newline='', encoding='cp1252') as f, "
      "open(sys.argv[2], 'w', newline='', encoding='cp1252') as o:\n"
      "  for line in f:\n    o.write(line)\n    n += 1\nprint('linhas', n)",
      "linhas 100000",
      {source.string(), copy.string()},
      [&] {
        const bool same = SameFiles(copy, source);
        fs::remove(copy);
        return same;
      }};
  for (auto _ : bench) {
    if (!arena.Compare(contest, bench)) return;
  }
}
BENCHMARK(BM_FileLines)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
