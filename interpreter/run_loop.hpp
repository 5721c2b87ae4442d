// The run loop: the stored lines one after the other, each run through its decoded form.
#pragma once

#include "interpreter/command_table.hpp"
#include "interpreter/line_dispatch.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

struct Outcome {
  bool failed = false;
  int line = 0;  // the current line when the loop stopped; the failing line when failed
};

Outcome RunProgram(State& state);

bool Debug(State& state, std::string_view args);

CommandFamily RunLoopCommands();

}  // namespace interpreter
