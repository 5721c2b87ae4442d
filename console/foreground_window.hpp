// The window in front, as the window commands and ESPERA see it: the desktop's active window
// where there is a desktop, else the console itself, which is then the only window there is.
#pragma once

#include <string>

namespace console {

// The title of the window in front (Windows-1252); empty when no window is active.
std::string ForegroundWindowTitle();

}  // namespace console
