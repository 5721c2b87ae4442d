// The system's upper-case rule for Windows-1252 text, used wherever names compare without case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// a-z become A-Z and the bytes 0xE0-0xFF lose 0x20 ("ç" becomes "Ç"); every other byte is
// kept. The rule is the environment's own, so 0xF7 and 0xFF move too.
inline char UpperCp1252(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if ((byte >= 'a' && byte <= 'z') || byte >= 0xE0) return static_cast<char>(byte - 0x20);
  return c;
}
std::string UpperCp1252(std::string_view text);

// True when the two Windows-1252 texts are equal after UpperCp1252.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
