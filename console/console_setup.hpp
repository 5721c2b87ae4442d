// The console put together: the modules above the window hooked into it, and a fresh console
// for each test.
#pragma once

#include <memory>

#include "platform/display/display.hpp"

namespace console {

// Hooks the key translation, the braille keyboard and display and the magnified line into the
// window and the speech front, and installs the speech host. Called by the program's entry
// before anything runs (and by ResetConsoleForTests); calling it again changes nothing.
void ConnectConsole();

// Back to the state of a fresh process with the given display, connected (tests only).
void ResetConsoleForTests(std::unique_ptr<platform::Display> display);

}  // namespace console
