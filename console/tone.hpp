// The console's tone: a square wave played in a loop until stopped (the braille keyboard's
// mode switch sounds it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace console {

constexpr size_t kToneImageSize = 11071;

// The tone's WAV image, 11 071 bytes: 8-bit mono at 11 025 Hz, periods of 11025 div f
// samples, the first half of each at 96 and the rest at 160, the last sample at 128. The
// header's sizes count only the samples written. Empty for a frequency below 1.
std::vector<uint8_t> BuildToneImage(int frequency);

// Stops any tone, then plays the tone of `frequency` in a loop on its own audio stream.
void StartTone(int frequency);
// Stops the tone; nothing when none plays.
void StopTone();

// Stops the tone and forgets its audio stream, so the next tone opens the device ORAVEN_AUDIO
// names then (each test its own capture file) and hooks its stop to the new console's end.
void ResetToneForTests();

}  // namespace console
