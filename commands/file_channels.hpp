// The file channels "#0".."#9": ABRE, FECHA and CHECA, the text file rules of reading and
// writing, and closing every channel when the program ends.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace commands {

bool Abre(interpreter::State& state, std::string_view args);
bool Fecha(interpreter::State& state, std::string_view args);
bool Checa(interpreter::State& state, std::string_view args);

// Flushes and closes every open channel, so that nothing written is lost when a script ends
// without FECHA.
void CloseChannels(interpreter::State& state);

// Reads one line of a text file: bytes up to the next LF, a CR dropped wherever it stands,
// Ctrl-Z (0x1A) taken as the end of the file. Answers 0 when a line came (a last line without
// a line end included), 1 at the end, or the error number of a failed read; EMSGSIZE, with the
// line empty, when `limit` bytes went by without a line end.
int ReadTextLine(std::FILE* file, std::string& line,
                 size_t limit = interpreter::kMaxLineBytes);

interpreter::CommandFamily FileChannelCommands();

}  // namespace commands
