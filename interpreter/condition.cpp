// The condition evaluator and comparison keys.
#include "interpreter/condition.hpp"

#include <algorithm>
#include <array>

#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// The comparison key of a text, read one byte at a time without building it.
class KeyReader {
 public:
  // A text made only of digits, including the empty text, gets a numeric key padded with zeros to
  // 21 places. The empty text gets 20 zeros. Any other text gets its upper-cased bytes, one per
  // character.
  explicit KeyReader(std::string_view text) : text_(text) {
    digits_ = true;
    for (char c : text) {
      if (c < '0' || c > '9') {
        digits_ = false;
        break;
      }
    }
    size_ = !digits_ ? text.size() : text.empty() ? kWidth - 1 : kWidth;
  }
  size_t size() const { return size_; }
  bool digits() const { return digits_; }
  uint8_t operator[](size_t i) const {
    if (!digits_) return static_cast<uint8_t>(UpperChar(text_[i]));
    if (text_.empty()) return '0';
    // Position i of the last 21 characters of twenty zeros followed by the text.
    const size_t at = text_.size() - 1 + i;
    return static_cast<uint8_t>(at < kWidth - 1 ? '0' : text_[at - (kWidth - 1)]);
  }

 private:
  static constexpr size_t kWidth = 21;
  std::string_view text_;
  bool digits_;
  size_t size_;
};

}  // namespace

// Two non-empty digit texts of up to 21 digits: their keys are the numbers widened alike, so
// they compare as numbers of any length.
int CompareDigitTexts(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a[0] == '0') a.remove_prefix(1);
  while (b.size() > 1 && b[0] == '0') b.remove_prefix(1);
  // With leading zeros gone, the longer digit string is the larger number ("0100" against "99"
  // gives 1). Equal lengths compare as bytes, which is numeric order.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int CompareKeys(std::string_view a, std::string_view b) {
  const KeyReader ka(a), kb(b);
  // Two digit texts of up to 21 digits are compared as numbers directly. Otherwise the keys are
  // walked byte by byte, so "5" against "A" compares '0' with 'A' and gives -1, and a key that is
  // a prefix of the other is the smaller.
  if (ka.digits() && kb.digits() && !a.empty() && !b.empty() && a.size() <= 21 &&
      b.size() <= 21) {
    return CompareDigitTexts(a, b);
  }
  const size_t n = std::min(ka.size(), kb.size());
  for (size_t i = 0; i < n; ++i) {
    if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
  }
  return ka.size() == kb.size() ? 0 : ka.size() < kb.size() ? -1 : 1;
}

namespace {

// DecodeCondition stores these values as a byte and RunCondition casts them back, so both sides
// depend on this order.
enum class Op { kGe, kLe, kIdentical, kDiffer, kContains, kStarts, kEnds, kIn, kEq, kLt, kGt };

// Tried in this order: the longer operators must come before their one-character prefixes.
struct OpSpelling {
  std::string_view text;
  Op op;
};
constexpr std::array<OpSpelling, 11> kOperators = {{{">=", Op::kGe},
                                                    {"<=", Op::kLe},
                                                    {"==", Op::kIdentical},
                                                    {"<>", Op::kDiffer},
                                                    {"*=*", Op::kContains},
                                                    {"=*", Op::kStarts},
                                                    {"*=", Op::kEnds},
                                                    {"EM", Op::kIn},
                                                    {"=", Op::kEq},
                                                    {"<", Op::kLt},
                                                    {">", Op::kGt}}};

bool TakeOperator(std::string_view& text, Op& op) {
  for (const auto& o : kOperators) {
    // Only "EM" is matched case-insensitively. The symbol operators must match exactly.
    const bool match = o.op == Op::kIn ? StartsWithFolded(text, o.text) : text.starts_with(o.text);
    if (match) {
      op = o.op;
      text = Trim(text.substr(o.text.size()));
      return true;
    }
  }
  return false;
}

// Compared by key, so "007" is found in a list holding "7", and case is ignored.
bool InList(const NamedList& list, std::string_view a) {
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (CompareKeys(list.items[i], a) == 0) return true;
  }
  return false;
}

// These six compare keys. ==, *=*, =*, *= and EM do not.
bool IsOrdering(Op op) {
  return op == Op::kGe || op == Op::kLe || op == Op::kDiffer || op == Op::kEq || op == Op::kLt ||
         op == Op::kGt;
}

// The truth of an ordering operator, given how key A compares with key B.
bool OrderHolds(Op op, int order) {
  switch (op) {
    case Op::kEq: return order == 0;
    case Op::kDiffer: return order != 0;
    case Op::kLt: return order < 0;
    case Op::kGt: return order > 0;
    case Op::kLe: return order <= 0;
    // Among the ordering operators only kGe reaches this case.
    default: return order >= 0;
  }
}

// "==" compares the raw bytes, so "abc" == "ABC" is false while "abc" = "ABC" is true. Contains,
// starts and ends are false whenever b is empty.
bool Compare(Op op, std::string_view a, std::string_view b) {
  switch (op) {
    case Op::kIdentical:
      return a == b;
    case Op::kContains:
      return !b.empty() && a.find(b) != std::string_view::npos;
    case Op::kStarts:
      return !b.empty() && a.starts_with(b);
    case Op::kEnds:
      return !b.empty() && a.ends_with(b);
    default:
      break;
  }
  return OrderHolds(op, CompareKeys(a, b));
}

}  // namespace

bool EvaluateCondition(State& state, std::string_view& text, bool& truth) {
  if (text.empty()) return false;
  bool negate = false;
  // Both spellings are three bytes long, so one substr(3) removes either.
  if (StartsWithFolded(text, "N\xC3O") || StartsWithFolded(text, "NAO")) {
    text = Trim(text.substr(3));
    if (text.empty()) return false;
    negate = true;
  }
  Text a;
  if (!TakeOperand(state, text, a) || text.empty()) return false;
  Op op;
  if (!TakeOperator(text, op) || text.empty()) return false;
  if (op == Op::kIn) {
    std::string_view name;
    if (!TakeListName(text, name)) return false;
    const NamedList* list = state.FindList(name);
    if (list == nullptr) return false;
    // The right side of EM is a list name, not an operand.
    truth = InList(*list, a.view());
  } else {
    Text b;
    if (!TakeOperand(state, text, b)) return false;
    truth = Compare(op, a.view(), b.view());
  }
  if (negate) truth = !truth;
  // Blanks after the condition are trimmed, and the rest is left in text for the caller.
  text = Trim(text);
  return true;
}

// Builds in full the key KeyReader reads one byte at a time: "abc" gives "ABC", and "42" gives 19
// zeros followed by "42".
std::string ComparisonKey(std::string_view text) {
  std::string key = UpperText(text);
  for (char c : key) {
    if (c < '0' || c > '9') return key;
  }
  key.insert(0, 20, '0');
  if (key.size() > 21) key.erase(0, key.size() - 21);
  return key;
}

std::string KeyCodeToChar(std::string_view text) {
  // Accepts "#n", or three characters of 0s and 1s followed by "#n". A leading zero in n is
  // rejected, so "#0" gives empty. The code is cut to one byte: "#65" and "#321" both give "A".
  if (text.size() > 4 && text[3] == '#') {
    for (int i = 0; i < 3; ++i) {
      if (text[i] != '0' && text[i] != '1') return {};
    }
    text.remove_prefix(3);
  } else if (text.empty() || text[0] != '#') {
    return {};
  }
  text.remove_prefix(1);
  if (!text.empty() && text[0] == '0') return {};
  int32_t code;
  if (!ParseIntegerText(text, code)) return {};
  return std::string(1, static_cast<char>(code & 0xFF));
}

// Decoded conditions: the same reading as EvaluateCondition, made once from the line's text.
bool DecodeCondition(std::string_view& text, LineNames& names, ConditionCode& condition) {
  if (text.empty()) return false;
  if (StartsWithFolded(text, "N\xC3O") || StartsWithFolded(text, "NAO")) {
    text = Trim(text.substr(3));
    if (text.empty()) return false;
    condition.negate = true;
  }
  if (!DecodeOperand(text, names, condition.a) || text.empty()) return false;
  Op op;
  // EM is not decoded, and neither operand may be missing.
  if (!TakeOperator(text, op) || text.empty() || op == Op::kIn) return false;
  condition.op = static_cast<uint8_t>(op);
  if (!DecodeOperand(text, names, condition.b)) return false;
  text = Trim(text);
  return true;
}

// Returns kPlain when either operand's value cannot be had here, so that the plain evaluator reads
// the line instead.
Fast RunCondition(State& state, LineNames& names, const ConditionCode& condition, bool& truth) {
  const Text* a;
  const Text* b;
  Text scratch_a, scratch_b;
  if (OperandValue(state, names, condition.a, a, scratch_a) != Fast::kTrue ||
      OperandValue(state, names, condition.b, b, scratch_b) != Fast::kTrue) {
    return Fast::kPlain;
  }
  const auto op = static_cast<Op>(condition.op);
  int64_t x, y;
  if (IsOrdering(op)) {
    // Two non-negative numbers: their keys are their digits widened alike.
    if (a->KnownNumber(x) && b->KnownNumber(y) && x >= 0 && y >= 0) {
      const int order = x < y ? -1 : x > y ? 1 : 0;
      truth = OrderHolds(op, order);
      if (condition.negate) truth = !truth;
      return Fast::kTrue;
    }
  }
  // Otherwise the same comparison as the plain path, on the operands' texts.
  truth = Compare(op, a->view(), b->view());
  if (condition.negate) truth = !truth;
  return Fast::kTrue;
}

}  // namespace interpreter
