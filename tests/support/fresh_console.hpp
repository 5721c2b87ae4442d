// A fresh console for a test: the test's console object, made anew on the given display (none:
// the window opens on the display the environment names). The console it replaces goes first,
// closing its window.
#pragma once

#include <memory>

#include "console/console_setup.hpp"
#include "console/tone.hpp"
#include "platform/display/display.hpp"

namespace testing_support {

inline void FreshConsole(std::unique_ptr<platform::Display> display) {
  // Destroyed at exit like the program's own console, so a terminal display gives the terminal
  // back.
  static std::unique_ptr<console::Console> console;
  console.reset();
  console::ResetToneForTests();  // the tone's player outlives consoles: it stops here
  console = std::make_unique<console::Console>(std::move(display));
}

}  // namespace testing_support
