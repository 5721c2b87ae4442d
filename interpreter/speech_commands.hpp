// The commands that speak and sound: FALA, SOLETRA, FALAHORA, BIPA and MENSAGEM.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

bool Fala(State& state, std::string_view args);
bool Soletra(State& state, std::string_view args);
bool FalaHora(State& state, std::string_view args);
bool Bipa(State& state, std::string_view args);
bool Mensagem(State& state, std::string_view args);

CommandFamily SpeechCommands();

}  // namespace interpreter
