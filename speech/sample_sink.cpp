// The WAV file sink, and the lead-in silence test shared by the engines.
#include "speech/sample_sink.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "platform/audio/wave_file.hpp"
#include "platform/files/file_stream.hpp"

namespace speech {
namespace {

// Below this a sample is taken as the synthesizer's lead-in silence (about -54 dBFS).
constexpr int kAudibleLevel = 64;

class FileSink final : public SampleSink {
 public:
  explicit FileSink(platform::Stream file) : file_(std::move(file)) {
    WriteHeader(0);
  }
  ~FileSink() override { Finish(); }
  int Play(const int16_t* samples, size_t count, int samples_per_second) override {
    rate_ = samples_per_second;
    for (size_t i = 0; i < count; ++i) {
      const auto value = static_cast<uint16_t>(samples[i]);
      const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
      Put(bytes, 2);
    }
    data_bytes_ += count * 2;
    return failed_ ? 1 : 0;
  }
  bool Busy() override { return false; }
  void Reset() override {}
  void Beep() override {}
  bool RealTime() const override { return false; }
  // The sizes are known only at the end: the header is written again then.
  void Finish() override {
    if (!file_) return;
    if (std::fseek(file_.get(), 0, SEEK_SET) != 0) failed_ = true;
    WriteHeader(static_cast<uint32_t>(data_bytes_));
    (void)platform::CloseStream(std::move(file_));  // nothing is left to tell it to
  }

 private:
  void WriteHeader(uint32_t data_bytes) {
    const auto header = platform::WaveHeader(platform::MonoPcm(static_cast<uint32_t>(rate_), 16), data_bytes);
    Put(reinterpret_cast<const char*>(header.data()), header.size());
  }

  // A failed write is kept, as a stream's error state is, for Play to report.
  void Put(const char* bytes, size_t count) {
    if (!failed_ && std::fwrite(bytes, 1, count, file_.get()) != count) failed_ = true;
  }

  platform::Stream file_;
  bool failed_ = false;
  size_t data_bytes_ = 0;
  int rate_ = 22050;
};

}  // namespace

std::unique_ptr<SampleSink> WavFileSink(const std::string& host_path) {
  auto file = platform::OpenStream(host_path, platform::StreamMode::kReplace);
  if (!file) return nullptr;
  return std::make_unique<FileSink>(std::move(*file));
}

size_t FirstAudibleSample(const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (std::abs(samples[i]) >= kAudibleLevel) return i;
  }
  return count;
}

}  // namespace speech
