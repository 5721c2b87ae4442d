// The speaking field editor, in which a blind user edits a text by ear, and the spoken line
// input built on it.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Edits `text` at console column `column`, row `row` (1-based), at most `max_length`
// characters (up to 2048), showing 79 - column of them. Returns the key byte that ended the
// editing (for an extended key, its code); `text` is left without trailing blanks.
uint8_t EditField(std::string& text, int column, int row, int max_length);

// A field edit at the cursor, up to 255 characters, then a line end. Esc blanks what was
// typed on the screen and gives the empty text.
std::string ReadLine();

// Whether typed characters are spoken (on at start; F4 in any field toggles it).
bool EchoTyping();
void SetEchoTyping(bool on);

}  // namespace console
