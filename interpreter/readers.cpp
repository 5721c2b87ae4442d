// The argument readers: targets, operands, channels and list names.
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// Only ASCII letters count, so Windows-1252 accented bytes are neither letters nor name characters
// here.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Reads the "$" name at the front of `text` (the "$" already removed) into the state's
// scratch buffer, upper-cased; false when there is none.
bool TakeName(State& state, std::string_view& text) {
  // The name is written into state.scratch, which the next TakeName overwrites, so the caller must
  // use it first; on failure neither the scratch nor `text` changes.
  size_t n = 0;
  while (n < text.size() && IsNameChar(text[n])) ++n;
  if (n == 0) return false;
  state.scratch.resize(n);
  for (size_t i = 0; i < n; ++i) state.scratch[i] = AsciiUpper(text[i]);
  text.remove_prefix(n);
  return true;
}

using Reader = RememberedRead::Reader;

// The memo of the running line when `text` lies in its arguments, else nullptr.
OperandMemo* MemoOf(const State& state, std::string_view text) {
  // Only text lying wholly inside the memo's arguments is remembered or recalled. Text from
  // elsewhere, such as a variable's value, gets nullptr, and so does empty text, whose pointer may
  // lie anywhere.
  OperandMemo* memo = state.memo;
  if (memo == nullptr || text.empty()) return nullptr;
  const auto begin = reinterpret_cast<uintptr_t>(memo->args.data());
  const auto at = reinterpret_cast<uintptr_t>(text.data());
  if (at < begin || at + text.size() > begin + memo->args.size()) return nullptr;
  return memo;
}

// Precondition: `at` lies within memo.args, which MemoOf has checked.
uint32_t OffsetIn(const OperandMemo& memo, const char* at) {
  return static_cast<uint32_t>(at - memo.args.data());
}

// A match needs the same reader and the same start and end, so one stretch of text read as a
// target and as an operand gives two separate entries. Each call searches every entry in turn.
RememberedRead* Recall(OperandMemo* memo, Reader reader, std::string_view text) {
  if (memo == nullptr) return nullptr;
  const uint32_t start = OffsetIn(*memo, text.data());
  const uint32_t end = start + static_cast<uint32_t>(text.size());
  for (RememberedRead& read : memo->reads) {
    if (read.reader == reader && read.start == start && read.end == end) return &read;
  }
  return nullptr;
}

// Notes a read that succeeded: `given` the text the reader got, `rest` the text it left.
RememberedRead* Remember(OperandMemo* memo, Reader reader, std::string_view given,
                         std::string_view rest) {
  // When the memo is full, nothing is noted and the readers simply read the text again each time.
  if (memo == nullptr || memo->reads.size() >= OperandMemo::kMostReads) return nullptr;
  RememberedRead& read = memo->reads.emplace_back();
  read.reader = reader;
  read.start = OffsetIn(*memo, given.data());
  read.end = read.start + static_cast<uint32_t>(given.size());
  // An empty rest may point anywhere: it is kept as the end of the given text.
  read.rest_start = rest.empty() ? read.end : OffsetIn(*memo, rest.data());
  read.rest_end = read.rest_start + static_cast<uint32_t>(rest.size());
  return &read;
}

// Rebuilds the rest as a view into the memo's arguments from the stored offsets.
std::string_view RestOf(const OperandMemo& memo, const RememberedRead& read) {
  return memo.args.substr(read.rest_start, read.rest_end - read.rest_start);
}

}  // namespace

// For "ab""cd" x the first piece "ab" is followed by a quote, so it is joined with one quote and
// then "cd", giving the owned text ab"cd and leaving " x" untrimmed. Four quotes give a single
// quote. A lone piece is returned as Text(first) with no joined copy.
Text TakeQuoted(std::string_view& text) {
  std::string joined;
  bool several = false;
  std::string_view first;
  while (!text.empty() && text[0] == '"') {
    text.remove_prefix(1);
    const size_t close = text.find('"');
    const std::string_view piece = text.substr(0, close);
    text.remove_prefix(close == std::string_view::npos ? text.size() : close + 1);
    if (!several && (text.empty() || text[0] != '"')) {
      first = piece;
      break;
    }
    several = true;
    joined.append(piece);
    if (!text.empty() && text[0] == '"') joined.push_back('"');
  }
  return several ? Text::Own(std::move(joined)) : Text(first);
}

int FindNamedSlot(const State& state, std::string_view upper_name) {
  const auto found = state.variable_slots.find(upper_name);
  return found != state.variable_slots.end() ? found->second : -1;
}

// Slots are given in order of first use: the third new name gets kFirstNamedSlot + 2. When the
// list is full, -1 is returned and nothing is entered.
int NamedSlot(State& state, std::string_view upper_name) {
  const int known = FindNamedSlot(state, upper_name);
  if (known >= 0) return known;
  if (state.variable_names.size() >= kNamedVariables) return -1;
  state.variable_names.emplace_back(upper_name);
  const int slot = kFirstNamedSlot + static_cast<int>(state.variable_names.size()) - 1;
  state.variable_slots.emplace(upper_name, slot);
  return slot;
}

// Only successful reads are remembered, so a target that fails is read in full on every call.
bool TakeTarget(State& state, std::string_view& text, int& slot) {
  OperandMemo* const memo = MemoOf(state, text);
  if (const RememberedRead* read = Recall(memo, Reader::kTarget, text)) {
    slot = read->slot;
    text = RestOf(*memo, *read);
    return true;
  }
  const std::string_view given = text;
  if (!ReadTarget(state, text, slot)) return false;
  // A name, once in the list, keeps its slot for the rest of the run.
  if (RememberedRead* read = Remember(memo, Reader::kTarget, given, text)) read->slot = slot;
  return true;
}

// A letter target's slot is its upper-case character code, so "a" and "A" both give 'A'. A letter
// directly followed by another letter or digit, as in "AB" or "X1", is refused.
bool ReadTarget(State& state, std::string_view& text, int& slot) {
  text = Trim(text);
  if (text.empty()) return false;
  if (text[0] == '$') {
    text.remove_prefix(1);
    if (!TakeName(state, text)) return false;
    slot = NamedSlot(state, state.scratch);
    if (slot < 0) return false;
  } else if (IsLetter(text[0])) {
    if (text.size() > 1 && (IsLetter(text[1]) || IsDigit(text[1]))) return false;
    slot = AsciiUpper(text[0]);
    text.remove_prefix(1);
  } else {
    return false;
  }
  text = Trim(text);
  return true;
}

// A recalled slot reads the variable's current value, and a constant reuses the stored value. An
// arithmetic entry runs its compiled expression again. If that run fails, the switch breaks and
// the text is read in full.
bool TakeOperand(State& state, std::string_view& text, Text& value) {
  OperandMemo* const memo = MemoOf(state, text);
  if (const RememberedRead* read = Recall(memo, Reader::kOperand, text)) {
    switch (read->kind) {
      case RememberedRead::Kind::kSlot:
        value = state.Variable(read->slot);
        text = RestOf(*memo, *read);
        return true;
      case RememberedRead::Kind::kConstant:
        value = read->constant;
        text = RestOf(*memo, *read);
        return true;
      case RememberedRead::Kind::kArithmetic: {
        int64_t number;
        // Anything out of the ordinary (a name not yet known, a division by zero) is left to
        // the reading below, which says what it makes of it.
        if (!RunMemoExpression(state, *memo, read->expression, number)) break;
        value = Text::Number(number);
        text = RestOf(*memo, *read);
        return true;
      }
    }
    return ReadOperand(state, text, value);
  }
  const std::string_view given = text;
  if (!ReadOperand(state, text, value)) return false;
  // Remember appended the entry last, so pop_back below removes exactly that entry when the given
  // text cannot be classified. `front` is never empty, because ReadOperand succeeded on it.
  RememberedRead* read = Remember(memo, Reader::kOperand, given, text);
  if (read == nullptr) return true;
  std::string_view front = Trim(given);
  if (front[0] == '$') {
    read->kind = RememberedRead::Kind::kSlot;
    if (!ReadTarget(state, front, read->slot)) memo->reads.pop_back();
  } else if (IsLetter(front[0])) {
    read->kind = RememberedRead::Kind::kSlot;
    read->slot = AsciiUpper(front[0]);
  } else if (front[0] == '(') {
    read->kind = RememberedRead::Kind::kArithmetic;
    front.remove_prefix(1);
    size_t expression = 0;
    // The entry is kept only when the compiled expression is followed by ')', as ReadOperand
    // requires.
    if (!CompileMemoExpression(*memo, front, expression) || front.empty() || front[0] != ')') {
      memo->reads.pop_back();
    } else {
      read->expression = expression;
    }
  } else {
    read->kind = RememberedRead::Kind::kConstant;
    read->constant = value;
  }
  return true;
}

// Every branch leaves `text` trimmed. Examples: "-12 x" gives "-12" and leaves "x". A lone "-"
// gives "-". "AB" gives A's value and leaves "B" for the next reader.
bool ReadOperand(State& state, std::string_view& text, Text& value) {
  text = Trim(text);
  if (text.empty()) return false;
  const char c = text[0];
  if (c == '-' || IsDigit(c)) {
    size_t n = 1;
    while (n < text.size() && IsDigit(text[n])) ++n;
    value = Text(text.substr(0, n));
    text.remove_prefix(n);
  } else if (c == '"') {
    value = TakeQuoted(text);
  } else if (c == '$') {
    int slot;
    if (!ReadTarget(state, text, slot)) return false;
    value = state.Variable(slot);
  } else if (IsLetter(c)) {
    value = state.Variable(AsciiUpper(c));
    text.remove_prefix(1);
  } else if (c == '(') {
    text.remove_prefix(1);
    int64_t number;
    if (!EvaluateArithmetic(state, text, number)) return false;
    text = Trim(text);
    if (text.empty() || text[0] != ')') return false;
    text.remove_prefix(1);
    value = Text::Number(number);
  } else {
    return false;
  }
  text = Trim(text);
  return true;
}

// Takes only one digit, 0 to 9. "#3 A" gives channel 3 and leaves "A"; "#12" is refused because
// the third character must be a blank. Only blanks are skipped after the digit.
bool TakeChannel(std::string_view& text, int& channel) {
  text = Trim(text);
  if (text.size() < 2 || text[0] != '#' || !IsDigit(text[1])) return false;
  if (text.size() > 2 && text[2] != ' ') return false;
  channel = text[1] - '0';
  text.remove_prefix(2);
  while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  return true;
}

// "[]" is refused because the name needs at least one character. "[ab] x" gives "ab" and leaves "
// x" untrimmed.
bool TakeListName(std::string_view& text, std::string_view& name) {
  text = Trim(text);
  if (text.size() < 2 || text[0] != '[') return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ']' && i > 1) {
      name = text.substr(1, i - 1);
      text.remove_prefix(i + 1);
      return true;
    }
  }
  return false;
}

// Given "a" B 3, the result is "a" followed by B's value and then "3". Reading stops at the first
// operand that fails, and `text` is left there.
bool TakePieces(State& state, std::string_view& text, Text& joined) {
  Text piece;
  if (!TakeOperand(state, text, piece)) return false;
  joined = piece;
  while (TakeOperand(state, text, piece)) joined.Append(piece.view());
  return true;
}

// A failed read can still have trimmed or advanced `text`; only the value falls back to empty.
Text OperandOrEmpty(State& state, std::string_view& text) {
  Text value;
  if (!TakeOperand(state, text, value)) value = Text();
  return value;
}

// The operand's text is trimmed before parsing, so " 12 " gives 12.
bool TakeIntegerOperand(State& state, std::string_view& text, int32_t& value) {
  Text operand;
  return TakeOperand(state, text, operand) && ParseIntegerText(Trim(operand.view()), value);
}

// On "ATE10", TakeKeyword(text, "ATE") leaves "10".
bool TakeKeyword(std::string_view& text, std::string_view upper_word) {
  if (!StartsWithFolded(text, upper_word)) return false;
  text = Trim(text.substr(upper_word.size()));
  return true;
}

// Only the very last character is checked, so "X &" gives "X" but "X & " with a trailing blank
// returns false.
bool TakeTrailingAmpersand(std::string_view& text) {
  if (text.empty() || text.back() != '&') return false;
  text.remove_suffix(1);
  text = Trim(text);
  return true;
}

}  // namespace interpreter
