// The command table: every keyword of the language and its handler. Each command family owns
// the keyword table at the end of its own file and hands it out as a CommandFamily; the list
// of families (commands/command_families.cpp) composes them into the table the run loop reads.
#pragma once

#include <span>
#include <string_view>

namespace interpreter {

struct State;

// A command handler: gets the trimmed argument text, answers true when done.
using Handler = bool (*)(State& state, std::string_view args);

struct CommandEntry {
  std::string_view keyword;  // folded (upper-case Windows-1252), as the run loop folds words
  Handler handler;
};
using CommandFamily = std::span<const CommandEntry>;

// Replaces the table with the keywords of these families. A keyword that two families both
// name is a programming error and aborts, so a new family cannot silently shadow another.
void InstallCommandFamilies(std::span<const CommandFamily> families);

// The handler of a folded keyword, or nullptr (also before any table was installed).
Handler FindCommand(std::string_view folded_word);

}  // namespace interpreter
