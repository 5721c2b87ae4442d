// SEJA: assignment of operands, the built-in words (PARAMS, DATA, HORA...) and functions
// (TAMANHO, POS, PALAVRA...); RANDOMIZA.
#include "interpreter/assignment.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "interpreter/condition.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// localtime_r fills a caller-owned struct instead of a shared static one.
std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Gives the parameter count followed by each parameter after a space. Spaces inside a parameter
// become %20 so the words stay separable: "a b" and "c" give "2 a%20b c".
std::string Params(const State& state) {
  std::string out = std::to_string(state.params.size());
  for (const auto& p : state.params) {
    out.push_back(' ');
    for (char c : p) {
      if (c == ' ') {
        out.append("%20");
      } else {
        out.push_back(c);
      }
    }
  }
  return out;
}

// The words that stand for a whole value part; false when `word` is none of them.
bool BuiltinWord(const State& state, std::string_view word, std::string& value) {
  char buffer[32];
  if (EqualsFolded(word, "PARAMS")) {
    value = Params(state);
  } else if (EqualsFolded(word, "DATA")) {
    const std::tm t = LocalNow();
    // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and + 1900 in the dd/mm/yyyy text.
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900);
    value = buffer;
  } else if (EqualsFolded(word, "CRLF")) {
    value = "\r\n";
  } else if (EqualsFolded(word, "HORA")) {
    const std::tm t = LocalNow();
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    value = buffer;
  } else if (EqualsFolded(word, "DIA")) {
    // Indexed by tm_wday, where 0 is Sunday. Each hex escape ends its string literal because an
    // escape such as \xE7a would otherwise absorb the following letter.
    static constexpr std::array<std::string_view, 7> kDays = {
        "Domingo", "Segunda", "Ter\xE7" "a", "Quarta", "Quinta", "Sexta", "S\xE1" "bado"};
    value = kDays[LocalNow().tm_wday];
  } else if (EqualsFolded(word, "TEMPO")) {
    int64_t now;
    int weekday;
    TimeOfDay(now, weekday);
    // The weekday difference is taken modulo 7 and added as whole days of 24 * 3600 * 100 units. A
    // start on Saturday (6) read on Monday (1) counts 1 - 6 + 7 = 2 days.
    int days = weekday - state.start_weekday;
    if (days < 0) days += 7;
    value = Decimal(now + days * 24LL * 3600 * 100 - state.start_time);
  } else {
    return false;
  }
  return true;
}

enum class Function { kTamanho, kMaiusc, kTrim, kPos, kRand, kPalavra, kChr, kAsc };
// Each function's word, the function it names, and how many operands follow it.
struct FunctionSpelling {
  std::string_view word;  // followed by a space in the script
  Function function;
  int operands;
};
constexpr std::array<FunctionSpelling, 8> kFunctions = {{{"TAMANHO", Function::kTamanho, 1},
                                                         {"MAIUSC", Function::kMaiusc, 1},
                                                         {"TRIM", Function::kTrim, 1},
                                                         {"POS", Function::kPos, 2},
                                                         {"RAND", Function::kRand, 1},
                                                         {"PALAVRA", Function::kPalavra, 2},
                                                         {"CHR", Function::kChr, 1},
                                                         {"ASC", Function::kAsc, 1}}};

// A function word counts only when it is followed by a space and more text, so "POS" alone or
// "POSX" is not a call. On a match, the word, the space and the blanks after it are removed from
// text.
const FunctionSpelling* FindFunction(std::string_view& text) {
  for (const auto& f : kFunctions) {
    if (text.size() > f.word.size() && StartsWithFolded(text, f.word) &&
        text[f.word.size()] == ' ') {
      text = Trim(text.substr(f.word.size() + 1));
      return &f;
    }
  }
  return nullptr;
}

bool Apply(State& state, Function f, const Text& a, const Text& b, Text& result) {
  int32_t n;
  switch (f) {
    case Function::kTamanho:
      result = Text(std::to_string(a.size()));
      return true;
    case Function::kMaiusc:
      result = Text::Own(UpperText(a.view()));
      return true;
    case Function::kTrim: {
      const std::string_view t = Trim(a.view());
      // Trim returns a view into a, so the result is a slice of a at the same offset rather than a
      // new string.
      result = a.Slice(static_cast<size_t>(t.data() - a.view().data()), t.size());
      return true;
    }
    case Function::kPos: {
      // Gives the 1-based position of a within b, and 0 when a is absent or empty: POS "lo"
      // "hello" gives 4.
      const size_t at = a.empty() ? std::string_view::npos : b.view().find(a.view());
      result = Text(at == std::string_view::npos ? "0" : std::to_string(at + 1));
      return true;
    }
    case Function::kRand:
      // A count that is not an integer fails the whole SEJA.
      if (!ParseIntegerText(a.view(), n)) return false;
      result = Text(Decimal(DrawRandom(state, n)));
      return true;
    case Function::kPalavra: {
      // A word number below 1 fails. One past the last word gives an empty text.
      if (!ParseIntegerText(a.view(), n) || n < 1) return false;
      const std::string_view word = NthWord(b.view(), n);
      result = word.empty() ? Text() : b.Slice(static_cast<size_t>(word.data() - b.view().data()),
                                               word.size());
      return true;
    }
    case Function::kChr:
      result = Text(KeyCodeToChar(a.view()));
      return true;
    case Function::kAsc:
      // Gives "#" plus the byte read as unsigned ("A" gives "#65"), or empty when the text is not
      // exactly one character. CHR reads that form back through KeyCodeToChar.
      result = a.size() == 1 ? Text("#" + std::to_string(static_cast<uint8_t>(a.view()[0])))
                             : Text();
      return true;
  }
  return false;
}

// Operands are taken in order, and any text left after the last one fails the call.
bool CallFunction(State& state, const FunctionSpelling& f, std::string_view text, Text& result) {
  Text a, b;
  if (!TakeOperand(state, text, a)) return false;
  if (f.operands == 2 && !TakeOperand(state, text, b)) return false;
  if (!text.empty()) return false;
  return Apply(state, f.function, a, b, result);
}

}  // namespace

// These must be the same six words that BuiltinWord recognises.
bool IsBuiltinWord(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kWords = {"PARAMS", "DATA", "CRLF",
                                                              "HORA",   "DIA",  "TEMPO"};
  for (auto word : kWords) {
    if (EqualsFolded(text, word)) return true;
  }
  return false;
}

std::string_view TakeFunctionWord(std::string_view& text) {
  const FunctionSpelling* f = FindFunction(text);
  return f == nullptr ? std::string_view() : f->word;
}

// Each step skips to the next space and trims the blanks after it. n of 1 or less gives the first
// word, and NthWord("um dois tres", 2) gives "dois".
std::string_view NthWord(std::string_view text, int32_t n) {
  for (int32_t i = 1; i < n; ++i) {
    const size_t space = text.find(' ');
    if (space == std::string_view::npos) return {};
    text = Trim(text.substr(space + 1));
  }
  return text.substr(0, text.find(' '));
}

int64_t DrawRandom(State& state, int32_t n) {
  // The result is scaled as (magnitude * seed) >> 32: with n = 6 and seed 2^31 the draw is 3.
  state.seed = state.seed * 134775813u + 1u;
  // Negating in 64 bits keeps n = INT32_MIN from overflowing.
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(n))
                                   : static_cast<uint64_t>(n);
  return static_cast<int64_t>((magnitude * state.seed) >> 32);
}

// The decoded twin of this handler is RunAssign in interpreter/decoded_line.cpp (decoded by
// DecodeAssign); both must give the same answer.
bool Seja(State& state, std::string_view args) {
  int slot;
  // An "=" after the target is optional. What remains must not be empty.
  if (!TakeTarget(state, args, slot) || args.empty()) return false;
  if (args[0] == '=') {
    args = Trim(args.substr(1));
    if (args.empty()) return false;
  }
  std::string word_value;
  // A built-in word must be the whole value part, and it is tried before the function words and
  // plain operands.
  if (BuiltinWord(state, args, word_value)) {
    state.Variable(slot).Assign(word_value);
    return true;
  }
  Text value;
  if (const FunctionSpelling* f = FindFunction(args)) {
    if (!CallFunction(state, *f, args, value)) return false;
  } else if (!TakeOperand(state, args, value) || !args.empty()) {
    return false;
  }
  state.Variable(slot) = value;
  return true;
}

bool Randomiza(State& state, std::string_view args) {
  // Takes no arguments. The seed becomes the milliseconds since midnight of system_clock's epoch
  // day, which is always less than 86400000.
  if (!args.empty()) return false;
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  state.seed = static_cast<uint32_t>(ms % (24LL * 3600 * 1000));
  return true;
}


// The keywords of this family.
constexpr CommandEntry kAssignmentCommands[] = {
    {"SEJA", Seja},
    {"RANDOMIZA", Randomiza},
};

// A span over the static array, so the entries outlive the table that holds them.
CommandFamily AssignmentCommands() { return kAssignmentCommands; }

}  // namespace interpreter
