// Picks the desktop: the X server named by DISPLAY when one answers, else none.
#include <cstdlib>

#include "platform/desktop/desktop.hpp"
#include "platform/desktop/null/null_desktop.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace platform {

std::unique_ptr<Desktop> OpenDesktop() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') {
    if (auto x11 = X11Desktop::Connect(display)) return x11;
  }
  return std::make_unique<NullDesktop>();
}

}  // namespace platform
