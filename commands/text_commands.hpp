// COPIA, DELETA, SUBSTITUI and CONCATENA: cutting, deleting, replacing and appending texts.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace commands {

bool Copia(interpreter::State& state, std::string_view args);
bool Deleta(interpreter::State& state, std::string_view args);
bool Substitui(interpreter::State& state, std::string_view args);
bool Concatena(interpreter::State& state, std::string_view args);

// Every occurrence of `old` replaced by `fresh`, scanning from the right so that a replacement
// joined with the bytes to its left is replaced again; an empty `old` puts `fresh` around and
// between every byte.
std::string ReplaceFromRight(std::string_view text, std::string_view old, std::string_view fresh);

interpreter::CommandFamily TextCommands();

}  // namespace commands
