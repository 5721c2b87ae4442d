// The WAV file sink, and the lead-in silence test shared by the engines.
#include "speech/sample_sink.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

#include "platform/audio/wave_file.hpp"

namespace speech {
namespace {

// Below this a sample is taken as the synthesizer's lead-in silence (about -54 dBFS).
constexpr int kAudibleLevel = 64;

class FileSink final : public SampleSink {
 public:
  explicit FileSink(std::ofstream file) : file_(std::move(file)) {
    WriteHeader(0);
  }
  ~FileSink() override { Finish(); }
  int Play(const int16_t* samples, size_t count, int samples_per_second) override {
    rate_ = samples_per_second;
    for (size_t i = 0; i < count; ++i) {
      const auto value = static_cast<uint16_t>(samples[i]);
      const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
      file_.write(bytes, 2);
    }
    data_bytes_ += count * 2;
    return file_ ? 0 : 1;
  }
  bool Busy() override { return false; }
  void Reset() override {}
  void Beep() override {}
  bool RealTime() const override { return false; }
  // The sizes are known only at the end: the header is written again then.
  void Finish() override {
    if (!file_.is_open()) return;
    file_.seekp(0);
    WriteHeader(static_cast<uint32_t>(data_bytes_));
    file_.close();
  }

 private:
  void WriteHeader(uint32_t data_bytes) {
    const auto header = platform::WaveHeader(platform::MonoPcm(static_cast<uint32_t>(rate_), 16), data_bytes);
    file_.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  }

  std::ofstream file_;
  size_t data_bytes_ = 0;
  int rate_ = 22050;
};

}  // namespace

std::unique_ptr<SampleSink> WavFileSink(const std::string& host_path) {
  std::ofstream file(host_path, std::ios::binary | std::ios::trunc);
  if (!file) return nullptr;
  return std::make_unique<FileSink>(std::move(file));
}

size_t FirstAudibleSample(const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (std::abs(samples[i]) >= kAudibleLevel) return i;
  }
  return count;
}

}  // namespace speech
