// Runs a stored line through its decoded form (line_form), decoding it the first time.
#pragma once

#include "interpreter/line_form.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

// Runs stored line `line` as ExecuteLine would run its text.
bool ExecuteStoredLine(State& state, int line);

}  // namespace interpreter
