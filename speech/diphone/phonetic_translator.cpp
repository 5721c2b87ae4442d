// The built-in voice's translator: Windows-1252 text to the synthesizer's unit notation, by
// the character mapping, the exception words, the stress scan and the letter rules.
#include "speech/diphone/phonetic_translator.hpp"

#include <array>

#include "speech/diphone/char_sets.hpp"

namespace speech::diphone {
namespace {

// Both the Windows code page and the old DOS one are covered, as older files use either.
struct HighMapping {
  const char* text;
  std::initializer_list<int> codes;
};
const HighMapping kHighMappings[] = {
    {"ss", {128, 135, 199, 231}},
    {"u\"", {129, 154}},
    {"e'", {130, 144, 201, 233}},
    {"a^", {131, 194, 226}},
    {"a~", {132, 142, 195, 196, 227, 228}},
    {"a`", {133, 192, 224}},
    {"a'", {134, 143, 160, 193, 225}},
    {"e^", {136, 202, 234}},
    {"e\"", {137, 203, 235}},
    {"e`", {138, 200, 232}},
    {"i\"", {139, 207, 239}},
    {"i^", {140, 206, 238}},
    {"i`", {141, 204, 236}},
    {"ae", {145, 198, 230}},
    {"-", {146}},
    {"o^", {147, 212, 244}},
    {"o~", {148, 153, 213, 245}},
    {"o`", {149, 210, 214, 242, 246}},
    {"u^", {150, 219, 251}},
    {"u`", {151, 217, 249}},
    {"y-", {152}},
    {"i'", {161, 205, 237}},
    {"o'", {162, 211, 243}},
    {"u'", {163, 218, 250}},
    {"nh", {164, 165, 209, 241}},
    {"\xA7", {167}},
    {"?", {168, 191}},
    {"\xAA", {171}},
    {"!", {173}},
    {"\"", {174, 175}},
    {"\xBA", {187}},
    {"a", {197, 229}},
    {"x", {215, 247}},
    {"0", {216, 248}},
    {"u", {220, 252}},
};

const std::array<std::string_view, 128>& HighTable() {
  static const std::array<std::string_view, 128> table = [] {
    std::array<std::string_view, 128> t{};
    for (const HighMapping& m : kHighMappings)
      for (int code : m.codes) t[code - 128] = m.text;
    return t;
  }();
  return table;
}

bool LetterAt(std::string_view text, size_t i) {
  return i < text.size() && IsLetter(text[i]);
}

}  // namespace

std::string_view MapHighByte(unsigned char code) {
  return code < 128 ? std::string_view() : HighTable()[code - 128];
}

std::string PrepareText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto code = static_cast<unsigned char>(c);
    const bool between_letter = (i > 0 && LetterAt(text, i - 1)) || LetterAt(text, i + 1);
    if ((c == 'w' || c == 'W') && between_letter) {
      out += 'u';
    } else if ((c == 'y' || c == 'Y') && between_letter) {
      out += 'i';
    } else if (c == '\'' && i > 0 && (text[i - 1] == 'd' || text[i - 1] == 'D')) {
      continue;
    } else if (code <= 31 || (code >= 128 && MapHighByte(code).empty())) {
      out += std::string_view(" \0 ", 3);
    } else if (code >= 128) {
      out += MapHighByte(code);
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

bool OneOf(char c, std::string_view set) {
  return c != 0 && set.find(c) != std::string_view::npos;
}

char CharAt(std::string_view word, long i) {
  return (i < 0 || i >= static_cast<long>(word.size())) ? 0 : word[static_cast<size_t>(i)];
}

// The states of the stress scan, which reads a word from its end. The two mark states end
// the scan: the stress falls on the character one or two places right of where the scan
// stands when it reaches them.
enum class StressState {
  kStart,                 // nothing read yet
  kFinalConsonant,        // the word ends in L, N, R, X or Z
  kFinalM,                // the word ends in M
  kFinalIOrU,             // the last vowel is an I or U
  kFinalS,                // the word ends in S
  kLastVowel,             // the last vowel is an A, E or O
  kIOrUBeforeLastVowel,   // an I or U before that vowel
  kMarkOneRight,          // the character right of the next position is stressed
  kMarkTwoRight,          // the one two places right of it
};

// How far right of the scan's position a mark state puts the stress; 0 for any other state.
long MarkDistance(StressState state) {
  if (state == StressState::kMarkOneRight) return 1;
  return state == StressState::kMarkTwoRight ? 2 : 0;
}

// The step from the I or U before the last vowel: the stress stays on the I or U unless it
// is a glide or a closed syllable follows.
StressState StepFromIOrU(std::string_view w, long i) {
  const char c = w[static_cast<size_t>(i)];
  if (IsConsonant(c) || (c == 'u' && OneOf(CharAt(w, i - 1), "gq"))) {
    return StressState::kMarkTwoRight;
  }
  const char after = CharAt(w, i + 2), next = CharAt(w, i + 3);
  const bool closed = (after == 'n' && next == 'h') || (after == 'r' && next == 'r') ||
                      (OneOf(after, "lmrz") && IsConsonant(next) && next != 'h') ||
                      (after == 'n' && IsConsonant(next) && next != 'h');
  return closed ? StressState::kMarkTwoRight : StressState::kMarkOneRight;
}

// The next state of the stress scan for the character at i.
StressState StressStep(StressState state, std::string_view w, long i) {
  using enum StressState;
  const char c = w[static_cast<size_t>(i)];
  switch (state) {
    case kStart:
      if (OneOf(c, "aeo")) return kLastVowel;
      if (OneOf(c, "iu")) return kFinalIOrU;
      if (OneOf(c, "lnrxz")) return kFinalConsonant;
      if (c == 'm') return kFinalM;
      return c == 's' ? kFinalS : kStart;
    case kFinalConsonant:
      return IsVowel(c) ? kMarkOneRight : kFinalConsonant;
    case kFinalM:
      if (OneOf(c, "ae")) return kLastVowel;
      if (OneOf(c, "iu")) return kFinalIOrU;
      return c == 'o' ? kMarkOneRight : kFinalM;
    case kFinalIOrU:
      if (IsConsonant(c)) return kMarkTwoRight;
      return (CharAt(w, i - 1) == 'u' && OneOf(CharAt(w, i - 2), "gq")) ? kMarkTwoRight
                                                                        : kMarkOneRight;
    case kFinalS:
      if (OneOf(c, "aeo")) return kLastVowel;
      return OneOf(c, "iu") ? kFinalIOrU : kFinalS;
    case kLastVowel:
      if (OneOf(c, "aeo")) return kMarkOneRight;
      return OneOf(c, "iu") ? kIOrUBeforeLastVowel : kLastVowel;
    case kIOrUBeforeLastVowel:
      return StepFromIOrU(w, i);
    case kMarkOneRight:
    case kMarkTwoRight:
      break;  // the scan stops before it steps from a mark
  }
  return state;
}

}  // namespace

void MarkStress(std::string& word) {
  StressState state = StressState::kStart;
  for (long i = static_cast<long>(word.size()) - 1; i >= 0; --i) {
    if (const long distance = MarkDistance(state); distance > 0) {
      char& c = word[static_cast<size_t>(i + distance)];
      c = UpperAscii(c);
      return;
    }
    state = StressStep(state, word, i);
  }
}

std::string ApplyLetterRules(std::string_view word, const RuleBook& rules) {
  std::string out = "[";
  for (size_t position = 0; position < word.size();) {
    const char c = word[position];
    const LetterRule* rule = rules.Find(word, position);
    std::string piece = rule ? rule->replacement : std::string(" /_") + UpperAscii(c);
    if (IsStressedVowel(c)) {
      for (char& p : piece)
        if (IsVowel(p)) {
          p = UpperAscii(p);
          break;
        }
    }
    out += piece;
    position += rule ? rule->target.size() : 1;
    if (position < word.size()) out += '/';
  }
  out += ']';
  return out;
}

namespace {

struct WordShape {
  int vowels = 0;
  bool marked = false;  // a mark other than the diaeresis follows one of its characters
};

WordShape ShapeOf(std::string_view word) {
  WordShape shape;
  for (size_t i = 0; i < word.size(); ++i) {
    if (IsVowel(word[i])) ++shape.vowels;
    if (i > 0 && IsMark(word[i]) && word[i] != '"') shape.marked = true;
  }
  return shape;
}

bool NeedsSpelling(std::string_view word) {
  for (char c : word)
    if (!IsConsonant(c) && !IsPunctuation(c)) return false;
  return true;
}

std::string SpellWord(std::string_view word) {
  std::string out;
  for (char c : word) ((out += "[ /_") += c) += ']';
  return out;
}

// A respelling from the exception words is what gets pronounced, so its own accents (not
// those of the written word) decide whether the stress scan runs.
std::string TranslateWord(std::string word, const RuleBook& rules,
                          const ExceptionWords& exceptions) {
  if (auto respelling = exceptions.Lookup(word)) word = std::move(*respelling);
  const WordShape shape = ShapeOf(word);
  const bool ends_in_l = !word.empty() && word.back() == 'l';
  if (!shape.marked && (shape.vowels >= 2 || (shape.vowels == 1 && ends_in_l))) MarkStress(word);
  if (word.empty() || NeedsSpelling(word)) return SpellWord(word);
  return ApplyLetterRules(word, rules);
}

}  // namespace

std::string Translate(std::string_view text, const RuleBook& rules,
                      const ExceptionWords& exceptions) {
  const std::string prepared = PrepareText(text);
  std::string out;
  size_t i = 0;
  while (i < prepared.size()) {
    if (prepared[i] == ' ') {
      ++i;
      continue;
    }
    // A control byte left a NUL between blanks: it ends the word before it and says nothing.
    if (prepared[i] == '\0') {
      ++i;
      continue;
    }
    size_t end = i + 1;
    if (IsLetter(prepared[i]))
      while (end < prepared.size() && IsWordChar(prepared[end])) ++end;
    std::string word = prepared.substr(i, end - i);
    for (char& c : word) c = LowerAscii(c);
    out += TranslateWord(std::move(word), rules, exceptions);
    i = end;
  }
  return out;
}

}  // namespace speech::diphone
