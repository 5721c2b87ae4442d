// The pointer to the live console's parts, and the console kept for the whole process.
#include "console/console_parts.hpp"

#include "platform/message_queue.hpp"

namespace console {
namespace {

// The one mutable pointer of the console: every module finds its part through it, from the
// message handler and the speech host's callbacks as well as from the commands.
platform::PartStore* live = nullptr;

// The console of code that runs with no console object made (a refusal spoken before the
// program's entry, tools, tests that need no fresh one). Destroyed at exit like any static, so
// its display gives the terminal back; the message queue, made before it, lets go of the
// display's input first, so engine threads that still post reach nothing that has gone.
struct ProcessConsole {
  ProcessConsole() { platform::Messages(); }
  ~ProcessConsole() {
    platform::Messages().SetSource(nullptr);
    parts.Clear();
  }
  platform::PartStore parts;
};

}  // namespace

platform::PartStore& ConsoleParts() {
  if (live == nullptr) {
    static ProcessConsole process;
    live = &process.parts;
  }
  return *live;
}

platform::PartStore* SwapConsoleParts(platform::PartStore* parts) {
  platform::PartStore* before = live;
  live = parts;
  return before;
}

}  // namespace console
