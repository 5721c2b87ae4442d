// Where the built-in voice's sound goes: the wave output, waited for to the end, unless a test
// or a benchmark installs a sink of its own.
#pragma once

#include "speech/diphone/unit_synthesizer.hpp"

namespace speech::diphone {

// Plays the image through the wave output and waits, pumping messages, until it has been
// heard; answers false when a key cut it off.
bool PlayThroughWaveOutput(std::span<const uint8_t> wave_image);

// Replaces the sink of the running voice and of every later start; an empty sink restores the
// wave output.
void SetSoundSink(SoundSink sink);
const SoundSink& CurrentSoundSink();

}  // namespace speech::diphone
