// GUIA: the programme guide for scripts. A guide file (XMLTV, plain or gzip) is loaded once
// and indexed; channels are matched to playlist entries and asked what is on.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Guia(interpreter::State& state, std::string_view args);

interpreter::CommandFamily GuideCommands();

}  // namespace commands
