// Labels, jumps, calls, blocks and loops: every one works by moving the current line.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

bool FindLabel(State& state, std::string_view name);

// Moves the current line to the next line below it that closes a block of this kind, or past
// the last line when there is none.
void SkipToBlockEnd(State& state, BlockKind end);
// Moves the current line from a false block SE to its SENAO or its matching FIM SE.
void SkipFalseIf(State& state);
// The nearest loop head of this kind above the current line, or -1.
int FindLoopHead(State& state, HeadKind kind);

bool Desvia(State& state, std::string_view args);
bool Chama(State& state, std::string_view args);
bool Retorna(State& state, std::string_view args);
bool Termina(State& state, std::string_view args);
bool Se(State& state, std::string_view args);
bool Senao(State& state, std::string_view args);
bool Fim(State& state, std::string_view args);
bool Enquanto(State& state, std::string_view args);
bool Repete(State& state, std::string_view args);

CommandFamily ControlFlowCommands();

}  // namespace interpreter
