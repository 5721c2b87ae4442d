// Letter-to-sound rules, exceptions, stress and liaison.
#include "speech/brevo/pronunciation.hpp"

#include <algorithm>

#include "speech/brevo/brevo_text.hpp"

namespace speech::brevo {
namespace {

// Left, target and right contexts are cut to five characters when a rule is parsed.
constexpr size_t kFieldLimit = 5;
// Replacements are stored up to 20 characters, but ApplyLetterRules emits only the first 11.
constexpr size_t kReplacementKept = 20;
constexpr size_t kReplacementUsed = 11;
// Each exception line is cut to this length before it is upper-cased.
constexpr size_t kExceptionLineLimit = 255;
// kNoStress is the stress position used when none is to be marked, so the marker test in
// ApplyLetterRules never fires.
constexpr int kNoStress = 1 << 30;  // past every word

constexpr std::string_view kVowels =
    "AEIOUaeiou\xC0\xC1\xC2\xC3\xC9\xCA\xCC\xCD\xD3\xD4\xD5\xD9\xDA\xDC"
    "\xE0\xE1\xE2\xE3\xE9\xEA\xEC\xED\xF3\xF4\xF5\xF9\xFA\xFC";
constexpr std::string_view kConsonants =
    "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz\xC7\xD1\xE7\xF1";
constexpr std::string_view kFrontVowels = "EIei\xC9\xCD\xE9\xED";
constexpr std::string_view kBackVowels = "AOao\xC1\xC2\xD3\xD4\xE1\xE2\xF3\xF4";
constexpr std::string_view kLiquids = "LRlr";
constexpr std::string_view kSonorants = "LMNRZlmnrz";
constexpr std::string_view kFinalConsonants = "NRSnrs";
// StressPosition compares against the lowered word, so these two sets list only small letters.
constexpr std::string_view kStressVowels = "aeiouwy\xFC";
constexpr std::string_view kStressMarks = "\xE0\xE1\xE2\xE3\xE9\xEA\xED\xF3\xF4\xF5\xFA";
// A token starting with any of these is treated as a pause, not a word. The blank has no
// PauseSymbol, so it adds nothing.
constexpr std::string_view kPunctuation = " !(),.:;?";
// Liaison tests the first character of the next phoneme symbol, not a letter of the word.
constexpr std::string_view kLiaisonVowels = "aeiouwy";

// Only a-z are raised; other bytes compare as they are.
char UpperAz(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Undoes LocaleUpper's shift of 32 for A-Z and the 0xC0-0xDE block, skipping 0xD7 just as
// LocaleUpper skips 0xF7.
char LocaleLower(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte + 32);
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<char>(byte + 32);
  return c;
}

// Right context from `pos` (just after the target).
bool RightMatches(std::string_view context, std::string_view word, size_t pos) {
  // Symbols are checked left to right from pos. Past the word's end c is 0, which InSet never
  // accepts.
  for (const char symbol : context) {
    const bool at_end = pos >= word.size();
    const char c = at_end ? '\0' : word[pos];
    switch (symbol) {
      case '#':
        if (!InSet(c, kVowels)) return false;
        ++pos;
        break;
      case '+':
        if (!InSet(c, kFrontVowels)) return false;
        ++pos;
        break;
      // '*', '[' and '%' look at the current character without consuming it, so the next symbol
      // tests the same character.
      case '*':
        if (!InSet(c, kConsonants) || InSet(c, kLiquids)) return false;
        break;
      // '[' is satisfied at the word's end or by any consonant other than H.
      case '[':
        if (!at_end && (!InSet(c, kConsonants) || c == 'H' || c == 'h')) return false;
        break;
      case '%':
        if (!at_end) return false;
        break;
      case '&':
        if (!InSet(c, kSonorants)) return false;
        ++pos;
        break;
      // A backslash makes one S optional: it consumes an S if there is one and succeeds either
      // way.
      case '\\':
        if (c == 'S' || c == 's') ++pos;
        break;
      // A literal is compared byte for byte, unlike the target, which goes through UpperAz.
      default:
        if (at_end || c != symbol) return false;
        ++pos;
    }
  }
  return true;
}

// Left context ending just before `start` (the target), read from its last symbol back.
// `stressed` is the 0-based index of the stressed letter (npos for none): an apostrophe in a
// left context asks that the target begin there, so that a rule can give the stressed vowel
// its own quality ("'(E)LA\%=eh": the open e of "janela"). Words hold no apostrophe, so a
// reader without this symbol simply never matches such a rule.
bool LeftMatches(std::string_view context, std::string_view word, size_t start, size_t stressed) {
  size_t pos = start;  // the character looked at is word[pos - 1]
  // The context is read from its last symbol while pos steps left. For example, left "SA" before
  // the final S of "CASAS" checks word[3] = 'A', then word[2] = 'S'.
  for (size_t k = context.size(); k-- > 0;) {
    const char symbol = context[k];
    const bool at_start = pos == 0;
    const char c = at_start ? '\0' : word[pos - 1];
    switch (symbol) {
      // The apostrophe consumes nothing; it passes only when the target starts at the stressed
      // letter.
      case '\'':
        if (start != stressed) return false;
        break;
      case '#':
        if (!InSet(c, kVowels)) return false;
        --pos;
        break;
      case '%':
        if (!at_start) return false;
        break;
      case ']':
        if (!InSet(c, kBackVowels)) return false;
        --pos;
        break;
      // '_' and '|' succeed at the word's start. Otherwise they require and consume a vowel, or
      // one of N, R, S.
      case '_':
        if (at_start) break;
        if (!InSet(c, kVowels)) return false;
        --pos;
        break;
      case '|':
        if (at_start) break;
        if (!InSet(c, kFinalConsonants)) return false;
        --pos;
        break;
      default:
        if (at_start || c != symbol) return false;
        --pos;
    }
  }
  return true;
}

bool TargetMatches(std::string_view target, std::string_view word, size_t pos) {
  // The size check comes first so the comparison loop stays inside the word.
  if (target.size() > word.size() - pos) return false;
  for (size_t i = 0; i < target.size(); ++i) {
    if (UpperAz(word[pos + i]) != target[i]) return false;
  }
  return true;
}

// Rules sit in buckets by their first target byte minus 32. Within a bucket the first rule whose
// target and both contexts match wins, so the order of the file decides priority.
const LetterRule* FindRule(const PronunciationData& data, std::string_view word, size_t pos,
                           size_t stressed) {
  const auto code = static_cast<unsigned char>(word[pos]);
  // Control bytes have no bucket; ApplyLetterRules then skips the letter.
  if (code < 32) return nullptr;
  for (const LetterRule& rule : data.buckets[code - 32]) {
    if (TargetMatches(rule.target, word, pos) && LeftMatches(rule.left, word, pos, stressed) &&
        RightMatches(rule.right, word, pos + rule.target.size())) {
      return &rule;
    }
  }
  return nullptr;
}

std::string_view PauseSymbol(char c) {
  switch (c) {
    case '!':
      return "_!";
    case '(':
      return "_(";
    case ')':
      return "_)";
    case ',':
      return "_,";
    case '.':
      return "_.";
    case ':':
      return "_:";
    case ';':
      return "_;";
    case '?':
      return "_?";
    default:
      return "";
  }
}

// The symbol of a phoneme line with its leading stress and length markers left out.
std::string_view WithoutMarkers(std::string_view line) {
  while (!line.empty() && (line.front() == '>' || line.front() == '\xA8')) line.remove_prefix(1);
  return line;
}

// Final r and s of a word are said r and z when the next word begins with a vowel.
void ApplyLiaison(std::vector<std::string>& list) {
  // Entries starting with ';' are the word lines PhonetiseWords copies in. ApplyLetterRules ends
  // each word with one empty entry, so i - 2 is the previous word's last phoneme and i + 1 the
  // next word's first. Starting at 3 keeps i - 2 past the first word line.
  for (size_t i = 3; i + 1 < list.size(); ++i) {
    if (list[i].empty() || list[i].front() != ';') continue;
    const std::string_view next = WithoutMarkers(list[i + 1]);
    if (next.empty() || !InSet(next.front(), kLiaisonVowels)) continue;
    std::string& last = list[i - 2];
    // Leading '>' and other markers are kept; only a bare symbol r2 or s2 is rewritten.
    const size_t markers = last.size() - WithoutMarkers(last).size();
    const std::string_view symbol = std::string_view(last).substr(markers);
    if (symbol == "r2") last = last.substr(0, markers) + "r";
    if (symbol == "s2") last = last.substr(0, markers) + "z";
  }
}

}  // namespace

// The line form is left(target)right=replacement, and anything after '|' in the replacement is
// dropped. For example, "A(B)C=x|y" gives left A, target B, right C, replacement x. A missing ')'
// or '=' lets the target or right context run to the line's end.
bool ParseLetterRule(std::string_view line, LetterRule& rule) {
  if (!line.empty() && line.front() == ';') return false;
  const size_t open = line.find('(');
  if (open == std::string_view::npos) return false;
  std::string_view rest = line.substr(open + 1);
  // find gives npos when the character is absent; min turns that into the view's end.
  const size_t close = std::min(rest.find(')'), rest.size());
  const std::string_view target = rest.substr(0, close);
  rest.remove_prefix(std::min(close + 1, rest.size()));
  const size_t equals = std::min(rest.find('='), rest.size());
  const std::string_view right = rest.substr(0, equals);
  rest.remove_prefix(std::min(equals + 1, rest.size()));
  const std::string_view replacement = rest.substr(0, rest.find('|'));
  if (target.empty()) return false;
  rule.left = std::string(line.substr(0, std::min(open, kFieldLimit)));
  rule.target = std::string(target.substr(0, kFieldLimit));
  rule.right = std::string(right.substr(0, kFieldLimit));
  rule.replacement = std::string(replacement.substr(0, kReplacementKept));
  return true;
}

// A rule is appended to its bucket, so each bucket keeps the order of the file. ParseLetterRule
// never yields an empty target, which front() requires.
void AddLetterRule(PronunciationData& data, LetterRule rule) {
  const auto code = static_cast<unsigned char>(rule.target.front());
  if (code < 32) return;
  data.buckets[code - 32].push_back(std::move(rule));
}

void FreePronunciationData(PronunciationData& data) {
  for (auto& bucket : data.buckets) bucket.clear();
  data.exceptions.clear();
}

bool LoadPronunciationData(const std::string& rules_path, const std::string& exceptions_path,
                           PronunciationData& data) {
  // Everything is cleared first. A missing rules file leaves the data empty; a missing exceptions
  // file leaves only the rules.
  FreePronunciationData(data);
  const auto rule_lines = ReadDataLines(rules_path);
  if (!rule_lines) return false;
  ParseLetterRules(*rule_lines, rules_path, data);
  const auto exception_lines = ReadDataLines(exceptions_path);
  if (!exception_lines) return false;
  ParseExceptions(*exception_lines, data);
  return true;
}

void ParseLetterRules(const std::vector<std::string>& lines, std::string_view rules_file,
                      PronunciationData& data) {
  for (auto& bucket : data.buckets) bucket.clear();
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    LetterRule rule;
    if (ParseLetterRule(line, rule)) {
      AddLetterRule(data, std::move(rule));
    } else if (!rules_file.empty() && !Trim(line).empty() && line.front() != ';') {
      ReportDataLine(rules_file, n + 1, "regra sem alvo ignorada: " + line);
    }
  }
}

void ParseExceptions(const std::vector<std::string>& lines, PronunciationData& data) {
  data.exceptions.clear();
  size_t count = 0;
  for (const std::string& raw : lines) {
    // The limit counts non-empty lines, including those without '='. Such a line uses up a slot
    // but adds no entry.
    if (count >= PronunciationData::kMaxExceptions) break;
    // Keys and respellings are both upper-cased, like the lookup key in LookupException.
    const std::string line = LocaleUpper(std::string_view(raw).substr(0, kExceptionLineLimit));
    if (line.empty()) continue;
    ++count;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;  // such an entry never matches
    const std::string_view respelling = std::string_view(line).substr(equals + 1);
    data.exceptions.emplace_back(line.substr(0, equals),
                                 std::string(respelling.substr(0, respelling.find('|'))));
  }
  // Sorting lets LookupException binary-search the entries. stable_sort keeps duplicates in file
  // order, so lower_bound finds the one listed first.
  std::stable_sort(data.exceptions.begin(), data.exceptions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// When the whole word has no entry, final S and M letters are peeled off and put back after the
// respelling. For example, "CASAS" with only "CASA" listed gives CASA's respelling plus "S". With
// no match the word is returned as given.
std::string LookupException(const PronunciationData& data, std::string_view word) {
  std::string key = LocaleUpper(word);
  std::string suffix;
  while (!key.empty()) {
    const auto hit =
        std::lower_bound(data.exceptions.begin(), data.exceptions.end(), key,
                         [](const auto& entry, const std::string& k) { return entry.first < k; });
    if (hit != data.exceptions.end() && hit->first == key) return hit->second + suffix;
    const char last = key.back();
    // Peeling stops at the first letter that is neither S nor M.
    if (last != 'S' && last != 'M') break;
    suffix.insert(suffix.begin(), last);
    key.pop_back();
  }
  return std::string(word);
}

// Words under three letters, and the listed ones, get stress 0 in PhonetiseWords.
bool IsUnstressedWord(std::string_view word) {
  static constexpr std::string_view kFunctionWords[] = {"POR", "DAS",    "DOS",
                                                        "COM", "N\xC3O", "SIM"};
  if (word.size() < 3) return true;
  return std::find(std::begin(kFunctionWords), std::end(kFunctionWords), word) !=
         std::end(kFunctionWords);
}

namespace {

// What the stress scan of StressPosition has seen, reading the word from its end.
enum class Scan {
  kStart,                // nothing yet but final S letters
  kLastVowel,            // the last vowel, an A, E or O
  kSeekingEarlierVowel,  // a consonant before that vowel: the vowel before it is stressed
  kIOrUBeforeLast,       // an I or U found there
  kUBeforeIOrU,          // a U before that I or U
  kUBeforeLastVowel,     // a U right before the last vowel
  kFinalU,               // the word ends in U
  kFinalI,               // the word ends in I
  kUBeforeFinalI,        // a U before that I
  kFinalConsonant,       // the word ends in a consonant other than S and M
  kFinalM,               // the word ends in M
};

}  // namespace

// Returns the 1-based position of the stressed letter, or 0 when the word has no vowel. An
// accented letter wins: the last one found decides. Otherwise a state machine walks back from the
// end. For example, in "casa" the a at 4 enters kLastVowel, s moves to kSeekingEarlierVowel, and
// the a at 2 is returned.
int StressPosition(std::string_view input) {
  std::string word(input);
  for (char& c : word) c = LocaleLower(c);
  const int n = static_cast<int>(word.size());
  bool has_vowel = false;
  for (int i = n; i >= 1; --i) {
    if (InSet(word[i - 1], kStressMarks)) return i;
    if (InSet(word[i - 1], kStressVowels)) has_vowel = true;
  }
  // No vowel and no accent gives 0, which ApplyLetterRules treats as unstressed.
  if (!has_vowel) return 0;
  Scan state = Scan::kStart;
  // answer holds the candidate that is returned if the word runs out before a state decides.
  int answer = 0;
  for (int i = n; i >= 1; --i) {
    const char c = word[i - 1];
    const bool aeo = InSet(c, "aeo");
    switch (state) {
      // Trailing s letters are passed over, so a plural is stressed like its singular.
      case Scan::kStart:
        if (aeo)
          answer = i, state = Scan::kLastVowel;
        else if (c == 'u')
          answer = i, state = Scan::kFinalU;
        else if (c == 'i')
          answer = i, state = Scan::kFinalI;
        else if (c == 'm')
          state = Scan::kFinalM;
        else if (c != 's')
          state = Scan::kFinalConsonant;
        break;
      case Scan::kLastVowel:
        // An i after a, e or o closes a falling diphthong that carries the stress: "baleia",
        // "praia" and "joia" are stressed on the vowel before the i, "sabia" on the i.
        if (c == 'i' && i >= 2 && InSet(word[i - 2], "aeo")) return i - 1;
        // A u right before the last a, e or o may belong to gu or qu; kUBeforeLastVowel decides.
        if (c == 'u')
          state = Scan::kUBeforeLastVowel;
        else if (InSet(c, kStressVowels))
          return i;
        else
          state = Scan::kSeekingEarlierVowel;
        break;
      case Scan::kSeekingEarlierVowel:
        if (c == 'i' || c == 'u')
          answer = i, state = Scan::kIOrUBeforeLast;
        else if (aeo)
          return i;
        break;
      // An a, e or o before the i or u takes the stress, and a u leads to kUBeforeIOrU. Anything
      // else leaves the i or u stressed; "vida" gives 2.
      case Scan::kIOrUBeforeLast:
        if (aeo) return i;
        if (c != 'u') return answer;
        state = Scan::kUBeforeIOrU;
        break;
      case Scan::kUBeforeLastVowel:
        // After g or q the u is silent: the candidate moves to the last vowel at i + 2 and the
        // search for an earlier vowel goes on. For example, "pague" returns the a at 2. Otherwise
        // the u at i + 1 is stressed.
        if (c == 'g' || c == 'q')
          answer = i + 2, state = Scan::kSeekingEarlierVowel;
        else
          return i + 1;
        break;
      case Scan::kUBeforeIOrU:
        return (c == 'g' || c == 'q') ? i + 2 : i + 1;
      // An a, e, i or o before a final u takes the stress; otherwise the u keeps it.
      case Scan::kFinalU:
        return InSet(c, "aeio") ? i : answer;
      // An a, e or o before a final i becomes the candidate and the scan continues. A u goes to
      // kUBeforeFinalI, and any other letter returns the candidate.
      case Scan::kFinalI:
        if (aeo)
          answer = i;
        else if (c == 'u')
          state = Scan::kUBeforeFinalI;
        else
          return answer;
        break;
      case Scan::kUBeforeFinalI:
        // For example, "aqui": i at 4, u at 3, q at 2 gives 2 + 2 = 4.
        return (c == 'g' || c == 'q') ? i + 2 : i + 1;
      // A final consonant other than s or m puts the stress on the nearest vowel before it;
      // "falar" gives 4.
      case Scan::kFinalConsonant:
        if (InSet(c, kStressVowels)) return i;
        break;
      // Before a final m, an i, o or u is stressed at once, while a or e continue as a last vowel
      // ("homem" gives 2). Anything else restarts the scan as if the word ended there.
      case Scan::kFinalM:
        if (InSet(c, "iou")) return i;
        if (c == 'a' || c == 'e')
          answer = i, state = Scan::kLastVowel;
        else
          state = Scan::kStart;
        break;
    }
  }
  // The word ran out before a state decided, so the last candidate is returned; it may be 0.
  return answer;
}

// The word is walked left to right. At each position the first matching rule's replacement is
// appended, with '&' closing one phoneme entry and starting the next. The position then advances
// by the target's length. A letter with no rule is skipped silently.
void ApplyLetterRules(const PronunciationData& data, std::string_view word, int stress_position,
                      std::vector<std::string>& list) {
  int stress = stress_position < 1 ? kNoStress : stress_position;
  const size_t stressed =
      stress_position < 1 ? std::string_view::npos : static_cast<size_t>(stress_position - 1);
  std::string current;
  size_t pos = 0;  // 0-based; the stress position is 1-based
  while (pos < word.size()) {
    const LetterRule* rule = FindRule(data, word, pos, stressed);
    if (!rule) {
      ++pos;
      continue;
    }
    const std::string_view used = std::string_view(rule->replacement).substr(0, kReplacementUsed);
    for (const char c : used) {
      // pos + 1 is the 1-based position of the current target's first letter. Using >= lets the
      // mark land on the next output when the stressed letter sits inside a longer target or had
      // no rule.
      if (static_cast<int>(pos) + 1 >= stress) {
        current += '>';
        stress = kNoStress;
      }
      if (c == '&') {
        list.push_back(std::move(current));
        current.clear();
      } else {
        current += c;
      }
    }
    // Closing the entry here keeps one rule's output from running into the next rule's.
    if (!used.empty()) {
      list.push_back(std::move(current));
      current.clear();
    }
    pos += rule->target.size();
  }
  // current is always empty by now, so each word ends with one empty entry; ApplyLiaison relies on
  // that spacing.
  list.push_back(std::move(current));
}

// Each word line is copied in with a ';' prefix, then its phonemes follow. The token is the line
// after its first four characters, upper-cased. An empty token gives a "__" pause and an empty
// entry, punctuation gives its pause symbol, and anything else goes through the exceptions, stress
// and letter rules.
std::vector<std::string> PhonetiseWords(const PronunciationData& data,
                                        const std::vector<std::string>& word_lines) {
  std::vector<std::string> list;
  for (const std::string& line : word_lines) {
    list.push_back(";" + line);
    const std::string token =
        LocaleUpper(std::string_view(line).substr(std::min<size_t>(4, line.size())));
    if (token.empty()) {
      // The empty entry gives a pause the same trailing empty entry that a word has.
      list.emplace_back("__");
      list.emplace_back();
    } else if (InSet(token.front(), kPunctuation)) {
      const std::string_view pause = PauseSymbol(token.front());
      if (!pause.empty()) list.emplace_back(pause);
    } else {
      const std::string word = LookupException(data, token);
      // Stress is found on the respelled word, so an exception's respelling can set the stress
      // with an accent.
      const int stress = IsUnstressedWord(word) ? 0 : StressPosition(word);
      ApplyLetterRules(data, word, stress, list);
    }
  }
  // The list always ends with a "__" pause, added before liaison runs.
  list.emplace_back("__");
  ApplyLiaison(list);
  return list;
}

}  // namespace speech::brevo
