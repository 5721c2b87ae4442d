// The decoded pieces of a stored line: operands, targets, expressions and conditions read
// once from the line's text, and run against the variables each time the line runs. Only
// what the text alone decides is kept; whatever a run reads from variables is read again.
// A piece answers Fast::kPlain when the run meets anything out of the ordinary (a "$" name
// not yet known, a variable that is not a number, a division by zero): nothing has been
// changed by then, and the line is run by re-reading its text, which gives the answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/text.hpp"

namespace interpreter {

struct State;

enum class Fast : uint8_t { kFalse, kTrue, kPlain };

// A "$" name of the line; its slot is looked up when the line runs, never entered, since
// a name enters the name list only when the line is re-read for real.
struct NameRef {
  std::string name;  // upper-cased
  int slot = -1;     // found once, then kept: names never leave the list during a run
};

// A variable: a one-letter slot, or a "$" name.
struct VariableRef {
  int slot = 0;   // 0 when `name` says which
  int name = -1;  // index into the line's names
};

struct Instruction {
  enum class Op : uint8_t { kNumber, kVariable, kAdd, kSubtract, kMultiply, kDivide, kNegate };
  Op op;
  int64_t value = 0;  // kNumber: the number; kVariable: slot, or -1 - name index
};

struct ArithmeticCode {
  std::vector<Instruction> code;  // postfix, in the order the evaluator computes
};

struct OperandCode {
  enum class Kind : uint8_t { kConstant, kVariable, kArithmetic };
  Kind kind = Kind::kConstant;
  Text constant;
  VariableRef variable;
  ArithmeticCode arithmetic;
};

// Everything a decoded line reads: its names and a stack for its expressions.
struct LineNames {
  std::vector<NameRef> names;
  std::vector<int64_t> stack;
  int AddName(std::string_view upper_name);
};

// Decoders: read the front of `text` as the readers do, leaving the trimmed rest; false when
// the text alone does not make a piece the fast path can run.
bool DecodeTarget(std::string_view& text, LineNames& names, VariableRef& target);
bool DecodeOperand(std::string_view& text, LineNames& names, OperandCode& operand);
bool CompileArithmetic(std::string_view& text, LineNames& names, ArithmeticCode& code);

// Runners: kPlain when the line must be re-read instead.
Fast ResolveVariable(const State& state, LineNames& names, const VariableRef& ref, int& slot);
// Points `value` at the operand's value; `scratch` holds a computed one.
Fast OperandValue(State& state, LineNames& names, const OperandCode& operand, const Text*& value,
                  Text& scratch);
Fast RunArithmetic(const State& state, LineNames& names, const ArithmeticCode& code,
                   int64_t& value);

// A decoded condition of SE and ENQUANTO (condition.cpp): the rest after it stays text.
struct ConditionCode {
  bool negate = false;
  uint8_t op = 0;
  OperandCode a, b;
};
bool DecodeCondition(std::string_view& text, LineNames& names, ConditionCode& condition);
Fast RunCondition(State& state, LineNames& names, const ConditionCode& condition, bool& truth);

}  // namespace interpreter
