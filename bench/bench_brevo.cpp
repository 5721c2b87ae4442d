// The Portuguese engine (engine 3): how many times faster than real time the whole chain turns
// a paragraph into samples (normalisation, rules, prosody, the synthesis library), and the
// time from SpeakText of a short sentence to its first sample handed to the device. With our
// libmbrola and its voice when the build has them, else with a silent library of the same
// interface that answers each phoneme line with its duration in samples (the "library" label
// says which).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "build_paths.hpp"
#include "speech/brevo/brevo_driver.hpp"
#include "speech/brevo/brevo_engine.hpp"
#include "speech/engine_switch.hpp"
#include "speech/speech_host.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace brevo = speech::brevo;

// The literal is split after each hex escape because a hex escape takes in every hex digit that
// follows it, so an escape written straight before "cias", "a" or "dios" would swallow their
// leading letters.
constexpr const char* kParagraph =
    "Menu principal. Carregando lista de canais. A lista tem 1.234 canais em 27 grupos; o "
    "grupo de not\xED"
    "cias come\xE7"
    "a no canal 15. Use as setas para escolher um canal e "
    "tecle Enter para assistir, ou Esc para voltar. O Dr. Silva gravou 3 epis\xF3"
    "dios "
    "novos hoje, \xE0s 20:30, e eles j\xE1 est\xE3o na lista de downloads.";
constexpr const char* kSentence = "Menu principal.";

// The silent stand-in: each phoneme line becomes its duration of zero samples.
int pending = 0;
int NullInit(char*) {
  return 0;
}
// A line counts only if it has a blank and does not start with ';': the number after the first
// blank, times 16, is added to pending. For example "a 80" adds 1280 samples, and a line with no
// blank adds nothing.
int NullWrite(char* line) {
  const std::string text(line);
  const size_t blank = text.find(' ');
  if (blank != std::string::npos && text[0] != ';') pending += std::atoi(&text[blank + 1]) * 16;
  return 0;
}
// Hands out at most count zero samples from pending and returns how many it gave. With pending at
// 1280 and count at 512, calls return 512, 512, 256 and then 0.
int NullRead(short* buffer, int count) {
  const int n = std::min(count, pending);
  std::fill(buffer, buffer + n, 0);
  pending -= n;
  return n;
}
int NullOther() {
  return 0;
}

// Symbol never returns null: the three named entry points get the functions above, and every other
// name gets NullOther.
class NullLibrary final : public platform::SharedLibrary {
 public:
  void* Symbol(const char* name) override {
    const std::string n(name);
    if (n == "init_MBR") return reinterpret_cast<void*>(&NullInit);
    if (n == "write_MBR") return reinterpret_cast<void*>(&NullWrite);
    if (n == "read_MBR") return reinterpret_cast<void*>(&NullRead);
    return reinterpret_cast<void*>(&NullOther);
  }
};

// Play stamps the first call after first_play is cleared and adds every block to samples. samples
// is never cleared, so it totals all iterations.
class CountingSink final : public speech::SampleSink {
 public:
  int Play(const int16_t*, size_t count, int) override {
    if (!first_play) first_play = Clock::now();
    samples += count;
    return 0;
  }
  bool Busy() override { return false; }
  void Reset() override {}
  void Beep() override {}
  bool RealTime() const override { return false; }
  size_t samples = 0;
  std::optional<Clock::time_point> first_play;
};

// Where the data and the voice are: the sources' data files, the build's voice.
struct Setup {
  std::string label = "silent stand-in";
  // This default opens NullLibrary. ChooseSetup replaces it only when the build defines
  // ORAVEN_MBROLA_LIBRARY and the br4 voice folder exists.
  std::function<std::unique_ptr<platform::SharedLibrary>()> open_library = [] {
    return std::unique_ptr<platform::SharedLibrary>(std::make_unique<NullLibrary>());
  };
  std::map<std::string, std::string> registry;
};

Setup ChooseSetup() {
  Setup setup;
#ifdef ORAVEN_MBROLA_LIBRARY
  const std::string voice = std::string(ORAVEN_VOICE_DIR) + "/brevotts/br4";
  if (std::filesystem::exists(voice)) {
    setup.label = "libmbrola br4";
    setup.open_library = [] {
      auto library = platform::OpenSharedLibrary(ORAVEN_MBROLA_LIBRARY);
      // When the library fails to open, this returns nullptr instead of a library.
      return library ? std::move(library.value()) : nullptr;
    };
    // InstallHost answers registry reads from this map, so the voice path is found under this
    // exact key.
    setup.registry["SOFTWARE\\TCTS\\Mbrola\\databases\\br4\\"] = voice;
  }
#endif
  return setup;
}

void InstallHost(CountingSink& sink, const Setup& setup) {
  // host is a copy of the current host. Only the fields set below change before it is installed
  // again.
  speech::SpeechHost host = speech::Host();
  host.device = &sink;
  // The first argument is ignored and the path must match a key exactly; any other path reads as
  // absent.
  host.read_registry = [registry = setup.registry](std::string_view, std::string_view path) {
    const auto hit = registry.find(std::string(path));
    return hit == registry.end() ? std::nullopt : std::optional<std::string>(hit->second);
  };
  host.show_message = [](std::string_view) {};
  host.plain_playback = [](bool) {};
  speech::SetSpeechHost(host);
}

brevo::BrevoSettings DataSettings() {
  // The voice name, the data folder ending in a slash, and the base name of the data files.
  return {"br4", std::string(ORAVEN_SOURCE_DIR) + "/data/brevo/", "portug"};
}

void BM_BrevoRealTimeFactor(benchmark::State& state) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  const Setup setup = ChooseSetup();
  CountingSink sink;
  InstallHost(sink, setup);
  brevo::BrevoDriver driver(DataSettings());
  driver.engine().open_library = setup.open_library;
  if (!driver.Start(1, 0, 0, "")) {
    state.SkipWithError("the engine did not start");
    return;
  }
  double wall = 0;
  // Only the SpeakUtterance calls are timed, so starting and closing the engine stay out of the
  // figure.
  for (auto _ : state) {
    const auto start = Clock::now();
    brevo::SpeakUtterance(driver.engine(), kParagraph);
    wall += std::chrono::duration<double>(Clock::now() - start).count();
  }
  // Audio seconds over wall seconds: samples worth 20 seconds of audio, made in 1 second of wall
  // time, give 20. Dividing by the iteration count turns the running total into a figure per
  // paragraph.
  const double audio = static_cast<double>(sink.samples) / brevo::kMbrolaRate;
  state.counters["times_real_time"] = wall > 0 ? audio / wall : 0;
  state.counters["audio_s_per_paragraph"] = audio / static_cast<double>(state.iterations());
  state.SetLabel(setup.label);
  driver.Close();
}
BENCHMARK(BM_BrevoRealTimeFactor)->Unit(benchmark::kMillisecond);

void BM_BrevoFirstSample(benchmark::State& state) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  const Setup setup = ChooseSetup();
  CountingSink sink;
  InstallHost(sink, setup);
  auto driver = std::make_unique<brevo::BrevoDriver>(DataSettings());
  driver->engine().open_library = setup.open_library;
  // The engine switch takes ownership of the driver. The last line hands it nullptr to take the
  // driver back out.
  speech::UseEngineDriverForTests(speech::EngineKind::kPortuguese, std::move(driver));
  if (!speech::StartEngine(1, 0, 0, "", 3)) {
    state.SkipWithError("the engine did not start");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    // Cleared each round, so the time runs from this SpeakText and not from an earlier one.
    sink.first_play.reset();
    const auto start = Clock::now();
    speech::SpeakText(kSentence);
    // A round with no sample adds nothing but still counts in the divisor below, which lowers the
    // average.
    if (sink.first_play) total += std::chrono::duration<double>(*sink.first_play - start).count();
  }
  state.counters["first_sample_ms"] = 1000 * total / static_cast<double>(state.iterations());
  state.SetLabel(setup.label);
  speech::CloseEngine();
  speech::UseEngineDriverForTests(speech::EngineKind::kPortuguese, nullptr);
}
BENCHMARK(BM_BrevoFirstSample)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
