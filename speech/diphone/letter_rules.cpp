// The built-in voice's letter-to-sound rules: the rules file, its 64 buckets, and the test of
// a rule's target and contexts against a word.
#include "speech/diphone/letter_rules.hpp"

#include <algorithm>
#include <string_view>

#include "platform/files/file_stream.hpp"
#include "speech/diphone/char_sets.hpp"

namespace speech::diphone {
namespace {

// Left context, target and right context are each cut to this many characters in ParseRuleLine,
// without a report.
constexpr size_t kFieldMax = 5;
constexpr size_t kReplacementMax = 11;

int BucketOf(char first) {
  // Codes outside 32 to 95 after UpperAscii give -1, meaning no bucket; ' ' maps to 0 and '_' to
  // 63.
  const int code = static_cast<unsigned char>(UpperAscii(first));
  if (code < RuleBook::kFirstCode || code >= RuleBook::kFirstCode + RuleBook::kBuckets) return -1;
  return code - RuleBook::kFirstCode;
}

char At(std::string_view word, long position) {
  // Positions outside the word read as 0, which every context test treats as "no character", so
  // tests may step past either end.
  if (position < 0 || position >= static_cast<long>(word.size())) return 0;
  return word[static_cast<size_t>(position)];
}

// Right context, tested from the target onwards; `p` is the first position after the target.
bool RightSymbolHolds(char symbol, std::string_view word, long& p) {
  const char c = At(word, p);
  switch (symbol) {
    case '#': {  // one or more vowels, marks between them allowed
      if (!IsVowel(c)) return false;
      while (IsVowel(At(word, p)) || IsMark(At(word, p))) ++p;
      return true;
    }
    case '%':
      // '%' holds only past the word's end and consumes nothing.
      return c == 0;
    case '&':
      if (c == 0 || std::string_view("LMNRZ").find(UpperAscii(c)) == std::string_view::npos)
        return false;
      ++p;
      return true;
    case '*':
      // '*' checks without advancing p, so a following symbol tests the same character.
      return IsConsonant(c) && UpperAscii(c) != 'R' && UpperAscii(c) != 'L';
    case '+':
      if (!IsFrontVowel(c)) return false;
      // A mark right after the front vowel is consumed with it.
      p += IsMark(At(word, p + 1)) ? 2 : 1;
      return true;
    case '[':
      // '[' holds at the end or before a consonant other than H, and consumes nothing.
      return c == 0 || (IsConsonant(c) && UpperAscii(c) != 'H');
    case '\\':
      // '\\' always holds; it only swallows an S if one is there.
      if (UpperAscii(c) == 'S') ++p;
      return true;
    default:
      if (c == 0 || UpperAscii(c) != symbol) return false;
      ++p;
      return true;
  }
}

// Left context, tested from the target backwards; `p` is the last position before the target.
bool LeftSymbolHolds(char symbol, std::string_view word, long& p) {
  const char c = At(word, p);
  switch (symbol) {
    case '#': {
      // The scan runs on a copy, so a failed test leaves p where it was.
      long q = p;
      bool vowel = false;
      for (; IsVowel(At(word, q)) || IsMark(At(word, q)); --q)
        vowel = vowel || IsVowel(At(word, q));
      // A run made only of marks does not count.
      if (!vowel) return false;
      p = q;
      return true;
    }
    case '%':
      // '%' holds only when the scan stands before the word's first character.
      return p < 0;
    case ']':
      if (IsBackVowel(c)) return --p, true;
      // The back vowel may carry a mark after it; both are consumed.
      if (IsMark(c) && IsBackVowel(At(word, p - 1))) return p -= 2, true;
      return false;
    case '_':
      // '_' also holds at the word's start, without moving.
      if (p < 0) return true;
      if (IsVowel(c)) return --p, true;
      if (IsMark(c) && IsVowel(At(word, p - 1))) return p -= 2, true;
      return false;
    case '|':
      if (c == 0 || std::string_view("NRS").find(UpperAscii(c)) == std::string_view::npos)
        return false;
      --p;
      return true;
    default:
      if (c == 0 || UpperAscii(c) != symbol) return false;
      --p;
      return true;
  }
}

}  // namespace

void RuleBook::Add(LetterRule rule) {
  const int bucket = BucketOf(rule.target.front());
  // ParseRuleLine already rejects targets without a bucket, so this only guards direct callers.
  if (bucket >= 0) buckets_[bucket].push_back(std::move(rule));
}

const LetterRule* RuleBook::Find(std::string_view word, size_t position) const {
  // The caller must keep position below word.size(); the index is not checked.
  const int bucket = BucketOf(word[position]);
  if (bucket < 0) return nullptr;
  // The first match in file order wins, so a narrower rule must come before a broader one in the
  // same bucket.
  for (const LetterRule& rule : buckets_[bucket])
    if (RuleMatches(rule, word, position)) return &rule;
  return nullptr;
}

size_t RuleBook::size() const {
  size_t count = 0;
  for (const auto& bucket : buckets_) count += bucket.size();
  return count;
}

bool RuleMatches(const LetterRule& rule, std::string_view word, size_t position) {
  if (position + rule.target.size() > word.size()) return false;
  for (size_t k = 0; k < rule.target.size(); ++k)
    if (UpperAscii(word[position + k]) != rule.target[k]) return false;
  // At position 0 this gives -1, the place before the word. Left symbols are tested from the one
  // nearest the target outwards; for left "#H" at position 5, H is tested at 4, then '#' from 3
  // backwards.
  long p = static_cast<long>(position - 1);
  for (size_t k = rule.left.size(); k-- > 0;)
    if (!LeftSymbolHolds(rule.left[k], word, p)) return false;
  p = static_cast<long>(position + rule.target.size());
  for (char symbol : rule.right)
    if (!RightSymbolHolds(symbol, word, p)) return false;
  return true;
}

std::optional<LetterRule> ParseRuleLine(std::string_view line, std::string* problem) {
  // Comments and empty lines leave `problem` untouched, so the loader reports nothing for them.
  if (line.empty() || line.front() == ';') return std::nullopt;
  const size_t open = line.find('(');
  const size_t close = open == std::string_view::npos ? open : line.find(')', open + 1);
  // Each search starts after the previous delimiter, and a missing one carries npos forward, so
  // one test covers all three. "a=b(c)" has no '=' after ')' and is reported.
  const size_t equals = close == std::string_view::npos ? close : line.find('=', close + 1);
  if (equals == std::string_view::npos) {
    *problem = "regra sem \"(\", \")\" ou \"=\"";
    return std::nullopt;
  }
  LetterRule rule;
  rule.left = std::string(line.substr(0, open).substr(0, kFieldMax));
  rule.target = std::string(line.substr(open + 1, close - open - 1).substr(0, kFieldMax));
  rule.right = std::string(line.substr(close + 1, equals - close - 1).substr(0, kFieldMax));
  std::string_view replacement = line.substr(equals + 1);
  // '|' starts a comment; when there is none, find gives npos and the whole rest is kept.
  replacement = replacement.substr(0, replacement.find('|'));
  rule.replacement = std::string(replacement.substr(0, kReplacementMax));
  // Only the target is upper-cased; left and right symbols stay as written.
  for (char& c : rule.target) c = UpperAscii(c);
  if (rule.target.empty() || BucketOf(rule.target.front()) < 0) {
    *problem = "alvo vazio ou fora dos caracteres 32 a 95";
    return std::nullopt;
  }
  return rule;
}

std::optional<RuleBook> LoadRuleBook(const std::string& host_path,
                                     std::vector<std::string>* problems) {
  const auto text = platform::ReadWholeFile(host_path);
  if (!text) return std::nullopt;
  RuleBook book;
  std::string_view rest = *text;
  // Every line, comments included, advances `number`, so messages point at the file's real line.
  for (int number = 1; !rest.empty(); ++number) {
    std::string line(rest.substr(0, rest.find('\n')));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string problem;
    if (auto rule = ParseRuleLine(line, &problem)) book.Add(std::move(*rule));
    if (!problem.empty() && problems)
      problems->push_back(host_path + ":" + std::to_string(number) + ": " + problem);
  }
  return book;
}

}  // namespace speech::diphone
