// The console object: the state of every console module, hooked together. The program's entry
// makes one for the run; a test makes its own to start from a fresh console.
#pragma once

#include <memory>

#include "platform/display/display.hpp"
#include "platform/part_store.hpp"

namespace console {

// While it lives its modules' state is the console's (the newest console object is the live one;
// the one before comes back when it goes). Made with a display, the window shows on it when it
// opens; without one, the window opens on the display the settings and environment choose.
class Console {
 public:
  explicit Console(std::unique_ptr<platform::Display> display = nullptr);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

 private:
  platform::PartStore parts_;
  platform::PartStore* previous_ = nullptr;
};

// Hooks the key translation, the braille keyboard and display and the magnified line into the
// live console's window and speech front, and installs the speech host. A console object does it
// when made; tests and tools that make none call it; calling it again changes nothing.
void ConnectConsole();

}  // namespace console
