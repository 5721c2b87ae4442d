// The speech front as a listener meets it, with the real built-in voice and with espeak-ng
// (engine 5): from Speak of a short sentence to its first audible sample handed to the device
// (lead-in silence skipped), and from a key press to the last sample handed to the device.
// The device reports blocks done at once, so only the system's own delays count. Target:
// under 5 ms each.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_home.hpp"
#include "bench/recording_audio_device.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "console/wave_output.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "platform/message_queue.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

using bench_support::Clock;
constexpr std::string_view kSentence = "Bom dia, o canal est\xE1 carregado.";

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

using bench_support::BenchHome;

enum class Voice { kBuiltIn, kEspeak };

// The console on the headless display, speech started on the recording device.
bench_support::RecordingAudioDevice* StartFront(Voice voice) {
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
  auto device = std::make_unique<bench_support::RecordingAudioDevice>();
  auto* recording = device.get();
  console::ResetWaveOutputForTests(std::move(device));
  console::StartSpeech(3, "c:\\telvi\\som");
  const auto use =
      voice == Voice::kEspeak ? console::EngineUse::kEngine : console::EngineUse::kBuiltIn;
  console::ReconfigureSpeech(3, use, 5, 0, 0, 1);
  return recording;
}

// The front on the chosen voice, or nullptr (the benchmark marked as failed) when espeak-ng
// did not start.
bench_support::RecordingAudioDevice* StartFrontOrSkip(benchmark::State& state) {
  const Voice voice = static_cast<Voice>(state.range(0));
  auto* device = StartFront(voice);
  if (voice == Voice::kEspeak && !console::EngineActive()) {
    state.SkipWithError("espeak-ng did not start");
    return nullptr;
  }
  return device;
}

void Silence() {
  console::StopSpeech();
  while (console::SpeechBusy()) console::WaitMessage();
  console::DiscardQueuedKeys();
}

// Speak returns at once in engine mode and after the sentence in built-in mode; either way
// the device noted when the first audible sample came.
void BM_SpeakToFirstSound(benchmark::State& state) {
  BenchHome home;
  auto* device = StartFrontOrSkip(state);
  if (device == nullptr) return;
  for (auto _ : state) {
    device->Arm();
    const auto start = Clock::now();
    console::Speak(kSentence);
    while (!device->first_sound && console::SpeechBusy()) console::WaitMessage();
    if (!device->first_sound) {
      state.SkipWithError("no sound reached the device");
      break;
    }
    state.SetIterationTime(Seconds(*device->first_sound - start));
    Silence();
  }
  console::EndSpeech();
  console::ResetWaveOutputForTests();
}

// The key is pressed (its message posted) the moment the first sound is handed over; the
// clock stops at the last sample handed to the device after it.
void BM_KeyToLastSample(benchmark::State& state) {
  BenchHome home;
  auto* device = StartFrontOrSkip(state);
  if (device == nullptr) return;
  for (auto _ : state) {
    Clock::time_point pressed;
    device->Arm([&pressed] {
      pressed = Clock::now();
      platform::Messages().Post({platform::MessageId::kChar, 'x', 0});
    });
    console::Speak(kSentence);
    while (console::SpeechBusy()) console::WaitMessage();
    if (!device->first_sound) {
      state.SkipWithError("no sound reached the device");
      break;
    }
    state.SetIterationTime(Seconds(std::max(*device->last_queued, pressed) - pressed));
    Silence();
  }
  console::EndSpeech();
  console::ResetWaveOutputForTests();
}

constexpr int kBuiltIn = static_cast<int>(Voice::kBuiltIn);
constexpr int kEspeak = static_cast<int>(Voice::kEspeak);

BENCHMARK(BM_SpeakToFirstSound)
    ->ArgName("espeak")
    ->Arg(kBuiltIn)
    ->Arg(kEspeak)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_KeyToLastSample)
    ->ArgName("espeak")
    ->Arg(kBuiltIn)
    ->Arg(kEspeak)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
