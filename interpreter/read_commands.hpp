// LE in all its forms: a line (spoken, silent, hidden or edited), a key with or without its
// modifier flags, the mouse position, a channel's next line; and the LE handler that picks
// the form.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"
#include "interpreter/command_table.hpp"

namespace interpreter {

// How the console is read: the spoken forms, "MUDO" (silent), "SENHA" (silent and hidden),
// "EDITA" (the field editor on the target's value).
enum class ReadMode { kSpoken, kSilent, kHidden, kEdit };
// Whether a key's code text gets the Shift, Ctrl, Alt flags in front ("TECLA").
enum class KeyFlags { kWithout, kWith };
enum class ReadWhat { kLine, kKey };

// Reads the target from `args` and stores what the console gives in the chosen form; false
// when the target cannot be read.
bool ReadIntoTarget(State& state, std::string_view args, ReadMode mode, ReadWhat what,
                    KeyFlags flags);
// LE MOUSE / LE RATO after the word: two targets receive the pointer position.
bool ReadMousePosition(State& state, std::string_view args);
// The key code text of a key read from the console ("#13", "#0#72", "x", "010#1").
std::string KeyCodeText(uint8_t byte, uint8_t extended_code, int64_t modifiers, KeyFlags flags);

// LE #n target: the next line of a file or network channel into the target.
bool ReadChannelLine(State& state, std::string_view args);
bool Le(State& state, std::string_view args);

CommandFamily ReadCommands();

}  // namespace interpreter
