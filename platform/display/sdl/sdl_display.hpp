// The console in an SDL window: cells drawn with SDL2_ttf from a glyph atlas onto a canvas
// texture, the caret and the picture laid over it, SDL events turned into host key messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/display/display.hpp"

namespace platform::sdl {

// Opens the window; nullptr with `error` set when SDL, the display server or every font is
// unavailable. Only one may exist at a time.
Result<std::unique_ptr<Display>> CreateSdlDisplay(const DisplayOptions& options,
                                          MessageQueue& queue = Messages());

// Puts typed text into SDL's event queue as the keyboard would (benchmarks measure the way
// from there to the script).
void InjectTextInput(std::string_view utf8);

}  // namespace platform::sdl
