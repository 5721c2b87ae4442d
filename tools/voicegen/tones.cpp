// Sounds voicegen makes without a voice: the touch tones and the short chimes of the scripts.
#include "tools/voicegen/tones.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace voicegen {
namespace {

struct Note {
  double start;   // seconds
  double length;  // seconds
  double hz;
  double glide_to;  // Hz at the note's end (0: no glide)
  double gain;
};

// A soft bell: a sine with a weaker octave, a quick attack and an exponential decay.
Signal Render(const std::vector<Note>& notes, double total) {
  Signal s(size_t(total * kOutputRate), 0.0f);
  for (const Note& n : notes) {
    double phase = 0;
    const auto first = size_t(n.start * kOutputRate);
    const auto count = size_t(n.length * kOutputRate);
    for (size_t k = 0; k < count && first + k < s.size(); ++k) {
      const double t = double(k) / kOutputRate;
      const double hz = n.glide_to > 0 ? n.hz + (n.glide_to - n.hz) * t / n.length : n.hz;
      phase += 2 * std::numbers::pi * hz / kOutputRate;
      const double envelope = std::min(1.0, t / 0.004) * std::exp(-t * 5.0 / n.length);
      s[first + k] += float(n.gain * envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase)));
    }
  }
  ScalePeak(s, 0.7f);
  Fade(s, 40);
  return s;
}

}  // namespace

Signal TouchTone(char key) {
  static const char kKeys[] = "123A456B789CX0#D";
  static const double kRows[] = {697, 770, 852, 941};
  static const double kColumns[] = {1209, 1336, 1477, 1633};
  const char* at = std::strchr(kKeys, key);
  if (key == 0 || at == nullptr) return {};
  const long index = at - kKeys;
  Signal s(size_t(0.2 * kOutputRate));
  for (size_t k = 0; k < s.size(); ++k) {
    const double t = double(k) / kOutputRate;
    s[k] = float(0.35 * (std::sin(2 * std::numbers::pi * kRows[index / 4] * t) +
                         std::sin(2 * std::numbers::pi * kColumns[index % 4] * t)));
  }
  Fade(s, 40);
  return s;
}

Signal Chime(std::string_view name) {
  // Each says its event by its shape: rising while something starts, a resolved chord when it
  // ends well, falling for leaving and for downloads.
  if (name == "carregando") return Render({{0, 0.12, 660, 0, 1}, {0.1, 0.16, 880, 0, 1}}, 0.3);
  if (name == "carregou")
    return Render({{0, 0.12, 523, 0, 1}, {0.09, 0.12, 659, 0, 1}, {0.18, 0.25, 784, 0, 1}}, 0.45);
  if (name == "entrou") return Render({{0, 0.25, 1047, 0, 1}, {0.05, 0.2, 1568, 0, 0.4}}, 0.3);
  if (name == "saiu") return Render({{0, 0.12, 880, 0, 1}, {0.1, 0.2, 587, 0, 1}}, 0.32);
  if (name == "repor")
    return Render({{0, 0.06, 1175, 0, 1}, {0.08, 0.06, 1175, 0, 1}, {0.16, 0.1, 1397, 0, 1}}, 0.28);
  if (name == "baixar") return Render({{0, 0.3, 990, 440, 1}}, 0.32);
  if (name == "baixou") return Render({{0, 0.15, 392, 0, 1}, {0.13, 0.25, 262, 0, 1}}, 0.4);
  return {};
}

}  // namespace voicegen
