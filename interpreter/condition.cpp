// The condition evaluator and comparison keys.
#include "interpreter/condition.hpp"

#include <array>

#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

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
    const bool match = o.op == Op::kIn ? StartsWithFolded(text, o.text) : text.starts_with(o.text);
    if (match) {
      op = o.op;
      text = Trim(text.substr(o.text.size()));
      return true;
    }
  }
  return false;
}

bool InList(const NamedList& list, std::string_view a) {
  const std::string key = ComparisonKey(a);
  for (const auto& item : list.items) {
    if (ComparisonKey(item.view()) == key) return true;
  }
  return false;
}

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
  const int order = ComparisonKey(a).compare(ComparisonKey(b));
  switch (op) {
    case Op::kEq: return order == 0;
    case Op::kDiffer: return order != 0;
    case Op::kLt: return order < 0;
    case Op::kGt: return order > 0;
    case Op::kLe: return order <= 0;
    default: return order >= 0;
  }
}

}  // namespace

bool EvaluateCondition(State& state, std::string_view& text, bool& truth) {
  if (text.empty()) return false;
  bool negate = false;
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
    truth = InList(*list, a.view());
  } else {
    Text b;
    if (!TakeOperand(state, text, b)) return false;
    truth = Compare(op, a.view(), b.view());
  }
  if (negate) truth = !truth;
  text = Trim(text);
  return true;
}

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

}  // namespace interpreter
