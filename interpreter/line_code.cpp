// Decoded operands and targets of a stored line, and running them against the variables.
#include "interpreter/line_code.hpp"

#include <charconv>

#include "interpreter/readers.hpp"
#include "interpreter/state.hpp"

namespace interpreter {
namespace {

// ASCII only: accented Windows-1252 bytes are neither letters nor digits here.
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// A number written in the line: when its text is the decimal form of its value ("12", "-3";
// not "007" or "-"), the value remembers the number, as arithmetic results do.
Text ConstantNumber(std::string_view digits) {
  // from_chars must take the whole text and fit int64_t, so "-" and overflowing digits stay text.
  int64_t value;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc() && end == digits.data() + digits.size()) {
    Text number = Text::Number(value);
    // The round trip rejects texts that parse but are not written as the value would be: "007"
    // parses as 7, but "7" differs, so it stays text.
    if (number.view() == digits) return number;
  }
  return Text(digits);
}

}  // namespace

// Linear search, so the same name read twice in a line shares one entry and one cached slot.
int LineNames::AddName(std::string_view upper_name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].name == upper_name) return static_cast<int>(i);
  }
  names.push_back(NameRef{std::string(upper_name), -1});
  return static_cast<int>(names.size()) - 1;
}

// As TakeTarget reads it.
bool DecodeTarget(std::string_view& text, LineNames& names, VariableRef& target) {
  text = Trim(text);
  if (text.empty()) return false;
  // A "$" name runs over letters, digits and '_' and is upper-cased: "$conta1 = 2" gives name
  // "CONTA1" and leaves "= 2"; a bare "$" fails.
  if (text[0] == '$') {
    size_t n = 1;
    while (n < text.size() && (IsLetter(text[n]) || IsDigit(text[n]) || text[n] == '_')) ++n;
    if (n == 1) return false;
    std::string upper(text.substr(1, n - 1));
    for (char& c : upper) c = AsciiUpper(c);
    target = VariableRef{0, names.AddName(upper)};
    text.remove_prefix(n);
  } else if (IsLetter(text[0])) {
    // A letter followed by a letter or digit is not a one-letter variable, so "AB" is refused
    // here; the slot is the upper-case character code, so 'a' gives 65.
    if (text.size() > 1 && (IsLetter(text[1]) || IsDigit(text[1]))) return false;
    target = VariableRef{AsciiUpper(text[0]), -1};
    text.remove_prefix(1);
  } else {
    return false;
  }
  text = Trim(text);
  return true;
}

// As TakeOperand reads it.
bool DecodeOperand(std::string_view& text, LineNames& names, OperandCode& operand) {
  text = Trim(text);
  if (text.empty()) return false;
  const char c = text[0];
  using Kind = OperandCode::Kind;
  // A '-' takes only the digits after it; a lone "-" becomes the text constant "-".
  if (c == '-' || IsDigit(c)) {
    size_t n = 1;
    while (n < text.size() && IsDigit(text[n])) ++n;
    operand.kind = Kind::kConstant;
    operand.constant = ConstantNumber(text.substr(0, n));
    text.remove_prefix(n);
  } else if (c == '"') {
    operand.kind = Kind::kConstant;
    operand.constant = TakeQuoted(text);
  } else if (c == '$') {
    operand.kind = Kind::kVariable;
    if (!DecodeTarget(text, names, operand.variable)) return false;
  } else if (IsLetter(c)) {
    operand.kind = Kind::kVariable;
    operand.variable = VariableRef{AsciiUpper(c), -1};
    text.remove_prefix(1);
  } else if (c == '(') {
    operand.kind = Kind::kArithmetic;
    text.remove_prefix(1);
    if (!CompileArithmetic(text, names, operand.arithmetic)) return false;
    text = Trim(text);
    if (text.empty() || text[0] != ')') return false;
    text.remove_prefix(1);
  } else {
    return false;
  }
  text = Trim(text);
  return true;
}

// One-letter references answer at once; a "$" name is looked up on its first run and its slot
// cached in the NameRef; an unknown name stays at -1, so it is looked up again on the next run.
Fast ResolveVariable(const State& state, LineNames& names, const VariableRef& ref, int& slot) {
  if (ref.name < 0) {
    slot = ref.slot;
    return Fast::kTrue;
  }
  NameRef& name = names.names[static_cast<size_t>(ref.name)];
  if (name.slot < 0) name.slot = FindNamedSlot(state, name.name);
  slot = name.slot;
  return slot < 0 ? Fast::kPlain : Fast::kTrue;
}

// Constants and variables are pointed at, not copied; only an arithmetic result goes into
// `scratch`, so `value` is valid as long as `scratch` and the variable are.
Fast OperandValue(State& state, LineNames& names, const OperandCode& operand, const Text*& value,
                  Text& scratch) {
  switch (operand.kind) {
    case OperandCode::Kind::kConstant:
      value = &operand.constant;
      return Fast::kTrue;
    case OperandCode::Kind::kVariable: {
      int slot;
      if (ResolveVariable(state, names, operand.variable, slot) != Fast::kTrue) return Fast::kPlain;
      value = &state.Variable(slot);
      return Fast::kTrue;
    }
    case OperandCode::Kind::kArithmetic: {
      int64_t number;
      if (RunArithmetic(state, names, operand.arithmetic, number) != Fast::kTrue) {
        return Fast::kPlain;
      }
      scratch = Text::Number(number);
      value = &scratch;
      return Fast::kTrue;
    }
  }
  return Fast::kPlain;
}

// All expressions of one memo share its name list and its stack.
struct MemoCode {
  LineNames names;
  std::vector<ArithmeticCode> expressions;
};

void MemoCodeDeleter::operator()(MemoCode* code) const {
  delete code;
}

// The code is made on the first expression; each compiled expression is numbered by its place in
// `expressions`, which is what `expression` returns.
bool CompileMemoExpression(OperandMemo& memo, std::string_view& text, size_t& expression) {
  if (!memo.code) memo.code.reset(new MemoCode());
  ArithmeticCode code;
  if (!CompileArithmetic(text, memo.code->names, code)) return false;
  text = Trim(text);
  expression = memo.code->expressions.size();
  memo.code->expressions.push_back(std::move(code));
  return true;
}

// Needs a memo whose code exists and an index given by CompileMemoExpression.
bool RunMemoExpression(const State& state, OperandMemo& memo, size_t expression, int64_t& value) {
  return RunArithmetic(state, memo.code->names, memo.code->expressions[expression], value) ==
         Fast::kTrue;
}

}  // namespace interpreter
