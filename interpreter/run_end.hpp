// Work for the end of a run. A command family that holds resources past a command (open file
// channels, the binary output file) registers its clean-up here the first time it is used;
// the entry runs the clean-ups when the program ends and, should the window be closed during
// the run, from the console's end of program.
#pragma once

#include <functional>

namespace interpreter {

struct State;

// Adds a clean-up; they run in the order they were added. Each must be harmless to repeat.
void AtRunEnd(std::function<void(State&)> hook);

// Runs every clean-up added so far on `state`.
void RunEndHooks(State& state);

}  // namespace interpreter
