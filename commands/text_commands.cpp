// Cutting, deleting, replacing and appending: slices of the shared text buffer wherever possible, so that
// walking a large text piece by piece stays linear.
#include "commands/text_commands.hpp"

#include <algorithm>
#include <cstdint>

#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

// Reads an operand and reads its trimmed text as an integer.
bool TakeInteger(State& state, std::string_view& args, int64_t& number) {
  Text value;
  int32_t parsed;
  if (!interpreter::TakeOperand(state, args, value) ||
      !interpreter::ParseIntegerText(interpreter::Trim(value.view()), parsed)) {
    return false;
  }
  number = parsed;
  return true;
}

}  // namespace

bool Copia(State& state, std::string_view args) {
  int dest, src;
  int64_t from, to;
  if (!interpreter::TakeTarget(state, args, dest) || !interpreter::TakeTarget(state, args, src) ||
      !TakeInteger(state, args, from) || !TakeInteger(state, args, to)) {
    return false;
  }
  // The count is fixed before the start is raised to 1: "from 0 to 2" copies three bytes.
  const int64_t count = std::max<int64_t>(to - from + 1, 0);
  const int64_t start = std::max<int64_t>(from, 1);
  const Text& source = state.Variable(src);
  if (start > static_cast<int64_t>(source.size())) {
    state.Variable(dest) = Text();
  } else {
    state.Variable(dest) = source.Slice(static_cast<size_t>(start - 1), static_cast<size_t>(count));
  }
  return true;
}

bool Deleta(State& state, std::string_view args) {
  int slot;
  int64_t from, count;
  if (!interpreter::TakeTarget(state, args, slot) || !TakeInteger(state, args, from) ||
      !TakeInteger(state, args, count)) {
    return false;
  }
  Text& text = state.Variable(slot);
  const auto length = static_cast<int64_t>(text.size());
  if (from < 1 || from > length || count <= 0) return true;
  const size_t at = static_cast<size_t>(from - 1);
  const size_t removed = static_cast<size_t>(std::min(count, length - from + 1));
  const size_t after = at + removed;
  if (at == 0) {
    text = text.Slice(after, text.size() - after);  // the common walk: drop the front
  } else if (after == text.size()) {
    text = text.Slice(0, at);
  } else {
    std::string joined(text.view().substr(0, at));
    joined.append(text.view().substr(after));
    text = Text::Own(std::move(joined));
  }
  return true;
}

std::string ReplaceFromRight(std::string_view text, std::string_view old, std::string_view fresh) {
  if (old.empty()) {
    std::string out(fresh);
    for (char c : text) {
      out.push_back(c);
      out.append(fresh);
    }
    return out;
  }
  const size_t l = old.size();
  if (text.size() < l) return std::string(text);
  // The text is split at the scan position: `left` is still unvisited, `right` (kept reversed,
  // so that prepending is a push_back) is final apart from the bytes a later window may cover.
  // The window at each position is the last byte of `left` and the first l - 1 bytes of
  // `right`, which is where a replacement can join the bytes to its left.
  size_t left = text.size() - l + 1;
  std::string right(text.substr(left));
  std::reverse(right.begin(), right.end());
  const std::string reversed_fresh(fresh.rbegin(), fresh.rend());
  while (left > 0) {
    bool match = text[left - 1] == old[0] && right.size() >= l - 1;
    for (size_t k = 1; match && k < l; ++k) match = right[right.size() - k] == old[k];
    --left;
    if (match) {
      right.resize(right.size() - (l - 1));
      right.append(reversed_fresh);
    } else {
      right.push_back(text[left]);
    }
  }
  std::reverse(right.begin(), right.end());
  return right;
}

bool Substitui(State& state, std::string_view args) {
  int slot;
  Text old, fresh;
  if (!interpreter::TakeTarget(state, args, slot) || !interpreter::TakeOperand(state, args, old) ||
      !interpreter::TakeOperand(state, args, fresh)) {
    return false;
  }
  Text& text = state.Variable(slot);
  if (text.size() < old.size()) return true;
  // Nothing to replace: the text stays as it is, without a copy (the usual case when a name
  // is cleaned of characters it seldom has).
  if (!old.empty() && text.view().find(old.view()) == std::string_view::npos) return true;
  text = Text::Own(ReplaceFromRight(text.view(), old.view(), fresh.view()));
  return true;
}

bool Concatena(State& state, std::string_view args) {
  int slot;
  Text text;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  if (!interpreter::TakeOperand(state, args, text) || !args.empty()) return false;
  // In place: an accumulator that grows line by line costs amortised constant time per line.
  state.Variable(slot).Append(text.view());
  return true;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kTextCommands[] = {
    {"COPIA", Copia},
    {"DELETA", Deleta},
    {"SUBSTITUI", Substitui},
    {"CONCATENA", Concatena},
};

interpreter::CommandFamily TextCommands() { return kTextCommands; }

}  // namespace commands
