// Mapping a script path whose case differs from the name on disk, in a folder of many files:
// the case-blind match must not scan the folder on every open. Also the exact name, which
// needs no match, for comparison.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files/path_mapper.hpp"

namespace {

namespace fs = std::filesystem;

// A temporary folder of `count` empty files "Arquivo000000.txt"..., removed at exit.
class LargeFolder {
 public:
  explicit LargeFolder(int64_t count) {
    std::string pattern = (fs::temp_directory_path() / "oraven-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    for (int64_t i = 0; i < count; ++i) std::ofstream(path_ / Name(i));
    // The folder as scripts meet it: not changed in the last moments.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  ~LargeFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  static std::string Name(int64_t i) {
    std::string digits = std::to_string(i);
    return "Arquivo" + std::string(6 - digits.size(), '0') + digits + ".txt";
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void MapNames(benchmark::State& bench, bool other_case) {
  const int64_t count = bench.range(0);
  LargeFolder folder(count);
  std::string wanted = folder.path().string() + "/" + LargeFolder::Name(count / 2);
  const std::string expected = wanted;
  if (other_case) {
    for (size_t i = folder.path().string().size() + 1; i < wanted.size(); ++i) {
      wanted[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(wanted[i])));
    }
  }
  for (auto _ : bench) {
    const std::string host = platform::MapPath(wanted);
    if (host != expected) {
      bench.SkipWithError("the name did not map onto the file");
      break;
    }
    benchmark::DoNotOptimize(host);
  }
  bench.counters["files"] = static_cast<double>(count);
}

void BM_MapPathOtherCase(benchmark::State& bench) { MapNames(bench, true); }
void BM_MapPathExactName(benchmark::State& bench) { MapNames(bench, false); }

BENCHMARK(BM_MapPathOtherCase)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapPathExactName)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
