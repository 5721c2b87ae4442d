// The refreshable braille display: the console row under the cursor transcribed into
// Portuguese braille and shown on it, and the display's keys turned into console keys (the
// braille-line hook of the console window).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/braille/braille_display.hpp"
#include "platform/message_queue.hpp"

namespace console {

// Looks for a display (called when the console window is created); without one, braille output
// and display keys are simply absent.
void BrailleOpen();
// Transcribes console row `row` (1-based) and writes it to the display, when there is one.
void BrailleShowRow(int row);
bool BraillePresent();
// The display's name, a blank, its number of cells, a blank and "Blue"; "" without a display.
std::string BrailleDescription();
std::string BrailleFirmwareVersion();

// The cells that show an 80-character row on a display of `cell_count` cells.
std::string BrailleRowCells(std::string_view row, int cell_count);

// The braille-line hook: a display key event (type, code) to a key byte and an extension byte;
// both 0 when nothing is to be queued. Chords gather across calls until their release.
std::array<uint8_t, 2> BrailleKeyBytes(int64_t type, int64_t code);

// Tests: use `display` (a null pointer closes the display and clears the chord).
// The listener of the braille line's key messages (kBrailleKey): a display key becomes a key
// byte, or 0 and an extended code.
void QueueBrailleKey(const platform::Message& message);

void UseBrailleDisplayForTests(std::unique_ptr<platform::BrailleDisplay> display);

}  // namespace console
