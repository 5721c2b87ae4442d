// EXECUTA, EXISTEPROG, ENVIACMD, CMD and PROCESSO: starting programs, finding them running,
// talking to the piped one, running a statement built at run time, and waiting for or
// stopping a program started with an id.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

// How EXECUTA starts its program: the count of "&" at the end of the line.
enum class StartMode { kWaitForReturn = 0, kShown = 1, kHidden = 2, kPiped = 3 };

bool Executa(interpreter::State& state, std::string_view args);
bool ExisteProg(interpreter::State& state, std::string_view args);
bool EnviaCmd(interpreter::State& state, std::string_view args);
bool Cmd(interpreter::State& state, std::string_view args);
// PROCESSO ESPERA id ms $var, PROCESSO TERMINA id: the programs EXECUTA started with an id.
bool Processo(interpreter::State& state, std::string_view args);

interpreter::CommandFamily ProgramCommands();

}  // namespace commands
