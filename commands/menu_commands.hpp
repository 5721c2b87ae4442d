// MENU: creating, filling, running and ending the selection menu from a script.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Menu(interpreter::State& state, std::string_view args);

interpreter::CommandFamily MenuCommands();

}  // namespace commands
