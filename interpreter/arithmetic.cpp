// Parenthesised integer arithmetic: a recursive-descent evaluator over a small scanner,
// 64-bit wrap-around, number tokens accumulated in 32 bits. The descent is bounded, so no
// script line can exhaust the stack. The same evaluator, handed a code list instead of
// variables, compiles an expression for decoded lines: it then reads every variable as a
// number and writes, in place of each step it would compute, that step.
#include "interpreter/line_code.hpp"
#include "interpreter/readers.hpp"

#include <algorithm>

namespace interpreter {
namespace {

// Parentheses and unary minus signs open one level of the descent each; past this many the
// operand does not parse. Real scripts nest a handful.
constexpr int kMaxNesting = 256;

// The order of kOpen through kDivide must match the symbol string in Next, which turns a symbol's
// index k into Token k + 1; for example, '*' at index 4 becomes kTimes (5).
enum class Token { kNumber, kOpen, kClose, kPlus, kMinus, kTimes, kDivide, kEnd, kInvalid };

// Reads with one token of lookahead in token_, and each constructor calls Next so that Sum starts
// on the first token. With state_ set it computes values; with code_ set it appends the steps in
// postfix order instead, so "A+2*3" becomes Variable A, Number 2, Number 3, Multiply, Add.
class Evaluator {
 public:
  Evaluator(State& state, std::string_view text) : state_(&state), text_(text) { Next(); }
  // The compiling form leaves state_ null, so ScanVariable must hand off to CompileVariable before
  // anything reads state_.
  Evaluator(LineNames& names, ArithmeticCode& code, std::string_view text)
      : text_(text), names_(&names), code_(&code) {
    Next();
  }

  bool Sum(int64_t& value);
  bool faulted() const { return faulted_; }
  // Starts at the token that stopped the parse, not after it, so the caller sees that token as
  // unread.
  std::string_view rest() const { return token_start_; }

 private:
  bool Term(int64_t& value);
  bool Factor(int64_t& value);
  void Next();
  Token ScanVariable();
  Token CompileVariable();
  void Emit(Instruction::Op op, int64_t value = 0) { code_->code.push_back({op, value}); }
  // A factor that fails leaves no code behind: the evaluator drops its value too.
  void DropFrom(size_t mark) {
    // Only the compiling form has code to cut back, so a failed parenthesis leaves the list as it
    // was at the mark.
    if (code_) code_->code.resize(mark);
  }

  State* state_ = nullptr;
  std::string_view text_;
  std::string_view token_start_;
  Token token_ = Token::kEnd;
  int64_t number_ = 0;
  // Counts the parentheses and unary minus signs whose operand is still being parsed; Factor
  // checks it against kMaxNesting.
  int depth_ = 0;
  bool faulted_ = false;
  LineNames* names_ = nullptr;
  ArithmeticCode* code_ = nullptr;  // compiling when set
  // A single-letter variable is stored as its upper-case character code, for example 'a' as 65. A
  // named one is stored as -1 minus its index in names_, so index 0 gives -1. RunArithmetic tells
  // the two apart by sign.
  int64_t variable_ = 0;            // the variable of a number token, when compiling
  bool token_is_variable_ = false;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A '$' with no letter or digit after it is consumed and yields kInvalid. Otherwise the
// upper-cased name is registered in names_. The token counts as a number either way, so Factor
// emits a kVariable step for it.
Token Evaluator::CompileVariable() {
  if (text_[0] == '$') {
    size_t n = 1;
    while (n < text_.size() && (IsLetter(text_[n]) || IsDigit(text_[n]))) ++n;
    if (n == 1) {
      text_.remove_prefix(1);
      return Token::kInvalid;
    }
    std::string upper;
    UpperTextInto(text_.substr(1, n - 1), upper);
    text_.remove_prefix(n);
    variable_ = -1 - names_->AddName(upper);
  } else {
    // Only letters reach this branch, and clearing bit 0x20 maps 'a'..'z' onto 'A'..'Z' while
    // leaving capitals unchanged.
    variable_ = text_[0] & ~0x20;
    text_.remove_prefix(1);
  }
  token_is_variable_ = true;
  return Token::kNumber;
}

// While evaluating, a variable becomes a number token carrying its current value. An unknown name
// (NamedSlot below 0) or text that does not parse as a 32-bit integer makes the token invalid, so
// the factor that holds it fails.
Token Evaluator::ScanVariable() {
  if (code_) return CompileVariable();
  int slot;
  if (text_[0] == '$') {
    size_t n = 1;
    while (n < text_.size() && (IsLetter(text_[n]) || IsDigit(text_[n]))) ++n;
    if (n == 1) {
      text_.remove_prefix(1);
      return Token::kInvalid;
    }
    UpperTextInto(text_.substr(1, n - 1), state_->scratch);
    text_.remove_prefix(n);
    slot = NamedSlot(*state_, state_->scratch);
    if (slot < 0) return Token::kInvalid;
  } else {
    slot = text_[0] & ~0x20;
    text_.remove_prefix(1);
  }
  int32_t v;
  if (!ParseIntegerText(state_->Variable(slot), v)) return Token::kInvalid;
  number_ = v;
  return Token::kNumber;
}

// Only spaces are skipped. token_start_ is set after them, so rest() never begins with a space.
void Evaluator::Next() {
  while (!text_.empty() && text_[0] == ' ') text_.remove_prefix(1);
  token_start_ = text_;
  token_is_variable_ = false;
  if (text_.empty()) {
    token_ = Token::kEnd;
    return;
  }
  const char c = text_[0];
  if (IsDigit(c)) {
    // Digits accumulate modulo 2^32 and are then read as a signed 32-bit value. "4294967297" gives
    // 1, and "3000000000" gives -1294967296.
    uint32_t v = 0;
    while (!text_.empty() && IsDigit(text_[0])) {
      v = v * 10u + static_cast<uint32_t>(text_[0] - '0');
      text_.remove_prefix(1);
    }
    number_ = static_cast<int32_t>(v);
    token_ = Token::kNumber;
  } else if (IsLetter(c) || c == '$') {
    token_ = ScanVariable();
  } else {
    static constexpr std::string_view kSymbols = "()+-*/";
    const size_t k = kSymbols.find(c);
    // Any other character is consumed as a one-character kInvalid token.
    token_ = k == std::string_view::npos ? Token::kInvalid : static_cast<Token>(k + 1);
    text_.remove_prefix(1);
  }
}

// All arithmetic is done in uint64_t, where overflow is defined. Wrap reads the result back modulo
// 2^64, so INT64_MAX + 1 gives INT64_MIN.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }

// Left-associative, so "8-3-2" gives 3 rather than 7.
bool Evaluator::Sum(int64_t& value) {
  if (!Term(value)) return false;
  while (token_ == Token::kPlus || token_ == Token::kMinus) {
    const Token op = token_;
    Next();
    int64_t term;
    if (!Term(term)) {
      // A trailing operator ends the sum with the value so far: "5+" gives 5, and "5+)" gives 5
      // with ")" left in rest(). A second + or - right after the first ("5++3") or a fault fails
      // the whole sum.
      if (faulted_ || token_ == Token::kPlus || token_ == Token::kMinus) return false;
      break;  // the dangling operator is ignored
    }
    if (code_) {
      Emit(op == Token::kPlus ? Instruction::Op::kAdd : Instruction::Op::kSubtract);
      continue;
    }
    const auto a = static_cast<uint64_t>(value), b = static_cast<uint64_t>(term);
    value = Wrap(op == Token::kPlus ? a + b : a - b);
  }
  return true;
}

bool Evaluator::Term(int64_t& value) {
  if (!Factor(value)) return false;
  while (token_ == Token::kTimes || token_ == Token::kDivide) {
    const Token op = token_;
    Next();
    int64_t factor;
    if (!Factor(factor)) {
      if (faulted_ || token_ == Token::kTimes || token_ == Token::kDivide) return false;
      break;
    }
    if (code_) {
      Emit(op == Token::kTimes ? Instruction::Op::kMultiply : Instruction::Op::kDivide);
    } else if (op == Token::kTimes) {
      value = Wrap(static_cast<uint64_t>(value) * static_cast<uint64_t>(factor));
    } else if (factor == 0) {
      faulted_ = true;
      return false;
    } else if (factor == -1) {
      value = Wrap(0 - static_cast<uint64_t>(value));  // INT64_MIN / -1 wraps
    } else {
      // Integer division truncates toward zero, so -7/2 gives -3.
      value /= factor;
    }
  }
  return true;
}

bool Evaluator::Factor(int64_t& value) {
  // Records where this factor's code begins, so a failing parenthesis can drop everything it
  // emitted.
  const size_t mark = code_ ? code_->code.size() : 0;
  switch (token_) {
    case Token::kNumber:
      value = number_;
      if (code_) {
        if (token_is_variable_) {
          Emit(Instruction::Op::kVariable, variable_);
        } else {
          Emit(Instruction::Op::kNumber, number_);
        }
      }
      Next();
      return true;
    case Token::kOpen:
    case Token::kMinus: {
      // At 256 open levels the next parenthesis or unary minus faults, so 257 nested "(" fail
      // instead of recursing further.
      if (depth_ == kMaxNesting) {
        faulted_ = true;
        return false;
      }
      const Token opening = token_;
      Next();
      ++depth_;
      bool ok;
      if (opening == Token::kOpen) {
        // The inner sum must stop exactly at ')': "(1+2" fails because the token after 2 is kEnd.
        ok = Sum(value) && token_ == Token::kClose;
        if (ok) {
          Next();
        } else {
          DropFrom(mark);
        }
      } else {
        // A unary minus applies to one factor, so "-2*3" is (-2)*3. In code, kNegate follows the
        // operand's steps.
        ok = Factor(value);
        if (ok) {
          if (code_) Emit(Instruction::Op::kNegate);
          value = Wrap(0 - static_cast<uint64_t>(value));
        }
      }
      --depth_;
      return ok;
    }
    default:
      return false;
  }
}

}  // namespace

// The text is advanced to the stopping token whether or not the expression succeeded, so the
// caller can see where reading ended.
bool EvaluateArithmetic(State& state, std::string_view& text, int64_t& value) {
  Evaluator evaluator(state, text);
  const bool ok = evaluator.Sum(value) && !evaluator.faulted();
  text = evaluator.rest();
  return ok;
}

// In compiling mode no division is performed, so division by zero cannot fault here. Only the
// nesting limit can, and the existing comment covers that case.
bool CompileArithmetic(std::string_view& text, LineNames& names, ArithmeticCode& code) {
  Evaluator compiler(names, code, text);
  int64_t unused;
  const bool ok = compiler.Sum(unused) && !compiler.faulted();  // too deep: the line re-reads
  text = compiler.rest();
  return ok;
}

// Runs the postfix code on names.stack. Each step pushes at most one value, so sizing the stack to
// the code length is enough, and the stack is reused across runs without shrinking. A variable
// that cannot be resolved, or whose text is not a 32-bit integer, returns kPlain so the line is
// read again by the evaluator, which reports the same failure.
Fast RunArithmetic(const State& state, LineNames& names, const ArithmeticCode& code,
                   int64_t& value) {
  std::vector<int64_t>& stack = names.stack;
  stack.resize(std::max(stack.size(), code.code.size()));
  size_t top = 0;
  for (const Instruction& step : code.code) {
    using Op = Instruction::Op;
    switch (step.op) {
      case Op::kNumber:
        stack[top++] = step.value;
        continue;
      case Op::kVariable: {
        const VariableRef ref = step.value >= 0 ? VariableRef{static_cast<int>(step.value), -1}
                                                : VariableRef{0, static_cast<int>(-1 - step.value)};
        int slot;
        int32_t v;
        if (ResolveVariable(state, names, ref, slot) != Fast::kTrue ||
            !ParseIntegerText(state.variables[slot - kFirstVariableSlot], v)) {
          return Fast::kPlain;
        }
        stack[top++] = v;
        continue;
      }
      case Op::kNegate:
        stack[top - 1] = Wrap(0 - static_cast<uint64_t>(stack[top - 1]));
        continue;
      default:
        break;
    }
    // A binary step pops b and replaces the value below it: for 7, 2, Subtract, b is 2 and a
    // becomes 5.
    const int64_t b = stack[--top];
    const auto ua = static_cast<uint64_t>(stack[top - 1]), ub = static_cast<uint64_t>(b);
    int64_t& a = stack[top - 1];
    switch (step.op) {
      case Op::kAdd: a = Wrap(ua + ub); break;
      case Op::kSubtract: a = Wrap(ua - ub); break;
      case Op::kMultiply: a = Wrap(ua * ub); break;
      default:
        if (b == 0) return Fast::kPlain;  // re-read: the evaluator reports the fault
        a = b == -1 ? Wrap(0 - ua) : a / b;
        break;
    }
  }
  // The code of a whole expression leaves its result at the bottom of the stack.
  value = stack[0];
  return Fast::kTrue;
}

}  // namespace interpreter
