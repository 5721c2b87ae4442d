// TRAVA and DESTRAVA: an exclusive lock on a file's name for a few commands, so that two
// programs never rewrite the same file at once. Every lock still held is released when the
// run ends.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Trava(interpreter::State& state, std::string_view args);
bool Destrava(interpreter::State& state, std::string_view args);

interpreter::CommandFamily LockCommands();

}  // namespace commands
