// The commands that reach the environment around the script: SINTCONFIG (the speech engine
// switched and tuned at run time) and HANDLE (the console window's handle).
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Sintconfig(interpreter::State& state, std::string_view args);
bool Handle(interpreter::State& state, std::string_view args);

interpreter::CommandFamily EnvironmentCommands();

}  // namespace commands
