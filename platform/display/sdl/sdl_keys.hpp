// Turns SDL keyboard events into the host key messages the console translates: function and
// cursor keys as key-downs, typed text and the control keys as characters.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/message_queue.hpp"

namespace platform::sdl {

// Modifier bits (platform::Modifier) of an SDL key modifier state.
int64_t ModifiersOf(uint16_t sdl_modifiers);

// Messages for an SDL key press of key code `sym` with `sdl_modifiers` held. Letters, digits
// and the space bar always give a key-down (braille chords, Ctrl+Alt codes); Ctrl with a letter
// also gives its control character, since SDL sends no text for it.
std::vector<Message> KeyPressMessages(int32_t sym, uint16_t sdl_modifiers);
// Messages for a release: key-ups of letters and the space bar, for the braille chords.
std::vector<Message> KeyReleaseMessages(int32_t sym, uint16_t sdl_modifiers);
// Characters of an SDL text input event (UTF-8), skipped while Ctrl or Alt alone is held,
// since those keys arrive through KeyPressMessages or are system keys.
std::vector<Message> TextInputMessages(std::string_view utf8, uint16_t sdl_modifiers);

}  // namespace platform::sdl
