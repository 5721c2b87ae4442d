// Speech engines: from SpeakText of a short sentence to its first audible sample handed to the
// device, and from a stop to the device being silenced; espeak-ng behind the SAPI 5 driver and
// speech-dispatcher (its own audio, so the server's begin notification and the cancel reply).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/espeak/synth_voice.hpp"
#include "platform/speechd/speech_service.hpp"
#include "speech/sample_sink.hpp"
#include "speech/sapi5/sapi5_driver.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Split after the hex escape, which would otherwise take in the hex digit c of "cias".
constexpr const char* kSentence =
    "Ol\xE1, bem-vindo ao canal de not\xED"
    "cias.";

// Notes when the first sample and the reset reach it, as a device would see them.
class TimingSink final : public speech::SampleSink {
 public:
  // last_play is updated on every call, and first_play only on the first call after it is cleared.
  int Play(const int16_t*, size_t, int) override {
    last_play = Clock::now();
    if (!first_play) first_play = last_play;
    return 0;
  }
  bool Busy() override { return false; }
  void Reset() override { reset = Clock::now(); }
  void Beep() override {}

  std::optional<Clock::time_point> first_play;
  Clock::time_point last_play;
  Clock::time_point reset;
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// With manual time, each iteration reports only the time from Speak to the first sample. The time
// from stop to silence goes into a separate counter.
void BM_EspeakFirstSample(benchmark::State& state) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  TimingSink sink;
  speech::Sapi5Driver driver(platform::EspeakVoice(), sink);
  if (!driver.Start(1, 0, 0, "")) {
    state.SkipWithError("espeak-ng did not start");
    return;
  }
  double stop_total = 0;
  for (auto _ : state) {
    sink.first_play.reset();
    const auto start = Clock::now();
    driver.Speak(kSentence);
    while (!sink.first_play) driver.Busy(speech::BusyScope::kQueueAndAudio);
    state.SetIterationTime(Seconds(*sink.first_play - start));
    const auto stop = Clock::now();
    driver.Stop();
    // Nothing is handed after the stop; the device is reset as soon as it is asked.
    stop_total += Seconds(std::max(sink.reset, sink.last_play) - stop);
  }
  // The average per iteration, in microseconds.
  state.counters["stop_to_silence_us"] = stop_total / state.iterations() * 1e6;
  driver.Close();
}
BENCHMARK(BM_EspeakFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// A private speech-dispatcher with the espeak-ng module playing into ALSA's null device.
class PrivateDaemon {
 public:
  // Writes a configuration under a temporary folder named after this process's id, then starts the
  // daemon on a socket in that folder. It waits up to 100 × 50 ms = 5 s for the socket, then 200
  // ms more.
  PrivateDaemon() {
    root_ = std::filesystem::temp_directory_path() / ("oraven-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "conf/modules");
    std::filesystem::create_directories(root_ / "log");
    std::ofstream(root_ / "conf/speechd.conf")
        << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
        << "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
        << "DefaultModule espeak-ng\nDefaultLanguage \"pt-BR\"\n";
    std::ofstream(root_ / "conf/modules/espeak-ng.conf") << "\n";
    socket_ = (root_ / "sock").string();
    pid_ = fork();
    if (pid_ == 0) {
      // The child discards its output. If execl fails, _exit(127) ends the child without running
      // the parent's exit handlers or destructors.
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execl("/usr/bin/speech-dispatcher", "speech-dispatcher", "-s", "-t", "0", "-C",
            (root_ / "conf").c_str(), "-c", "unix_socket", "-S", socket_.c_str(), "-L",
            (root_ / "log").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The service reads this address, so it connects to the private daemon.
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_).c_str(), 1);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Stops and reaps the daemon. The error_code overload keeps a failed removal from throwing.
  ~PrivateDaemon() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
  std::string socket_;
  pid_t pid_ = -1;
};

void BM_SpeechDispatcherFirstAudio(benchmark::State& state) {
  PrivateDaemon daemon;
  auto service = platform::SpeechDispatcher();
  if (!service->Open()) {
    state.SkipWithError("speech-dispatcher did not answer");
    return;
  }
  double cancel_total = 0;
  for (auto _ : state) {
    // Reads the begin count before Say. The loop waits for that count to rise, for at most 5 s, so
    // a timed-out round reports about 5 s.
    const uint64_t begun = service->BeginCount();
    const auto start = Clock::now();
    if (!service->Say(kSentence)) {
      state.SkipWithError("speech-dispatcher refused the sentence");
      return;
    }
    while (service->BeginCount() == begun && Clock::now() - start < std::chrono::seconds(5)) {
      service->WaitSilent(std::chrono::milliseconds(0));
      std::this_thread::yield();
    }
    state.SetIterationTime(Seconds(Clock::now() - start));
    const auto stop = Clock::now();
    service->Cancel();
    // Only the time for the Cancel call to return is counted.
    cancel_total += Seconds(Clock::now() - stop);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  state.counters["cancel_reply_us"] = cancel_total / state.iterations() * 1e6;
  service->Close();
}
BENCHMARK(BM_SpeechDispatcherFirstAudio)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
