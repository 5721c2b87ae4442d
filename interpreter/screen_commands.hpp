// The commands that shape the console window: TELA, COR, FUNDO and TITULO.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

bool Tela(State& state, std::string_view args);
bool Cor(State& state, std::string_view args);
bool Fundo(State& state, std::string_view args);
bool Titulo(State& state, std::string_view args);
CommandFamily ScreenCommands();

}  // namespace interpreter
