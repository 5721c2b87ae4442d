// The console's looped square-wave tone (the braille keyboard's mode switch sounds it).
#pragma once

namespace console {

// Starts a looped square wave of `frequency` Hz, stopping any tone that plays.
void StartTone(int frequency);
// Stops the tone; nothing when none plays.
void StopTone();

}  // namespace console
