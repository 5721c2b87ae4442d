// Fixtures of the media and sound tests: tones made with sox, a local HTTP server on
// 127.0.0.1 (tests/data/media/http_server.py) and measures of captured sound.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.hpp"

extern char** environ;

namespace media_test {

// Makes `path` (its format from the extension: .wav, .ogg, ...) with a sine of `frequency`
// Hz lasting `seconds`, at `rate` Hz with `channels` channels. False when sox failed.
inline bool MakeTone(const std::string& path, double seconds, int frequency, int rate = 44100,
                     int channels = 2) {
  const std::string command = "sox -q -n -r " + std::to_string(rate) + " -c " +
                              std::to_string(channels) + " '" + path + "' synth " +
                              std::to_string(seconds) + " sine " + std::to_string(frequency) +
                              " vol 0.5 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// The test server, started in one of its modes ("serve DIR", "close", "404", "silent") and
// killed when the object goes.
class HttpServer {
 public:
  explicit HttpServer(std::vector<std::string> mode) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> args = {"python3", ORAVEN_SOURCE_DIR "/tests/data/media/http_server.py"};
    args.insert(args.end(), mode.begin(), mode.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* from = fdopen(out[0], "r");
    char line[64] = {};
    if (from != nullptr && std::fgets(line, sizeof line, from) != nullptr) {
      std::sscanf(line, "PORT %d", &port_);
    }
    if (from != nullptr) std::fclose(from);
  }
  ~HttpServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// The dominant frequency of `samples` at `rate` Hz, from the autocorrelation's strongest lag
// between 50 and 2000 Hz: robust to harmonics (a piano's note), accurate to a few hertz.
inline double Pitch(const std::vector<int16_t>& samples, int rate = 22050) {
  const size_t n = std::min<size_t>(samples.size(), 8192);
  if (n < 1024) return 0;
  const size_t min_lag = static_cast<size_t>(rate / 2000);
  const size_t max_lag = static_cast<size_t>(rate / 50);
  std::vector<double> r(max_lag + 2, 0.0);
  for (size_t lag = min_lag; lag <= max_lag + 1; ++lag) {
    double sum = 0;
    for (size_t i = 0; i + lag < n; ++i) sum += double(samples[i]) * samples[i + lag];
    r[lag] = sum / double(n - lag);
  }
  // The first peak that reaches 80 % of the highest: the fundamental, not a multiple of it.
  double highest = 0;
  for (size_t lag = min_lag + 1; lag <= max_lag; ++lag) highest = std::max(highest, r[lag]);
  for (size_t lag = min_lag + 1; lag <= max_lag; ++lag) {
    if (r[lag] >= 0.8 * highest && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      // Parabolic interpolation between neighbouring lags.
      const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
      const double shift = (a - c) / (2 * (a - 2 * b + c));
      return rate / (double(lag) + (std::isfinite(shift) ? shift : 0));
    }
  }
  return 0;
}

// Root mean square of a stretch of samples.
inline double Rms(const std::vector<int16_t>& samples, size_t from = 0, size_t count = SIZE_MAX) {
  const size_t end = std::min(samples.size(), count == SIZE_MAX ? samples.size() : from + count);
  if (end <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < end; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(end - from));
}

// Waits, checking `done` every 20 ms, at most `limit`; true when it came.
template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace media_test
