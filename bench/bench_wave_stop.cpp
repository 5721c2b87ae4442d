// Time from a key press to silence: a sound plays on the capture device, a key is pushed, and
// the clock stops when the last sound handed to the device has ended after the wave output
// noticed the key and reset the device. Target: under 20 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/wave_output.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A private home, so the console reads no settings of the user running the benchmark.
std::filesystem::path PrivateHome() {
  const auto home =
      std::filesystem::temp_directory_path() / ("oraven-bench-wave-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ORAVEN_C"}) {
    setenv(name, home.c_str(), 1);
  }
  return home;
}

std::vector<uint8_t> TwoSecondTone() {
  std::vector<uint8_t> sound(22050 * 2 * 2);
  for (size_t i = 0; i < sound.size(); i += 2) sound[i + 1] = (i / 2) % 50 < 25 ? 0x20 : 0xE0;
  return sound;
}

void BM_KeyToSilence(benchmark::State& state) {
  const auto home = PrivateHome();
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
  auto device = platform::CreateCaptureAudioDevice((home / "captura.wav").string());
  platform::AudioDevice* capture = device.get();
  console::ResetWaveOutputForTests(std::move(device));
  const std::vector<uint8_t> sound = TwoSecondTone();
  for (auto _ : state) {
    console::PlayPcm(sound.data(), sound.size(), 22050, 1, 16);
    console::WaitPumping(40);  // well into the sound
    const auto pressed = Clock::now();
    console::PushKey(' ');
    while (console::WaveBusy()) console::WaitMessage();
    const auto silent = std::max(Clock::now(), capture->SoundEndsAt().value_or(pressed));
    state.SetIterationTime(std::chrono::duration<double>(silent - pressed).count());
    console::DiscardQueuedKeys();
  }
  console::ResetWaveOutputForTests();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_KeyToSilence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
