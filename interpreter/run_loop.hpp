// The run loop: reads each stored line afresh, splits off the command word and dispatches
// it through the command table.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

struct Outcome {
  bool failed = false;
  int line = 0;  // the current line when the loop stopped; the failing line when failed
};

// How deep commands run inside commands on one line ("SE ... SE ... ESCREVE"); past it the
// line fails.
constexpr int kMaxCommandNesting = 64;

Outcome RunProgram(State& state);
bool ExecuteLine(State& state, std::string_view text, bool one_line);
bool ExecuteCommandText(State& state, std::string_view text);
bool Dispatch(State& state, std::string_view word, std::string_view args);

// The handler of a command word as written (folded here), or nullptr.
Handler FindCommandWord(std::string_view word);
// Calls a handler; a fault that escapes it is a failure.
bool CallHandler(State& state, Handler handler, std::string_view args);
// Whether a word is one the one-line form refuses ("REPETE", "ENQUANTO", "SENAO", "FIM").
bool IsBlockKeyword(std::string_view word);

bool Debug(State& state, std::string_view args);

CommandFamily RunLoopCommands();

}  // namespace interpreter
