// ESPERA: waiting a time, or for a window to come to the front.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

bool Espera(State& state, std::string_view args);
CommandFamily WaitCommands();

}  // namespace interpreter
