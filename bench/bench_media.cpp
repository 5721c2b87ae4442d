// Media control over mpv: the time from an open to the mode "playing" for a local file and
// for a stream from a loopback HTTP server (targets: under 150 ms and under 300 ms), and the
// time from a key to silence during TOCA on the capture device (target: under 100 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/sound_commands.hpp"
#include "console/console.hpp"
#include "interpreter/state.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "platform/media/media_control.hpp"
#include "platform/message_queue.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/media_fixtures.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A private home with a three-second tone in drive C.
std::filesystem::path PrivateHome() {
  static const auto home = [] {
    const auto path =
        std::filesystem::temp_directory_path() / ("oraven-bench-media-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ORAVEN_C"}) {
      setenv(name, path.c_str(), 1);
    }
    media_test::MakeTone((path / "tom.ogg").string(), 3, 440);
    return path;
  }();
  return home;
}

void OpenToPlaying(benchmark::State& state, const std::string& element) {
  setenv("ORAVEN_AUDIO", "null", 1);
  auto media = platform::CreateMediaControl(platform::CreateMediaBackend({}), {});
  for (auto _ : state) {
    const auto start = Clock::now();
    if (media->Send("open \"" + element + "\" alias musica") != "1") {
      state.SkipWithError("open failed");
      break;
    }
    media->Send("play musica");
    while (media->Send("status musica mode") != "playing") {
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    media->Send("close musica");
  }
}

void BM_OpenToPlayingLocalFile(benchmark::State& state) {
  PrivateHome();
  OpenToPlaying(state, "c:\\tom.ogg");
}
BENCHMARK(BM_OpenToPlayingLocalFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenToPlayingLoopbackStream(benchmark::State& state) {
  media_test::HttpServer server({"serve", PrivateHome().string()});
  OpenToPlaying(state, "mpegvideo!" + server.Url("tom.ogg"));
}
BENCHMARK(BM_OpenToPlayingLoopbackStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// TOCA plays; a key arrives from another thread half a second in; the clock stops when the
// last sound handed to the capture device has ended.
void BM_TocaKeyToSilence(benchmark::State& state) {
  const auto home = PrivateHome();
  const std::string capture = (home / "captura.wav").string();
  setenv("ORAVEN_AUDIO", ("capture:" + capture).c_str(), 1);
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  auto listener = platform::CreateCaptureAudioDevice(capture);
  interpreter::State script;
  for (auto _ : state) {
    Clock::time_point pressed;
    std::thread key([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      pressed = Clock::now();
      platform::Messages().Post({platform::MessageId::kChar, 'a', 0});
    });
    commands::Toca(script, "\"c:\\tom.ogg\"");
    key.join();
    const auto silent = listener->SoundEndsAt().value_or(Clock::now());
    state.SetIterationTime(std::chrono::duration<double>(std::max(silent, pressed) - pressed).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  commands::CloseSoundDevices();
}
BENCHMARK(BM_TocaKeyToSilence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
