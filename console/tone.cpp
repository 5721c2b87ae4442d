// The looped square-wave tone, played on an audio stream of its own beside the wave output,
// as the system's sounds and its tone always played side by side.
#include "console/tone.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/console.hpp"
#include "platform/audio/wave_file.hpp"
#include "console/wave_output.hpp"
#include "platform/audio/audio_device.hpp"

namespace console {
namespace {

constexpr int kToneRate = 11025;
constexpr size_t kHeaderSize = 44;

struct ToneState {
  std::unique_ptr<platform::AudioDevice> device;
  std::vector<uint8_t> image;  // present only while a tone plays
  bool end_hook = false;
};

// Never destroyed, like the wave output's state: the tone stops at the program's end.
ToneState& Tone() {
  static auto* state = new ToneState;
  return *state;
}

void WriteHeader(std::vector<uint8_t>& image, uint32_t data_bytes) {
  const auto header = platform::WaveHeader(platform::MonoPcm(kToneRate, 8), data_bytes);
  std::copy(header.begin(), header.end(), image.begin());
}

}  // namespace

std::vector<uint8_t> BuildToneImage(int frequency) {
  if (frequency < 1) return {};
  // Above the sample rate a period has no samples; the highest tone it can hold stands in.
  const int64_t f = std::min(frequency, kToneRate);
  const int64_t period = kToneRate / f;
  std::vector<uint8_t> image(kToneImageSize, 0);
  uint8_t* samples = image.data() + kHeaderSize;
  // Period k spans from its start to the next one's, so uneven periods leave no gap.
  int64_t written = 0;
  for (int64_t k = 0;; ++k) {
    const int64_t start = k * kToneRate / f;
    if (static_cast<int64_t>(kHeaderSize) + start > kToneRate - period) break;
    const int64_t end = (k + 1) * kToneRate / f;
    for (int64_t i = start; i < end; ++i) samples[i] = i - start < period / 2 ? 96 : 160;
    written = end;
  }
  if (written > 0) samples[written - 1] = 128;
  WriteHeader(image, static_cast<uint32_t>(written));
  return image;
}

void StartTone(int frequency) {
  StopTone();
  ToneState& t = Tone();
  t.image = BuildToneImage(frequency);
  const auto data = platform::LocateWaveData(t.image);
  if (!data || data->size == 0) {
    t.image.clear();
    return;
  }
  if (!t.device) t.device = platform::CreateAudioDevice();
  const platform::PcmFormat format{kToneRate, 8, 1};
  if (t.device->Open(format, WaveDeviceNumber()) != platform::kAudioOk) {
    t.image.clear();
    return;
  }
  if (!t.end_hook) AtProgramEnd(StopTone);
  t.end_hook = true;
  t.device->Queue(std::span(t.image).subspan(data->offset, data->size), 0, platform::Repeat::kLoop);
}

void StopTone() {
  ToneState& t = Tone();
  if (t.image.empty()) return;
  if (t.device) t.device->Close();
  t.image.clear();
  t.image.shrink_to_fit();
}

void ResetToneForTests() {
  StopTone();
  ToneState& t = Tone();
  t.device.reset();
  t.end_hook = false;
}

}  // namespace console
