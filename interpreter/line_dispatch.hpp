// A line's text read as a command: splits off the command word and dispatches it through the
// command table.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

// How deep commands run inside commands on one line ("SE ... SE ... ESCREVE"); past it the
// line fails.
constexpr int kMaxCommandNesting = 64;

// One level of a command run inside a command (the one-line SE, CMD), held while it runs; not
// entered past kMaxCommandNesting levels, where the line fails instead of exhausting the stack.
class CommandNesting {
 public:
  CommandNesting();
  ~CommandNesting();
  CommandNesting(const CommandNesting&) = delete;
  CommandNesting& operator=(const CommandNesting&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

bool ExecuteLine(State& state, std::string_view text, bool one_line);
bool ExecuteCommandText(State& state, std::string_view text);
bool Dispatch(State& state, std::string_view word, std::string_view args);

// The handler of a command word as written (folded here), or nullptr.
Handler FindCommandWord(std::string_view word);
// Calls a handler; a fault that escapes it is a failure.
bool CallHandler(State& state, Handler handler, std::string_view args);
// Whether a word is one the one-line form refuses ("REPETE", "ENQUANTO", "SENAO", "FIM").
bool IsBlockKeyword(std::string_view word);

}  // namespace interpreter
