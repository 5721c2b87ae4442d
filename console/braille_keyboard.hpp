// The six-key braille chord keyboard on F D S J K L and the space bar: chords gathered on
// key-down, a character queued when the last key of a chord is released, and the signs of
// mode 2 (number sign, capital sign, capital lock).
#pragma once

#include <cstdint>

#include "console/keyboard.hpp"
#include "platform/display/display.hpp"

namespace console {

// 0 off, 1 on, 2 on with number and capital signs.
int BrailleKeyboardMode();
// The mode switch (Ctrl+Alt+F11 / F12, and BRAILLE MODO at start): a value above 2 is 1.
// Turning it off sounds 100 Hz; on sounds 800 Hz then 1600 Hz (mode 1) or 400 Hz (mode 2),
// 200 ms each. A display without key releases cannot gather chords: the mode stays off and
// the user is told.
void SetBrailleKeyboardMode(int mode);

// Key-down without Ctrl in braille mode: true when `key` is a chord key and was taken.
bool GatherChordKey(platform::VirtualKey key);
// Key-up in braille mode: ends the chord when its last key is released.
void ReleaseChordKey(platform::VirtualKey key, bool ctrl_held);
// Characters that braille mode leaves to the chords: the blank and the letters.
bool IsChordCharacter(uint8_t character);

// The character of a chord's dots (bits 1..32 for dots 1..6); 254 marks no character.
uint8_t BrailleCharacter(int dots);
constexpr uint8_t kNoCharacter = 254;

// The mode of BRAILLE MODO, switched on when the window opens (a mode of 0 stays silent).
void StartBrailleKeyboard();
// The chord keyboard that the key translation is handed (UseChordKeyboard).
ChordKeyboard& BrailleChords();

}  // namespace console
