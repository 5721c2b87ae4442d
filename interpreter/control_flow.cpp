// Control flow over line numbers: labels, DESVIA, CHAMA/RETORNA, TERMINA, block SE,
// ENQUANTO and REPETE. Blocks are found by scanning the stored text when the command runs.
#include "interpreter/control_flow.hpp"

#include "console/speech_front.hpp"
#include "interpreter/condition.hpp"
#include "interpreter/line_blocks.hpp"
#include "interpreter/line_dispatch.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// The block text of a stored line, in the state's scratch buffer, which it returns.
std::string_view BlockText(State& state, int line) {
  FoldBlockText(state.store[line - 1], state.scratch);
  return state.scratch;
}

// First word of a line (trimmed, folded); empty when the line is a single word.
bool FirstWordIs(State& state, int line, std::string_view upper_word) {
  const std::string_view text = Trim(state.store[line - 1]);
  const size_t space = text.find(' ');
  return space != std::string_view::npos && EqualsFolded(text.substr(0, space), upper_word);
}

std::string_view EndText(BlockKind end) {
  return end == BlockKind::kEndIf      ? "FIM SE"
         : end == BlockKind::kEndWhile ? "FIM ENQUANTO"
                                       : "FIM REPETE";
}

// The line below `from` that closes a block of this kind, or line count + 1.
int ScanToBlockEnd(State& state, int from, BlockKind end) {
  for (int line = from + 1; line <= state.line_count; ++line) {
    const DecodedLine* decoded = StoredLine(state, line);
    if (decoded ? decoded->block == end : BlockText(state, line) == EndText(end)) return line;
  }
  return state.line_count + 1;
}

// A nested block SE: its condition parses (evaluated for real) and nothing follows it.
bool IsNestedBlockIf(State& state, std::string_view condition) {
  std::string_view rest = condition;
  bool truth;
  return EvaluateCondition(state, rest, truth) && rest.empty();
}

// How a line reads to SkipFalseIf. An SE line's condition comes back in `condition`: the
// decoded line's own copy, or one kept in `owned`, since the scratch buffer that held the block
// text is reused while the condition is evaluated.
BlockKind ScannedBlock(State& state, int line, std::string& owned, std::string_view& condition) {
  if (const DecodedLine* decoded = StoredLine(state, line)) {
    condition = decoded->condition;
    return decoded->block;
  }
  const std::string_view block = BlockText(state, line);
  if (block.starts_with("SE ")) {
    owned = block.substr(3);
    condition = owned;
    return BlockKind::kIf;
  }
  if (block == "FIM SE") return BlockKind::kEndIf;
  if (block == "SENAO" || block == "SEN\xC3O") return BlockKind::kElse;
  return BlockKind::kOther;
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

void SkipToBlockEnd(State& state, BlockKind end) {
  DecodedLine* decoded = StoredLine(state, state.current_line);
  if (decoded == nullptr) {
    state.current_line = ScanToBlockEnd(state, state.current_line, end);
    return;
  }
  // Where the scan lands depends only on the text below, so it is looked for once.
  int& target = end == BlockKind::kEndIf      ? decoded->end_if
                : end == BlockKind::kEndWhile ? decoded->end_while
                                              : decoded->end_repeat;
  if (target == 0) target = ScanToBlockEnd(state, state.current_line, end);
  state.current_line = target;
}

void SkipFalseIf(State& state) {
  int depth = 1;
  std::string owned;
  std::string_view condition;
  for (int line = state.current_line + 1; line <= state.line_count; ++line) {
    switch (ScannedBlock(state, line, owned, condition)) {
      case BlockKind::kIf:
        if (IsNestedBlockIf(state, condition)) ++depth;
        break;
      case BlockKind::kEndIf:
        if (--depth == 0) {
          state.current_line = line;
          return;
        }
        break;
      case BlockKind::kElse:
        if (depth == 1) {
          state.current_line = line;
          return;
        }
        break;
      default:
        break;
    }
  }
  state.current_line = state.line_count + 1;
}

int FindLoopHead(State& state, HeadKind kind) {
  DecodedLine* decoded = StoredLine(state, state.current_line);
  int* cached = nullptr;
  if (decoded) cached = kind == HeadKind::kWhile ? &decoded->head_while : &decoded->head_repeat;
  if (cached && *cached != 0) return *cached;
  int head = -1;
  for (int line = state.current_line - 1; line >= 1 && head < 0; --line) {
    const DecodedLine* above = StoredLine(state, line);
    if (above ? above->head == kind
              : FirstWordIs(state, line, kind == HeadKind::kWhile ? "ENQUANTO" : "REPETE")) {
      head = line;
    }
  }
  if (cached) *cached = head;
  return head;
}

bool FindLabel(State& state, std::string_view name) {
  UpperTextInto(name, state.scratch);
  const auto found = state.labels.find(std::string_view(state.scratch));
  if (found == state.labels.end()) return false;
  state.current_line = found->second;
  return true;
}

// The decoded twin of this handler is RunJump in interpreter/decoded_line.cpp (decoded by
// DecodeJump); both must give the same answer.
bool Desvia(State& state, std::string_view args) {
  Text name;
  return TakeLabelName(state, args, name) && FindLabel(state, name.view());
}

// The decoded twin of this handler is RunJump in interpreter/decoded_line.cpp (decoded by
// DecodeJump); both must give the same answer.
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

// The decoded twin of this handler is RunIf in interpreter/decoded_line.cpp (decoded by
// DecodeConditional); both must give the same answer.
bool Se(State& state, std::string_view args) {
  bool truth;
  if (!EvaluateCondition(state, args, truth)) return false;
  if (!args.empty()) return truth ? ExecuteCommandText(state, args) : true;
  if (!truth) SkipFalseIf(state);
  return true;
}

bool Senao(State& state, std::string_view args) {
  if (!args.empty()) return false;
  SkipToBlockEnd(state, BlockKind::kEndIf);
  return true;
}

// The decoded twin of this handler is RunWhile in interpreter/decoded_line.cpp (decoded by
// DecodeConditional); both must give the same answer.
bool Enquanto(State& state, std::string_view args) {
  bool truth;
  if (!EvaluateCondition(state, args, truth)) return false;
  if (!truth) SkipToBlockEnd(state, BlockKind::kEndWhile);
  return true;
}

// The decoded twin of this handler is RunEnd in interpreter/decoded_line.cpp (decoded by
// DecodeEnd); both must give the same answer.
bool Fim(State& state, std::string_view args) {
  if (args.empty()) return false;
  const bool loop = EqualsFolded(args, "ENQUANTO");
  if (!loop && !EqualsFolded(args, "REPETE")) return true;
  const int line = FindLoopHead(state, loop ? HeadKind::kWhile : HeadKind::kRepeat);
  if (line < 0) return false;
  if (loop) {
    state.current_line = line - 1;
    return true;
  }
  state.current_line = line;
  const std::string_view text = Trim(state.store[line - 1]);
  const std::string rest = UpperText(text.substr(text.find(' ') + 1));
  return ContinueRepeat(state, rest);
}

// The decoded twin of this handler is RunRepeat in interpreter/decoded_line.cpp (decoded by
// DecodeRepeat); both must give the same answer.
bool Repete(State& state, std::string_view args) {
  int slot;
  Text count_text;
  int32_t count;
  if (!TakeTarget(state, args, slot) || args.empty()) return false;
  if (!TakeOperand(state, args, count_text) || !ParseIntegerText(count_text, count)) {
    return false;
  }
  state.Variable(slot).Assign("1");
  if (count < 1) SkipToBlockEnd(state, BlockKind::kEndRepeat);
  return true;
}

namespace {

bool ContinueRepeat(State& state, std::string_view rest) {
  int slot;
  int32_t value, count;
  Text count_text;
  if (!TakeTarget(state, rest, slot) || !ParseIntegerText(state.Variable(slot), value)) {
    return false;
  }
  if (!TakeOperand(state, rest, count_text) || !ParseIntegerText(count_text, count)) {
    return false;
  }
  const int64_t next = static_cast<int64_t>(value) + 1;
  state.Variable(slot) = Text::Number(next);
  if (count < next) SkipToBlockEnd(state, BlockKind::kEndRepeat);
  return true;
}

}  // namespace

// The keywords of this family.
constexpr CommandEntry kControlFlowCommands[] = {
    {"DESVIA", Desvia},     {"SE", Se},           {"SENAO", Senao}, {"SEN\xC3O", Senao},
    {"ENQUANTO", Enquanto}, {"REPETE", Repete},   {"FIM", Fim},     {"TERMINA", Termina},
    {"CHAMA", Chama},       {"RETORNA", Retorna},
};

CommandFamily ControlFlowCommands() {
  return kControlFlowCommands;
}

}  // namespace interpreter
