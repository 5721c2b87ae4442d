// Control flow over line numbers: labels, DESVIA, CHAMA/RETORNA, TERMINA, block SE,
// ENQUANTO and REPETE. Blocks are found by scanning the stored text when the command runs.
#include "interpreter/control_flow.hpp"

#include "console/speech_front.hpp"
#include "interpreter/condition.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_loop.hpp"

namespace interpreter {
namespace {

// The text by which block lines are recognised: trimmed, folded, runs of spaces collapsed.
// Written into the state's scratch buffer, which it returns.
std::string_view BlockText(State& state, int line) {
  const std::string_view text = Trim(state.store[line - 1]);
  std::string& out = state.scratch;
  out.clear();
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(UpperChar(c));
  }
  return out;
}

// First word of a line (trimmed, folded); empty when the line is a single word.
bool FirstWordIs(State& state, int line, std::string_view upper_word) {
  const std::string_view text = Trim(state.store[line - 1]);
  const size_t space = text.find(' ');
  return space != std::string_view::npos && EqualsFolded(text.substr(0, space), upper_word);
}

void SkipToBlockEnd(State& state, std::string_view end_text) {
  for (int line = state.current_line + 1; line <= state.line_count; ++line) {
    if (BlockText(state, line) == end_text) {
      state.current_line = line;
      return;
    }
  }
  state.current_line = state.line_count + 1;
}

bool IsElse(std::string_view block) { return block == "SENAO" || block == "SEN\xC3O"; }

// A nested block SE: its condition parses (evaluated for real) and nothing follows it.
bool IsNestedBlockIf(State& state, std::string_view block) {
  if (!block.starts_with("SE ")) return false;
  const std::string condition(block.substr(3));
  std::string_view rest = condition;
  bool truth;
  return EvaluateCondition(state, rest, truth) && rest.empty();
}

void SkipFalseIf(State& state) {
  int depth = 1;
  for (int line = state.current_line + 1; line <= state.line_count; ++line) {
    const std::string_view block = BlockText(state, line);
    if (block.starts_with("SE ")) {
      if (IsNestedBlockIf(state, block)) ++depth;
    } else if (block == "FIM SE") {
      if (--depth == 0) {
        state.current_line = line;
        return;
      }
    } else if (IsElse(block) && depth == 1) {
      state.current_line = line;
      return;
    }
  }
  state.current_line = state.line_count + 1;
}

// The label argument of DESVIA and CHAMA: "@nome", or an operand whose value is the name.
bool TakeLabelName(State& state, std::string_view args, Text& name) {
  if (args.empty()) return false;
  if (args[0] == '@') {
    args.remove_prefix(1);
    if (args.find(' ') != std::string_view::npos) return false;
    name = Text(args);
    return true;
  }
  return TakeOperand(state, args, name) && args.empty();
}

bool ContinueRepeat(State& state, std::string_view rest);

}  // namespace

bool FindLabel(State& state, std::string_view name) {
  UpperTextInto(name, state.scratch);
  const auto found = state.labels.find(std::string_view(state.scratch));
  if (found == state.labels.end()) return false;
  state.current_line = found->second;
  return true;
}

bool Desvia(State& state, std::string_view args) {
  Text name;
  return TakeLabelName(state, args, name) && FindLabel(state, name.view());
}

bool Chama(State& state, std::string_view args) {
  Text name;
  if (!TakeLabelName(state, args, name)) return false;
  if (state.return_depth == kReturnStackDepth) {
    console::WriteLineAndSpeak("Muitas chamadas sem retorno");
    return false;
  }
  state.return_stack[state.return_depth++] = state.current_line;
  return FindLabel(state, name.view());
}

bool Retorna(State& state, std::string_view args) {
  if (!args.empty()) return false;
  if (state.return_depth == 0) {
    console::WriteLineAndSpeak("Retorno sem chamada");
    return false;
  }
  state.current_line = state.return_stack[--state.return_depth];
  return true;
}

bool Termina(State& state, std::string_view args) {
  state.stop_request = true;
  state.silent_end = EqualsFolded(args, "MUDO");
  return true;
}

bool Se(State& state, std::string_view args) {
  bool truth;
  if (!EvaluateCondition(state, args, truth)) return false;
  if (!args.empty()) return truth ? ExecuteCommandText(state, args) : true;
  if (!truth) SkipFalseIf(state);
  return true;
}

bool Senao(State& state, std::string_view args) {
  if (!args.empty()) return false;
  SkipToBlockEnd(state, "FIM SE");
  return true;
}

bool Enquanto(State& state, std::string_view args) {
  bool truth;
  if (!EvaluateCondition(state, args, truth)) return false;
  if (!truth) SkipToBlockEnd(state, "FIM ENQUANTO");
  return true;
}

bool Fim(State& state, std::string_view args) {
  if (args.empty()) return false;
  const bool loop = EqualsFolded(args, "ENQUANTO");
  if (!loop && !EqualsFolded(args, "REPETE")) return true;
  for (int line = state.current_line - 1; line >= 1; --line) {
    if (!FirstWordIs(state, line, loop ? "ENQUANTO" : "REPETE")) continue;
    if (loop) {
      state.current_line = line - 1;
      return true;
    }
    state.current_line = line;
    const std::string_view text = Trim(state.store[line - 1]);
    const std::string rest = UpperText(text.substr(text.find(' ') + 1));
    return ContinueRepeat(state, rest);
  }
  return false;
}

bool Repete(State& state, std::string_view args) {
  int slot;
  Text count_text;
  int32_t count;
  if (!TakeTarget(state, args, slot) || args.empty()) return false;
  if (!TakeOperand(state, args, count_text) || !ParseIntegerText(count_text.view(), count)) {
    return false;
  }
  state.Variable(slot).Assign("1");
  if (count < 1) SkipToBlockEnd(state, "FIM REPETE");
  return true;
}

namespace {

bool ContinueRepeat(State& state, std::string_view rest) {
  int slot;
  int32_t value, count;
  Text count_text;
  if (!TakeTarget(state, rest, slot) || !ParseIntegerText(state.Variable(slot).view(), value)) {
    return false;
  }
  if (!TakeOperand(state, rest, count_text) || !ParseIntegerText(count_text.view(), count)) {
    return false;
  }
  const int64_t next = static_cast<int64_t>(value) + 1;
  state.Variable(slot).Assign(Decimal(next));
  if (count < next) SkipToBlockEnd(state, "FIM REPETE");
  return true;
}

}  // namespace


// The keywords of this family.
constexpr CommandEntry kControlFlowCommands[] = {
    {"DESVIA", Desvia},
    {"SE", Se},
    {"SENAO", Senao},
    {"SEN\xC3O", Senao},
    {"ENQUANTO", Enquanto},
    {"REPETE", Repete},
    {"FIM", Fim},
    {"TERMINA", Termina},
    {"CHAMA", Chama},
    {"RETORNA", Retorna},
};

CommandFamily ControlFlowCommands() { return kControlFlowCommands; }

}  // namespace interpreter
