// How closely the Portuguese engine's letter-to-sound rules and exceptions (data/brevo) agree
// with espeak-ng's Brazilian Portuguese reading, over a fixed random sample of 5,000 words of
// Debian's Brazilian word list (package wbrazilian). Both readings are mapped to one common set
// of sounds (taps, strong and final r as one r; reduced and full a as one a; final e said i as
// i; a vowel before a nasal coda as the nasal vowel; glides as j and w) and compared three
// ways: the stressed syllable's position, the stressed vowel's quality (a, open or closed e and
// o, i, u, nasal or not), and the whole word. The three rates are printed with the 50 most
// frequent disagreements. espeak-ng is the reference, not the truth: the words of
// bench/brevo_known_differences.txt, where the engine is right, count as agreeing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "platform/espeak/espeak_phonemes.hpp"
#include "platform/text/codepage.hpp"
#include "speech/brevo/pronunciation.hpp"

namespace {

namespace brevo = speech::brevo;

constexpr const char* kWordList = "/usr/share/dict/brazilian";
constexpr size_t kSampleSize = 5000;
constexpr unsigned kSeed = 2026;

struct Reading {
  std::vector<std::string> sounds;  // the common set
  int stressed = -1;                // index in sounds of the stressed vowel, -1 for none
};

bool IsVowel(const std::string& sound) {
  return !sound.empty() && std::string("AEeiOou").find(sound[0]) != std::string::npos;
}

// Syllables after the stressed one: the stress position counted from the end.
int StressFromEnd(const Reading& r) {
  if (r.stressed < 0) return -1;
  return static_cast<int>(
      std::count_if(r.sounds.begin() + r.stressed + 1, r.sounds.end(), IsVowel));
}

std::string Join(const std::vector<std::string>& sounds, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + sounds[i];
  return out.empty() ? "-" : out;
}

// The stressed vowel is the first vowel at or after the marked sound.
void SettleStress(Reading& r, int marked) {
  r.stressed = -1;
  for (int i = std::max(marked, 0); marked >= 0 && i < int(r.sounds.size()); ++i) {
    if (IsVowel(r.sounds[size_t(i)])) {
      r.stressed = i;
      return;
    }
  }
}

Reading BrevoReading(const brevo::PronunciationData& data, const std::string& word_1252) {
  static const std::map<std::string, std::string> kMap = {
      {"a", "A"},   {"a2", "A"},  {"eh", "E"},  {"e", "e"},   {"i", "i"},   {"oh", "O"},
      {"o", "o"},   {"u", "u"},   {"u2", "u"},  {"an", "A~"}, {"en", "e~"}, {"in", "i~"},
      {"on", "o~"}, {"un", "u~"}, {"s2", "s"},  {"r2", "r"},  {"rr", "r"},  {"x", "S"},
      {"j", "Z"},   {"tj", "tS"}, {"dj", "dZ"}, {"w", "w"}};
  Reading r;
  int marked = -1;
  for (std::string line : brevo::PhonetiseWords(data, {"555|" + word_1252})) {
    if (line.empty() || line[0] == ';' || line[0] == '_') continue;
    if (line[0] == '>') {
      marked = int(r.sounds.size());
      line.erase(0, 1);
    }
    if (!line.empty() && line[0] == '\xA8') line.erase(0, 1);
    if (line.empty()) continue;
    const auto hit = kMap.find(line);
    std::string sound = hit != kMap.end() ? hit->second : line;
    // An unstressed final e said i is a vowel; after a vowel the same sound is a glide.
    if (line == "y") sound = !r.sounds.empty() && IsVowel(r.sounds.back()) ? "j" : "i";
    r.sounds.push_back(sound);
  }
  SettleStress(r, marked);
  return r;
}

// espeak-ng's mnemonics: "'" before the stressed vowel, "," a secondary stress, "~" and "N"
// nasalise the vowel before them, "I" and "U" after a vowel are glides.
Reading EspeakReading(const std::string& mnemonics) {
  static const std::vector<std::pair<std::string, std::string>> kSymbols = {
      {"tS", "tS"}, {"dZ", "dZ"}, {"n^", "nh"}, {"l^", "lh"}, {"lj", "lh"}, {"@-", ""}, {"&", "A"},
      {"a", "A"},   {"E", "E"},   {"e", "e"},   {"i", "i"},   {"O", "O"},   {"o", "o"}, {"u", "u"},
      {"*", "r"},   {"R", "r"},   {"x", "r"},   {"r", "r"},   {"w", "w"},   {"j", "j"}, {"@", ""},
      {"-", ""},    {",", ""},    {":", ""},    {";", ""},    {"#", ""}};
  Reading r;
  int marked = -1;
  auto nasalise = [&r] {
    for (auto it = r.sounds.rbegin(); it != r.sounds.rend(); ++it) {
      if (IsVowel(*it)) {
        if (it->back() != '~') *it += "~";
        return;
      }
      if (*it != "j" && *it != "w") return;
    }
  };
  for (size_t i = 0; i < mnemonics.size();) {
    const char c = mnemonics[i];
    const bool after_vowel = !r.sounds.empty() && IsVowel(r.sounds.back());
    if (c == '\'') {
      marked = int(r.sounds.size());
      ++i;
    } else if (c == '~' || (c == 'N' && after_vowel) ||
               (c == 'N' && !r.sounds.empty() && r.sounds.back() == "j")) {
      nasalise();
      ++i;
    } else if (c == 'I' || (c == 'y' && after_vowel)) {
      r.sounds.emplace_back("j");
      ++i;
    } else if (c == 'U') {
      r.sounds.emplace_back(after_vowel ? "w" : "u");
      ++i;
    } else if (c == 'y') {
      r.sounds.emplace_back("i");
      ++i;
    } else if (c == ' ' || c == '_') {
      ++i;
    } else {
      bool found = false;
      for (const auto& [symbol, sound] : kSymbols) {
        if (mnemonics.compare(i, symbol.size(), symbol) == 0) {
          if (!sound.empty()) r.sounds.push_back(sound);
          i += symbol.size();
          found = true;
          break;
        }
      }
      if (!found) r.sounds.emplace_back(1, mnemonics[i++]);
    }
  }
  // A final l, or one before a consonant, is said u in Brazil.
  for (size_t k = 0; k < r.sounds.size(); ++k) {
    if (r.sounds[k] == "l" && (k + 1 == r.sounds.size() || !IsVowel(r.sounds[k + 1]))) {
      r.sounds[k] = "w";
    }
  }
  SettleStress(r, marked);
  return r;
}

bool IsConsonant(const std::string& sound) {
  return !sound.empty() && !IsVowel(sound) && sound != "j" && sound != "w";
}

// Differences of notation, not of sound, taken out of both readings: a vowel before m or n
// and a consonant is the nasal vowel ("campo"); the glide of a nasal e before a consonant
// ("tempo"); "ou" said o; a coda s voiced before a consonant; an unstressed i or u before a
// vowel said as a glide ("sério", "árdua"); a vowel before nh nasal.
Reading Normalise(const Reading& in) {
  Reading out;
  const auto& s = in.sounds;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool before_consonant = i + 1 < s.size() && IsConsonant(s[i + 1]);
    const bool at_end_or_consonant = i + 1 == s.size() || IsConsonant(s[i + 1]);
    if ((s[i] == "m" || s[i] == "n") && before_consonant && !out.sounds.empty()) {
      // The vowel before, possibly behind a glide, takes the nasal.
      auto vowel = out.sounds.end() - 1;
      if ((*vowel == "j" || *vowel == "w") && out.sounds.size() > 1) --vowel;
      if (IsVowel(*vowel)) {
        if (vowel->back() != '~') *vowel += "~";
        continue;
      }
    }
    if (s[i] == "j" && !out.sounds.empty() && out.sounds.back() == "e~" && before_consonant) {
      continue;
    }
    if (s[i] == "w" && !out.sounds.empty() && out.sounds.back() == "o" && at_end_or_consonant) {
      continue;
    }
    if (int(i) == in.stressed) out.stressed = int(out.sounds.size());
    std::string sound = s[i];
    // Before nh every vowel is said nasal in Brazil; one reading may write it, one not.
    if (IsVowel(sound) && i + 1 < s.size() && s[i + 1] == "nh" && sound.back() != '~') sound += "~";
    if (sound == "z" && before_consonant) sound = "s";
    if (int(i) != in.stressed && i + 1 < s.size() && IsVowel(s[i + 1])) {
      if (sound == "i") sound = "j";
      if (sound == "u") sound = "w";
    }
    out.sounds.push_back(sound);
  }
  return out;
}

std::vector<std::string> SampleWords() {
  std::ifstream in(kWordList);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    const std::string word = platform::Utf8ToCp1252(line);
    const bool plain = word.size() >= 2 && std::all_of(word.begin(), word.end(), [](char c) {
                         const auto u = static_cast<unsigned char>(c);
                         return (u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFC && u != 0xF7);
                       });
    if (plain) words.push_back(word);
  }
  std::mt19937 random(kSeed);
  std::shuffle(words.begin(), words.end(), random);
  if (words.size() > kSampleSize) words.resize(kSampleSize);
  return words;
}

std::map<std::string, std::string> KnownDifferences() {
  std::map<std::string, std::string> known;
  std::ifstream in(std::string(ORAVEN_SOURCE_DIR) + "/bench/brevo_known_differences.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t bar = line.find('|');
    std::string word = line.substr(0, bar);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    known[platform::Utf8ToCp1252(word)] = bar == std::string::npos ? "" : line.substr(bar + 1);
  }
  return known;
}

struct Tally {
  int words = 0, stress = 0, vowel = 0, whole = 0;
  std::map<std::string, std::pair<int, std::string>> differences;  // kind: count, examples

  void Note(const std::string& kind, const std::string& word) {
    auto& [count, examples] = differences[kind];
    if (++count <= 4) examples += (examples.empty() ? "" : ", ") + platform::Cp1252ToUtf8(word);
  }
};

void Compare(const std::string& word, const Reading& our_reading, const Reading& their_reading,
             Tally& t) {
  // Twice: a nasal found in the first pass lets the second drop the glide before it.
  const Reading ours = Normalise(Normalise(our_reading));
  const Reading theirs = Normalise(Normalise(their_reading));
  ++t.words;
  const bool stress = StressFromEnd(ours) == StressFromEnd(theirs);
  const std::string our_vowel = ours.stressed >= 0 ? ours.sounds[size_t(ours.stressed)] : "-";
  const std::string their_vowel =
      theirs.stressed >= 0 ? theirs.sounds[size_t(theirs.stressed)] : "-";
  t.stress += stress;
  t.vowel += our_vowel == their_vowel;
  t.whole += stress && ours.sounds == theirs.sounds;
  if (!stress) {
    t.Note("t\xF4nica " + std::to_string(StressFromEnd(ours)) + " \xB7 " +
               std::to_string(StressFromEnd(theirs)) + " do fim",
           word);
  } else if (our_vowel != their_vowel) {
    t.Note("vogal t\xF4nica " + our_vowel + " \xB7 " + their_vowel, word);
  }
  if (ours.sounds == theirs.sounds) return;
  // The differing middle, after the sounds both readings share at each end.
  size_t front = 0, back = 0;
  const size_t a = ours.sounds.size(), b = theirs.sounds.size();
  while (front < std::min(a, b) && ours.sounds[front] == theirs.sounds[front]) ++front;
  while (back < std::min(a, b) - front && ours.sounds[a - 1 - back] == theirs.sounds[b - 1 - back])
    ++back;
  t.Note("sons " + Join(ours.sounds, front, a - back) + " \xB7 " +
             Join(theirs.sounds, front, b - back),
         word);
}

void PrintReport(const Tally& t) {
  std::vector<std::pair<int, std::string>> ranked;
  for (const auto& [kind, entry] : t.differences) {
    ranked.emplace_back(entry.first, platform::Cp1252ToUtf8(kind) + "  (" + entry.second + ")");
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first > y.first : x.second < y.second;
  });
  std::printf(
      "Brevo x espeak-ng pt-br, %d palavras: tônica %.1f%%, vogal tônica %.1f%%, "
      "palavra inteira %.1f%%\n",
      t.words, 100.0 * t.stress / t.words, 100.0 * t.vowel / t.words, 100.0 * t.whole / t.words);
  std::printf("As 50 diferenças mais frequentes (Brevo · espeak-ng):\n");
  for (size_t i = 0; i < ranked.size() && i < 50; ++i) {
    std::printf("%5d  %s\n", ranked[i].first, ranked[i].second.c_str());
  }
}

void BM_BrevoAgreement(benchmark::State& state) {
  const std::string data = std::string(ORAVEN_SOURCE_DIR) + "/data/brevo/portug.";
  brevo::PronunciationData rules;
  if (!brevo::LoadPronunciationData(data + "nrl", data + "exc", rules)) {
    state.SkipWithError("the engine's rules did not load");
    return;
  }
  const std::vector<std::string> words = SampleWords();
  if (words.size() < kSampleSize) {
    state.SkipWithError("the word list is missing: install the package wbrazilian");
    return;
  }
  const auto known = KnownDifferences();
  Tally tally;
  for (auto _ : state) {
    tally = Tally();
    for (const std::string& word : words) {
      const auto theirs = platform::EspeakPhonemes(platform::Cp1252ToUtf8(word), "pt-br");
      if (!theirs) {
        state.SkipWithError(theirs.error().Describe().c_str());
        return;
      }
      const Reading ours = BrevoReading(rules, word);
      if (known.count(word)) {
        ++tally.words, ++tally.stress, ++tally.vowel, ++tally.whole;
        continue;
      }
      Compare(word, ours, EspeakReading(theirs.value()), tally);
    }
  }
  if (tally.words != int(kSampleSize)) {
    state.SkipWithError("not every word was compared");
    return;
  }
  state.counters["stress_pct"] = 100.0 * tally.stress / tally.words;
  state.counters["stressed_vowel_pct"] = 100.0 * tally.vowel / tally.words;
  state.counters["whole_word_pct"] = 100.0 * tally.whole / tally.words;
  PrintReport(tally);
}
BENCHMARK(BM_BrevoAgreement)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
