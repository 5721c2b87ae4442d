// The foreground window's title through the desktop, or the console's own title.
#include "console/foreground_window.hpp"

#include "console/console.hpp"
#include "platform/desktop/desktop.hpp"

namespace console {

std::string ForegroundWindowTitle() {
  const auto desktop = platform::OpenDesktop();
  if (!desktop->Present()) return WindowTitle();
  return desktop->ActiveWindowTitle().value_or(std::string());
}

}  // namespace console
