// The built-in voice's letter-to-sound rules: the rules file, its 64 buckets, and the test of
// a rule's target and contexts against a word.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace speech::diphone {

struct LetterRule {
  std::string left;         // at most 5 symbols, tested from the target outwards
  std::string target;       // at most 5 characters, upper case
  std::string right;        // at most 5 symbols
  std::string replacement;  // at most 11 characters of unit notation
};

// Rules in file order within the bucket of their target's first character (codes 32 to 95).
class RuleBook {
 public:
  static constexpr int kFirstCode = 32;
  static constexpr int kBuckets = 64;

  void Add(LetterRule rule);
  // The first rule of the character's bucket that matches `word` at `position`, if any.
  const LetterRule* Find(std::string_view word, size_t position) const;
  size_t size() const;

 private:
  std::array<std::vector<LetterRule>, kBuckets> buckets_;
};

// Parses one rule line ("left(target)right=replacement|comment"); nothing is trimmed. Answers
// nothing for comments and for lines that define no usable rule (then `problem` says why).
std::optional<LetterRule> ParseRuleLine(std::string_view line, std::string* problem);

// Reads a rules file; nothing when it cannot be opened. Lines that define no rule are
// reported in `problems` as "file:line: message" and skipped.
std::optional<RuleBook> LoadRuleBook(const std::string& host_path,
                                     std::vector<std::string>* problems);

// Whether the rule's target and contexts hold for the word (lower case but for the stressed
// vowel) at `position` (0-based).
bool RuleMatches(const LetterRule& rule, std::string_view word, size_t position);

}  // namespace speech::diphone
