// libFuzzer target of conditions and SEJA, over the sandbox's fixture
// (tests/fuzz/sandbox.hpp). For arbitrary bytes X it checks that:
// - a condition X that parses is negated by "NAO X", and leaves the same rest;
// - "SE X" and "SEJA $r X" do the same run from the program store (through the decoded form of
//   the line) as read from their text: the same answer, line and variables;
// - SEJA's functions give what they promise of their operands (TAMANHO the size, MAIUSC the
//   same size, POS a place where the text stands, TRIM and PALAVRA a part of the operand...).
// Built and run by `make fuzz`; longer, alone: tools/run-fuzz.sh build-fuzz fuzz_conditions 600
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/condition.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_loop.hpp"
#include "tests/fuzz/sandbox.hpp"

namespace {

using interpreter::State;
using interpreter::Text;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_conditions: %s\n", what);
  std::abort();
}

bool StartsWithNot(std::string_view text) {
  return interpreter::StartsWithFolded(text, "N\xC3O") || interpreter::StartsWithFolded(text, "NAO");
}

void CheckNegation(std::string_view bytes) {
  State& state = fuzz::FreshSandbox(fuzz::Drive::kKeep);
  const std::string_view text = interpreter::Trim(bytes);
  std::string_view rest = text;
  bool truth = false;
  if (!interpreter::EvaluateCondition(state, rest, truth) || StartsWithNot(text)) return;
  const std::string negated = "NAO " + std::string(text);
  std::string_view negated_rest = negated;
  bool negated_truth = false;
  Check(interpreter::EvaluateCondition(state, negated_rest, negated_truth),
        "NAO before a condition that parses does not parse");
  Check(negated_truth == !truth, "NAO does not negate");
  Check(negated_rest == rest, "NAO changes what follows the condition");
}

std::string Value(State& state, std::string_view upper_name) {
  for (size_t i = 0; i < state.variable_names.size(); ++i) {
    if (state.variable_names[i] == upper_name) {
      return state.Variable(interpreter::kFirstNamedSlot + static_cast<int>(i)).str();
    }
  }
  return {};
}

// Words whose value follows the clock, so two runs may differ by a tick.
bool ReadsTheClock(std::string_view line) {
  const std::string folded = interpreter::UpperText(line);
  for (std::string_view word : {"TEMPO", "HORA", "DATA", "DIA", "RANDOMIZA"}) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return false;
}

// Runs `line` read from its text and then from the store, and compares what the script sees.
// Each run starts from the whole fixture, files too, since the line may change them.
void CheckBothReadings(const std::string& line) {
  if (ReadsTheClock(line)) return;
  State& state = fuzz::FreshSandbox();
  state.current_line = fuzz::FixtureLines() + 1;
  interpreter::StoreLine(state, line, fuzz::FixtureLines() + 1);
  interpreter::IndexLabels(state);
  const bool plain_done = interpreter::ExecuteLine(state, line, false);
  const int plain_line = state.current_line;
  std::string plain_values[interpreter::kVariableSlots];
  for (int slot = 0; slot < interpreter::kVariableSlots; ++slot) {
    plain_values[slot] = state.variables[static_cast<size_t>(slot)].str();
  }
  const std::vector<std::string> plain_names = state.variable_names;
  const int plain_status = state.check_status;

  const bool plain_stop = state.stop_request;

  State& again = fuzz::FreshSandbox();
  const bool stored_done = fuzz::RunStored(again, line);
  Check(again.stop_request == plain_stop, "the stored line stops otherwise than its text");
  Check(stored_done == plain_done, "the stored line answers otherwise than its text");
  Check(again.current_line == plain_line, "the stored line moves elsewhere than its text");
  Check(again.check_status == plain_status, "the stored line sets another check status");
  for (int slot = 0; slot < interpreter::kFirstNamedSlot - interpreter::kFirstVariableSlot;
       ++slot) {
    Check(again.variables[static_cast<size_t>(slot)].str() == plain_values[slot],
          "the stored line leaves a letter variable otherwise than its text");
  }
  for (size_t i = 0; i < plain_names.size(); ++i) {
    const int slot = interpreter::kFirstNamedSlot - interpreter::kFirstVariableSlot +
                     static_cast<int>(i);
    Check(Value(again, plain_names[i]) == plain_values[slot],
          "the stored line leaves a named variable otherwise than its text");
  }
}

// SEJA $r FUNCTION operands: what each function promises of its operands.
void CheckFunction(std::string_view bytes) {
  State& state = fuzz::FreshSandbox(fuzz::Drive::kKeep);
  const std::string line = "SEJA $r " + std::string(bytes);
  if (!interpreter::ExecuteLine(state, line, false)) return;
  const std::string result = Value(state, "R");
  std::string_view args = interpreter::Trim(bytes);
  const size_t space = args.find(' ');
  if (space == std::string_view::npos) return;
  const std::string word = interpreter::UpperText(args.substr(0, space));
  args = interpreter::Trim(args.substr(space + 1));
  Text a, b;
  State& fresh = fuzz::FreshSandbox(fuzz::Drive::kKeep);
  if (!interpreter::TakeOperand(fresh, args, a)) return;
  const bool two = interpreter::TakeOperand(fresh, args, b);
  if (word == "TAMANHO") {
    Check(result == std::to_string(a.size()), "TAMANHO is not the size");
  } else if (word == "MAIUSC") {
    Check(result == interpreter::UpperText(a.view()), "MAIUSC is not the upper-case text");
  } else if (word == "TRIM") {
    Check(result == interpreter::Trim(a.view()), "TRIM is not the trimmed text");
  } else if (word == "POS" && two) {
    const size_t at = std::strtoul(result.c_str(), nullptr, 10);
    Check(at == 0 || (at <= b.size() && b.view().substr(at - 1).starts_with(a.view())),
          "POS is not where the text stands");
    Check(at != 0 || a.empty() || b.view().find(a.view()) == std::string_view::npos,
          "POS misses the text");
  } else if (word == "PALAVRA" && two) {
    Check(b.view().find(result) != std::string_view::npos, "PALAVRA is not part of the text");
  } else if (word == "ASC") {
    Check(result.empty() == (a.size() != 1), "ASC of one character is empty");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckNegation(bytes);
  CheckBothReadings("SE " + std::string(bytes));
  CheckBothReadings("SEJA $r " + std::string(bytes));
  CheckFunction(bytes);
  fuzz::LeaveSandbox();
  return 0;
}
