// Variable arithmetic, 32-bit with wrap-around.
#include "commands/arithmetic_commands.hpp"

#include <cstdint>

#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

int32_t Wrap32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Reads an operand that must be integer text.
bool TakeNumber(State& state, std::string_view& args, int32_t& number) {
  Text value;
  return interpreter::TakeOperand(state, args, value) &&
         interpreter::ParseIntegerText(value, number);
}

// The number at the end of a text: its trailing digits and one "-" before them. Digits beyond
// 32 bits are read modulo 2^32, like the rest of the arithmetic, so any length is defined.
size_t SplitNumberPart(std::string_view text, int32_t& number) {
  size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  uint32_t magnitude = 0;
  for (size_t i = start; i < text.size(); ++i) {
    magnitude = magnitude * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  const bool negative = start > 0 && text[start - 1] == '-';
  if (negative) --start;
  number = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return start;
}

enum class Operator { kSubtract, kMultiply, kDivide };

bool ApplyOperator(State& state, std::string_view args, Operator op) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot) || args.empty()) return false;
  int32_t current, value;
  if (!interpreter::ParseIntegerText(state.Variable(slot), current)) return false;
  if (!TakeNumber(state, args, value)) return false;
  int64_t result;
  switch (op) {
    case Operator::kSubtract:
      result = int64_t{current} - value;
      break;
    case Operator::kMultiply:
      result = int64_t{current} * value;
      break;
    case Operator::kDivide:
      if (value == 0) {
        console::WriteLineAndSpeak("Divis\xE3o por zero");
        return false;
      }
      // In 64 bits the one quotient that does not fit (-2147483648 / -1) wraps back to
      // -2147483648, as every other overflow of the language does.
      result = int64_t{current} / value;
      break;
  }
  state.Variable(slot) = Text::Number(Wrap32(result));
  return args.empty();  // text left over fails with the variable already assigned
}

}  // namespace

bool Soma(State& state, std::string_view args) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot) || args.empty()) return false;
  int32_t value;
  if (!TakeNumber(state, args, value)) return false;
  Text& variable = state.Variable(slot);
  int32_t number;
  const size_t prefix = SplitNumberPart(variable.view(), number);
  const int32_t sum = Wrap32(int64_t{number} + value);
  if (prefix == 0) {
    variable = Text::Number(sum);
    return true;
  }
  // "item7" becomes "item8": the text part is kept, the number part replaced.
  std::string result(variable.view().substr(0, prefix));
  result += interpreter::Decimal(sum);
  variable.Assign(result);
  return true;
}

bool Subtrai(State& state, std::string_view args) {
  return ApplyOperator(state, args, Operator::kSubtract);
}

bool Multiplica(State& state, std::string_view args) {
  return ApplyOperator(state, args, Operator::kMultiply);
}

bool Divide(State& state, std::string_view args) {
  return ApplyOperator(state, args, Operator::kDivide);
}

// The keywords of this family.
constexpr interpreter::CommandEntry kArithmeticCommands[] = {
    {"SOMA", Soma},
    {"SUBTRAI", Subtrai},
    {"MULTIPLICA", Multiplica},
    {"DIVIDE", Divide},
};

interpreter::CommandFamily ArithmeticCommands() { return kArithmeticCommands; }

}  // namespace commands
