// voicegen's own signal processing: silence trimming, halving the sample rate behind a
// low-pass filter, levelling, short fades, and 8-bit conversion.
#pragma once

#include <cstdint>
#include <vector>

namespace voicegen {

using Signal = std::vector<float>;  // -1 to 1

Signal FromPcm16(const std::vector<int16_t>& samples);
// Drops leading and trailing stretches quieter than `threshold` of the peak, keeping a
// margin of `margin` samples.
Signal TrimSilence(const Signal& s, float threshold, int margin);
// 22050 Hz to 11025 Hz: a 63-tap windowed-sinc low-pass at 4.8 kHz, then every other sample.
Signal HalveRate(const Signal& s);
// Scales to the given RMS level, limited so that the peak stays at `peak_limit`.
void Level(Signal& s, float rms, float peak_limit);
void ScalePeak(Signal& s, float peak);
void Fade(Signal& s, int samples);
std::vector<uint8_t> ToUnsigned8(const Signal& s);

}  // namespace voicegen
