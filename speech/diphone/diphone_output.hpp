// Where the built-in voice's sound goes: the device the speech host plays whole images on
// (the wave output, waited for to the end), unless a test or a benchmark installs a sink of
// its own.
#pragma once

#include "speech/diphone/unit_synthesizer.hpp"

namespace speech::diphone {

// Replaces the sink of the running voice and of every later start; an empty sink restores the
// speech host's device.
void SetSoundSink(SoundSink sink);
const SoundSink& CurrentSoundSink();

}  // namespace speech::diphone
