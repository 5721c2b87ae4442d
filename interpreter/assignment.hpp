// SEJA with its words and functions, and RANDOMIZA with the generator behind RAND.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

bool Seja(State& state, std::string_view args);
bool Randomiza(State& state, std::string_view args);

// The RAND generator: advances the seed and draws from 0 to n - 1 (n = 0 gives 0; a
// negative n draws as its magnitude does).
int64_t DrawRandom(State& state, int32_t n);
// The n-th word of a text, as PALAVRA gives it.
std::string_view NthWord(std::string_view text, int32_t n);

// Whether the value part of a SEJA is one of the words that stand for a value ("DATA"...).
bool IsBuiltinWord(std::string_view text);
// The function word ("POS", "TAMANHO"...) at the front of a SEJA's value part, removed with
// its space and the blanks after it; empty when there is none.
std::string_view TakeFunctionWord(std::string_view& text);

CommandFamily AssignmentCommands();

}  // namespace interpreter
