// Speed of libmbrola, loaded with dlopen as the Brevo engine loads it: the phoneme lines of a
// sentence ("Menu principal. Carregando lista de canais.") written one by one with a read
// after each, as the engine does, then flushed. "realtime" is seconds of speech made per
// second of run time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "build_paths.hpp"
#include "tools/mbrola/mbrola_binding.hpp"

namespace {

const char* const kLines[] = {
    "_ 100",         "m 70 50 130",  "e 80",         "n 60",         "u 150 80 150 50 120",
    "_ 40",          "p 70 50 125",  "r 40",         "in 80",        "s 90",
    "i 70",          "p 80",         "a 150 80 145", "w 90 50 105",  "_ 300",
    "k 80 50 130",   "a 80",         "rr 90",        "e 70",         "g 60",
    "an 140 80 150", "d 60",         "u2 90 50 110", "_ 30",         "l 60 50 125",
    "i 140 80 145",  "s2 90",        "t 70",         "a2 90 50 110", "dj 80 50 115",
    "y 60",          "k 80 50 125",  "a 70",         "n 70",         "a 150 80 135",
    "y 80",          "s2 110 50 95", "_ 200"};

void BM_SayPhonemeLines(benchmark::State& state) {
  static mbrola::Binding library;
  std::string missing;
  if (!library.handle && !library.Load(ORAVEN_MBROLA_LIBRARY, missing)) {
    state.SkipWithError(("libmbrola: " + missing).c_str());
    return;
  }
  std::string database = std::string(ORAVEN_VOICE_DIR) + "/brevotts/br4";
  if (library.init_MBR(database.data()) < 0) {
    state.SkipWithError("br4 missing: build the voice_data target first");
    return;
  }
  std::vector<short> buffer(64000);
  size_t samples = 0;
  for (auto _ : state) {
    library.reset_MBR();
    library.setNoError_MBR(-63);
    for (const char* line : kLines) {
      std::string text = std::string(line) + "\r\n";
      library.write_MBR(text.data());
      for (int n; (n = library.read_MBR(buffer.data(), 64000)) > 0;) samples += size_t(n);
    }
    library.flush_MBR();
    for (int n; (n = library.read_MBR(buffer.data(), 64000)) > 0;) samples += size_t(n);
  }
  library.close_MBR();
  state.counters["realtime"] =
      benchmark::Counter(double(samples) / 16000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SayPhonemeLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
