// DIGITA, ACIONA, CLICA, TRANSFERE, JANELA and CAPTURA: working other programs' windows for
// a blind user with simulated keys and clicks, the clipboard and window titles.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

// The dead key and base letter that type an accented Windows-1252 letter; nullopt for bytes
// that are typed as themselves.
std::optional<std::pair<uint8_t, uint8_t>> AccentOf(uint8_t byte);

bool Digita(interpreter::State& state, std::string_view args);
bool Aciona(interpreter::State& state, std::string_view args);
bool Clica(interpreter::State& state, std::string_view args);
bool Transfere(interpreter::State& state, std::string_view args);
bool Janela(interpreter::State& state, std::string_view args);
bool Captura(interpreter::State& state, std::string_view args);

interpreter::CommandFamily DesktopCommands();

}  // namespace commands
