// The console drawn in the terminal the program was started in, through ncurses: the grid at
// the top left, the cursor where the console's cursor is, raw keys.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display.hpp"

namespace platform::terminal {

// Takes over the terminal; nullptr with `error` set when standard input and output are not a
// terminal that ncurses knows. The terminal is given back at the end, on a fault and on
// SIGINT, SIGTERM and SIGHUP.
Result<std::unique_ptr<Display>> CreateTerminalDisplay(MessageQueue& queue = Messages());

}  // namespace platform::terminal
