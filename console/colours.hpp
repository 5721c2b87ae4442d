// The sixteen colours of the window: the palette and the VIDEO remap table (TABCORES).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/display/display.hpp"

namespace console {

// TABCORES: up to 16 whole numbers separated by commas; reading stops at the first entry that
// is not a whole number ("4, 2" maps only colour 0), the other entries keep their identity.
std::array<uint8_t, 16> ParseColourTable(std::string_view text);

// RGB of each colour index through the remap table; a palette number above 15 is black.
std::array<platform::Rgb, 16> ResolveColours(const std::array<uint8_t, 16>& table);

}  // namespace console
