// The capture sink: one WAV file (16-bit mono, 22 050 Hz) and the clock that plays into it.
// Streams queue converted samples; a mixer thread takes them at the real-time pace in frames
// of 5 ms, sums the streams that sound, and appends the frames. While no stream has
// anything to play the clock stops, so idle time leaves no silence in the file. The header
// is rewritten after every frame: the file is a valid WAV whenever the program ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.hpp"

namespace platform {

class CaptureSink {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFrameSamples = 110;  // 5 ms at 22 050 Hz

  // The sink of a file, made (and the file emptied) by the first stream that names it; it
  // lives as long as the process, so later streams append to the same file.
  static std::shared_ptr<CaptureSink> ForPath(const std::string& host_path);
  ~CaptureSink();

  bool Ready() const { return fd_ >= 0; }
  int AddStream();
  void RemoveStream(int stream);  // drops and reports what it still holds
  void Queue(int stream, std::vector<int16_t> samples, int64_t tag, Repeat repeat);
  void Reset(int stream);
  Clock::time_point SoundEndsAt();

  explicit CaptureSink(const std::string& host_path);

 private:
  struct Block {
    std::vector<int16_t> samples;
    size_t offset = 0;
    int64_t tag = 0;
    Repeat repeat = Repeat::kOnce;
  };
  struct Stream {
    std::deque<Block> blocks;
    std::vector<int64_t> played;  // finished blocks whose frame is still sounding
  };

  void Run();
  bool AnySound() const;
  size_t MixFrame(std::vector<int32_t>& mix);
  void Pull(Stream& stream, std::vector<int32_t>& mix, size_t& longest);
  void Append(const std::vector<int32_t>& mix, size_t count);
  void ReportPlayed();
  static void ReportAll(Stream& stream);

  int fd_ = -1;
  uint64_t data_bytes_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<int, Stream> streams_;
  int next_stream_ = 1;
  bool stopping_ = false;
  Clock::time_point sound_end_{};
  std::thread mixer_;
};

}  // namespace platform
