// Turns what ncurses reads from the terminal into the console's host key messages: raw bytes
// (Ctrl+C is key 3), UTF-8 characters, and function and cursor keys with the modifiers the
// terminal reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/message_queue.hpp"

namespace platform::terminal {

// Teaches ncurses the common sequences of the cursor, editing and function keys, plain and
// with xterm's or rxvt's modifiers (Ctrl+Up is "ESC [ 1 ; 5 A", Ctrl+Alt+F9 "ESC [ 20 ; 7 ~",
// Home also "ESC [ 1 ~" and "ESC O H"), under codes of our own, whatever TERM names: they
// arrive as keys rather than as the characters of the sequence. Called once the terminal is
// set up.
void DefineTerminalKeys();

// The code DefineTerminalKeys gives `sequence`; none when it is not one of ours.
std::optional<int> OwnKeyCode(std::string_view sequence);

// A character read by get_wch (a Unicode code point, or a raw control byte). `after_escape`:
// it arrived at once after an Esc, so the terminal sent Alt with it.
std::vector<Message> CharacterMessages(char32_t character, bool after_escape);

// A key code read by get_wch (KEY_...), with its terminfo name for the modified keys that
// have no fixed code ("kUP5" is Ctrl+Up: the digit is 1 + Shift 1, Alt 2, Ctrl 4).
std::vector<Message> KeyCodeMessages(int key_code, std::string_view key_name, bool after_escape);

}  // namespace platform::terminal
