// AT-SPI roles as the Active Accessibility role numbers that scripts compare, and the
// Portuguese names of those roles.
#pragma once

#include <string_view>

namespace platform {

// The Active Accessibility role number of an AT-SPI role (AtspiRole); 0 for the invalid role.
int ActiveAccessibilityRole(int atspi_role);
// The Portuguese name of an Active Accessibility role number (Windows-1252); empty if unknown.
std::string_view RoleName(int role);

}  // namespace platform
