// Pitch marks for the br4 voice: one mark on each glottal pulse of voiced stretches, marks
// every 5 ms elsewhere; and the 22 050 Hz to 16 000 Hz conversion the voice needs.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/voicegen/signal.hpp"

namespace voicegen {

struct PitchMark {
  int at = 0;
  bool voiced = false;
};

// Windowed-sinc interpolation from `from` Hz to `to` Hz, low-passed below the lower Nyquist.
Signal Resample(const Signal& s, int from, int to);

// The period of the voice in samples, estimated over the whole signal (0 when unvoiced).
// espeak-ng speaks the carriers on one flat pitch, so one period serves the whole signal.
int OverallPeriod(const Signal& s, int rate);

// Marks in sample order. Voiced marks sit on the largest peak of each period.
std::vector<PitchMark> FindPitchMarks(const Signal& s, int rate, int period);

}  // namespace voicegen
