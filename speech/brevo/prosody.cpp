// Prosody file, diphone list, tokens, prosody codes and the MBROLA phoneme lines.
#include "speech/brevo/prosody.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "speech/brevo/brevo_text.hpp"

namespace speech::brevo {
namespace {

// Section header whose entries ParseDurations reads. FindSection compares it with each whole
// trimmed line, so in the file the header must stand alone on its line, in the same single-byte
// encoding as these escapes.
constexpr std::string_view kDurationSection = "[DURA\xC7\xC3O]";
constexpr std::string_view kKeyWordSection = "[CHAVES]";
// The literal is split after the escape because a hex escape keeps taking hex digits. Written as
// one piece, the "D" after it would become part of the escape.
constexpr std::string_view kRuleSection =
    "[PROS\xD3"
    "DIA]";
// Code given to a token that no prosody rule matches. It is also the line state's code before the
// first word header arrives.
constexpr std::string_view kNeutralCode = "555";
// Duration multiplier, in per cent, from a word's '>' mark until its empty end line. For example,
// an 80 ms phoneme at rate 1.0 gives 80 * 145 = 11600, which FormatPhoneme divides by 100 to get
// 116 ms.
constexpr int kStressedPercent = 145;
// The product of floating factors is cut to an integer; a hair's breadth up keeps 8000.0 from
// becoming 7999.
constexpr double kRoundingGuard = 1e-9;

// Accepts surrounding blanks and one leading '+'. A number with anything after it, or an empty
// text, gives nothing: " +12 " gives 12, while "12ms" and "" give nothing.
std::optional<int> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Index of the line after the section's own line, or nothing.
std::optional<size_t> FindSection(const std::vector<std::string>& lines, std::string_view name) {
  // Only the first line equal to the header counts, so sections may stand in any order and each is
  // found on its own.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Trim(lines[i]) == name) return i + 1;
  }
  return std::nullopt;
}

// Calls `take(line, number)` for each entry line of the section starting at `first`; stops at
// the next section or when `take` answers false, and answers that.
template <typename Take>
bool ForEachEntry(const std::vector<std::string>& lines, size_t first, Take take) {
  // The section ends at the next '[' line or at the end of the file. Blank lines and lines opening
  // with ';' or '*' are skipped. The number passed to `take` is 1-based for messages.
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (line.empty() || line.front() == ';' || line.front() == '*') continue;
    if (line.front() == '[') break;
    if (!take(line, i + 1)) return false;
  }
  return true;
}

// Formats a loader message as "name: text", or "name:line: text" with a line number. Nothing is
// shown when `show` is empty. It keeps a view and a reference, so the name and the callback must
// outlive it.
class Reporter {
 public:
  Reporter(std::string_view file, const ShowMessage& show) : file_(file), show_(show) {}
  void operator()(std::string_view message) const {
    if (show_) show_(std::string(file_) + ": " + std::string(message));
  }
  void operator()(size_t line, std::string_view message) const {
    if (show_) show_(std::string(file_) + ":" + std::to_string(line) + ": " + std::string(message));
  }

 private:
  std::string_view file_;
  const ShowMessage& show_;
};

// Both messages are followed by the offending line itself, so the report shows what was read.
constexpr std::string_view kBadPhoneme =
    "Configura\xE7\xE3o da pros\xF3"
    "dia: fonema errado: ";
constexpr std::string_view kBadKey =
    "Configura\xE7\xE3o da pros\xF3"
    "dia: chave errada: ";

// A line without '=' stops the whole load with false. A value that is not an integer is reported,
// and the phoneme is kept at 100 ms. Names are cut to two characters, so "a = 80" gives ("a", 80).
// Entries past kMaxDurations are dropped without a report.
bool ParseDurations(const std::vector<std::string>& lines, size_t first, ProsodyTables& tables,
                    const Reporter& report) {
  return ForEachEntry(lines, first, [&](std::string_view line, size_t number) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      report(number, std::string(kBadPhoneme) + std::string(line));
      return false;
    }
    std::optional<int> ms = ParseInteger(line.substr(equals + 1));
    if (!ms) {
      report(number, std::string(kBadPhoneme) + std::string(line));
      ms = 100;
    }
    if (tables.durations.size() < ProsodyTables::kMaxDurations) {
      tables.durations.emplace_back(std::string(Trim(line.substr(0, equals)).substr(0, 2)), *ms);
    }
    return true;
  });
}

// The word and its class are both upper-cased, and the class is cut to two characters.
bool ParseKeyWords(const std::vector<std::string>& lines, size_t first, ProsodyTables& tables,
                   const Reporter& report) {
  const bool ok = ForEachEntry(lines, first, [&](std::string_view line, size_t number) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      report(number, std::string(kBadKey) + std::string(line));
      return false;
    }
    if (tables.key_words.size() < ProsodyTables::kMaxKeyWords) {
      tables.key_words.emplace_back(LocaleUpper(Trim(line.substr(0, equals))),
                                    LocaleUpper(Trim(line.substr(equals + 1)).substr(0, 2)));
    }
    return true;
  });
  // The stable sort keeps equal words in file order. lower_bound in ClassOfWord therefore finds
  // the first of them.
  std::stable_sort(tables.key_words.begin(), tables.key_words.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return ok;
}

// Fills every one of the ten slots in order from comma-separated values. A missing or non-numeric
// value leaves 0 in its slot, which PitchPoint treats as no pitch point, and extra values are
// ignored. For example, "120,100" gives {120, 100, 0, ...}.
void ParsePitchTable(std::string_view values, ProsodyTables& tables) {
  for (int& entry : tables.pitch_table) {
    const size_t comma = values.find(',');
    entry = ParseInteger(values.substr(0, comma)).value_or(0);
    values.remove_prefix(comma == std::string_view::npos ? values.size() : comma + 1);
  }
}

// The line is upper-cased first, so the keys are found in any case and the patterns compare with
// the upper-case classes of the token lines. The three setting keys are tested before the general
// "pattern=result" form.
bool ParseRules(const std::vector<std::string>& lines, size_t first, ProsodyTables& tables,
                const Reporter& report) {
  return ForEachEntry(lines, first, [&](std::string_view raw, size_t number) {
    const std::string line = LocaleUpper(raw);
    if (line.starts_with("HERTZ=")) {
      tables.base_hertz = ParseInteger(std::string_view(line).substr(6)).value_or(0);
      return true;
    }
    if (line.starts_with("DECLINACAO=")) {
      // Negative values are raised to 0, so declination can only lower a phrase's pitch.
      tables.declination_percent =
          std::max(0, ParseInteger(std::string_view(line).substr(11)).value_or(0));
      return true;
    }
    if (line.starts_with("TABHERTZ=")) {
      ParsePitchTable(std::string_view(line).substr(9), tables);
      return true;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      report(number, std::string(kBadKey) + line);
      return false;
    }
    ProsodyRule rule;
    std::string_view left = Trim(std::string_view(line).substr(0, equals));
    // Splits the left side at '|' into previous, current and next class, each cut to three
    // characters. Fields that are not given stay empty and match any class. For example, "--|XX"
    // gives {"--", "XX", ""}.
    for (std::string& pattern : rule.patterns) {
      const size_t bar = left.find('|');
      pattern = std::string(left.substr(0, std::min<size_t>(bar, 3)));
      left.remove_prefix(bar == std::string_view::npos ? left.size() : bar + 1);
    }
    // The result is kept whole here; AssignProsodyCodes pads or cuts it to three characters.
    rule.result = std::string(Trim(std::string_view(line).substr(equals + 1)));
    // Rules past kMaxRules are dropped without a report, so only the first ones in the file can
    // ever match.
    if (tables.rules.size() < ProsodyTables::kMaxRules) tables.rules.push_back(std::move(rule));
    return true;
  });
}

// The two characters inside the brackets of a token line: "[XX]casa" gives "XX". A line shorter
// than 3 gives an empty class, which only an empty pattern matches.
std::string_view ClassOf(std::string_view line) {
  return line.size() >= 3 ? line.substr(1, 2) : std::string_view();
}

// The text after the four-character "[XX]" prefix: "[XX]casa" gives "casa".
std::string_view TokenOf(std::string_view line) {
  return line.size() > 4 ? line.substr(4) : std::string_view();
}

// Binary search over the sorted key words, by the upper-cased word. A word that is not listed gets
// the class "XX".
std::string ClassOfWord(std::string_view word, const ProsodyTables& tables) {
  const std::string key = LocaleUpper(word);
  const auto hit =
      std::lower_bound(tables.key_words.begin(), tables.key_words.end(), key,
                       [](const auto& entry, const std::string& k) { return entry.first < k; });
  if (hit != tables.key_words.end() && hit->first == key) return hit->second;
  return "XX";
}

// Linear search that takes the first matching entry. Any phoneme not in the file lasts 100 ms.
int DurationOf(std::string_view name, const ProsodyTables& tables) {
  for (const auto& [phoneme, ms] : tables.durations) {
    if (phoneme == name) return ms;
  }
  return 100;
}

// The state of the phoneme-line step across one utterance.
struct LineState {
  // Three-character prosody code from the latest word header. Its digits choose the pitch-table
  // entries for the first, stressed and last phoneme.
  std::string code = std::string(kNeutralCode);
  int stress = 0;  // 0 before the word's first phoneme, 1 after, 2 at the stress, 3 after it
  // Duration multiplier in per cent. It is 145 from the stress mark on, and back to 100 at the
  // word's empty line or at the other mark.
  int percent = 100;
  // Length of the header's output, ';' included, so it is one more than the word's length.
  size_t word_length = 0;
  // Symbol of the phoneme just formatted, compared with `previous` by FillGap. It is cleared by an
  // empty line or an empty phoneme, so no gap is filled for those.
  std::string current;
  std::string previous = "_";
  int words_in_phrase = 0;    // words of the phrase before the current one
  bool in_word_seen = false;  // a word of this phrase has begun
};

// Pauses that end a phrase: its declination starts again after them.
bool IsPhraseEnd(std::string_view line) {
  return line == "_." || line == "_?" || line == "_!" || line == "__";
}

// The share of the pitch left to the current word by the phrase's declination, in per cent.
int DeclinationOf(const LineState& s, const ProsodyTables& t) {
  // For example, with "DECLINACAO=5" and three words before this one, 100 - 15 gives 85. With six
  // words before it, 70 is raised to kLowestDeclination, 80.
  return std::max(ProsodyTables::kLowestDeclination,
                  100 - t.declination_percent * s.words_in_phrase);
}

// " 50 230": a pitch point from the code's digit `which`, or nothing when its table value is 0.
std::string PitchPoint(const LineState& s, size_t which, int position, const ProsodyTables& t,
                       const VoiceFactors& factors) {
  // A code too short for `which` reads as '0', which uses the table's first entry.
  const char digit = s.code.size() > which ? s.code[which] : '0';
  if (!IsDigit(digit)) return "";
  const int percent = t.pitch_table[digit - '0'];
  if (percent == 0) return "";
  // Kept at 100 times the frequency until the division below. For example, table value 120, pitch
  // factor 1.0, base 230 and declination 100 give 27600, so the point reads " 50 276".
  const auto hertz = static_cast<int64_t>(
      percent * factors.pitch * t.base_hertz * DeclinationOf(s, t) / 100.0 + kRoundingGuard);
  // A negative table value or base frequency would ask the voice for an impossible pitch.
  if (hertz / 100 <= 0) return "";
  return " " + std::to_string(position) + " " + std::to_string(hertz / 100);
}

// `final_syllable`: at most one phoneme follows this one in its word.
std::string FormatPhoneme(std::string_view line, bool last_of_word, bool final_syllable,
                          LineState& s, const ProsodyTables& t, const VoiceFactors& factors) {
  // The stress mark makes this and every later phoneme of the word long. A '\xA8' mark right after
  // it is dropped; standing alone, that mark sets the duration back to 100 per cent.
  if (line.starts_with('>')) {
    s.percent = kStressedPercent;
    s.stress = 2;
    line.remove_prefix(1);
    if (line.starts_with('\xA8')) line.remove_prefix(1);
  } else if (line.starts_with('\xA8')) {
    line.remove_prefix(1);
    s.percent = 100;
  }
  std::string symbol;
  int base = 100;
  // A pause is always sent as "_". "_ 200" gives its own duration, "_." and other named pauses are
  // looked up by the whole line, and a bare "_" lasts 100 ms.
  if (line.starts_with('_')) {
    symbol = "_";
    if (line.size() >= 2 && line[1] == ' ') {
      base = ParseInteger(line.substr(2)).value_or(100);
    } else if (line.size() >= 2) {
      base = DurationOf(line, t);
    }
  } else {
    symbol = std::string(line);
    if (symbol.empty()) return "";
    base = DurationOf(symbol, t);
    // Only phonemes before the stress are shortened in long words. A 10-letter word has
    // word_length 11 and runs at 90 per cent; a 13-letter word has 14 and runs at 80 per cent.
    if (s.stress < 2) {
      if (s.word_length > 13)
        base = base * 80 / 100;
      else if (s.word_length > 9)
        base = base * 90 / 100;
    }
  }
  // A negative duration (from the file, or a rate above 12) would be a malformed line for the
  // voice: such phonemes last nothing.
  const auto product =
      std::max<int64_t>(0, static_cast<int64_t>(base * s.percent * factors.rate + kRoundingGuard));
  // For example, base 80, percent 100 and rate 0.8 give 6400, so the line reads "a 64".
  std::string out = symbol + " " + std::to_string(product / 100);
  // The first phoneme of a word carries the code's first digit at 50 per cent. The stressed
  // phoneme carries the second digit, and the last phoneme after the stress carries the third.
  // Phonemes in state 1 get no pitch point.
  switch (s.stress) {
    case 0:
      out += PitchPoint(s, 0, 50, t, factors);
      s.stress = 1;
      break;
    case 2:
      // A word stressed on its last syllable ("café", "amanhã", "falar") carries its end's
      // pitch on the stressed phoneme too: the sounds after it are too short, or unvoiced,
      // for a question's last rise or a statement's fall to be heard on them.
      if (last_of_word || final_syllable) {
        out += PitchPoint(s, 1, 30, t, factors);
        out += PitchPoint(s, 2, 90, t, factors);
      } else {
        out += PitchPoint(s, 1, 80, t, factors);
      }
      s.stress = 3;
      break;
    case 3:
      if (last_of_word) out += PitchPoint(s, 2, 50, t, factors);
      break;
    default:
      break;
  }
  // A pause also becomes the current symbol, so a pause and the sound after it are checked as a
  // pair.
  s.current = symbol;
  return out;
}

// Bridges a pair the voice lacks with a short glide or silence. Silence after silence needs no
// diphone: a glide there would be heard as an "i" between two pauses.
void FillGap(const LineState& s, const DiphoneList& diphones, std::vector<std::string>& out) {
  // Runs before the current line is appended, so any bridge goes between the previous phoneme and
  // this one.
  if (s.current.empty() || diphones.Has(s.previous, s.current)) return;
  if (s.previous == "_" && s.current == "_") return;
  // After "r2", silence is preferred whenever the voice has an "r2" to pause pair. Otherwise a "y"
  // glide is used if the voice can go from the previous phoneme to "y".
  if (s.previous == "r2" && diphones.Has("r2", "_")) {
    out.emplace_back("_ 50");
  } else {
    out.emplace_back(diphones.Has(s.previous, "y") ? "y 50" : "_ 50");
  }
}

}  // namespace

bool DiphoneList::Has(std::string_view first, std::string_view second) const {
  // The key is upper-cased so that it matches ParseDiphoneList's entries and their sorted order,
  // which binary_search needs.
  const std::string key = LocaleUpper(std::string(first) + "-" + std::string(second));
  return std::binary_search(pairs.begin(), pairs.end(), key);
}

bool ParseProsody(const std::vector<std::string>& lines, std::string_view shown_name,
                  ProsodyTables& tables, const ShowMessage& show) {
  const Reporter report(shown_name, show);
  // Only the three lists are cleared. The base frequency, the pitch table and the declination keep
  // their values when the file does not set them.
  tables.durations.clear();
  tables.key_words.clear();
  tables.rules.clear();
  // Each missing section is reported and stops the load, and so does a failed section parse. They
  // are checked in the order durations, key words, rules.
  const auto durations = FindSection(lines, kDurationSection);
  if (!durations) {
    report("Dura\xE7\xE3o dos difones errada ou ausente");
    return false;
  }
  if (!ParseDurations(lines, *durations, tables, report)) return false;
  const auto key_words = FindSection(lines, kKeyWordSection);
  if (!key_words) {
    report(
        "Pros\xF3"
        "dia: palavras chaves ausentes");
    return false;
  }
  if (!ParseKeyWords(lines, *key_words, tables, report)) return false;
  const auto rules = FindSection(lines, kRuleSection);
  if (!rules) {
    report(
        "Pros\xF3"
        "dia: especifica\xE7\xF5"
        "es ausentes");
    return false;
  }
  return ParseRules(lines, *rules, tables, report);
}

bool LoadProsody(const std::string& host_path, std::string_view shown_name, ProsodyTables& tables,
                 const ShowMessage& show) {
  // A file that cannot be read is reported here, because ParseProsody never sees it.
  const auto lines = ReadDataLines(host_path);
  if (!lines) {
    Reporter(shown_name, show)(
        "Configura\xE7\xE3o da pros\xF3"
        "dia n\xE3o foi achada");
    return false;
  }
  return ParseProsody(*lines, shown_name, tables, show);
}

// A name is a run of letters, '2', '@' or '_'. Each line gives the pair made of its first two
// names, with other characters acting as separators. For example, "a b 120" gives "A-B". Lines
// opening with '!', '*' or ';' are skipped.
DiphoneList ParseDiphoneList(std::string_view text) {
  const auto is_name = [](char c) {
    return c == '2' || c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  DiphoneList list;
  while (!text.empty()) {
    // A last line without a newline still ends at the end of the text.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || InSet(line.front(), "!*;")) continue;
    size_t i = 0;
    while (i < line.size() && !is_name(line[i])) ++i;
    const size_t first = i;
    while (i < line.size() && is_name(line[i])) ++i;
    const std::string_view a = line.substr(first, i - first);
    while (i < line.size() && !is_name(line[i])) ++i;
    const size_t second = i;
    while (i < line.size() && is_name(line[i])) ++i;
    list.pairs.push_back(
        LocaleUpper(std::string(a) + "-" + std::string(line.substr(second, i - second))));
  }
  // Sorted so that Has can use binary_search.
  std::sort(list.pairs.begin(), list.pairs.end());
  return list;
}

bool LoadDiphoneList(const std::string& host_path, DiphoneList& list) {
  const auto text = ReadDataFile(host_path);
  if (!text) return false;
  list = ParseDiphoneList(*text);
  return true;
}

// The list opens with a phrase boundary "[--]". Letters make words whose class comes from the key
// words. Any other character is a token of its own, with the class being that character twice: ","
// gives "[,,],". A run of two or more dots gives one "." token of class ".-".
std::vector<std::string> Tokenise(std::string_view text, const ProsodyTables& tables) {
  std::vector<std::string> lines = {"[--]"};
  size_t pos = 0;
  while (true) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) break;
    std::string token;
    std::string word_class;
    if (text[pos] == '.' && pos + 1 < text.size() && text[pos + 1] == '.') {
      while (pos < text.size() && text[pos] == '.') ++pos;
      token = ".";
      word_class = ".-";
    } else if (!IsLetter(text[pos])) {
      token = std::string(1, text[pos]);
      word_class = token + token;
      ++pos;
    } else {
      const size_t start = pos;
      while (pos < text.size() && IsLetter(text[pos])) ++pos;
      token = std::string(text.substr(start, pos - start));
      word_class = ClassOfWord(token, tables);
    }
    lines.push_back("[" + word_class + "]" + token);
    // A boundary follows every '!', '.' or '?' token, the ellipsis included. This starts a new
    // context for the rules.
    if (InSet(token.front(), "!.?")) lines.emplace_back("[--]");
  }
  return lines;
}

std::vector<std::string> AssignProsodyCodes(const std::vector<std::string>& token_lines,
                                            const ProsodyTables& tables) {
  // Empty lines are dropped first so that each token's neighbours are real tokens. The first and
  // last tokens see an empty neighbour class.
  std::vector<std::string_view> lines;
  for (const std::string& line : token_lines) {
    if (!line.empty()) lines.push_back(line);
  }
  std::vector<std::string> out;
  std::string previous_result(kNeutralCode);
  for (size_t i = 0; i < lines.size(); ++i) {
    // For "[XX]casa" between "[--]" and "[..].", the classes are {"--", "XX", ".."}.
    const std::string_view classes[3] = {i > 0 ? ClassOf(lines[i - 1]) : "", ClassOf(lines[i]),
                                         i + 1 < lines.size() ? ClassOf(lines[i + 1]) : ""};
    std::string result(kNeutralCode);
    // The first matching rule in file order wins. A rule with all three patterns empty matches
    // every token, so every rule after it is never reached.
    for (const ProsodyRule& rule : tables.rules) {
      bool match = true;
      for (int k = 0; k < 3; ++k) {
        if (!rule.patterns[k].empty() && rule.patterns[k] != classes[k]) match = false;
      }
      if (match) {
        result = rule.result;
        break;
      }
    }
    // The later stages read exactly three characters before the "|".
    result.resize(3, '5');
    // A leading '?' takes the third digit of the token before. For example, after "553", the
    // result "?55" becomes "355", which carries on the pitch the previous word ended with.
    if (result.front() == '?') result.front() = previous_result[2];
    previous_result = result;
    out.push_back(result + "|" + std::string(TokenOf(lines[i])));
  }
  return out;
}

std::vector<std::string> BuildPhonemeLines(const std::vector<std::string>& phonemes,
                                           const ProsodyTables& tables, const DiphoneList& diphones,
                                           const VoiceFactors& factors) {
  std::vector<std::string> out;
  LineState s;
  for (size_t i = 0; i < phonemes.size(); ++i) {
    const std::string& line = phonemes[i];
    std::string formatted;
    // Word headers have the form ";ddd|word", so the code occupies characters 1-3.
    const bool is_header = line.size() >= 5 && line.front() == ';' && line[4] == '|';
    // An empty line ends a word. Clearing `current` keeps FillGap from running for it, and the
    // stress lengthening stops.
    if (line.empty()) {
      s.percent = 100;
      s.current.clear();
    } else if (is_header) {
      // Only headers whose word opens with a letter count as words for declination, so punctuation
      // headers do not lower the pitch.
      if (line.size() > 5 && IsLetter(line[5])) {
        if (s.in_word_seen) ++s.words_in_phrase;
        s.in_word_seen = true;
      }
      s.code = line.substr(1, 3);
      formatted = ";" + line.substr(5);
      s.word_length = formatted.size();
      s.stress = 0;
    } else {
      // These pauses reset the count before the pause is formatted, so the next word starts again
      // at full pitch.
      if (IsPhraseEnd(line)) {
        s.words_in_phrase = 0;
        s.in_word_seen = false;
      }
      // A phoneme is last when the next line is empty or missing. final_syllable also holds when
      // only one more phoneme follows.
      const bool last_of_word = i + 1 >= phonemes.size() || phonemes[i + 1].empty();
      const bool final_syllable =
          last_of_word || i + 2 >= phonemes.size() || phonemes[i + 2].empty();
      formatted = FormatPhoneme(line, last_of_word, final_syllable, s, tables, factors);
      // An empty phoneme line gives no output. Clearing `current` keeps it out of the pair checks.
      if (formatted.empty()) s.current.clear();
    }
    // A word header is a comment for the library: it adds no phoneme, so no pair to bridge.
    if (!is_header) FillGap(s, diphones, out);
    // A word's first phoneme joins the last phoneme of the word before: the word header and
    // the empty line between them leave the previous phoneme as it was.
    if (!formatted.empty() && !s.current.empty()) s.previous = s.current;
    out.push_back(std::move(formatted));
  }
  return out;
}

// Walks back from the end over empty and comment lines and through the trailing "_ n" pauses,
// sharing `longest_ms` among them. For example, pauses of 300 and 200 with 400 allowed keep 200,
// then 200. The walk stops at the first other line. Any pitch text after the duration is kept.
void CapTrailingPause(std::vector<std::string>& lines, int longest_ms) {
  int left = longest_ms;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->empty() || line->front() == ';') continue;
    if (!line->starts_with("_ ")) break;
    const size_t end = std::min(line->find(' ', 2), line->size());
    // A duration that cannot be read counts as 0, and negative values are raised to 0 by the clamp
    // below.
    const int ms = ParseInteger(std::string_view(*line).substr(2, end - 2)).value_or(0);
    const int kept = std::clamp(ms, 0, left);
    left -= kept;
    *line = "_ " + std::to_string(kept) + line->substr(end);
  }
}

}  // namespace speech::brevo
