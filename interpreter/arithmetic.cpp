// Parenthesised integer arithmetic: a recursive-descent evaluator over a small scanner,
// 64-bit wrap-around, number tokens accumulated in 32 bits. The descent is bounded, so no
// script line can exhaust the stack.
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// Parentheses and unary minus signs open one level of the descent each; past this many the
// operand does not parse. Real scripts nest a handful.
constexpr int kMaxNesting = 256;

enum class Token { kNumber, kOpen, kClose, kPlus, kMinus, kTimes, kDivide, kEnd, kInvalid };

class Evaluator {
 public:
  Evaluator(State& state, std::string_view text) : state_(state), text_(text) { Next(); }

  bool Sum(int64_t& value);
  bool faulted() const { return faulted_; }
  std::string_view rest() const { return token_start_; }

 private:
  bool Term(int64_t& value);
  bool Factor(int64_t& value);
  void Next();
  Token ScanVariable();

  State& state_;
  std::string_view text_;
  std::string_view token_start_;
  Token token_ = Token::kEnd;
  int64_t number_ = 0;
  int depth_ = 0;
  bool faulted_ = false;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Token Evaluator::ScanVariable() {
  int slot;
  if (text_[0] == '$') {
    size_t n = 1;
    while (n < text_.size() && (IsLetter(text_[n]) || IsDigit(text_[n]))) ++n;
    if (n == 1) {
      text_.remove_prefix(1);
      return Token::kInvalid;
    }
    UpperTextInto(text_.substr(1, n - 1), state_.scratch);
    text_.remove_prefix(n);
    slot = NamedSlot(state_, state_.scratch);
    if (slot < 0) return Token::kInvalid;
  } else {
    slot = text_[0] & ~0x20;
    text_.remove_prefix(1);
  }
  int32_t v;
  if (!ParseIntegerText(state_.Variable(slot).view(), v)) return Token::kInvalid;
  number_ = v;
  return Token::kNumber;
}

void Evaluator::Next() {
  while (!text_.empty() && text_[0] == ' ') text_.remove_prefix(1);
  token_start_ = text_;
  if (text_.empty()) {
    token_ = Token::kEnd;
    return;
  }
  const char c = text_[0];
  if (IsDigit(c)) {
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
    token_ = k == std::string_view::npos ? Token::kInvalid : static_cast<Token>(k + 1);
    text_.remove_prefix(1);
  }
}

int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }

bool Evaluator::Sum(int64_t& value) {
  if (!Term(value)) return false;
  while (token_ == Token::kPlus || token_ == Token::kMinus) {
    const Token op = token_;
    Next();
    int64_t term;
    if (!Term(term)) {
      if (faulted_ || token_ == Token::kPlus || token_ == Token::kMinus) return false;
      break;  // the dangling operator is ignored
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
    if (op == Token::kTimes) {
      value = Wrap(static_cast<uint64_t>(value) * static_cast<uint64_t>(factor));
    } else if (factor == 0) {
      faulted_ = true;
      return false;
    } else if (factor == -1) {
      value = Wrap(0 - static_cast<uint64_t>(value));  // INT64_MIN / -1 wraps
    } else {
      value /= factor;
    }
  }
  return true;
}

bool Evaluator::Factor(int64_t& value) {
  switch (token_) {
    case Token::kNumber:
      value = number_;
      Next();
      return true;
    case Token::kOpen:
    case Token::kMinus: {
      if (depth_ == kMaxNesting) {
        faulted_ = true;
        return false;
      }
      const Token opening = token_;
      Next();
      ++depth_;
      bool ok;
      if (opening == Token::kOpen) {
        ok = Sum(value) && token_ == Token::kClose;
        if (ok) Next();
      } else {
        ok = Factor(value);
        if (ok) value = Wrap(0 - static_cast<uint64_t>(value));
      }
      --depth_;
      return ok;
    }
    default:
      return false;
  }
}

}  // namespace

bool EvaluateArithmetic(State& state, std::string_view& text, int64_t& value) {
  Evaluator evaluator(state, text);
  const bool ok = evaluator.Sum(value) && !evaluator.faulted();
  text = evaluator.rest();
  return ok;
}

}  // namespace interpreter
