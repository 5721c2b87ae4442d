// The palette and the parsing of the VIDEO colour remap table.
#include "console/colours.hpp"

#include <algorithm>

namespace console {
namespace {

// Indexed by palette number 0 to 15; ResolveColours picks one entry for each slot of the remap
// table.
constexpr std::array<platform::Rgb, 16> kPalette = {{{0, 0, 0},
                                                     {0, 0, 255},
                                                     {0, 255, 0},
                                                     {0, 255, 255},
                                                     {255, 0, 0},
                                                     {142, 0, 142},
                                                     {68, 34, 34},
                                                     {192, 192, 192},
                                                     {40, 40, 40},
                                                     {128, 128, 255},
                                                     {128, 255, 128},
                                                     {128, 255, 255},
                                                     {255, 128, 128},
                                                     {255, 128, 255},
                                                     {255, 255, 0},
                                                     {255, 255, 255}}};

// Each colour shows its own palette entry; slots that the text does not set keep this.
constexpr std::array<uint8_t, 16> kIdentityTable = {0, 1, 2,  3,  4,  5,  6,  7,
                                                    8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

std::array<uint8_t, 16> ParseColourTable(std::string_view text) {
  std::array<uint8_t, 16> table = kIdentityTable;
  size_t entry = 0;
  // Items past the sixteenth are ignored.
  while (entry < table.size()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // An empty or non-digit item ends reading, so a blank counts: in "4, 2" the item " 2" stops it
    // after entry 0, and a trailing comma stops it at the empty item.
    if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos) break;
    int value = 0;
    // Clamped at every digit so that long numbers cannot overflow: "999" gives 9, then 99, then
    // min(999, 255) = 255.
    for (char digit : item) value = std::min(value * 10 + (digit - '0'), 255);
    table[entry++] = static_cast<uint8_t>(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return table;
}

std::array<platform::Rgb, 16> ResolveColours(const std::array<uint8_t, 16>& table) {
  std::array<platform::Rgb, 16> colours{};
  for (size_t i = 0; i < table.size(); ++i) {
    // An entry of 16 or more, such as 255, shows black.
    colours[i] = table[i] < kPalette.size() ? kPalette[table[i]] : platform::Rgb{0, 0, 0};
  }
  return colours;
}

}  // namespace console
