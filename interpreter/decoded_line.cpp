// Decoded stored lines: made once per run from each line's text, then run in its place.
#include "interpreter/decoded_line.hpp"

#include "interpreter/assignment.hpp"
#include "interpreter/condition.hpp"
#include "interpreter/control_flow.hpp"
#include "interpreter/line_blocks.hpp"
#include "interpreter/line_code.hpp"
#include "interpreter/line_dispatch.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

// The decoded operands of one of the busiest commands. Which fields count depends on `kind`.
struct FastLine {
  // RunFast picks the Run function from this kind, and only the fields marked for that kind are
  // meaningful. kJump and kCall share RunJump and differ only in the return line that kCall
  // pushes.
  enum class Kind : uint8_t { kAssign, kIf, kWhile, kJump, kCall, kEnd, kRepeat };
  // kOperand copies operand a. kPosition gives the 1-based position of a inside b, or 0. kLength
  // gives the size of a as a number.
  enum class Value : uint8_t { kOperand, kPosition, kLength };
  Kind kind;
  // Every target and operand decoded for this line is recorded against these names.
  // ResolveVariable, OperandValue and RunCondition read them back through the same object.
  LineNames names;
  VariableRef target;               // SEJA, REPETE, and the REPETE line of FIM REPETE
  Value value = Value::kOperand;    // SEJA
  OperandCode a, b;                 // SEJA's operands; the count of REPETE
  ConditionCode condition;          // SE, ENQUANTO
  DecodedCommand then;              // the command of a one-line SE
  bool block = false;               // SE without a command after the condition
  std::string label;                // DESVIA, CHAMA: folded name
  int label_line = 0;               // 0 not yet looked up, -1 absent
  HeadKind loop = HeadKind::kNone;  // FIM: the kind of loop it closes, kNone for any other
  std::string continuation;         // FIM REPETE: the folded rest of the REPETE line
  // RunContinuation reads the REPETE line behind a FIM REPETE once; continuation_decoded keeps
  // whether its target and count decoded, so a line that did not decode keeps answering kPlain
  // without being parsed again.
  bool continuation_read = false;
  bool continuation_decoded = false;
};

// This is defined here, where FastLine is complete, so other files can hold the owning pointer
// while the type stays incomplete to them.
void FastLineDeleter::operator()(FastLine* line) const {
  delete line;
}

namespace {

using FastPointer = std::unique_ptr<FastLine, FastLineDeleter>;

// Every decoder starts from this. Returning nullptr instead discards the line, and the command
// then runs through its plain handler.
FastPointer NewFast(FastLine::Kind kind) {
  FastPointer fast(new FastLine());
  fast->kind = kind;
  return fast;
}

// Accepts a target, an optional "=", then one operand, POS with two operands, or TAMANHO with one.
// Anything else gives nullptr, which leaves the line to the Seja handler.
FastPointer DecodeAssign(std::string_view args) {
  FastPointer fast = NewFast(FastLine::Kind::kAssign);
  if (!DecodeTarget(args, fast->names, fast->target) || args.empty()) return nullptr;
  // A lone "=" with nothing after it does not decode.
  if (args[0] == '=') {
    args = Trim(args.substr(1));
    if (args.empty()) return nullptr;
  }
  // Built-in words are never decoded here; the handler deals with them every time.
  if (IsBuiltinWord(args)) return nullptr;
  const std::string_view function = TakeFunctionWord(args);
  if (function == "POS") {
    fast->value = FastLine::Value::kPosition;
    if (!DecodeOperand(args, fast->names, fast->a) || !DecodeOperand(args, fast->names, fast->b)) {
      return nullptr;
    }
  } else if (function == "TAMANHO") {
    fast->value = FastLine::Value::kLength;
    if (!DecodeOperand(args, fast->names, fast->a)) return nullptr;
  } else if (!function.empty() || !DecodeOperand(args, fast->names, fast->a)) {
    return nullptr;
  }
  // Text left after the operands means the line is not one of these simple forms.
  return args.empty() ? std::move(fast) : nullptr;
}

// Declared ahead because a one-line SE decodes its own command through DecodeConditional, which
// calls back into this.
void DecodeCommand(std::string_view text, int level, DecodedCommand& command);

FastPointer DecodeConditional(FastLine::Kind kind, std::string_view args, int level) {
  FastPointer fast = NewFast(kind);
  // A condition that does not decode leaves the whole line to the handler, which reports the
  // failure.
  if (!DecodeCondition(args, fast->names, fast->condition)) return nullptr;
  if (kind == FastLine::Kind::kIf) {
    fast->block = args.empty();
    // The command of a one-line SE runs one level deeper; past the limit it fails, as
    // ExecuteCommandText fails it.
    if (!fast->block && level == kMaxCommandNesting) {
      fast->then.kind = DecodedCommand::Kind::kRefused;
    } else if (!fast->block) {
      DecodeCommand(args, level + 1, fast->then);
    }
  }
  return fast;
}

// Only the literal "@name" form is decoded. A name held in an operand is left to TakeLabelName in
// the handler, which evaluates it on each run. The name is folded so the lookup matches FindLabel,
// which also upper-cases.
FastPointer DecodeJump(FastLine::Kind kind, std::string_view args) {
  if (args.empty() || args[0] != '@' || args.find(' ') != std::string_view::npos) return nullptr;
  FastPointer fast = NewFast(kind);
  fast->label = UpperText(args.substr(1));
  return fast;
}

FastPointer DecodeEnd(std::string_view args) {
  // Any word other than ENQUANTO or REPETE still decodes, with loop left at kNone, and RunEnd
  // answers true for it as Fim does.
  if (args.empty()) return nullptr;
  FastPointer fast = NewFast(FastLine::Kind::kEnd);
  if (EqualsFolded(args, "ENQUANTO")) fast->loop = HeadKind::kWhile;
  if (EqualsFolded(args, "REPETE")) fast->loop = HeadKind::kRepeat;
  return fast;
}

// The count stays an operand here; RunRepeat turns its value into an integer on every run.
FastPointer DecodeRepeat(std::string_view args) {
  FastPointer fast = NewFast(FastLine::Kind::kRepeat);
  if (!DecodeTarget(args, fast->names, fast->target) || args.empty() ||
      !DecodeOperand(args, fast->names, fast->a)) {
    return nullptr;
  }
  return fast;
}

// The handler is recognised by comparing function pointers. Commands not listed get no fast form
// and always go through CallHandler.
FastPointer DecodeFast(Handler handler, std::string_view args, int level) {
  if (handler == Seja) return DecodeAssign(args);
  if (handler == Se) return DecodeConditional(FastLine::Kind::kIf, args, level);
  if (handler == Enquanto) return DecodeConditional(FastLine::Kind::kWhile, args, level);
  if (handler == Desvia) return DecodeJump(FastLine::Kind::kJump, args);
  if (handler == Chama) return DecodeJump(FastLine::Kind::kCall, args);
  if (handler == Fim) return DecodeEnd(args);
  if (handler == Repete) return DecodeRepeat(args);
  return nullptr;
}

// As ExecuteLine and Dispatch read a line; `level` counts the one-line SEs around it (0 for
// a stored line, which is not in one-line mode).
void DecodeCommand(std::string_view text, int level, DecodedCommand& command) {
  const bool one_line = level > 0;
  text = Trim(text);
  command.text = text;
  // Blank lines, '*' lines and '@' label lines decode as inert, and RunCommand answers true for
  // them without running anything.
  if (text.empty() || text[0] == '*' || text[0] == '@') {
    command.kind = DecodedCommand::Kind::kInert;
    return;
  }
  const size_t space = text.find(' ');
  const std::string_view word = text.substr(0, space);
  command.args =
      space == std::string_view::npos ? std::string_view() : Trim(text.substr(space + 1));
  // A block keyword inside a one-line SE is refused, and RunCommand answers false for it.
  if (one_line && IsBlockKeyword(word)) {
    command.kind = DecodedCommand::Kind::kRefused;
    return;
  }
  command.handler = FindCommandWord(word);
  // The text is kept so that ExecuteLine reports the unknown word each time the line runs.
  if (command.handler == nullptr) {
    command.kind = DecodedCommand::Kind::kUnknown;
    return;
  }
  command.kind = DecodedCommand::Kind::kCommand;
  // The fast form may be null; RunCommand then calls the handler with the args found above.
  command.fast = DecodeFast(command.handler, command.args, level);
}

// Answers kPlain when the target or an operand cannot be resolved, so Seja runs the line instead.
// For example, POS with a = "LA" and b = "ALAS" finds 1, which is stored as 2.
Fast RunAssign(State& state, FastLine& fast) {
  int slot;
  const Text* a;
  const Text* b;
  Text scratch_a, scratch_b;
  if (ResolveVariable(state, fast.names, fast.target, slot) != Fast::kTrue ||
      OperandValue(state, fast.names, fast.a, a, scratch_a) != Fast::kTrue) {
    return Fast::kPlain;
  }
  Text& variable = state.Variable(slot);
  switch (fast.value) {
    case FastLine::Value::kOperand:
      variable = *a;
      return Fast::kTrue;
    case FastLine::Value::kLength:
      variable = Text::Number(static_cast<int64_t>(a->size()));
      return Fast::kTrue;
    case FastLine::Value::kPosition: {
      if (OperandValue(state, fast.names, fast.b, b, scratch_b) != Fast::kTrue) return Fast::kPlain;
      // An empty a gives 0, never 1.
      const size_t at = a->empty() ? std::string_view::npos : b->view().find(a->view());
      variable = Text::Number(at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
      return Fast::kTrue;
    }
  }
  return Fast::kPlain;
}

bool RunCommand(State& state, DecodedCommand& command, bool one_line);

// A false condition on a one-line SE succeeds without running its command. A true one runs the
// command in one-line mode, and the command's result becomes kTrue or kFalse.
Fast RunIf(State& state, FastLine& fast) {
  bool truth;
  if (RunCondition(state, fast.names, fast.condition, truth) != Fast::kTrue) return Fast::kPlain;
  if (fast.block) {
    if (!truth) SkipFalseIf(state);
    return Fast::kTrue;
  }
  if (!truth) return Fast::kTrue;
  return RunCommand(state, fast.then, true) ? Fast::kTrue : Fast::kFalse;
}

Fast RunWhile(State& state, FastLine& fast) {
  bool truth;
  if (RunCondition(state, fast.names, fast.condition, truth) != Fast::kTrue) return Fast::kPlain;
  if (!truth) SkipToBlockEnd(state, BlockKind::kEndWhile);
  return Fast::kTrue;
}

// A call pushes the current line before the label is looked up, in the same order as Chama. With
// the stack full, kPlain sends the line to Chama, which prints the message.
Fast RunJump(State& state, FastLine& fast) {
  if (fast.kind == FastLine::Kind::kCall) {
    if (state.return_depth == kReturnStackDepth) return Fast::kPlain;  // it says why
    state.return_stack[state.return_depth++] = state.current_line;
  }
  // The label is looked up once per decoded line, and the line number found, or -1, is kept.
  if (fast.label_line == 0) {
    const auto found = state.labels.find(std::string_view(fast.label));
    fast.label_line = found == state.labels.end() ? -1 : found->second;
  }
  if (fast.label_line < 0) return Fast::kFalse;
  state.current_line = fast.label_line;
  return Fast::kTrue;
}

// The continuation of the REPETE line `head`, reached from its FIM REPETE.
Fast RunContinuation(State& state, FastLine& fast, int head) {
  // As in Fim, the REPETE line's text after its first word is upper-cased. Here it is decoded only
  // on the first pass.
  if (!fast.continuation_read) {
    const std::string_view text = Trim(state.store[head - 1]);
    fast.continuation = UpperText(text.substr(text.find(' ') + 1));
    std::string_view rest = fast.continuation;
    fast.continuation_decoded =
        DecodeTarget(rest, fast.names, fast.target) && DecodeOperand(rest, fast.names, fast.a);
    fast.continuation_read = true;
  }
  int slot;
  int32_t value, count;
  const Text* count_text;
  Text scratch;
  if (!fast.continuation_decoded ||
      ResolveVariable(state, fast.names, fast.target, slot) != Fast::kTrue ||
      !ParseIntegerText(state.Variable(slot), value) ||
      OperandValue(state, fast.names, fast.a, count_text, scratch) != Fast::kTrue ||
      !ParseIntegerText(*count_text, count)) {
    return Fast::kPlain;
  }
  // The sum is widened so a counter at the int32 maximum does not overflow. With value 3 and count
  // 5, next is 4 and the loop goes on; with value 5, next is 6 and the run skips to FIM REPETE.
  const int64_t next = static_cast<int64_t>(value) + 1;
  // The current line moves to the head before the skip, because SkipToBlockEnd scans, and caches
  // its target, from the current line.
  state.current_line = head;
  state.Variable(slot) = Text::Number(next);
  if (count < next) SkipToBlockEnd(state, BlockKind::kEndRepeat);
  return Fast::kTrue;
}

Fast RunEnd(State& state, FastLine& fast) {
  if (fast.loop == HeadKind::kNone) return Fast::kTrue;
  const int head = FindLoopHead(state, fast.loop);
  if (head < 0) return Fast::kFalse;
  if (fast.loop == HeadKind::kRepeat) return RunContinuation(state, fast, head);
  // As in Fim, FIM ENQUANTO moves to one line above its head, while FIM REPETE lands on the head
  // itself.
  state.current_line = head - 1;
  return Fast::kTrue;
}

Fast RunRepeat(State& state, FastLine& fast) {
  int slot;
  int32_t count;
  const Text* count_text;
  Text scratch;
  if (ResolveVariable(state, fast.names, fast.target, slot) != Fast::kTrue ||
      OperandValue(state, fast.names, fast.a, count_text, scratch) != Fast::kTrue ||
      !ParseIntegerText(*count_text, count)) {
    return Fast::kPlain;
  }
  // Starting at 1 means a count below 1 skips the body; for example, a count of 0 goes straight to
  // FIM REPETE.
  state.Variable(slot) = Text::Number(1);
  if (count < 1) SkipToBlockEnd(state, BlockKind::kEndRepeat);
  return Fast::kTrue;
}

Fast RunFast(State& state, FastLine& fast) {
  switch (fast.kind) {
    case FastLine::Kind::kAssign:
      return RunAssign(state, fast);
    case FastLine::Kind::kIf:
      return RunIf(state, fast);
    case FastLine::Kind::kWhile:
      return RunWhile(state, fast);
    case FastLine::Kind::kJump:
    case FastLine::Kind::kCall:
      return RunJump(state, fast);
    case FastLine::Kind::kEnd:
      return RunEnd(state, fast);
    case FastLine::Kind::kRepeat:
      return RunRepeat(state, fast);
  }
  return Fast::kPlain;
}

// Runs a decoded command as ExecuteLine runs its text (`one_line` as there).
bool RunCommand(State& state, DecodedCommand& command, bool one_line) {
  switch (command.kind) {
    case DecodedCommand::Kind::kInert:
      return true;
    case DecodedCommand::Kind::kRefused:
      return false;
    case DecodedCommand::Kind::kUnknown:
      return ExecuteLine(state, command.text, one_line);
    case DecodedCommand::Kind::kCommand:
      break;
  }
  // In debug mode the text path is always taken, so the line is echoed.
  if (state.debug) return ExecuteLine(state, command.text, one_line);  // echoes the line
  if (command.fast) {
    const Fast result = RunFast(state, *command.fast);
    // kPlain falls through to the handler. kTrue and kFalse end the command here and set
    // run_failure the same way the handler path does.
    if (result != Fast::kPlain) {
      state.run_failure = result == Fast::kFalse;
      return result == Fast::kTrue;
    }
  }
  // The command's own memo is installed only while its handler runs, and the outer memo is
  // restored afterwards. A one-line SE run through RunIf reaches RunCommand again for its inner
  // command.
  OperandMemo* const outer = state.memo;
  command.memo.args = command.args;
  state.memo = &command.memo;
  const bool done = CallHandler(state, command.handler, command.args);
  state.memo = outer;
  state.run_failure = !done;
  return done;
}

}  // namespace

// A stored line is decoded the first time it runs, at level 0, and kept. Lines without a
// DecodedLine run from their text each time.
bool ExecuteStoredLine(State& state, int line) {
  DecodedLine* decoded = StoredLine(state, line);
  if (decoded == nullptr)
    return ExecuteLine(state, state.store[static_cast<size_t>(line) - 1], false);
  if (!decoded->decoded) {
    DecodeCommand(state.store[static_cast<size_t>(line) - 1], 0, decoded->command);
    decoded->decoded = true;
  }
  return RunCommand(state, decoded->command, false);
}

}  // namespace interpreter
