// The console's state, shared by the window (console.cpp) and the program's end
// (program_end.cpp). Not for use outside the console's core.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "console/colours.hpp"
#include "console/console_grid.hpp"
#include "platform/display/display.hpp"

namespace console {

struct WindowHooks;  // console.hpp

struct ConsoleState {
  ConsoleGrid grid;
  bool colours_locked = false;
  bool fast_scrolling = false;  // kept for backends that can move pixels; all redraw for now
  std::array<platform::Rgb, 16> colours = ResolveColours(
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  platform::DisplayOptions display_options;
  bool window_created = false;
  bool focused = false;
  bool break_enabled = true;
  bool title_set = false;
  std::string title;
  std::unique_ptr<platform::Display> display;
};

ConsoleState& State();
// What the modules above the window hooked into it (SetWindowHooks).
WindowHooks& Hooks();

}  // namespace console
