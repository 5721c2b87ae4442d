// The key bytes of the key queue by name. A plain key is one byte (a Windows-1252 character
// or a control byte); an extended key is a 0 followed by one of the codes below. The codes
// are the system's own (keyboard.cpp's table makes them): F1..F10 and their Ctrl forms are the
// PC's, F11 and F12 follow F10, and the Ctrl forms of the cursor keys are the system's.
#pragma once

#include <cstdint>

namespace console {

// Plain key bytes.
constexpr uint8_t kCtrlB = 2;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kCtrlEnter = 10;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kCtrlL = 12;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kCtrlU = 21;
constexpr uint8_t kCtrlV = 22;
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kCtrlBackslash = 28;
constexpr uint8_t kCtrlBackspace = 127;
constexpr uint8_t kCapitalThorn = 222;  // "\xDE"
constexpr uint8_t kSharpS = 223;        // "\xDF"

// The byte that announces an extended key.
constexpr uint8_t kExtendedKey = 0;

// Extended codes: function keys.
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kF4 = 62;
constexpr uint8_t kF5 = 63;
constexpr uint8_t kF6 = 64;
constexpr uint8_t kF7 = 65;
constexpr uint8_t kF8 = 66;
constexpr uint8_t kF9 = 67;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kF11 = 69;
constexpr uint8_t kF12 = 70;
constexpr uint8_t kCtrlF1 = 94;
constexpr uint8_t kCtrlF2 = 95;
constexpr uint8_t kCtrlF3 = 96;
constexpr uint8_t kCtrlF4 = 97;
constexpr uint8_t kCtrlF5 = 98;
constexpr uint8_t kCtrlF6 = 99;
constexpr uint8_t kCtrlF7 = 100;
constexpr uint8_t kCtrlF8 = 101;
constexpr uint8_t kCtrlF9 = 102;
constexpr uint8_t kCtrlF10 = 103;
constexpr uint8_t kCtrlF11 = 104;
constexpr uint8_t kCtrlF12 = 105;
// The field editor ends with this code for Alt+F1; it is the PC's Alt+F1, and the same
// number as Ctrl+F11.
constexpr uint8_t kAltF1 = 104;

// Extended codes: cursor and editing keys.
constexpr uint8_t kShiftTab = 15;  // the PC's code; the keyboard here types Tab with Shift held
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;  // with Ctrl too
constexpr uint8_t kCtrlUp = 113;
constexpr uint8_t kCtrlDown = 114;
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlPageDown = 118;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kCtrlPageUp = 132;
constexpr uint8_t kShiftInsert = 254;
constexpr uint8_t kCtrlInsert = 255;

// Extended codes: Ctrl+Alt with a letter (the PC's Alt+letter codes) or a digit.
constexpr uint8_t kCtrlAltQ = 16;
constexpr uint8_t kCtrlAltW = 17;
constexpr uint8_t kCtrlAltE = 18;
constexpr uint8_t kCtrlAlt1 = 120;  // up to Ctrl+Alt+9 = 128
constexpr uint8_t kCtrlAlt0 = 129;

// Extended codes of the mouse: the middle button is F9; the wheel is Up and Down.
constexpr uint8_t kMiddleButton = kF9;

}  // namespace console
