// Picks the display backend; the only place that knows which backends were built.
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/display/display.hpp"
#include "platform/display/headless/headless_display.hpp"

namespace platform {
namespace {

std::optional<std::string> KeysPath() {
  const char* path = std::getenv("ORAVEN_KEYS");
  if (path == nullptr || *path == '\0') return std::nullopt;
  return std::string(path);
}

}  // namespace

// $ORAVEN_DISPLAY names the backend (sdl, terminal, headless). Unset, the order is: sdl when
// a display server answers, else terminal when standard input and output are a terminal,
// else headless; a backend that cannot start gives way to the next. Only headless is built
// so far, so sdl and terminal fall through to it, with a note when they were asked for.
std::unique_ptr<Display> CreateDisplay() {
  const char* wanted = std::getenv("ORAVEN_DISPLAY");
  const std::string name = wanted != nullptr ? wanted : "";
  if (name == "sdl" || name == "terminal") {
    std::cerr << "oraven: display \"" << name << "\" is not built in; using headless\n";
  }
  return std::make_unique<HeadlessDisplay>(KeysPath());
}

}  // namespace platform
