// Where the built-in voice's sound goes: the wave output, waited for to the end, unless a test
// or a benchmark installs a sink of its own.
#include "speech/diphone/diphone_output.hpp"

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/wave_output.hpp"

namespace speech::diphone {
namespace {

SoundSink& InstalledSink() {
  static SoundSink sink;
  return sink;
}

const SoundSink& WaveOutputSink() {
  static const SoundSink sink = PlayThroughWaveOutput;
  return sink;
}

}  // namespace

bool PlayThroughWaveOutput(std::span<const uint8_t> wave_image) {
  console::PlayWaveImage(wave_image);
  while (console::WaveBusy()) console::WaitMessage();
  return !console::KeyWaiting();
}

void SetSoundSink(SoundSink sink) {
  InstalledSink() = std::move(sink);
}

const SoundSink& CurrentSoundSink() {
  return InstalledSink() ? InstalledSink() : WaveOutputSink();
}

}  // namespace speech::diphone
