// Picks the display backend; the only place that knows which backends were built.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/display/display.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "platform/display/sdl/sdl_display.hpp"
#include "platform/display/terminal/terminal_display.hpp"

namespace platform {
namespace {

std::optional<std::string> KeysPath() {
  const char* path = std::getenv("ORAVEN_KEYS");
  if (path == nullptr || *path == '\0') return std::nullopt;
  return std::string(path);
}

bool HasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

enum class Backend { kSdl, kTerminal, kHeadless };

Backend FirstBackend() {
  const char* wanted = std::getenv("ORAVEN_DISPLAY");
  const std::string name = wanted != nullptr ? wanted : "";
  if (name == "sdl") return Backend::kSdl;
  if (name == "terminal") return Backend::kTerminal;
  if (name == "headless") return Backend::kHeadless;
  if (!name.empty()) std::cerr << "oraven: ORAVEN_DISPLAY=\"" << name << "\" desconhecido\n";
  if (HasEnvironment("DISPLAY") || HasEnvironment("WAYLAND_DISPLAY")) return Backend::kSdl;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return Backend::kTerminal;
  return Backend::kHeadless;
}

}  // namespace

// $ORAVEN_DISPLAY names the first backend to try (sdl, terminal, headless). Unset: sdl when a
// display server is named, else terminal when standard input and output are a terminal, else
// headless. A backend that cannot start gives way to the next in that order, with one line on
// standard error.
std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options) {
  Backend backend = FirstBackend();
  if (backend == Backend::kSdl) {
    auto display = sdl::CreateSdlDisplay(options);
    if (display) return std::move(display).value();
    std::cerr << "oraven: a janela SDL n\u00e3o abriu (" << display.error().Describe()
              << "); tentando o terminal\n";
    backend = Backend::kTerminal;
  }
  if (backend == Backend::kTerminal) {
    auto display = terminal::CreateTerminalDisplay();
    if (display) return std::move(display).value();
    std::cerr << "oraven: o terminal n\u00e3o serve (" << display.error().Describe() << "); sem tela\n";
  }
  return std::make_unique<HeadlessDisplay>(KeysPath());
}

}  // namespace platform
