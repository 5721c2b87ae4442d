// The system's upper-case rule for Windows-1252 text.
#include "platform/text/upper_case.hpp"

#include <algorithm>

namespace platform {

std::string UpperCp1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCp1252(c);
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return UpperCp1252(x) == UpperCp1252(y); });
}

}  // namespace platform
