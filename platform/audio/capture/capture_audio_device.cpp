// The capture audio device: a stream into a capture sink, converting what it is given.
#include <memory>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/capture/capture_converter.hpp"
#include "platform/audio/capture/capture_sink.hpp"

namespace platform {
namespace {

class CaptureAudioDevice : public AudioDevice {
 public:
  explicit CaptureAudioDevice(std::shared_ptr<CaptureSink> sink) : sink_(std::move(sink)) {}
  ~CaptureAudioDevice() override { Close(); }

  std::string_view Name() const override { return "capture"; }
  std::vector<std::string> DeviceNames() override { return {"capture"}; }

  int Open(const PcmFormat& format, int device) override {
    Close();
    if (!FormatSupported(format)) return kAudioBadFormat;
    if (device >= 1) return kAudioBadDeviceId;
    if (!sink_->Ready()) return kAudioNoDriver;
    format_ = format;
    converter_.Start(format);
    stream_ = sink_->AddStream();
    return kAudioOk;
  }

  void Close() override {
    if (stream_ != 0) sink_->RemoveStream(stream_);
    stream_ = 0;
  }
  bool IsOpen() const override { return stream_ != 0; }

  int Queue(std::span<const uint8_t> block, int64_t tag, Repeat repeat) override {
    if (stream_ == 0) return kAudioInvalidHandle;
    std::vector<int16_t> samples;
    samples.reserve(block.size());
    converter_.Convert(block, samples);
    sink_->Queue(stream_, std::move(samples), tag, repeat);
    return kAudioOk;
  }

  void Reset() override {
    if (stream_ == 0) return;
    sink_->Reset(stream_);
    converter_.Start(format_);  // what was held back belongs to the dropped sound
  }

  std::optional<std::chrono::steady_clock::time_point> SoundEndsAt() const override {
    return sink_->SoundEndsAt();
  }

 private:
  std::shared_ptr<CaptureSink> sink_;
  CaptureConverter converter_;
  PcmFormat format_;
  int stream_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateCaptureAudioDevice(const std::string& host_path) {
  return std::make_unique<CaptureAudioDevice>(CaptureSink::ForPath(host_path));
}

}  // namespace platform
