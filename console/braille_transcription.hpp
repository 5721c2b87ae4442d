// Console text into braille: the Portuguese braille transcription (capitals, numbers, ordinals,
// fractions, mathematical forms, symbols) into braille ASCII, and each braille ASCII character
// into its cell, through the folding table and North American Braille Computer Code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Windows-1252 text to braille ASCII text (Windows-1252 bytes too), left to right.
std::string TranscribeToBraille(std::string_view text);

// A character folded to braille ASCII by the fixed 256-entry table.
uint8_t FoldToBrailleAscii(uint8_t character);

// The dots of a braille ASCII character in North American Braille Computer Code: dot n in
// bit n - 1.
uint8_t ComputerBrailleDots(uint8_t braille_ascii);

// Both steps: the cell that shows `character`.
inline uint8_t BrailleCell(uint8_t character) {
  return ComputerBrailleDots(FoldToBrailleAscii(character));
}

// Dots written as digits ("1245" is dots 1, 2, 4 and 5) to their bits, for tables and tests.
constexpr uint8_t DotsFromDigits(std::string_view digits) {
  uint8_t bits = 0;
  for (char digit : digits) {
    if (digit >= '1' && digit <= '8') bits = static_cast<uint8_t>(bits | 1 << (digit - '1'));
  }
  return bits;
}

}  // namespace console
