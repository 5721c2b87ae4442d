// The X11 desktop: windows through EWMH (the window manager's lists and requests), or the
// root's mapped children when no window manager runs; keys and clicks through XTest; the
// clipboard through xclip.
#pragma once

#include <memory>

#include "platform/desktop/desktop.hpp"

namespace platform {

class X11Desktop {
 public:
  // A desktop on the server `display_name`; nullptr when it does not answer.
  static std::unique_ptr<Desktop> Connect(const char* display_name);
};

}  // namespace platform
