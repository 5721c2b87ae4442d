// The audio device: plays queued PCM blocks in order and reports each one done through the
// process's message queue, as the wave output and the console tone need it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct PcmFormat {
  int samples_per_second = 11025;
  int bits_per_sample = 8;
  int channels = 1;

  int FrameBytes() const { return channels * bits_per_sample / 8; }
  bool operator==(const PcmFormat&) const = default;
};

// Error numbers of the device, the ones the wave output hands on to its callers.
enum AudioError : int {
  kAudioOk = 0,
  kAudioFailed = 1,
  kAudioBadDeviceId = 2,
  kAudioInvalidHandle = 5,
  kAudioNoDriver = 6,
  kAudioNoMemory = 7,
  kAudioBadFormat = 32,
  kAudioStillPlaying = 33,
};

// 8 or 16 bits, 1 or 2 channels, a rate a sound server accepts.
bool FormatSupported(const PcmFormat& format);

enum class Repeat {
  kOnce,  // played once, then reported done
  kLoop,  // played over and over until Reset; never reported
};

// One output stream. Every block played once is reported exactly once, as a message
// MessageId::kWaveDone with w = the block's tag and l = 0 (or an AudioError when the block
// could not be played), posted to platform::Messages() from whatever thread plays it.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  virtual std::string_view Name() const = 0;  // the backend: "sdl", "capture", "null"
  virtual std::vector<std::string> DeviceNames() = 0;

  // Opens output number `device` (-1: the default) for `format`, closing what was open.
  virtual int Open(const PcmFormat& format, int device) = 0;
  // Drops what is queued (reported done) and closes.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Copies the block (whole frames of the open format) behind those queued.
  virtual int Queue(std::span<const uint8_t> block, int64_t tag, Repeat repeat) = 0;
  // Stops at once and drops everything queued; each dropped block is reported done before
  // this returns, so a pump right after sees every report.
  virtual void Reset() = 0;

  // Optional: when the sound handed to the listener so far ends (the capture device knows).
  virtual std::optional<std::chrono::steady_clock::time_point> SoundEndsAt() const {
    return std::nullopt;
  }
};

// The backend named by ORAVEN_AUDIO: "sdl" (the default), "capture:FILE.wav" or "null". When
// SDL finds no sound card, one line goes to standard error (once) and the device is null. By
// default a host that cannot have sound (sound_host.hpp) gets the null device without SDL
// being loaded; "sdl" named in ORAVEN_AUDIO always tries it.
std::unique_ptr<AudioDevice> CreateAudioDevice();

std::unique_ptr<AudioDevice> CreateNullAudioDevice();
// `host_path`: the WAV file that keeps what is played (UTF-8 host path).
std::unique_ptr<AudioDevice> CreateCaptureAudioDevice(const std::string& host_path);
// Null when SDL's audio cannot start or no output device opens; `reason` then says why.
Result<std::unique_ptr<AudioDevice>> CreateSdlAudioDevice();

// Posts the done report of a block (any thread).
void ReportBlockDone(int64_t tag, int status = kAudioOk);

}  // namespace platform
