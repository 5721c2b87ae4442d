// SOMA, SUBTRAI, MULTIPLICA and DIVIDE: arithmetic on variables.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace commands {

bool Soma(interpreter::State& state, std::string_view args);
bool Subtrai(interpreter::State& state, std::string_view args);
bool Multiplica(interpreter::State& state, std::string_view args);
bool Divide(interpreter::State& state, std::string_view args);

interpreter::CommandFamily ArithmeticCommands();

}  // namespace commands
