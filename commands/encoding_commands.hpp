// The conversion commands: in-place conversions of a variable and the Base64 file converters.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace commands {

// Each of these seven converts one operand's value and stores the result in the variable named at
// the start of the same line.
bool Utf8ParaAnsi(interpreter::State& state, std::string_view args);
bool AnsiParaUtf8(interpreter::State& state, std::string_view args);
bool CodBase64(interpreter::State& state, std::string_view args);
bool DecodBase64(interpreter::State& state, std::string_view args);
bool AdQuoted(interpreter::State& state, std::string_view args);
bool RemoveQuoted(interpreter::State& state, std::string_view args);
bool Http(interpreter::State& state, std::string_view args);
// These two stream one named file into another and fail when both names reach the same file.
bool CodArqBase64(interpreter::State& state, std::string_view args);
bool DecodArqBase64(interpreter::State& state, std::string_view args);

interpreter::CommandFamily EncodingCommands();

}  // namespace commands
