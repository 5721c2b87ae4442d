// libmbrola as the Brevo engine uses it: loaded with dlopen, fed phoneme lines, read back as
// 16 kHz samples. Durations are measured on the sound, pitch with an autocorrelation tracker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "tools/mbrola/mbrola_binding.hpp"
#include "tools/mbrola/voice_database.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 16000;

const std::string kDatabase = std::string(ORAVEN_VOICE_DIR) + "/brevotts/br4";

// Opened once per process on first use and shared by every test; the result of Load is not checked
// here, so each test that needs the library first asserts that handle is non-null.
mbrola::Binding& Library() {
  static mbrola::Binding library = [] {
    mbrola::Binding b;
    std::string missing;
    b.Load(ORAVEN_MBROLA_LIBRARY, missing);
    return b;
  }();
  return library;
}

// The zeroed buffer makes the result an empty string when the library writes nothing, and the size
// passed keeps the text within 255 characters plus the terminator.
std::string LastError() {
  char text[256] = {};
  Library().lastErrorStr_MBR(text, sizeof text);
  return text;
}

class MbrolaTest : public testing::Test {
 protected:
  // Each test opens the voice afresh and sets the no-error mask to 0, so a missing diphone is
  // reported as an error unless a test changes the mask itself.
  void SetUp() override {
    ASSERT_NE(Library().handle, nullptr);
    ASSERT_EQ(Library().init_MBR(const_cast<char*>(kDatabase.c_str())), 0) << LastError();
    Library().setNoError_MBR(0);
  }
  void TearDown() override {
    // close_MBR is called only when the symbol was resolved, so teardown after a failed load does
    // not call through a null pointer.
    if (Library().close_MBR) Library().close_MBR();
  }

  // Writes each line as the engine does (with CR LF, reading after each), flushes after the
  // last, and answers every sample. Fails the test on a negative answer.
  std::vector<int16_t> Say(const std::vector<std::string>& lines) {
    std::vector<int16_t> out;
    // 64000 samples is four seconds at 16 kHz; drain repeats the read until it returns 0 or less,
    // so a smaller buffer would only mean more calls.
    std::vector<short> buffer(64000);
    // Called after every write and once after the flush, collecting whatever the library has
    // ready; a negative answer from read_MBR ends the loop like 0 does and is not reported.
    auto drain = [&] {
      for (int n; (n = Library().read_MBR(buffer.data(), int(buffer.size()))) > 0;)
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    };
    for (const std::string& line : lines) {
      std::string text = line + "\r\n";
      EXPECT_GE(Library().write_MBR(text.data()), 0) << line << ": " << LastError();
      drain();
    }
    // Without the flush the last lines would stay unsaid; the drain after it collects their
    // samples.
    EXPECT_GE(Library().flush_MBR(), 0) << LastError();
    drain();
    return out;
  }
};

// Root mean square over samples [from, to); an empty range gives 0 instead of dividing by zero.
double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double e = 0;
  for (size_t k = from; k < to; ++k) e += double(s[k]) * s[k];
  return to > from ? std::sqrt(e / double(to - from)) : 0;
}

// The stretches (in ms) where the sound is not silent, 1 ms resolution: a millisecond is
// sound when any sample in it passes 1 % of the peak.
std::vector<std::pair<double, double>> SoundStretches(const std::vector<int16_t>& s) {
  int peak = 0;
  for (int16_t x : s) peak = std::max(peak, std::abs(int(x)));
  std::vector<std::pair<double, double>> stretches;
  // 16 samples per millisecond; blocks are stepped by whole milliseconds and a block at sample
  // 1600 is reported as 100 ms.
  const size_t ms = kRate / 1000;
  bool in = false;
  for (size_t at = 0; at < s.size(); at += ms) {
    bool loud = false;
    for (size_t k = at; k < std::min(s.size(), at + ms); ++k)
      loud |= std::abs(int(s[k])) > peak / 100;
    if (loud && !in) stretches.push_back({double(at) / ms, 0});
    if (!loud && in) stretches.back().second = double(at) / ms;
    in = loud;
  }
  // Sound that runs to the end of the output is closed at the total length, e.g. 1920 samples give
  // 120 ms.
  if (in) stretches.back().second = double(s.size()) / ms;
  // Close gaps under 15 ms: stop closures inside a word are not pauses.
  std::vector<std::pair<double, double>> merged;
  // A stretch that starts less than 15 ms after the previous one ended extends it: [100,250] then
  // [260,300] become [100,300], while a 70 ms gap such as [100,250] then [320,410] keeps two
  // stretches.
  for (const auto& st : stretches)
    if (!merged.empty() && st.first - merged.back().second < 15)
      merged.back().second = st.second;
    else
      merged.push_back(st);
  return merged;
}

// Pitch in Hz of the 40 ms around `centre` (sample), by normalised autocorrelation: the
// shortest lag whose peak comes within 90 % of the best, refined by a parabola.
double PitchAround(const std::vector<int16_t>& s, size_t centre) {
  // 640 samples, half before centre. The lags also read up to 267 samples past the window, so
  // centre must be at least 320 samples from the start and about 587 samples before the end.
  const size_t window = kRate / 25;
  const size_t from = centre - window / 2;
  // Lags 32 to 266 samples cover 500 Hz down to about 60 Hz (16000 / 266 ≈ 60.2).
  const int min_lag = kRate / 500, max_lag = kRate / 60;
  // Indexed by the lag itself; the extra lags 31 and 267 give the parabola its neighbours at both
  // ends of the range.
  std::vector<double> r(size_t(max_lag + 2), 0);
  for (int lag = min_lag - 1; lag <= max_lag + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t k = 0; k < window; ++k) {
      const double x = s[from + k], y = s[from + k + size_t(lag)];
      xy += x * y, xx += x * x, yy += y * y;
    }
    // Normalised to lie between -1 and 1; a silent stretch gives 0 rather than dividing by zero.
    r[size_t(lag)] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
  }
  const double best = *std::max_element(r.begin() + min_lag, r.begin() + max_lag + 1);
  for (int lag = min_lag; lag <= max_lag; ++lag) {
    const double a = r[size_t(lag - 1)], b = r[size_t(lag)], c = r[size_t(lag + 1)];
    // Taking the first local peak within 90 % of the best avoids multiples of the period: at 200
    // Hz both lag 80 and lag 160 correlate highly, and 80 comes first.
    if (b >= a && b >= c && b >= 0.9 * best) {
      // Vertex of the parabola through the three points, between -0.5 and 0.5 for a local peak:
      // a=0.8, b=0.9, c=0.7 give a shift of -0.167, so lag 80 becomes 79.83 and 200.4 Hz.
      const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
      return kRate / (lag + shift);
    }
  }
  // No qualifying peak gives 0, which fails any comparison with an expected pitch.
  return 0;
}

TEST(MbrolaLibraryTest, ExportsTheTwentyThreeFunctions) {
  // A binding of its own, so the shared one is left as it is; Load puts the text shown on failure
  // into missing.
  mbrola::Binding b;
  std::string missing;
  EXPECT_TRUE(b.Load(ORAVEN_MBROLA_LIBRARY, missing)) << missing;
}

TEST(MbrolaVoiceTest, EveryDiphoneOfTheDefinitionFileIsInTheVoice) {
  mbrola::VoiceDatabase voice;
  std::string error;
  ASSERT_TRUE(mbrola::LoadVoiceDatabase(kDatabase, voice, error)) << error;
  EXPECT_EQ(voice.sample_rate, 16000u);
  std::ifstream dfn(fs::path(ORAVEN_SOURCE_DIR) / "data/brevo/portug.dfn");
  ASSERT_TRUE(dfn);
  int pairs = 0;
  for (std::string line; std::getline(dfn, line);) {
    // Blank lines and lines starting with ';' are skipped; the first two words of any other line
    // are the pair.
    if (line.empty() || line[0] == ';') continue;
    std::string a, b;
    std::istringstream(line) >> a >> b;
    ++pairs;
    const mbrola::Diphone* d = voice.Find(a, b);
    ASSERT_NE(d, nullptr) << a << "-" << b;
    EXPECT_GT(d->mark_count, 0u) << a << "-" << b;
    // A diphone that begins or ends in silence is silent on that side.
    if (a == "_") {
      EXPECT_EQ(voice.samples[d->first_sample], 0) << a << "-" << b;
    }
    if (b == "_") {
      // The pair's last sample is at first_sample + length - 1.
      EXPECT_EQ(voice.samples[d->first_sample + d->length - 1], 0) << a << "-" << b;
    }
  }
  // Guards against a definition file with no pairs, where the loop would pass without checking
  // anything.
  EXPECT_GT(pairs, 0);
}

TEST(MbrolaVoiceTest, VoicedMarksStandOnePeriodApart) {
  // A mark on every other pulse (an octave error of the pitch tracker) would make each grain
  // hold two pulses and the pitch wander.
  mbrola::VoiceDatabase voice;
  std::string error;
  ASSERT_TRUE(mbrola::LoadVoiceDatabase(kDatabase, voice, error)) << error;
  // Period in samples: a natural pitch of 200 Hz gives 80.
  const double period = 16000.0 / voice.natural_pitch;
  EXPECT_GT(voice.natural_pitch, 120u);  // the woman's voice the engine's pitch suits
  EXPECT_LT(voice.natural_pitch, 260u);
  int checked = 0, off = 0;
  for (const mbrola::Diphone& d : voice.diphones) {
    std::vector<uint32_t> spacing;
    for (uint32_t k = 1; k < d.mark_count; ++k) {
      const uint32_t a = voice.marks[d.first_mark + k - 1], b = voice.marks[d.first_mark + k];
      // Only spacings between two neighbouring voiced marks count; the flag bit is masked off both
      // before subtracting positions.
      if ((a & b & mbrola::kVoicedMark) != 0)
        spacing.push_back((b & ~mbrola::kVoicedMark) - (a & ~mbrola::kVoicedMark));
    }
    // Diphones with fewer than four voiced spacings are not judged.
    if (spacing.size() < 4) continue;
    // nth_element puts the median at the middle index without a full sort, so a single stray
    // spacing does not move the value compared.
    std::nth_element(spacing.begin(), spacing.begin() + long(spacing.size() / 2), spacing.end());
    ++checked;
    // With a period of 80 samples, a median outside 64 to 96 counts as off.
    if (std::abs(spacing[spacing.size() / 2] - period) > 0.2 * period) ++off;
  }
  EXPECT_GT(checked, 500);
  EXPECT_LE(off, checked / 100) << off << " of " << checked << " diphones";
}

struct DurationCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::pair<double, double>> sound;  // expected stretches of sound, ms
  double time_ratio = 1;                         // a ";; T=" line stretches everything
};

// Lets gtest print the case name instead of the struct's bytes.
void PrintTo(const DurationCase& c, std::ostream* os) {
  *os << c.name;
}

class MbrolaDurationTest : public MbrolaTest, public testing::WithParamInterface<DurationCase> {};

TEST_P(MbrolaDurationTest, SoundLastsWhatTheLinesAsk) {
  const DurationCase& c = GetParam();
  const std::vector<int16_t> s = Say(c.lines);
  double total = 0;
  for (const std::string& line : c.lines)
    if (line[0] != ';') total += std::stod(line.substr(line.find(' ') + 1));
  // The whole output is exactly as long as the lines, to the sample.
  EXPECT_EQ(s.size(), size_t(std::lround(total * c.time_ratio * kRate / 1000)));
  const auto stretches = SoundStretches(s);
  // The counts must agree before positions are compared; each edge may then be up to 5 ms away.
  ASSERT_EQ(stretches.size(), c.sound.size());
  for (size_t k = 0; k < stretches.size(); ++k) {
    EXPECT_NEAR(stretches[k].first, c.sound[k].first, 5) << "start " << k;
    EXPECT_NEAR(stretches[k].second, c.sound[k].second, 5) << "end " << k;
  }
}

// Consonants with their vowels form one stretch: NasalWord has sound from 60 to 60 + 70 + 160 + 60
// = 350 ms. TimeRatio doubles every length, so the o runs from 100 to 300 ms.
INSTANTIATE_TEST_SUITE_P(
    Lines, MbrolaDurationTest,
    testing::Values(
        DurationCase{"Vowel", {"_ 100", "a 200", "_ 100"}, {{100, 300}}},
        DurationCase{"LongVowel", {"_ 50", "e 730", "_ 60"}, {{50, 780}}},
        DurationCase{"ShortVowel", {"_ 80", "i 45", "_ 80"}, {{80, 125}}},
        DurationCase{"TwoWordsAndAPause",
                     {"_ 100", "a 150", "_ 70", "eh 90", "_ 100"},
                     {{100, 250}, {320, 410}}},
        DurationCase{"FricativeAndVowel", {"_ 50", "s 120", "a 180", "_ 80"}, {{50, 350}}},
        DurationCase{"NasalWord", {"_ 60", "m 70", "an 160", "w 60", "_ 90"}, {{60, 350}}},
        DurationCase{"NoLeadingPause", {"a 120", "_ 100"}, {{0, 120}}},
        DurationCase{"TimeRatio", {";; T=2", "_ 50", "o 100", "_ 50"}, {{100, 300}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct PitchCase {
  const char* name;
  std::string phoneme;
  // Each point is sent after the duration as a percent of the phoneme followed by a pitch in Hz.
  std::vector<std::pair<double, double>> points;  // percent, Hz
};

void PrintTo(const PitchCase& c, std::ostream* os) {
  *os << c.name;
}

class MbrolaPitchTest : public MbrolaTest, public testing::WithParamInterface<PitchCase> {};

// Piecewise linear, held at the first value before the first point and at the last value after the
// last. Rising at 30 % gives 120 + 80 × 0.3 = 144; RiseAndFall at 70 % gives 220 − 90 × 20 / 40 =
// 175. Flat230 has one point, so every percent gives 230.
double Target(const std::vector<std::pair<double, double>>& p, double percent) {
  if (percent <= p.front().first) return p.front().second;
  for (size_t k = 1; k < p.size(); ++k)
    if (percent <= p[k].first)
      return p[k - 1].second + (p[k].second - p[k - 1].second) * (percent - p[k - 1].first) /
                                   (p[k].first - p[k - 1].first);
  return p.back().second;
}

TEST_P(MbrolaPitchTest, PitchFollowsThePoints) {
  const PitchCase& c = GetParam();
  constexpr double kLength = 500, kLead = 100;
  // The Rising line is "e 500 0 120 100 200".
  std::string line = c.phoneme + " " + std::to_string(int(kLength));
  for (const auto& [at, hz] : c.points)
    line += " " + std::to_string(int(at)) + " " + std::to_string(int(hz));
  const std::vector<int16_t> s = Say({"_ 100", line, "_ 100"});
  // 100 + 500 + 100 ms is 11200 samples.
  ASSERT_EQ(s.size(), size_t((kLead + kLength + 100) * kRate / 1000));
  for (double percent : {15.0, 30.0, 50.0, 70.0, 85.0}) {
    // 15 % lands at (100 + 75) × 16 = 2800 and 85 % at 8400, which leaves 2800 samples after it,
    // more than PitchAround reads.
    const size_t centre = size_t((kLead + kLength * percent / 100) * kRate / 1000);
    const double expected = Target(c.points, percent);
    // 5 % of the target: 144 Hz may be off by 7.2.
    EXPECT_NEAR(PitchAround(s, centre), expected, expected * 0.05) << "at " << percent << "%";
  }
}

INSTANTIATE_TEST_SUITE_P(Contours, MbrolaPitchTest,
                         testing::Values(PitchCase{"Flat100", "a", {{0, 100}, {100, 100}}},
                                         PitchCase{"Flat230", "a", {{50, 230}}},
                                         PitchCase{"Rising", "e", {{0, 120}, {100, 200}}},
                                         PitchCase{"Falling", "o", {{0, 260}, {100, 150}}},
                                         PitchCase{
                                             "RiseAndFall", "i", {{10, 140}, {50, 220}, {90, 130}}},
                                         PitchCase{"NasalHigh", "an", {{20, 300}, {80, 250}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MbrolaTest, PitchIsInterpolatedAcrossPhonemes) {
  // Points at the middle of two vowels: halfway between them the pitch is halfway too.
  const std::vector<int16_t> s = Say({"_ 100", "a 300 50 120", "i 300 50 200", "_ 100"});
  // Each point sits at 50 % of a 300 ms vowel, i.e. at 250 and 550 ms.
  const size_t middle = size_t(400 * kRate / 1000);  // the join of the two vowels
  EXPECT_NEAR(PitchAround(s, size_t(250 * kRate / 1000)), 120, 6);
  // 800 samples is 50 ms before the join, at 350 ms, where a straight line from 120 Hz at 250 ms
  // to 200 Hz at 550 ms gives about 146.7 Hz, inside the 7.5 Hz band around 150.
  EXPECT_NEAR(PitchAround(s, middle - 800), 150, 7.5);
  EXPECT_NEAR(PitchAround(s, size_t(550 * kRate / 1000)), 200, 10);
}

TEST_F(MbrolaTest, PausesAreSilent) {
  const std::vector<int16_t> s =
      Say({"_ 200", "k 60", "a 120", "z 80", "a2 90", "_ 150", "b 50", "oh 150", "_ 120"});
  auto silent = [&](double from_ms, double to_ms) {
    const auto from = s.begin() + long(from_ms * kRate / 1000);
    const auto to = s.begin() + long(to_ms * kRate / 1000);
    // Silence here means exact zeros in [from, to), not merely low level.
    return std::all_of(from, to, [](int16_t x) { return x == 0; });
  };
  EXPECT_TRUE(silent(0, 200));
  EXPECT_TRUE(silent(550, 700));
  EXPECT_TRUE(silent(900, 1020));
  // The first a lies from 260 to 380 ms, samples 4160 to 6080.
  EXPECT_GT(Rms(s, size_t(260 * 16), size_t(380 * 16)), 500);  // the first a
}

TEST_F(MbrolaTest, ReadingInSmallPiecesGivesTheSameSound) {
  const std::vector<std::string> lines = {"_ 50", "p 80", "a 150 50 180", "w 60", "_ 50"};
  // Say leaves nothing unread, so the second synthesis below starts clean.
  const std::vector<int16_t> whole = Say(lines);
  for (const std::string& line : lines) {
    // Bare LF this time: equality with whole also shows that the line ending does not change the
    // sound.
    std::string text = line + "\n";
    ASSERT_GE(Library().write_MBR(text.data()), 0);
  }
  ASSERT_GE(Library().flush_MBR(), 0);
  std::vector<int16_t> pieces;
  short buffer[37];
  // 37-sample reads until read returns 0.
  for (int n; (n = Library().read_MBR(buffer, 37)) > 0;)
    pieces.insert(pieces.end(), buffer, buffer + n);
  EXPECT_EQ(pieces, whole);
}

TEST_F(MbrolaTest, CommentsAndFlushLines) {
  // ";" lines are skipped; a "#" line says everything before it without flush_MBR.
  char text[] = "; palavra\r\n;cora\xE7\xE3o\r\n_ 50\r\na 100 50 150\r\n_ 50\r\n#\r\n";
  ASSERT_GE(Library().write_MBR(text), 0) << LastError();
  std::vector<short> buffer(64000);
  EXPECT_EQ(Library().read_MBR(buffer.data(), 64000), 200 * kRate / 1000);
  // A line starting with '#' followed by more text also says what came before: i 60 gives 960
  // samples.
  char more[] = "i 60\n#fim\n";
  ASSERT_GE(Library().write_MBR(more), 0) << LastError();
  EXPECT_EQ(Library().read_MBR(buffer.data(), 64000), 60 * kRate / 1000);
}

TEST_F(MbrolaTest, ResetDropsWhatWasNotRead) {
  char text[] = "_ 50\na 300\n_ 50\n#\n";
  ASSERT_GE(Library().write_MBR(text), 0);
  // The 400 ms written but never read is dropped.
  Library().reset_MBR();
  short buffer[16];
  EXPECT_EQ(Library().read_MBR(buffer, 16), 0);
  // The library keeps working after the reset: 20 + 100 + 20 = 140 ms, 2240 samples.
  EXPECT_EQ(Say({"_ 20", "i 100", "_ 20"}).size(), size_t(140 * 16));
}

struct BadLineCase {
  const char* name;
  const char* line;
};

void PrintTo(const BadLineCase& c, std::ostream* os) {
  *os << c.name;
}

class MbrolaBadLineTest : public MbrolaTest, public testing::WithParamInterface<BadLineCase> {};

TEST_P(MbrolaBadLineTest, IsRefusedWithAText) {
  std::string text = std::string(GetParam().line) + "\r\n";
  EXPECT_LT(Library().write_MBR(text.data()), 0);
  // The refusal must set both the error code and a text.
  EXPECT_LT(Library().lastError_MBR(), 0);
  EXPECT_FALSE(LastError().empty());
  // The library goes on working after the refusal.
  Library().reset_MBR();
  EXPECT_EQ(Say({"_ 20", "a 80", "_ 20"}).size(), size_t(120 * 16));
}

INSTANTIATE_TEST_SUITE_P(Lines, MbrolaBadLineTest,
                         testing::Values(BadLineCase{"DurationNotANumber", "a dez"},
                                         BadLineCase{"NoDuration", "a"},
                                         BadLineCase{"NegativeDuration", "a -20"},
                                         BadLineCase{"PointWithoutPitch", "a 100 50"},
                                         BadLineCase{"ZeroPitch", "a 100 50 0"},
                                         BadLineCase{"UnknownPhoneme", "qq 100"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MbrolaTest, MissingDiphoneFailsUnlessErrorsAreOff) {
  // "p t" is not a pair of the voice.
  std::string lines = "_ 50\np 80\nt 80\na 100\n_ 50\n";
  // Either step may refuse; when write refuses, flush is not called.
  const bool refused = Library().write_MBR(lines.data()) < 0 || Library().flush_MBR() < 0;
  EXPECT_TRUE(refused);
  // The error text names the pair as "p-t".
  EXPECT_NE(LastError().find("p-t"), std::string::npos) << LastError();
  Library().reset_MBR();
  // With this mask the missing pair and the unknown qq stay inside their lengths: 50 + 80 + 80 +
  // 100 + 70 + 50 = 430 ms, 6880 samples.
  Library().setNoError_MBR(-63);
  EXPECT_EQ(Library().getNoError_MBR(), -63);
  // Without errors the pair is patched and an unknown phoneme is silent: the lengths hold.
  EXPECT_EQ(Say({"_ 50", "p 80", "t 80", "a 100", "qq 70", "_ 50"}).size(), size_t(430 * 16));
}

TEST_F(MbrolaTest, OutputRateVolumeAndSampleTypes) {
  EXPECT_EQ(Library().getFreq_MBR(), 16000);
  const std::vector<int16_t> normal = Say({"_ 50", "a 200 50 150", "_ 50"});
  Library().setFreq_MBR(8000);
  EXPECT_EQ(Library().getFreq_MBR(), 8000);
  // At 8000 Hz the same 300 ms gives 2400 samples, give or take 2.
  EXPECT_NEAR(double(Say({"_ 50", "a 200 50 150", "_ 50"}).size()), 300 * 8, 2);
  // Restores 16 kHz so the volume measurement below is taken at the same rate as normal.
  Library().setFreq_MBR(16000);
  Library().setVolumeRatio_MBR(0.5f);
  EXPECT_FLOAT_EQ(Library().getVolumeRatio_MBR(), 0.5f);
  const std::vector<int16_t> soft = Say({"_ 50", "a 200 50 150", "_ 50"});
  // Both outputs contain the same silences, so halving the volume halves the RMS of the whole
  // output.
  EXPECT_NEAR(Rms(soft, 0, soft.size()), Rms(normal, 0, normal.size()) / 2, 2);
  Library().setVolumeRatio_MBR(1.0f);
  char text[] = "_ 10\na 50\n_ 10\n#\n";
  ASSERT_GE(Library().write_MBR(text), 0);
  std::vector<unsigned char> bytes(2000);
  // 70 ms gives 1120 samples; this read takes 500 of them.
  EXPECT_EQ(Library().readtype_MBR(bytes.data(), 500, 2), 500);  // mu-law, one byte each
  // The remaining 620 samples come out in type 1.
  EXPECT_EQ(Library().readtype_MBR(bytes.data(), 2000, 1), 70 * 16 - 500);
  // An unknown sample type is refused with a negative answer.
  EXPECT_LT(Library().readtype_MBR(bytes.data(), 10, 9), 0);
}

// G.711 decoding, to check the library's mu-law and A-law bytes against its 16-bit samples.
int DecodeMuLaw(uint8_t byte) {
  // The byte is inverted; bits 4 to 6 give the exponent, the low four bits the mantissa, and a set
  // top bit means negative. Byte 0xFF decodes to 0.
  const int u = uint8_t(~byte), exponent = (u >> 4) & 7, mantissa = u & 0x0F;
  const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
  return u & 0x80 ? -magnitude : magnitude;
}

int DecodeALaw(uint8_t byte) {
  // The XOR flips a fixed set of bits; here a set top bit means positive. Byte 0xD5 gives a =
  // 0x80, exponent 0 and mantissa 0, so +8.
  const int a = byte ^ 0x55, exponent = (a >> 4) & 7, mantissa = a & 0x0F;
  const int magnitude =
      exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
  return a & 0x80 ? magnitude : -magnitude;
}

TEST_F(MbrolaTest, CompandedSamplesDecodeToTheLinearOnes) {
  const std::vector<std::string> lines = {"_ 10", "a 200 50 180", "s 100", "_ 10"};
  const std::vector<int16_t> linear = Say(lines);
  struct Case {
    int type;
    int (*decode)(uint8_t);
  };
  for (const Case c : {Case{2, DecodeMuLaw}, Case{3, DecodeALaw}}) {
    // Each sample type starts from a reset library and the same lines, ended by '#' instead of a
    // flush.
    Library().reset_MBR();
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    text += "#\n";
    ASSERT_GE(Library().write_MBR(text.data()), 0);
    // Ten bytes more than needed, so a longer output shows up as a count mismatch.
    std::vector<uint8_t> bytes(linear.size() + 10);
    ASSERT_EQ(Library().readtype_MBR(bytes.data(), int(bytes.size()), c.type), int(linear.size()));
    for (size_t k = 0; k < linear.size(); ++k) {
      // The step of the companded scale grows with the magnitude: 1/16 of it, and 32 near 0.
      const int tolerance = std::max(32, std::abs(int(linear[k])) / 16);
      ASSERT_NEAR(c.decode(bytes[k]), linear[k], tolerance) << "type " << c.type << " at " << k;
    }
  }
}

TEST_F(MbrolaTest, RenamedPhonemesAndDescriptions) {
  std::string rename = "A a E eh", clone = "i ii";
  // This opens the voice again on top of SetUp's init; afterwards A, E and ii are accepted as
  // phoneme names.
  ASSERT_EQ(
      Library().init_rename_MBR(const_cast<char*>(kDatabase.c_str()), rename.data(), clone.data()),
      0);
  // 20 + 100 + 100 + 100 + 20 = 340 ms, 5440 samples.
  EXPECT_EQ(Say({"_ 20", "A 100", "E 100", "ii 100", "_ 20"}).size(), size_t(340 * 16));
  char info[200] = {};
  EXPECT_GT(Library().getDatabaseInfo_MBR(info, sizeof info, 0), 0);
  EXPECT_NE(std::string(info).find("br4"), std::string::npos);
  // An index beyond the descriptions gives 0.
  EXPECT_EQ(Library().getDatabaseInfo_MBR(info, sizeof info, 99), 0);
  EXPECT_GT(Library().getVersion_MBR(info, sizeof info), 0);
}

TEST_F(MbrolaTest, PhonesFromAParser) {
  struct Queue {
    std::vector<void*> phones;
    size_t next = 0;
  } queue;
  auto make = [](const char* name, float ms) {
    return Library().init_Phone(const_cast<char*>(name), ms);
  };
  // The '#' phone of 0 ms ends the utterance, so a single read gets all 300 ms, 4800 samples.
  queue.phones = {make("_", 50), make("a", 200), make("_", 50), make("#", 0)};
  // Pitch point at 50 % of the a, measured below at 150 ms (sample 2400), the middle of the a from
  // 50 to 250 ms.
  Library().appendf0_Phone(queue.phones[1], 50, 180);
  struct {
    void* context;
    void* (*next_phone)(void*);
  } parser{&queue, [](void* q) -> void* {
             auto* queue = static_cast<Queue*>(q);
             // Hands out the prepared phones one per call, then nullptr once the queue is spent.
             return queue->next < queue->phones.size() ? queue->phones[queue->next++] : nullptr;
           }};
  Library().setParser_MBR(&parser);
  std::vector<short> buffer(64000);
  const int n = Library().read_MBR(buffer.data(), 64000);
  // queue and parser are locals, so the parser is cleared before they go out of scope.
  Library().setParser_MBR(nullptr);
  ASSERT_EQ(n, 300 * 16);
  EXPECT_NEAR(PitchAround(std::vector<int16_t>(buffer.begin(), buffer.begin() + n), 150 * 16), 180,
              9);
}

// Database files that init_MBR must refuse, made from the real voice.
struct BrokenCase {
  const char* name;
  void (*spoil)(std::string& bytes);
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

// Not derived from MbrolaTest: there is no SetUp init, so the only database handed to init_MBR is
// the broken one.
class MbrolaBrokenDatabaseTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(MbrolaBrokenDatabaseTest, InitFailsWithAText) {
  ASSERT_NE(Library().handle, nullptr);
  std::ifstream in(kDatabase, std::ios::binary);
  // Reads the whole voice file into memory so each case spoils its own copy.
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  GetParam().spoil(bytes);
  // A name of its own: the cases run side by side in separate processes.
  const fs::path path = fs::path(testing::TempDir()) /
                        ("br4-estragado-" + std::string(GetParam().name) + "-" + std::to_string(getpid()));
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  // The broken file must be refused with a negative code.
  EXPECT_LT(Library().init_MBR(const_cast<char*>(path.c_str())), 0);
  EXPECT_LT(Library().lastError_MBR(), 0);
  EXPECT_FALSE(LastError().empty());
  // Nothing is open: phoneme lines are refused.
  char line[] = "a 100\n";
  EXPECT_LT(Library().write_MBR(line), 0);
  // Removed only if the test gets this far.
  fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MbrolaBrokenDatabaseTest,
    testing::Values(
        BrokenCase{"Empty", [](std::string& b) { b.clear(); }},
        BrokenCase{"NotAVoice", [](std::string& b) { b = "RIFF....WAVEfmt qualquer coisa"; }},
        BrokenCase{"Truncated", [](std::string& b) { b.resize(b.size() / 2); }},
        BrokenCase{"LongerThanItsHeaderSays", [](std::string& b) { b += "xx"; }},
        BrokenCase{"WrongVersion", [](std::string& b) { b[8] = 9; }},
        // The first record's sample count (after magic, header and two names) made huge.
        BrokenCase{"RecordOutsideTheSamples", [](std::string& b) { b[40 + 8 + 4 + 3] = 0x7F; }},
        // The first record's boundary past its own length.
        BrokenCase{"BoundaryPastTheEnd", [](std::string& b) { b[40 + 8 + 8 + 3] = 0x7F; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MbrolaInitTest, MissingDatabaseFailsWithAText) {
  ASSERT_NE(Library().handle, nullptr);
  char path[] = "/nao/existe/br4";
  // The error text must contain the path that was given.
  EXPECT_LT(Library().init_MBR(path), 0);
  EXPECT_NE(LastError().find("/nao/existe/br4"), std::string::npos) << LastError();
  short buffer[8];
  // With no voice open, read and flush both answer negative.
  EXPECT_LT(Library().read_MBR(buffer, 8), 0);
  EXPECT_LT(Library().flush_MBR(), 0);
}

}  // namespace
