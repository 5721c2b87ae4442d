// Picks the audio backend from ORAVEN_AUDIO; the only place that knows every backend.
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/sound_host.hpp"
#include "platform/message_queue.hpp"

namespace platform {
namespace {

constexpr std::string_view kCapturePrefix = "capture:";

// The note about a missing sound card is said once per process, not at every device.
void NoteNoSoundCard(const std::string& reason) {
  static std::once_flag said;
  std::call_once(
      said, [&] { std::cerr << "oraven: sem placa de som (" << reason << "); o som fica mudo\n"; });
}

}  // namespace

bool FormatSupported(const PcmFormat& format) {
  return (format.bits_per_sample == 8 || format.bits_per_sample == 16) &&
         (format.channels == 1 || format.channels == 2) && format.samples_per_second >= 100 &&
         format.samples_per_second <= 384000;
}

void ReportBlockDone(int64_t tag, int status) {
  Messages().Post({MessageId::kWaveDone, tag, status});
}

std::unique_ptr<AudioDevice> CreateAudioDevice() {
  const char* wanted = std::getenv("ORAVEN_AUDIO");
  const std::string name = wanted != nullptr ? wanted : "";
  if (name == "null") return CreateNullAudioDevice();
  if (name.starts_with(kCapturePrefix) && name.size() > kCapturePrefix.size()) {
    return CreateCaptureAudioDevice(name.substr(kCapturePrefix.size()));
  }
  if (!name.empty() && name != "sdl") {
    std::cerr << "oraven: ORAVEN_AUDIO=\"" << name << "\" desconhecido; usando sdl\n";
  }
  if (name.empty() && !SoundOutputPossible()) {
    NoteNoSoundCard("nenhuma placa nem servidor de som");
    return CreateNullAudioDevice();
  }
  auto device = CreateSdlAudioDevice();
  if (device) return std::move(device).value();
  NoteNoSoundCard(device.error().Describe());
  return CreateNullAudioDevice();
}

}  // namespace platform
