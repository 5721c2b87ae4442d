// The byte buffer and the binary output file: CRIABIN, ESCREVEBYTE, LEBYTE, GRAVABYTES,
// LIMPABYTES and FECHABIN.
#pragma once

#include <cstddef>
#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace commands {

constexpr size_t kByteBufferCapacity = 134217728;  // 0x8000000

bool CriaBin(interpreter::State& state, std::string_view args);
bool EscreveByte(interpreter::State& state, std::string_view args);
bool LeByte(interpreter::State& state, std::string_view args);
bool GravaBytes(interpreter::State& state, std::string_view args);
bool LimpaBytes(interpreter::State& state, std::string_view args);
bool FechaBin(interpreter::State& state, std::string_view args);

size_t ByteBufferFill();
// Closes the binary output file and empties the buffer (the program's end, and tests).
void ResetByteBuffer();

interpreter::CommandFamily ByteBufferCommands();

}  // namespace commands
