// The commands that speak, sound and shape the console window: FALA, SOLETRA, FALAHORA,
// TELA, COR, FUNDO, TITULO, BIPA, MENSAGEM and ESPERA.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

bool Fala(State& state, std::string_view args);
bool Soletra(State& state, std::string_view args);
bool FalaHora(State& state, std::string_view args);
bool Tela(State& state, std::string_view args);
bool Cor(State& state, std::string_view args);
bool Fundo(State& state, std::string_view args);
bool Titulo(State& state, std::string_view args);
bool Bipa(State& state, std::string_view args);
bool Mensagem(State& state, std::string_view args);
bool Espera(State& state, std::string_view args);

CommandFamily SpeechCommands();

}  // namespace interpreter
