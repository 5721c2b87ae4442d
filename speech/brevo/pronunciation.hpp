// The letter-to-sound stage of the Portuguese engine: the rules file (224 buckets of context
// rules), the exception dictionary, the stress algorithm, and the phonetiser that turns the
// prosody-tagged word lines of an utterance into the phoneme list, with the liaison of final r
// and s before a vowel.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace speech::brevo {

struct LetterRule {
  std::string left;         // up to 5 symbols that must precede the target
  std::string target;       // up to 5 letters it consumes
  std::string right;        // up to 5 symbols that must follow it
  std::string replacement;  // phonemes, "&" between lines; 20 kept, 11 used
};

struct PronunciationData {
  static constexpr size_t kMaxExceptions = 15000;
  // One bucket per character code 32-255, by the first character of the target.
  std::array<std::vector<LetterRule>, 224> buckets;
  // Upper-cased word and respelling, sorted by word.
  std::vector<std::pair<std::string, std::string>> exceptions;
};

// Rules, then exceptions, from host paths; false when either cannot be read. Rule lines that
// define no usable rule are reported on standard error ("file:line: ...") and left out.
bool LoadPronunciationData(const std::string& rules_path, const std::string& exceptions_path,
                           PronunciationData& data);
void FreePronunciationData(PronunciationData& data);
// The same from the files' lines; `rules_file` names the rules file in reports (none when
// empty).
void ParseLetterRules(const std::vector<std::string>& lines, std::string_view rules_file,
                      PronunciationData& data);
void ParseExceptions(const std::vector<std::string>& lines, PronunciationData& data);

// Parses one rules-file line; false for comments and lines without a target.
bool ParseLetterRule(std::string_view line, LetterRule& rule);
void AddLetterRule(PronunciationData& data, LetterRule rule);

// The respelling of `word`, keeping final S and M letters that had to come off to find it.
std::string LookupException(const PronunciationData& data, std::string_view word);
// 1-based position of the stressed vowel, 0 for none.
int StressPosition(std::string_view word);
// Words said without stress: under three characters, and a few function words.
bool IsUnstressedWord(std::string_view word);
// Phoneme lines of the upper-case `word`, ">" on the first from the stressed letter on, then an
// empty line.
void ApplyLetterRules(const PronunciationData& data, std::string_view word, int stress_position,
                      std::vector<std::string>& list);
// The phoneme list of an utterance from its word lines ("555|casa").
std::vector<std::string> PhonetiseWords(const PronunciationData& data,
                                        const std::vector<std::string>& word_lines);

}  // namespace speech::brevo
