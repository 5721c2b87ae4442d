// An audio device for benchmarks: notes when blocks are handed to it and when the first
// audible sample arrives, reports every block done at once (no real-time pacing, so only the
// system's own delays are measured), and can press a key the moment sound begins.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>

#include "platform/audio/audio_device.hpp"

namespace bench_support {

using Clock = std::chrono::steady_clock;

class RecordingAudioDevice final : public platform::AudioDevice {
 public:
  // Forgets what the last measure saw; `on_first_sound` runs inside the Queue call that
  // hands over the first audible sample.
  void Arm(std::function<void()> on_first_sound = nullptr) {
    first_sound.reset();
    last_queued.reset();
    on_first_sound_ = std::move(on_first_sound);
  }

  std::string_view Name() const override { return "recording"; }
  std::vector<std::string> DeviceNames() override { return {"recording"}; }
  int Open(const platform::PcmFormat& format, int) override {
    if (!platform::FormatSupported(format)) return platform::kAudioBadFormat;
    format_ = format;
    open_ = true;
    return platform::kAudioOk;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

  int Queue(std::span<const uint8_t> block, int64_t tag, platform::Repeat repeat) override {
    const auto handed = Clock::now();
    if (!first_sound && Audible(block)) {
      first_sound = handed;
      if (on_first_sound_) on_first_sound_();
    }
    if (repeat == platform::Repeat::kOnce) platform::ReportBlockDone(tag);
    last_queued = Clock::now();
    return platform::kAudioOk;
  }
  void Reset() override { last_reset = Clock::now(); }

  std::optional<Clock::time_point> first_sound;
  std::optional<Clock::time_point> last_queued;
  Clock::time_point last_reset;

 private:
  // Leading silence (and the faint start of a fade-in) is not sound a listener notices:
  // a sample counts from about -30 dB of full scale.
  bool Audible(std::span<const uint8_t> block) const {
    if (format_.bits_per_sample == 8) {
      for (uint8_t s : block) {
        if (std::abs(static_cast<int>(s) - 128) > 4) return true;
      }
      return false;
    }
    for (size_t i = 0; i + 1 < block.size(); i += 2) {
      const int16_t s = static_cast<int16_t>(block[i] | block[i + 1] << 8);
      if (std::abs(static_cast<int>(s)) > 1000) return true;
    }
    return false;
  }

  platform::PcmFormat format_;
  bool open_ = false;
  std::function<void()> on_first_sound_;
};

}  // namespace bench_support
