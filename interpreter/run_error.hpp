// Why a run failed, told in the run-error report: the failing command notes the file it
// could not use and the system's reason.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/state.hpp"

namespace interpreter {

// Notes that `command` (its keyword) fails on `file` (Windows-1252, as the script named it)
// for the system error `error` (an errno value; 0: unknown). The last note before the run
// ends is the one reported.
void NoteFailure(State& state, std::string_view command, std::string_view file, int error);

// The system's reason for `error` in Portuguese (Windows-1252), for the errors a script's
// files meet; other numbers are named by their number.
std::string ReasonOfError(int error);

}  // namespace interpreter
