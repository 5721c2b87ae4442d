// Helpers of the audio device tests: collecting done reports from the message queue and
// reading WAV and raw files back.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_queue.hpp"

namespace audio_test {

// Looks every few milliseconds until `happened`, at most a minute: a test waits for the sound
// it needs, however busy the machine, and a sound that never comes fails instead of hanging.
template <typename Happened>
bool WaitUntil(Happened happened) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!happened()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Takes over the process's message queue for the test and collects done reports.
class DoneReports {
 public:
  DoneReports() {
    platform::Messages().SetSource(nullptr);
    platform::Messages().SetHandler([this](const platform::Message& m) {
      if (m.id == platform::MessageId::kWaveDone) tags.push_back(m.w);
    });
    platform::Messages().PumpAll();
    tags.clear();
  }
  ~DoneReports() { platform::Messages().SetHandler(nullptr); }

  // Pumps until `count` reports have come, at most `limit`.
  bool WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (tags.size() < count && std::chrono::steady_clock::now() < deadline) {
      platform::Messages().WaitMessage(std::chrono::milliseconds(20));
      platform::Messages().PumpAll();
    }
    return tags.size() >= count;
  }
  void Pump() { platform::Messages().PumpAll(); }

  std::vector<int64_t> tags;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The samples of a 16-bit capture file, after checking its header is whole and consistent.
inline std::vector<int16_t> CaptureSamples(const std::filesystem::path& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  std::vector<int16_t> samples;
  if (b.size() < 44) return samples;
  const uint32_t data = Le32(b, 40);
  if (Le32(b, 4) != 36 + data || b.size() < 44 + data) return {};
  for (size_t i = 44; i + 1 < 44 + data; i += 2) {
    samples.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
  }
  return samples;
}

}  // namespace audio_test
