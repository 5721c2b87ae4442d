// The SDL audio device: SDL2 audio on the default output or a named one, fed by our own
// callback from our own queue. The device buffer is kept to about 10 ms (at most 512
// frames), so a reset, which only stops supplying samples, is heard within milliseconds.
// SDL's callback thread touches nothing but this queue and posts done reports.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/audio/audio_device.hpp"
#include "platform/library/sdl_library.hpp"

namespace platform {
namespace {

// Frames of SDL's buffer for a rate: a power of two near 10 ms, between 128 and 512.
Uint16 BufferFrames(int rate) {
  Uint16 frames = 128;
  while (frames < 512 && frames * 100 < rate) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

// SDL's audio is started once for the whole process and never stopped: stopping it joins the
// thread that watches for new sound cards, which (with ALSA) sleeps in 100 ms steps and reads
// the whole ALSA configuration once more before it ends. A program on a host without a sound
// card stopped it after every device that did not open, a tenth of a second each time.
bool SdlAudioStarted() {
  static const bool started =
      LoadedSdl() != nullptr && Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return started;
}

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() : started_(SdlAudioStarted()) {}
  ~SdlAudioDevice() override { Close(); }

  bool Started() const { return started_; }
  std::string_view Name() const override { return "sdl"; }

  std::vector<std::string> DeviceNames() override {
    std::vector<std::string> names;
    if (!started_) return names;
    const int count = Sdl().SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      const char* name = Sdl().SDL_GetAudioDeviceName(i, 0);
      names.emplace_back(name != nullptr ? name : "");
    }
    return names;
  }

  int Open(const PcmFormat& format, int device) override;
  void Close() override;
  bool IsOpen() const override { return id_ != 0; }
  int Queue(std::span<const uint8_t> block, int64_t tag, Repeat repeat) override;
  void Reset() override;

 private:
  struct Block {
    std::vector<uint8_t> bytes;
    size_t offset = 0;
    int64_t tag = 0;
    Repeat repeat = Repeat::kOnce;
  };

  static void Feed(void* self, Uint8* stream, int length);
  void Fill(Uint8* stream, size_t length);
  void DropAll();

  const bool started_;
  SDL_AudioDeviceID id_ = 0;
  uint8_t silence_ = 0;
  std::mutex mutex_;
  std::deque<Block> blocks_;
};

int SdlAudioDevice::Open(const PcmFormat& format, int device) {
  Close();
  if (!started_) return kAudioNoDriver;
  if (!FormatSupported(format)) return kAudioBadFormat;
  std::string name;
  if (device >= 0) {
    const auto names = DeviceNames();
    if (device >= static_cast<int>(names.size())) return kAudioBadDeviceId;
    name = names[static_cast<size_t>(device)];
  }
  SDL_AudioSpec want{};
  want.freq = format.samples_per_second;
  want.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = BufferFrames(format.samples_per_second);
  want.callback = &SdlAudioDevice::Feed;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to what the hardware takes, so we feed our own format.
  id_ = Sdl().SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
  if (id_ == 0) return kAudioNoDriver;
  silence_ = have.silence;
  Sdl().SDL_PauseAudioDevice(id_, 0);
  return kAudioOk;
}

void SdlAudioDevice::Close() {
  // Closing waits for the callback, which takes mutex_: never hold it here.
  if (id_ != 0) Sdl().SDL_CloseAudioDevice(id_);
  id_ = 0;
  DropAll();
}

int SdlAudioDevice::Queue(std::span<const uint8_t> block, int64_t tag, Repeat repeat) {
  if (id_ == 0) return kAudioInvalidHandle;
  std::lock_guard lock(mutex_);
  if (block.empty() && repeat == Repeat::kLoop) return kAudioOk;
  blocks_.push_back(Block{std::vector<uint8_t>(block.begin(), block.end()), 0, tag, repeat});
  return kAudioOk;
}

void SdlAudioDevice::Reset() {
  DropAll();
}

void SdlAudioDevice::DropAll() {
  std::lock_guard lock(mutex_);
  for (const Block& block : blocks_) {
    if (block.repeat == Repeat::kOnce) ReportBlockDone(block.tag);
  }
  blocks_.clear();
}

void SdlAudioDevice::Feed(void* self, Uint8* stream, int length) {
  static_cast<SdlAudioDevice*>(self)->Fill(stream, static_cast<size_t>(length));
}

// Runs on SDL's audio thread.
void SdlAudioDevice::Fill(Uint8* stream, size_t length) {
  std::lock_guard lock(mutex_);
  size_t filled = 0;
  while (filled < length && !blocks_.empty()) {
    Block& block = blocks_.front();
    const size_t take = std::min(length - filled, block.bytes.size() - block.offset);
    std::memcpy(stream + filled, block.bytes.data() + block.offset, take);
    filled += take;
    block.offset += take;
    if (block.offset < block.bytes.size()) continue;
    if (block.repeat == Repeat::kLoop) {
      block.offset = 0;
      continue;
    }
    ReportBlockDone(block.tag);
    blocks_.pop_front();
  }
  std::memset(stream + filled, silence_, length - filled);
}

}  // namespace

Result<std::unique_ptr<AudioDevice>> CreateSdlAudioDevice() {
  auto device = std::make_unique<SdlAudioDevice>();
  // A sound card is there when the default output opens for an ordinary format.
  const int opened = device->Started() ? device->Open({22050, 16, 1}, -1) : kAudioNoDriver;
  if (opened != kAudioOk) {
    return Error::WithCode(0, LoadedSdl() != nullptr ? Sdl().SDL_GetError() : "libSDL2 not found");
  }
  device->Close();
  return std::unique_ptr<AudioDevice>(std::move(device));
}

}  // namespace platform
