// The prosody stage of the Portuguese engine: the prosody file (phoneme durations, key-word
// classes, context rules, base frequency and pitch table), the diphone list of the voice, and
// the steps from normalised text to MBROLA phoneme lines: tokens and their classes, a prosody
// code per token, and after the phonetiser, each phoneme's duration and pitch points with the
// gaps the voice has no diphone for bridged.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace speech::brevo {

struct ProsodyRule {
  std::array<std::string, 3> patterns;  // previous, current, next class; empty matches any
  std::string result;
};

struct ProsodyTables {
  static constexpr size_t kMaxDurations = 100;
  static constexpr size_t kMaxKeyWords = 1000;
  static constexpr size_t kMaxRules = 300;
  std::vector<std::pair<std::string, int>> durations;          // phoneme, milliseconds
  std::vector<std::pair<std::string, std::string>> key_words;  // TChave, sorted by word
  std::vector<ProsodyRule> rules;                              // TProsodia, in file order
  // Kept from one load to the next, as a file without them leaves them.
  int base_hertz = 230;
  std::array<int, 10> pitch_table{};
  // "DECLINACAO=n": each word of a phrase after the first is n per cent lower than the one
  // before (down to kLowestDeclination), so that a sentence's shape can be heard; 0 keeps the
  // pitch of every word as its code says.
  int declination_percent = 0;
  static constexpr int kLowestDeclination = 80;
};

// The voice's diphones as "A-B", upper-cased and sorted.
struct DiphoneList {
  std::vector<std::string> pairs;
  bool Has(std::string_view first, std::string_view second) const;
};

// Where a loader's messages go (the console line and standard error); Windows-1252.
using ShowMessage = std::function<void(std::string_view message)>;

// Reads the prosody file at `host_path`; `shown_name` names it in messages. False, with the
// message shown, on the faults that stop the engine.
bool LoadProsody(const std::string& host_path, std::string_view shown_name, ProsodyTables& tables,
                 const ShowMessage& show);
bool LoadDiphoneList(const std::string& host_path, DiphoneList& list);
// The list from the text of a diphone definition file.
DiphoneList ParseDiphoneList(std::string_view text);
// The prosody file's sections from its lines (LoadProsody without the file).
bool ParseProsody(const std::vector<std::string>& lines, std::string_view shown_name,
                  ProsodyTables& tables, const ShowMessage& show);

// "[class]token" lines of the normalised text, with "[--]" at each phrase boundary.
std::vector<std::string> Tokenise(std::string_view text, const ProsodyTables& tables);
// "code|token" lines from the token lines, by the first prosody rule that matches.
std::vector<std::string> AssignProsodyCodes(const std::vector<std::string>& token_lines,
                                            const ProsodyTables& tables);

// Speaking rate and pitch as the engine's start set them.
struct VoiceFactors {
  double rate = 1.0;   // 0.8 - rate / 15
  double pitch = 1.0;  // (pitch + 11) / 11
};

// MBROLA lines ("a 87 50 230") from the phonetiser's list.
std::vector<std::string> BuildPhonemeLines(const std::vector<std::string>& phonemes,
                                           const ProsodyTables& tables, const DiphoneList& diphones,
                                           const VoiceFactors& factors);

// Shortens the pauses after the utterance's last sound to `longest_ms` in all: nothing follows
// them, and each line of a menu would otherwise cost the full pause of its full stop.
void CapTrailingPause(std::vector<std::string>& lines, int longest_ms);

}  // namespace speech::brevo
