// ESCREVE: the console (written and spoken) or a channel.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

inline constexpr std::string_view kFileErrorMessage = "Erro no processamento de arquivo";

bool Escreve(State& state, std::string_view args);
// Says the file error and fails: a channel that is not open, or no channel number.
bool FailFileChannel();

CommandFamily WriteCommands();

}  // namespace interpreter
