// voicegen's own signal processing: silence trimming, halving the sample rate behind a
// low-pass filter, levelling, short fades, and 8-bit conversion.
#include "tools/voicegen/signal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace voicegen {

// Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
Signal FromPcm16(const std::vector<int16_t>& samples) {
  Signal s(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) s[i] = samples[i] / 32768.0f;
  return s;
}

Signal TrimSilence(const Signal& s, float threshold, int margin) {
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::fabs(x));
  if (peak == 0) return {};
  // The threshold is relative to the peak, so quiet and loud takes trim alike; for example,
  // threshold 0.03 with peak 0.5 gives level 0.015. The margin is then clamped to both ends.
  const float level = threshold * peak;
  size_t first = 0, last = s.size();
  while (first < s.size() && std::fabs(s[first]) < level) ++first;
  while (last > first && std::fabs(s[last - 1]) < level) --last;
  first = first > size_t(margin) ? first - margin : 0;
  last = std::min(s.size(), last + margin);
  return Signal(s.begin() + long(first), s.begin() + long(last));
}

Signal HalveRate(const Signal& s) {
  constexpr int kTaps = 63;
  constexpr double kCutoff = 4800.0 / 22050.0;  // of the input rate
  // Computed once, with a Blackman window, and normalised to sum 1 so DC passes at unity gain;
  // inputs past either end count as zero.
  static const std::vector<float> taps = [] {
    std::vector<float> t(kTaps);
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      const double m = k - (kTaps - 1) / 2.0;
      const double sinc =
          m == 0 ? 2 * kCutoff
                 : std::sin(2 * std::numbers::pi * kCutoff * m) / (std::numbers::pi * m);
      const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * k / (kTaps - 1)) +
                            0.08 * std::cos(4 * std::numbers::pi * k / (kTaps - 1));
      t[k] = float(sinc * window);
      sum += t[k];
    }
    for (float& x : t) x = float(x / sum);
    return t;
  }();
  // Output i is centred on input 2i, so an odd last sample is dropped.
  Signal out(s.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    double acc = 0;
    for (int k = 0; k < kTaps; ++k) {
      const long at = long(2 * i) + k - (kTaps - 1) / 2;
      if (at >= 0 && at < long(s.size())) acc += taps[k] * s[size_t(at)];
    }
    out[i] = float(acc);
  }
  return out;
}

void Level(Signal& s, float rms, float peak_limit) {
  double energy = 0;
  float peak = 0;
  for (float x : s) energy += x * x, peak = std::max(peak, std::fabs(x));
  if (s.empty() || energy == 0) return;
  float gain = rms / float(std::sqrt(energy / s.size()));
  // The gain is the smaller of the two limits: a target RMS of 0.16 with a current RMS of 0.08
  // asks for 2, but a peak of 0.6 with a limit of 0.9 allows 1.5.
  gain = std::min(gain, peak_limit / peak);
  for (float& x : s) x *= gain;
}

void ScalePeak(Signal& s, float peak) {
  float max = 0;
  for (float x : s) max = std::max(max, std::fabs(x));
  if (max > 0)
    for (float& x : s) x *= peak / max;
}

void Fade(Signal& s, int samples) {
  // The ramp is capped at half the signal so the two ramps never overlap; the outermost samples
  // become 0.
  const int n = std::min<int>(samples, int(s.size() / 2));
  for (int k = 0; k < n; ++k) {
    const float g = float(k) / float(n);
    s[size_t(k)] *= g;
    s[s.size() - 1 - size_t(k)] *= g;
  }
}

std::vector<uint8_t> ToUnsigned8(const Signal& s) {
  std::vector<uint8_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = uint8_t(std::clamp(std::lround(s[i] * 127.0f) + 128, 0L, 255L));
  return out;
}

}  // namespace voicegen
