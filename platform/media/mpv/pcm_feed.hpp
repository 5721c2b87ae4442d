// The PCM feed: carries a media player's sound into the capture file. A second mpv core
// writes raw PCM (16-bit mono at 22 050 Hz) into a named pipe; the feed's thread reads it at
// the real-time pace and queues it on a capture audio device, so media is mixed into the
// capture file with speech and tones. The small pipe is what paces that core.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "platform/audio/audio_device.hpp"

namespace platform {

class PcmFeed {
 public:
  static constexpr int kRate = 22050;

  // A feed into the capture file `capture_path`; null when the pipe cannot be made.
  static std::unique_ptr<PcmFeed> Start(const std::string& capture_path);
  ~PcmFeed();

  // The pipe mpv writes to (its ao-pcm-file).
  const std::string& PipePath() const { return pipe_path_; }
  // While muted, what mpv writes is read and dropped (a paused or closing player); what was
  // queued is dropped at once. Returns once the feed has done it.
  void SetMuted(bool muted);
  // Drops what waits in the pipe and on the device (the sound before a seek).
  void Flush();
  // Whether sound was queued lately: what mpv wrote is still being heard.
  bool Sounding() const;
  // The amplitude of what is queued from now on, 0 to 1 (the media's volume).
  void SetGain(double gain);

  PcmFeed(std::unique_ptr<AudioDevice> device, std::string folder, std::string pipe_path, int pipe_fd,
          int wake_fd);

 private:
  void Run();
  void Request(int what);
  void Serve(int what);
  void DrainPipe();
  void Scale(std::span<uint8_t> bytes) const;

  std::unique_ptr<AudioDevice> device_;
  std::string folder_;
  std::string pipe_path_;
  int pipe_fd_ = -1;
  int wake_fd_ = -1;

  std::mutex mutex_;
  std::condition_variable served_;
  int requests_ = 0;  // bits of kFlush, kMute, kUnmute, kStop waiting for the thread
  uint64_t asked_ = 0;
  uint64_t done_ = 0;
  std::atomic<bool> muted_{false};
  bool starting_ = true;  // the feed's thread: no sound queued since the last unmute
  std::atomic<double> gain_{1.0};
  std::atomic<int64_t> heard_until_{0};  // steady clock, nanoseconds
  std::thread thread_;
};

}  // namespace platform
