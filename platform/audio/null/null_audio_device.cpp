// The null audio device: every block is done the moment it is queued, and nothing sounds.
#include "platform/audio/audio_device.hpp"

namespace platform {
namespace {

class NullAudioDevice : public AudioDevice {
 public:
  std::string_view Name() const override { return "null"; }
  std::vector<std::string> DeviceNames() override { return {}; }

  int Open(const PcmFormat& format, int) override {
    if (!FormatSupported(format)) return kAudioBadFormat;
    open_ = true;
    return kAudioOk;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

  int Queue(std::span<const uint8_t>, int64_t tag, Repeat repeat) override {
    if (!open_) return kAudioInvalidHandle;
    if (repeat == Repeat::kOnce) ReportBlockDone(tag);
    return kAudioOk;
  }
  void Reset() override {}

 private:
  bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateNullAudioDevice() {
  return std::make_unique<NullAudioDevice>();
}

}  // namespace platform
