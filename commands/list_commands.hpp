// LISTA: the script's named lists of texts (up to 20), created, filled, read and emptied.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Lista(interpreter::State& state, std::string_view args);

// Upper case as the Windows-1252 locale compares without case: besides the letters that the
// system's rule folds, the Latin pairs of 0x80..0x9F (š Š, œ Œ, ž Ž, ÿ Ÿ); × ÷ and ß stay.
std::string LocaleUpper(std::string_view text);

interpreter::CommandFamily ListCommands();

}  // namespace commands
