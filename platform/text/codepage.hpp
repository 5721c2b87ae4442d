// Windows-1252 <-> UTF-8 at the host boundary: file names, arguments, environment, terminal,
// titles, clipboard and texts for host speech libraries. Inside, every text is Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Unicode code point of a Windows-1252 byte. The five bytes that the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number, so
// every byte survives a round trip.
char32_t Cp1252ToCodePoint(uint8_t byte);

// Windows-1252 byte of a code point, or '?' when the code page cannot hold it.
uint8_t CodePointToCp1252(char32_t code_point);

std::string Cp1252ToUtf8(std::string_view text);

// Invalid UTF-8 sequences and characters outside Windows-1252 become '?'.
std::string Utf8ToCp1252(std::string_view text);

bool IsValidUtf8(std::string_view text);

}  // namespace platform
