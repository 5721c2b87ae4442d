// File and folder commands: REMOVE, RENOMEIA, REPLICA, BUSCA, TAMARQ, HTAMARQ and DIR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace commands {

bool Remove(interpreter::State& state, std::string_view args);
bool Renomeia(interpreter::State& state, std::string_view args);
bool Replica(interpreter::State& state, std::string_view args);
bool Busca(interpreter::State& state, std::string_view args);
bool TamArq(interpreter::State& state, std::string_view args);
bool HTamArq(interpreter::State& state, std::string_view args);
bool Dir(interpreter::State& state, std::string_view args);

// The platform's wildcard match of a Windows-1252 name: "*" any run, "?" one byte, without
// case; "*.*" matches every name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// A size in bytes as HTAMARQ shows it ("1,50KB") with the given decimal separator.
std::string HumanSize(uint64_t bytes, std::string_view separator);

// The decimal separator of the user's locale (Windows-1252); "," under the C or POSIX locale.
std::string LocaleDecimalSeparator();

// Ends the directory search (tests start from a process without one).
void EndSearch();

interpreter::CommandFamily FileCommands();

}  // namespace commands
