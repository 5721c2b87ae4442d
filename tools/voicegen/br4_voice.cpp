// The br4 voice of libmbrola, made from carrier words spoken by libespeak-ng.
//
// For the pair A-B the carrier is A and B with a vowel or a consonant on each side ("a p l 'a
// t a" for p-l), stressed on the pair's own vowel where it has one, spoken on one flat pitch.
// The phoneme events give A's and B's extent; the diphone runs from the middle of A to the
// middle of B. A pause side is exact silence. Pairs espeak-ng does not say as asked are
// joined from A's half of another A-x diphone and B's half of another y-B diphone.
#include "tools/voicegen/br4_voice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/mbrola/voice_database.hpp"
#include "tools/voicegen/pitch_marks.hpp"

namespace voicegen {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 16000;
constexpr int kCarrierWordsPerMinute = 150;
// A woman's voice speaking at about 200 Hz: near the engine's usual pitch (230 Hz by default),
// so overlap-add seldom moves the pitch far from the recorded one.
constexpr char kCarrierVoice[] = "pt-br+f4";
constexpr int kCarrierPitch = 62;
constexpr int kPauseSamples = kRate * 30 / 1000;  // silence on a pause side of a diphone
constexpr int kMargin = kRate / 40;               // the longest half grain libmbrola lays

enum class Kind { Pause, Vowel, Weak, Consonant };

// Full vowels take the stress; weak ones (reduced vowels, glides) never do.
Kind KindOf(const std::string& mnemonic) {
  static const std::set<std::string> vowels = {"a", "E",  "e",  "i",  "O",  "o",
                                               "u", "&~", "e~", "i~", "o~", "u~"};
  static const std::set<std::string> weak = {"&", "U", "y", "w", "I"};
  if (mnemonic == "_") return Kind::Pause;
  if (vowels.count(mnemonic)) return Kind::Vowel;
  return weak.count(mnemonic) ? Kind::Weak : Kind::Consonant;
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r"), last = s.find_last_not_of(" \t\r");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": n\xC3\xA3o abre");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsNameChar(char c) {
  return c == '2' || c == '@' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Carrier {
  std::string mnemonics;  // "[[...]]"
  size_t first = 0;       // index of A (or of B when A is a pause) among the phonemes
};

// `split` puts a syllable break between A and B, which keeps espeak-ng from merging them
// into one diphthong ("aU") or one long sound ("**").
Carrier CarrierFor(const std::string& a, const std::string& b, bool split) {
  std::vector<std::string> tokens;
  const Kind ka = KindOf(a), kb = KindOf(b);
  const bool glide = a == "y" || a == "w" || a == "I";
  if (ka == Kind::Consonant) tokens = {"a"};
  if (ka == Kind::Vowel || (ka == Kind::Weak && !glide)) tokens = {"t"};
  if (glide) tokens = {"t", "a"};
  Carrier carrier;
  carrier.first = tokens.size();
  if (ka != Kind::Pause) tokens.push_back(a);
  if (kb != Kind::Pause) tokens.push_back(b);
  if (kb == Kind::Consonant) tokens.push_back("a");
  if (kb == Kind::Vowel || kb == Kind::Weak) tokens.insert(tokens.end(), {"t", "a"});
  // The stress goes on the pair's own full vowel, else on the first full vowel around it.
  size_t stressed = tokens.size();
  for (size_t k = carrier.first; k < std::min(tokens.size(), carrier.first + 2); ++k)
    if (stressed == tokens.size() && KindOf(tokens[k]) == Kind::Vowel) stressed = k;
  for (size_t k = 0; k < tokens.size() && stressed == tokens.size(); ++k)
    if (KindOf(tokens[k]) == Kind::Vowel) stressed = k;
  carrier.mnemonics = "[[";
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (split && k == carrier.first + 1 && ka != Kind::Pause) carrier.mnemonics += "|";
    carrier.mnemonics += (k == stressed ? "'" : "") + tokens[k];
  }
  carrier.mnemonics += "]]";
  return carrier;
}

// A diphone with `kMargin` samples of its carrier on each side, for the grains that reach
// past its ends; `boundary` and the marks count from the end of the first margin.
struct Cut {
  std::vector<float> samples;
  std::vector<PitchMark> marks;
  int length = 0;
  int boundary = 0;
};

// The phonemes as spoken: their mnemonics and starts in 16 kHz samples. Modifier events
// (";") belong to the phoneme before them.
std::vector<PhonemeEvent> Phonemes(const std::vector<PhonemeEvent>& events, double scale) {
  std::vector<PhonemeEvent> out;
  for (const PhonemeEvent& e : events)
    if (!e.name.empty() && e.name != ";")
      out.push_back({e.name, int(std::lround(e.sample * scale))});
  return out;
}

// espeak-ng starts a stop's event at its burst and counts the closure into the phoneme
// before it. The stop takes its closure back: its start moves to where the sound fell
// quiet (below a fifth of the loudest 5 ms of the phoneme before), keeping at least a third
// of that phoneme; a stop after the leading silence takes 40 ms of it.
void GiveStopsTheirClosure(std::vector<PhonemeEvent>& ph, const Signal& s) {
  static const std::set<std::string> stops = {"p", "b", "t", "d", "k", "g", "tS", "dZ"};
  const int frame = kRate / 200;
  auto rms = [&](int at) {
    double e = 0;
    for (int k = std::max(at, 0); k < std::min(at + frame, int(s.size())); ++k)
      e += s[size_t(k)] * s[size_t(k)];
    return std::sqrt(e / frame);
  };
  for (size_t k = 0; k < ph.size(); ++k) {
    if (!stops.count(ph[k].name)) continue;
    if (k == 0) {
      ph[k].sample = std::max(0, ph[k].sample - kRate / 25);
      continue;
    }
    const int previous = ph[k - 1].sample, limit = previous + (ph[k].sample - previous) / 3;
    double loudest = 0;
    for (int at = previous; at + frame <= ph[k].sample; at += frame)
      loudest = std::max(loudest, rms(at));
    int start = ph[k].sample;
    while (start - frame >= limit && rms(start - frame) < loudest / 5) start -= frame;
    ph[k].sample = start;
  }
}

// Cuts A-B out of one carrier, or answers false when espeak-ng did not say the pair.
bool CutDiphone(EspeakVoice& voice, const std::string& ma, const std::string& mb, bool split,
                Cut& cut) {
  const Carrier carrier = CarrierFor(ma, mb, split);
  std::vector<PhonemeEvent> events;
  const Signal spoken =
      FromPcm16(voice.SpeakFlat(carrier.mnemonics, kCarrierWordsPerMinute, kCarrierPitch, events));
  const Signal s = Resample(spoken, voice.sample_rate(), kRate);
  std::vector<PhonemeEvent> ph = Phonemes(events, double(kRate) / voice.sample_rate());
  GiveStopsTheirClosure(ph, s);
  const bool pause_a = ma == "_", pause_b = mb == "_";
  const size_t i = carrier.first;  // A's index, or B's when A is a pause
  auto is_pause = [&](size_t k) { return k >= ph.size() || ph[k].name[0] == '_'; };
  if (pause_a ? (i >= ph.size() || ph[i].name != mb)
              : (i >= ph.size() || ph[i].name != ma ||
                 (pause_b ? !is_pause(i + 1) : (i + 1 >= ph.size() || ph[i + 1].name != mb))))
    return false;
  auto start = [&](size_t k) { return k < ph.size() ? ph[k].sample : int(s.size()); };
  int from, to, boundary;
  if (pause_a) {
    boundary = start(i);
    from = boundary - kPauseSamples;
    to = (start(i) + start(i + 1)) / 2;
  } else {
    boundary = start(i + 1);
    from = (start(i) + boundary) / 2;
    to = pause_b ? boundary + kPauseSamples : (boundary + start(i + 2)) / 2;
  }
  if (to <= from || (from >= boundary && !pause_a)) return false;
  if (to <= boundary && !pause_b) return false;
  const int period = OverallPeriod(s, kRate);
  const std::vector<PitchMark> marks = FindPitchMarks(s, kRate, period);
  cut.samples.assign(size_t(to - from + 2 * kMargin), 0.0f);
  for (int n = from - kMargin; n < to + kMargin; ++n) {
    const bool silent = (pause_a && n < boundary) || (pause_b && n >= boundary);
    if (!silent && n >= 0 && n < int(s.size()))
      cut.samples[size_t(n - from + kMargin)] = s[size_t(n)];
  }
  cut.length = to - from;
  cut.boundary = boundary - from;
  for (const PitchMark& m : marks)
    if (m.at >= from && m.at < to) {
      const bool silent = (pause_a && m.at < boundary) || (pause_b && m.at >= boundary);
      cut.marks.push_back({m.at - from, m.voiced && !silent});
    }
  return true;
}

// A's half (before the boundary) of `left` and B's half (after it) of `right`.
Cut JoinHalves(const Cut& left, const Cut& right) {
  Cut joined;
  joined.samples.assign(left.samples.begin(), left.samples.begin() + kMargin + left.boundary);
  joined.samples.insert(joined.samples.end(), right.samples.begin() + kMargin + right.boundary,
                        right.samples.end());
  joined.length = left.boundary + right.length - right.boundary;
  joined.boundary = left.boundary;
  for (const PitchMark& m : left.marks)
    if (m.at < left.boundary) joined.marks.push_back(m);
  for (const PitchMark& m : right.marks)
    if (m.at >= right.boundary)
      joined.marks.push_back({m.at - right.boundary + left.boundary, m.voiced});
  return joined;
}

// Prefers a partner that is not a pause: its half carries the sound's own transition.
const Cut* HalfDonor(const std::map<std::pair<std::string, std::string>, Cut>& cuts,
                     const std::string& name, bool as_left) {
  const Cut* fallback = nullptr;
  for (const auto& [pair, cut] : cuts) {
    if ((as_left ? pair.first : pair.second) != name) continue;
    if ((as_left ? pair.second : pair.first) != "_") return &cut;
    fallback = &cut;
  }
  return fallback;
}

// Loudness at each end of a diphone (10 ms), where it is the middle of its phoneme.
double EdgeRms(const Cut& cut, bool at_start) {
  const size_t n = std::min<size_t>(kRate / 100, size_t(cut.length));
  const size_t from = kMargin + (at_start ? 0 : size_t(cut.length) - n);
  double e = 0;
  for (size_t k = from; k < from + n; ++k) e += double(cut.samples[k]) * cut.samples[k];
  return n ? std::sqrt(e / double(n)) : 0;
}

// Each phoneme is made as loud in every diphone as its median over all of them: the gain
// runs linearly from the left phoneme's to the right one's, so that halves of different
// carriers meet at one level inside a phoneme. Near-silent ends (stop closures, pauses) keep
// the other end's gain.
void EqualiseLoudness(std::map<std::pair<std::string, std::string>, Cut>& cuts) {
  constexpr double kQuiet = 0.01;
  std::map<std::string, std::vector<double>> levels;
  for (const auto& [pair, cut] : cuts) {
    if (pair.first != "_") levels[pair.first].push_back(EdgeRms(cut, true));
    if (pair.second != "_") levels[pair.second].push_back(EdgeRms(cut, false));
  }
  std::map<std::string, double> median;
  for (auto& [name, v] : levels) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    median[name] = v[v.size() / 2];
  }
  auto gain = [&](const std::string& name, double level) {
    if (name == "_" || level < kQuiet || median[name] < kQuiet) return -1.0;
    return std::clamp(median[name] / level, 0.5, 2.0);
  };
  for (auto& [pair, cut] : cuts) {
    double left = gain(pair.first, EdgeRms(cut, true));
    double right = gain(pair.second, EdgeRms(cut, false));
    if (left < 0) left = right < 0 ? 1.0 : right;
    if (right < 0) right = left;
    const double span = std::max(cut.length - 1, 1);
    for (size_t k = 0; k < cut.samples.size(); ++k) {
      const double at = std::clamp((double(k) - kMargin) / span, 0.0, 1.0);
      cut.samples[k] *= float(left + (right - left) * at);
    }
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ReadPhonemeTable(const fs::path& md) {
  std::vector<std::pair<std::string, std::string>> table;
  for (const std::string& line : ReadLines(md)) {
    if (line.empty() || line[0] != '|') continue;
    std::vector<std::string> cells;
    for (size_t at = 1; at < line.size();) {
      const size_t bar = std::min(line.find('|', at), line.size());
      cells.push_back(Trim(line.substr(at, bar - at)));
      at = bar + 1;
    }
    if (cells.size() < 3 || cells[0] == "name" || cells[0].starts_with("---")) continue;
    table.emplace_back(cells[0], cells[2]);
  }
  return table;
}

std::vector<std::pair<std::string, std::string>> ReadDiphoneList(const fs::path& dfn) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& raw : ReadLines(dfn)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '!' || line[0] == '*' || line[0] == ';') continue;
    auto run = [&](size_t& at) {
      while (at < line.size() && !IsNameChar(line[at])) ++at;
      const size_t first = at;
      while (at < line.size() && IsNameChar(line[at])) ++at;
      return line.substr(first, at - first);
    };
    size_t at = 0;
    std::string a = run(at), b = run(at);
    if (!a.empty() && !b.empty()) pairs.emplace_back(a, b);
  }
  return pairs;
}

Br4Report MakeBr4Voice(EspeakVoice& voice, const fs::path& data, const fs::path& out) {
  std::map<std::string, std::string> mnemonic;
  for (const auto& [name, espeak] : ReadPhonemeTable(data / "brevo" / "phonemes.md"))
    mnemonic[name] = espeak;
  const auto wanted = ReadDiphoneList(data / "brevo" / "portug.dfn");
  // Without the variant the plain voice serves, at its own lower pitch.
  if (!voice.SelectVoice(kCarrierVoice))
    std::fprintf(stderr, "voicegen: sem a voz %s, br4 com a voz pt-br\n", kCarrierVoice);
  Br4Report report;
  std::map<std::pair<std::string, std::string>, Cut> cuts;
  for (const auto& pair : wanted) {
    for (const std::string& name : {pair.first, pair.second})
      if (!mnemonic.count(name))
        throw std::runtime_error("portug.dfn: fonema fora de phonemes.md: " + name);
    Cut cut;
    const std::string& ma = mnemonic[pair.first];
    const std::string& mb = mnemonic[pair.second];
    if (CutDiphone(voice, ma, mb, false, cut) || CutDiphone(voice, ma, mb, true, cut))
      cuts[pair] = std::move(cut), ++report.cut;
  }
  for (const auto& pair : wanted) {
    if (cuts.count(pair)) continue;
    const Cut* left = HalfDonor(cuts, pair.first, true);
    const Cut* right = HalfDonor(cuts, pair.second, false);
    if (!left || !right)
      throw std::runtime_error("br4: sem som para o difone " + pair.first + "-" + pair.second);
    cuts[pair] = JoinHalves(*left, *right);
    ++report.filled;
  }
  voice.SelectVoice("pt-br");
  EqualiseLoudness(cuts);
  // One gain for the whole voice, so that its loudest diphone peaks at 90 %.
  float peak = 0;
  for (const auto& [pair, cut] : cuts)
    for (float x : cut.samples) peak = std::max(peak, std::fabs(x));
  const float gain = peak > 0 ? 0.9f / peak : 1.0f;
  mbrola::VoiceDatabase db;
  db.sample_rate = kRate;
  db.margin = kMargin;
  db.description =
      "br4: voz brasileira de difones, 16000 Hz, 16 bits\n"
      "feita pelo voicegen com a voz pt-br+f4 do espeak-ng";
  std::vector<double> periods;
  for (const auto& [pair, cut] : cuts) {
    mbrola::Diphone d{pair.first,
                      pair.second,
                      uint32_t(db.samples.size() + kMargin),
                      uint32_t(cut.length),
                      uint32_t(cut.boundary),
                      uint32_t(db.marks.size()),
                      uint32_t(cut.marks.size())};
    for (float x : cut.samples) db.samples.push_back(int16_t(std::lround(x * gain * 32767.0f)));
    for (size_t k = 0; k < cut.marks.size(); ++k) {
      const PitchMark& m = cut.marks[k];
      db.marks.push_back(uint32_t(m.at) | (m.voiced ? mbrola::kVoicedMark : 0u));
      if (m.voiced && k + 1 < cut.marks.size() && cut.marks[k + 1].voiced)
        periods.push_back(cut.marks[k + 1].at - m.at);
    }
    db.diphones.push_back(d);
  }
  if (!periods.empty()) {
    std::nth_element(periods.begin(), periods.begin() + long(periods.size() / 2), periods.end());
    db.natural_pitch = uint32_t(std::lround(kRate / periods[periods.size() / 2]));
  }
  fs::create_directories(out);
  if (!mbrola::WriteVoiceDatabase((out / "br4").string(), std::move(db)))
    throw std::runtime_error((out / "br4").string() + ": n\xC3\xA3o grava");
  return report;
}

}  // namespace voicegen
