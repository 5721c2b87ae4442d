// An audio device for tests: records what it is asked to play and reports blocks done when
// the test says so, at once, or from a thread of its own like a real card.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.hpp"

namespace console_test {

struct PlayedBlock {
  std::vector<uint8_t> bytes;
  int64_t tag;
};

enum class Completion {
  kByTest,      // CompleteOldest reports blocks done
  kAtOnce,      // done the moment it is queued
  kBackground,  // a thread of the device reports one block every 2 ms
};

// What the device saw; shared, because the wave output owns the device.
struct DeviceLog {
  std::mutex mutex;
  std::vector<platform::PcmFormat> opens;
  std::vector<PlayedBlock> blocks;
  std::deque<int64_t> outstanding;
  size_t most_outstanding = 0;
  int resets = 0;
  std::vector<std::string> names;

  std::vector<uint8_t> AllBytes() {
    std::lock_guard lock(mutex);
    std::vector<uint8_t> all;
    for (const auto& b : blocks) all.insert(all.end(), b.bytes.begin(), b.bytes.end());
    return all;
  }
  // Reports the oldest block done (false when none is outstanding).
  bool CompleteOldest(int status = platform::kAudioOk) {
    std::lock_guard lock(mutex);
    if (outstanding.empty()) return false;
    platform::ReportBlockDone(outstanding.front(), status);
    outstanding.pop_front();
    return true;
  }
};

class FakeAudioDevice : public platform::AudioDevice {
 public:
  FakeAudioDevice(std::shared_ptr<DeviceLog> log, Completion completion)
      : log_(std::move(log)), completion_(completion) {
    if (completion_ == Completion::kBackground) {
      worker_ = std::thread([this] {
        while (!stop_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          log_->CompleteOldest();
        }
      });
    }
  }
  ~FakeAudioDevice() override {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
  }

  std::string_view Name() const override { return "fake"; }
  std::vector<std::string> DeviceNames() override { return log_->names; }
  int Open(const platform::PcmFormat& format, int) override {
    if (!platform::FormatSupported(format)) return platform::kAudioBadFormat;
    std::lock_guard lock(log_->mutex);
    log_->opens.push_back(format);
    open_ = true;
    return platform::kAudioOk;
  }
  void Close() override {
    Reset();
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  int Queue(std::span<const uint8_t> block, int64_t tag, platform::Repeat) override {
    std::lock_guard lock(log_->mutex);
    log_->blocks.push_back({std::vector<uint8_t>(block.begin(), block.end()), tag});
    if (completion_ == Completion::kAtOnce) {
      platform::ReportBlockDone(tag);
      return platform::kAudioOk;
    }
    log_->outstanding.push_back(tag);
    log_->most_outstanding = std::max(log_->most_outstanding, log_->outstanding.size());
    return platform::kAudioOk;
  }
  void Reset() override {
    std::lock_guard lock(log_->mutex);
    ++log_->resets;
    for (int64_t tag : log_->outstanding) platform::ReportBlockDone(tag);
    log_->outstanding.clear();
  }

 private:
  std::shared_ptr<DeviceLog> log_;
  Completion completion_;
  bool open_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace console_test
