// The Portuguese engine's intonation and timing as a listener hears them: sentences go through
// the whole chain (text, phonemes, prosody, the build's libmbrola and its voice br4) into a WAV
// file, and a pitch track by autocorrelation checks that every question ends rising and every
// statement falling whatever the stress of the last word, that sentences are not monotone, and
// that little silence follows the last sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "platform/library/shared_library.hpp"
#include "speech/brevo/brevo_engine.hpp"
#include "speech/speech_host.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace speech::brevo {
namespace {

namespace fs = std::filesystem;
using testing_support::W;

constexpr int kRate = kMbrolaRate;
constexpr int kFrame = kRate / 40;  // 25 ms: two periods of the lowest pitch tracked
constexpr int kHop = kRate / 100;   // 10 ms
constexpr double kLowestPitch = 80.0, kHighestPitch = 450.0;

double Semitones(double from, double to) {
  return 12.0 * std::log2(to / from);
}

// F0 in hertz of each 10 ms frame, 0 where the frame is silent or unvoiced.
std::vector<double> PitchTrack(const std::vector<int16_t>& samples) {
  double peak = 1;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(double(s)));
  const int shortest = int(kRate / kHighestPitch), longest = int(kRate / kLowestPitch);
  std::vector<double> track;
  for (size_t start = 0; start + kFrame + longest < samples.size(); start += kHop) {
    const int16_t* x = samples.data() + start;
    double energy = 0;
    for (int i = 0; i < kFrame; ++i) energy += double(x[i]) * x[i];
    if (std::sqrt(energy / kFrame) < 0.05 * peak) {
      track.push_back(0);
      continue;
    }
    std::vector<double> r(size_t(longest) + 2, 0.0);
    for (int lag = shortest; lag <= longest + 1; ++lag) {
      double cross = 0, shifted = 0;
      for (int i = 0; i < kFrame; ++i) {
        cross += double(x[i]) * x[i + lag];
        shifted += double(x[i + lag]) * x[i + lag];
      }
      r[size_t(lag)] = cross / std::sqrt(energy * shifted + 1e-9);
    }
    const double best = *std::max_element(r.begin() + shortest, r.begin() + longest + 1);
    // The first peak close to the best one: a multiple of the period correlates as well.
    int lag = shortest;
    for (int k = shortest + 1; k < longest; ++k) {
      if (r[size_t(k)] >= 0.9 * best && r[size_t(k)] >= r[size_t(k - 1)] &&
          r[size_t(k)] >= r[size_t(k + 1)]) {
        lag = k;
        break;
      }
    }
    track.push_back(best > 0.5 && lag > shortest ? double(kRate) / lag : 0);
  }
  return track;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[size_t(p * double(values.size() - 1))];
}

struct Contour {
  double median = 0;      // Hz, voiced frames
  double span = 0;        // semitones between the 10th and the 90th percentile
  double ending = 0;      // Hz, the last voiced frames within the last 300 ms of sound
  double silence_ms = 0;  // after the last sound
};

Contour Measure(const std::vector<int16_t>& samples) {
  Contour c;
  int peak = 1;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
  size_t last = samples.size();
  while (last > 0 && std::abs(int(samples[last - 1])) < peak / 50) --last;
  c.silence_ms = double(samples.size() - last) * 1000.0 / kRate;
  const std::vector<double> track = PitchTrack(samples);
  std::vector<double> voiced, ending;
  const double end_frame = double(last) / kHop;
  for (size_t i = 0; i < track.size(); ++i) {
    if (track[i] == 0) continue;
    voiced.push_back(track[i]);
    if (double(i) + double(kFrame) / kHop >= end_frame - 30) ending.push_back(track[i]);
  }
  if (voiced.size() < 10 || ending.empty()) return c;
  c.median = Percentile(voiced, 0.5);
  c.span = Semitones(Percentile(voiced, 0.1), Percentile(voiced, 0.9));
  // The last five voiced frames: the pitch the sentence ends on.
  ending.erase(ending.begin(), ending.end() - std::min<long>(5, long(ending.size())));
  c.ending = Percentile(ending, 0.5);
  return c;
}

std::vector<int16_t> WavSamples(const std::string& bytes) {
  std::vector<int16_t> samples;
  if (bytes.size() <= 44) return samples;
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

class BrevoIntonation : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Host();
    SpeechHost host = saved_;
    host.read_registry = [](std::string_view, std::string_view) {
      return std::optional<std::string>();
    };
    host.show_message = [](std::string_view m) { ADD_FAILURE() << m; };
    SetSpeechHost(host);
    fs::create_directories(home_.Path("c/telmar/brevotts"));
    fs::create_symlink(fs::path(ORAVEN_VOICE_DIR) / "brevotts/br4",
                       home_.Path("c/telmar/brevotts/br4"));
  }
  void TearDown() override { SetSpeechHost(saved_); }

  // The text spoken at rate 0 and pitch 0 into a WAV file; its samples.
  std::vector<int16_t> Speak(const std::string& utf8) {
    BrevoEngine engine;
    engine.open_library = [] {
      auto library = platform::OpenSharedLibrary(ORAVEN_MBROLA_LIBRARY);
      return library ? std::move(library.value()) : nullptr;
    };
    engine.output_file = "c:\\frase.wav";
    const std::string data = std::string(ORAVEN_SOURCE_DIR) + "/data/brevo/portug.";
    EXPECT_TRUE(StartBrevo(engine, "br4", data + "nrl", data + "exc", data + "abr", data + "pro",
                           data + "dfn"));
    engine.factors = {0.8, 1.0};
    EXPECT_TRUE(SpeakUtterance(engine, W(utf8)));
    CloseBrevo(engine);
    return WavSamples(testing_support::ReadFile(home_.Path("c/frase.wav")));
  }

  test_support::TempHome home_;
  SpeechHost saved_;
};

// Each sentence as a question and as a statement; the last words are stressed on the last
// syllable, on the one before it, and on the third from the end.
constexpr const char* kSentences[] = {
    "Você vem amanhã",      "Está aqui",         "Quer café",
    "Ela viu você",         "Tem um jacaré",     "Ele dorme no sofá",
    "Ele vai para o Pará",  "Ele vai falar",     "Tem papel",
    "Esse é o nome",        "Ela está em casa",  "Você leu o livro",
    "Ele comprou um carro", "Vão para a escola", "Abriu a janela",
    "Ele é médico",         "Gosta de música",   "Trocou a lâmpada",
    "Falou em público",     "Comprou o jornal",
};

TEST_F(BrevoIntonation, QuestionsEndRisingStatementsFallingWithWordAccentsAndShortSilence) {
  std::vector<double> spans;
  for (const char* sentence : kSentences) {
    for (const bool question : {true, false}) {
      const std::string text = std::string(sentence) + (question ? "?" : ".");
      const Contour c = Measure(Speak(text));
      ASSERT_GT(c.median, 0) << text << ": no voiced sound";
      const double end = Semitones(c.median, c.ending);
      if (question) {
        EXPECT_GE(end, 2.0) << text << ": ends at " << c.ending << " Hz, median " << c.median;
      } else {
        EXPECT_LE(end, -2.0) << text << ": ends at " << c.ending << " Hz, median " << c.median;
      }
      EXPECT_LE(c.silence_ms, 150.0) << text;
      spans.push_back(c.span);
    }
  }
  EXPECT_GE(Percentile(spans, 0.5), 3.5) << "median pitch span in semitones";
}

// A pause inside the utterance stays as its punctuation asks; only the end is shortened.
TEST_F(BrevoIntonation, PunctuationInsideTheUtteranceKeepsItsPause) {
  const auto samples = Speak("Menu principal. Carregando lista.");
  int peak = 1;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
  size_t longest = 0, run = 0;
  for (const int16_t s : samples) {
    run = std::abs(int(s)) < peak / 50 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GE(double(longest) * 1000 / kRate, 250.0) << "the full stop's pause between sentences";
}

}  // namespace
}  // namespace speech::brevo
