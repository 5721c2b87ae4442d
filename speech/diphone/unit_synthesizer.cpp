// The built-in voice's synthesizer: cuts phonetic text into groups and units, fetches each
// unit from the diphone database or a recorded letter file (with noise and fallbacks for
// missing ones), and gathers the samples in a 64000-byte WAV image flushed to a sink.
#include "speech/diphone/unit_synthesizer.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/files/file_stream.hpp"
#include "platform/files/path_mapper.hpp"
#include "speech/diphone/char_sets.hpp"

namespace speech::diphone {
namespace {

// Characters beyond this count in one group are dropped by NextGroup.
constexpr size_t kMaxGroup = 40;
constexpr size_t kMaxUnit = 12;
constexpr size_t kNoiseBytes = 300;

// Pauses are bytes of silence, laid down by AddSilence in blocks of 100, so ',' gives 40 blocks;
// -1 marks characters with no pause.
int PunctuationPause(char c) {
  switch (c) {
    case ',':
      return 4000;
    case '.':
      return 8000;
    case ':':
      return 8000;
    case ';':
      return 6000;
    default:
      return -1;
  }
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

void WriteWaveHeader(uint8_t* header, uint32_t data_bytes) {
  const auto h = platform::WaveHeader(platform::MonoPcm(kSampleRate, 8), data_bytes);
  std::copy(h.begin(), h.end(), header);
}

// An unreadable file or one without a data chunk gives no samples, so that unit is simply silent.
std::vector<uint8_t> ReadWaveData(const std::string& host_path) {
  const auto bytes = platform::ReadWholeFile(host_path);
  if (!bytes) return {};
  const std::vector<uint8_t> file(bytes->begin(), bytes->end());
  const auto data = platform::DataChunk(file);
  if (!data) return {};
  return std::vector<uint8_t>(data->begin(), data->end());
}

UnitSynthesizer::UnitSynthesizer() : buffer_(kOutputBufferSize), noise_(1) {}

void UnitSynthesizer::AddSamples(std::span<const uint8_t> samples) {
  // Once the sink has declined, everything is dropped until Synthesize clears cut_.
  if (cut_) return;
  // A unit longer than the whole buffer is cut to what one image holds.
  samples = samples.first(std::min(samples.size(), kOutputBufferSize - kWaveHeaderSize - 1));
  // After a flush position_ is back at the header size, and the cut above leaves room for any
  // unit.
  if (position_ + samples.size() >= kOutputBufferSize) Flush();
  // Flush sets cut_ when the sink answers false.
  if (cut_) return;
  std::copy(samples.begin(), samples.end(), buffer_.begin() + static_cast<long>(position_));
  position_ += samples.size();
}

void UnitSynthesizer::AddSilence(int bytes) {
  // 128 is the zero level of unsigned 8-bit PCM.
  static const std::vector<uint8_t> block(100, 128);
  // The remainder is dropped: 150 gives one block, and anything below 100 gives none.
  for (int k = 0; k < bytes / 100; ++k) AddSamples(block);
}

void UnitSynthesizer::Flush() {
  if (position_ == kWaveHeaderSize) return;
  WriteWaveHeader(buffer_.data(), static_cast<uint32_t>(position_ - kWaveHeaderSize));
  // With no sink the image is discarded and synthesis goes on.
  const bool go_on = !sink_ || sink_(std::span<const uint8_t>(buffer_.data(), position_));
  position_ = kWaveHeaderSize;
  if (!go_on) cut_ = true;
}

void UnitSynthesizer::LookUp(std::string name, int level, double factor) {
  if (cut_ || name.empty()) return;
  // Letter units name a file in the letters folder, such as "_65.wav"; without a folder they add
  // nothing.
  if (name.front() == '_') {
    if (!letters_folder_.empty())
      AddSamples(ReadWaveData(platform::MatchEntry(letters_folder_, name + ".wav")));
    return;
  }
  std::string upper = name;
  for (char& c : upper) c = UpperAscii(c);
  if (const UnitEntry* entry = database_ ? database_->Find(upper) : nullptr) {
    long count = entry->sample_count;
    // Only units of more than two characters below level 2 are trimmed. With 1000 samples and trim
    // 400 the unit keeps 600; with minimum 500 and 600 samples, 600-400=200 is raised to 500.
    if (level < 2 && upper.size() > 2) {
      count -= tuning_.trim;
      if (count < tuning_.minimum) count = std::min<long>(tuning_.minimum, entry->sample_count);
    }
    // A negative count is taken as 0, and factor scales the rest: 0.6 of 600 is 360 samples.
    const auto wanted = static_cast<size_t>(factor * static_cast<double>(std::max(0L, count)));
    AddSamples(database_->ReadSamples(entry->offset, wanted));
    return;
  }
  if (missing_) missing_(upper);
  if (name.size() <= 2) {
    std::vector<uint8_t> noise(kNoiseBytes);
    // The noise bytes lie from 88 to 167, around the silence level of 128.
    for (uint8_t& b : noise) b = static_cast<uint8_t>(88 + noise_() % 80);
    AddSamples(noise);
    return;
  }
  const double first = factor * 0.9;
  const char last = name.back();
  // A missing unit ending in a vowel is played as its head at 0.9 of the factor and then the vowel
  // alone: "$ka" becomes "$k" and "$a".
  if (IsUnitVowel(last)) {
    LookUp(name.substr(0, name.size() - 1), level, first);
    LookUp(std::string("$") + last, level, factor);
  } else if (EndsWith(name, "CIRC") && name.size() >= 7) {
    LookUp(name.substr(0, name.size() - 5), level, first);
    LookUp("$" + name.substr(name.size() - 5), level, factor);
  } else if (EndsWith(name, "TIL")) {
    const std::string base = name.substr(0, name.size() - 3);
    if (base.empty()) return;
    const char vowel = LowerAscii(base.back());
    // Oral i and u sound close to their nasal forms; the other vowels take the closed one.
    if (vowel != 'i' && vowel != 'u') LookUp(base + "CIRC", 2, first);
    if (vowel == 'i' || vowel == 'u') LookUp(base, level, first);
    // The nasal tail always plays at level 1 and factor 0.9, whatever the caller asked for.
    LookUp("$nn", 1, 0.9);
  }
}

void UnitSynthesizer::Emit(std::string_view unit, double factor) {
  unit = unit.substr(0, kMaxUnit);
  if (unit.empty()) return;
  if (unit.front() == '_') {
    // A letter unit is named by the decimal code of the character after '_': "_A" looks up "_65".
    const int code = unit.size() > 1 ? static_cast<unsigned char>(unit[1]) : 0;
    LookUp("_" + std::to_string(code), level_, factor);
    return;
  }
  bool raised = false;
  std::string name = "$";
  for (char c : unit) {
    // A stressed vowel raises the level to 2 for the rest of this unit, so none of its parts is
    // trimmed; the level drops back to 0 afterwards.
    if (IsStressedVowel(c)) level_ = 2, raised = true;
    if (c == '^' || c == '~') {
      // A mark closes the name built so far: "a~" looks up "$aTIL".
      LookUp(name + (c == '^' ? "CIRC" : "TIL"), level_, factor);
      name = "$";
    } else {
      name += c;
    }
  }
  if (name != "$") LookUp(name, level_, factor);
  if (raised) level_ = 0;
}

void UnitSynthesizer::Split(std::string_view g, double factor) {
  const size_t n = g.size();
  if (n == 0) return;
  if (n == 1) return Emit(g, factor);
  if (n > 2) {
    const bool joined_onset = g.starts_with("dj") || g.starts_with("nh") || g.starts_with("rr") ||
                              g.starts_with("ks") || g.starts_with("tch");
    // A leading pair of consonants that is not a joined onset loses its first consonant, played at
    // the full factor.
    if (IsUnitConsonant(g[0]) && IsUnitConsonant(g[1]) && !joined_onset) {
      Emit(g.substr(0, 1), 1.0);
      return Split(g.substr(1), factor);
    }
    if (g.ends_with("rr")) {
      Split(g.substr(0, n - 2), factor);
      return Emit("rr", factor);
    }
    if (IsUnitConsonant(g[n - 1])) {
      Split(g.substr(0, n - 1), factor);
      return Split(g.substr(n - 1), factor);
    }
  }
  if (IsGlide(g[n - 1])) {
    const char before = g[n - 2];
    // Longer groups ending in vowel and glide play the head without the glide at 0.6, then vowel
    // and glide as one unit.
    if (IsUnitVowel(before) && n > 2) {
      Split(g.substr(0, n - 1), 0.6);
      return Emit(g.substr(n - 2), factor);
    }
    if (IsNasalMark(before)) {
      if (n > 3) {
        // The vowel before a nasal diphthong is heard through the diphthong's own unit, so
        // the syllable before it takes the closed form.
        const std::string head =
            before == '~' ? std::string(g.substr(0, n - 2)) + "^" : std::string(g.substr(0, n - 1));
        Split(head, 0.6);
      }
      if (n < 3) return Emit(g, factor);
      // The last three characters (vowel, mark, glide) are emitted as vowel, glide, mark, so in
      // Emit the mark closes the name, as in "$ajTIL".
      const char diphthong[] = {g[n - 3], g[n - 1], g[n - 2]};
      return Emit(std::string_view(diphthong, 3), factor);
    }
  }
  // A final s is split off: the rest at 0.7, then "s".
  if (g != "_s" && g.back() == 's') {
    Split(g.substr(0, n - 1), 0.7);
    return Emit("s", factor);
  }
  Emit(g, factor);
}

std::string UnitSynthesizer::NextGroup(std::string_view text, size_t& at, bool& ended_on_blank) {
  std::string group;
  ended_on_blank = false;
  if (at < text.size() && text[at] == '[') {
    // Each bracketed word starts at level 1.
    level_ = 1;
    ++at;
  }
  while (at < text.size()) {
    const char c = text[at++];
    if (c == ' ') {
      ended_on_blank = true;
      break;
    }
    if (c == ']') break;
    if (c == '/') {
      // '/' ends a group only once it has 9 characters, so shorter pieces are joined: "[ka/za]"
      // gives "kaza".
      if (group.size() < 9) continue;
      break;
    }
    if (c == '|') {
      group = "_TRACO";
      continue;
    }
    if (group.size() >= kMaxGroup) continue;
    group += c;
    // The character after '_' is always taken with it, even a blank or ']'.
    if (c == '_' && at < text.size() && group.size() < kMaxGroup) group += text[at++];
  }
  return group;
}

void UnitSynthesizer::Synthesize(std::string_view phonetic, PunctuationPauses pauses) {
  // Each call starts a new image right after the header space and clears any earlier cut.
  position_ = kWaveHeaderSize;
  level_ = 1;
  cut_ = false;
  size_t at = 0;
  while (at < phonetic.size() && !cut_) {
    bool ended_on_blank = false;
    std::string group = NextGroup(phonetic, at, ended_on_blank);
    // With pauses played, a group such as "_," becomes silence; otherwise it goes on to Split and
    // plays as letter unit "_44".
    if (group.size() == 2 && group[0] == '_' && PunctuationPause(group[1]) >= 0 &&
        pauses == PunctuationPauses::Play) {
      AddSilence(PunctuationPause(group[1]));
      group.clear();
    }
    Split(group, 1.0);
    // The gap follows a group ended by ']' or '/' but not one ended by a blank, and not the last
    // group.
    if (!ended_on_blank && at < phonetic.size()) AddSilence(tuning_.word_gap);
  }
  // Sends the last, partly filled image.
  Flush();
  position_ = kWaveHeaderSize;
}

}  // namespace speech::diphone
