// Pitch marks for the br4 voice, found by normalised autocorrelation and peak picking.
#include "tools/voicegen/pitch_marks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace voicegen {
namespace {

constexpr double kMinPitch = 60, kMaxPitch = 400;
constexpr double kVoicedCorrelation = 0.55;

// Normalised autocorrelation of the window starting at `at` for one lag.
double Correlation(const Signal& s, size_t at, size_t window, size_t lag) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t k = 0; k < window && at + k + lag < s.size(); ++k) {
    const double x = s[at + k], y = s[at + k + lag];
    xy += x * y, xx += x * x, yy += y * y;
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

double Energy(const Signal& s, size_t at, size_t window) {
  double e = 0;
  for (size_t k = at; k < std::min(s.size(), at + window); ++k) e += s[k] * s[k];
  return e / double(window);
}

}  // namespace

Signal Resample(const Signal& s, int from, int to) {
  constexpr int kHalfTaps = 16;
  const double ratio = double(from) / to;
  const double cutoff = 0.45 * std::min(1.0, 1.0 / ratio);  // of the input rate
  Signal out(size_t(double(s.size()) / ratio));
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = double(n) * ratio;
    const long centre = long(std::floor(t));
    double acc = 0;
    for (long k = centre - kHalfTaps + 1; k <= centre + kHalfTaps; ++k) {
      if (k < 0 || k >= long(s.size())) continue;
      const double x = t - double(k);
      const double sinc =
          x == 0 ? 2 * cutoff
                 : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
      const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / kHalfTaps);
      acc += s[size_t(k)] * sinc * window;
    }
    out[n] = float(acc);
  }
  return out;
}

int OverallPeriod(const Signal& s, int rate) {
  const size_t window = size_t(rate / 25), hop = size_t(rate / 100);
  const size_t min_lag = size_t(rate / kMaxPitch), max_lag = size_t(rate / kMinPitch);
  // The loudest frames are the vowels: their best lags, by vote.
  std::vector<std::pair<double, size_t>> frames;
  for (size_t at = 0; at + window + max_lag < s.size(); at += hop)
    frames.emplace_back(Energy(s, at, window), at);
  std::sort(frames.rbegin(), frames.rend());
  frames.resize(std::min<size_t>(frames.size(), 5));
  std::vector<size_t> lags;
  for (const auto& [energy, at] : frames) {
    std::vector<double> r(max_lag + 2, 0.0);
    double best_r = 0;
    for (size_t lag = min_lag - 1; lag <= max_lag + 1; ++lag)
      best_r = std::max(best_r, r[lag] = Correlation(s, at, window, lag));
    if (best_r < kVoicedCorrelation) continue;
    // Two periods correlate about as well as one: the shortest lag that comes near the best
    // is the period, not a multiple of it.
    for (size_t lag = min_lag; lag <= max_lag; ++lag)
      if (r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1] && r[lag] >= 0.9 * best_r) {
        lags.push_back(lag);
        break;
      }
  }
  if (lags.empty()) return 0;
  std::nth_element(lags.begin(), lags.begin() + long(lags.size() / 2), lags.end());
  return int(lags[lags.size() / 2]);
}

std::vector<PitchMark> FindPitchMarks(const Signal& s, int rate, int period) {
  const int step = rate / 200;  // unvoiced marks every 5 ms
  std::vector<PitchMark> marks;
  if (period <= 0) {
    for (int at = 0; at < int(s.size()); at += step) marks.push_back({at, false});
    return marks;
  }
  // Voicing per hop: energy and correlation at the voice's period (give or take 20 %).
  const size_t window = size_t(std::max(2 * period, rate / 50)), hop = size_t(period);
  double peak_energy = 0;
  for (size_t at = 0; at < s.size(); at += hop)
    peak_energy = std::max(peak_energy, Energy(s, at, window));
  std::vector<bool> voiced((s.size() + hop - 1) / hop, false);
  for (size_t f = 0; f < voiced.size(); ++f) {
    const size_t at = f * hop;
    if (Energy(s, at, window) < peak_energy * 0.004) continue;
    double best = 0;
    for (int lag = period * 8 / 10; lag <= period * 12 / 10; ++lag)
      best = std::max(best, Correlation(s, at, window, size_t(lag)));
    voiced[f] = best > kVoicedCorrelation;
  }
  auto is_voiced = [&](long at) {
    return at >= 0 && at < long(s.size()) && voiced[size_t(at) / hop];
  };
  auto peak_in = [&](long from, long to) {
    from = std::max(0L, from), to = std::min(long(s.size()), to);
    long best = from;
    for (long k = from; k < to; ++k)
      if (s[size_t(k)] > s[size_t(best)]) best = k;
    return best;
  };
  long at = 0;
  while (at < long(s.size())) {
    if (!is_voiced(at)) {
      marks.push_back({int(at), false});
      at += step;
      continue;
    }
    // A voiced stretch: the first pulse, then one each period, each on its own peak.
    long mark = peak_in(at, at + period);
    bool any = false;
    while (mark < long(s.size()) && is_voiced(mark)) {
      marks.push_back({int(mark), true});
      any = true;
      const long expected = mark + period;
      mark = peak_in(expected - period / 5, expected + period / 5 + 1);
      if (mark <= marks.back().at) break;
    }
    if (!any) {
      marks.push_back({int(at), false});
      at += step;
      continue;
    }
    at = marks.back().at + std::max(step, period);
  }
  return marks;
}

}  // namespace voicegen
