// Finds the file of a fixed-pitch font by face name through fontconfig.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::sdl {

// File of the face named `face` (UTF-8) when fontconfig has a fixed-pitch match for it, else
// of DejaVu Sans Mono, else of any installed monospace face; nullopt when there is none.
std::optional<std::string> FindMonospaceFont(std::string_view face);

}  // namespace platform::sdl
