// The commands that talk to the user on the console.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

inline constexpr std::string_view kFileErrorMessage = "Erro no processamento de arquivo";

bool Escreve(State& state, std::string_view args);
// LE #n target: the next line of a file or network channel into the target.
bool ReadChannelLine(State& state, std::string_view args);

CommandFamily ConsoleCommands();

}  // namespace interpreter
