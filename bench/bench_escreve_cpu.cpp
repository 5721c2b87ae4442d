// What ESCREVE costs while its text is spoken: the process's CPU time (every thread, the
// synthesizer's included) per second of speech, with espeak-ng (engine 5) and with the
// built-in voice, on the capture device, which plays at the pace of real sound. ESCREVE
// returns when the speech has ended, and waits asleep until then. Target: under 2%.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "bench/bench_home.hpp"
#include "commands/command_families.hpp"
#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "console/wave_output.hpp"
#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 0.02;

// About eight seconds of speech, menu lines as the TV program writes them.
constexpr std::string_view kText =
    "\"Canais abertos. Not\xED" "cias, esportes, filmes e s\xE9ries. Use as setas para escolher "
    "o canal e Enter para assistir. Esc volta ao menu anterior.\"";

enum class Voice { kBuiltIn, kEspeak };

void BM_EscreveCpuPerSecondOfSpeech(benchmark::State& state) {
  bench_support::BenchHome home;
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
  console::ResetWaveOutputForTests(
      platform::CreateCaptureAudioDevice((home.root() / "escreve.wav").string()));
  console::StartSpeech(3, "c:\\telvi\\som");
  const bool espeak = static_cast<Voice>(state.range(0)) == Voice::kEspeak;
  console::ReconfigureSpeech(
      3, espeak ? console::EngineUse::kEngine : console::EngineUse::kBuiltIn, 5, 0, 0, 1);
  if (espeak && !console::EngineActive()) {
    state.SkipWithError("espeak-ng did not start");
    return;
  }
  commands::InstallAllCommands();
  const interpreter::Handler escreve = interpreter::FindCommand("ESCREVE");
  interpreter::State& interpreter_state = interpreter::Interpreter();
  double cpu_seconds = 0;
  double speech_seconds = 0;
  for (auto _ : state) {
    const std::clock_t cpu_start = std::clock();
    const auto start = Clock::now();
    escreve(interpreter_state, kText);
    speech_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    cpu_seconds += static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  }
  const double share = speech_seconds > 0 ? cpu_seconds / speech_seconds : 0;
  state.counters["cpu_per_speech_second_pct"] = 100 * share;
  state.counters["speech_s"] = speech_seconds / static_cast<double>(state.iterations());
  if (share >= kTarget) state.SkipWithError("ESCREVE used 2% or more of a core while speaking");
  console::EndSpeech();
  console::ResetWaveOutputForTests();
}

BENCHMARK(BM_EscreveCpuPerSecondOfSpeech)
    ->ArgName("espeak")
    ->Arg(static_cast<int>(Voice::kBuiltIn))
    ->Arg(static_cast<int>(Voice::kEspeak))
    ->Unit(benchmark::kSecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
