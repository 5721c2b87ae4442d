// Where the built-in voice's sound goes: the device the speech host plays whole images on,
// unless a test or a benchmark installs a sink of its own.
#include "speech/diphone/diphone_output.hpp"

#include "speech/speech_host.hpp"

namespace speech::diphone {
namespace {

SoundSink& InstalledSink() {
  static SoundSink sink;
  return sink;
}

// Asks the host at each image, so a host installed after the voice started is used.
const SoundSink& HostDevice() {
  static const SoundSink sink = [](std::span<const uint8_t> image) {
    return Host().play_image(image);
  };
  return sink;
}

}  // namespace

void SetSoundSink(SoundSink sink) {
  InstalledSink() = std::move(sink);
}

const SoundSink& CurrentSoundSink() {
  return InstalledSink() ? InstalledSink() : HostDevice();
}

}  // namespace speech::diphone
