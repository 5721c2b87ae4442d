// What the argument readers took from a stored line's arguments the first time the line ran:
// the slot of a target, the text of a constant, the compiled form of an expression. Every
// command reads its operands through the readers, so a line of any command runs again without
// re-reading them. The memo is keyed by where in the arguments a read started and ended and
// by which reader read it, since the arguments' text never changes while the program runs;
// a variable's value is always read afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "interpreter/text.hpp"

namespace interpreter {

struct State;

// The compiled expressions of a line's reads and the names they read (line_code.cpp).
struct MemoCode;
struct MemoCodeDeleter {
  void operator()(MemoCode* code) const;
};

struct RememberedRead {
  enum class Reader : uint8_t { kTarget, kOperand };
  enum class Kind : uint8_t { kSlot, kConstant, kArithmetic };
  Reader reader;
  Kind kind = Kind::kSlot;
  uint32_t start = 0, end = 0;            // the text the reader was given
  uint32_t rest_start = 0, rest_end = 0;  // the text it left
  int slot = 0;
  Text constant;
  size_t expression = 0;  // kArithmetic: its place in the memo's code
};

struct OperandMemo {
  // Reads beyond this many in one line are not kept (a command reading a long list of pieces).
  static constexpr size_t kMostReads = 16;
  std::string_view args;  // the arguments of the line, in the program store
  std::vector<RememberedRead> reads;
  std::unique_ptr<MemoCode, MemoCodeDeleter> code;
};

// With the other decoded pieces (line_code.cpp): compiles the expression at the front of
// `text` (its "(" already taken) into the memo's code, leaving the trimmed rest as the
// evaluator leaves it, false when it cannot; and runs one, false when anything out of the
// ordinary asks for the text to be read again.
bool CompileMemoExpression(OperandMemo& memo, std::string_view& text, size_t& expression);
bool RunMemoExpression(const State& state, OperandMemo& memo, size_t expression, int64_t& value);

}  // namespace interpreter
