// SDL key events as the console's host key messages.
#include "platform/display/sdl/sdl_keys.hpp"

#include <SDL2/SDL_keyboard.h>

#include <array>

#include "platform/display/display.hpp"
#include "platform/text/codepage.hpp"

namespace platform::sdl {
namespace {

// Looked up linearly, first match wins, so several SDL codes may map to the same virtual key.
struct KeyName {
  SDL_Keycode sym;
  VirtualKey key;
};

// Function and cursor keys; the keypad's keys count as the keys printed on them when Num Lock
// is off (SDL then reports the keypad codes).
constexpr std::array<KeyName, 33> kVirtualKeys = {{
    {SDLK_F1, VirtualKey::kF1},         {SDLK_F2, VirtualKey::kF2},
    {SDLK_F3, VirtualKey::kF3},         {SDLK_F4, VirtualKey::kF4},
    {SDLK_F5, VirtualKey::kF5},         {SDLK_F6, VirtualKey::kF6},
    {SDLK_F7, VirtualKey::kF7},         {SDLK_F8, VirtualKey::kF8},
    {SDLK_F9, VirtualKey::kF9},         {SDLK_F10, VirtualKey::kF10},
    {SDLK_F11, VirtualKey::kF11},       {SDLK_F12, VirtualKey::kF12},
    {SDLK_INSERT, VirtualKey::kInsert}, {SDLK_DELETE, VirtualKey::kDelete},
    {SDLK_HOME, VirtualKey::kHome},     {SDLK_END, VirtualKey::kEnd},
    {SDLK_PAGEUP, VirtualKey::kPageUp}, {SDLK_PAGEDOWN, VirtualKey::kPageDown},
    {SDLK_UP, VirtualKey::kUp},         {SDLK_DOWN, VirtualKey::kDown},
    {SDLK_LEFT, VirtualKey::kLeft},     {SDLK_RIGHT, VirtualKey::kRight},
    {SDLK_KP_0, VirtualKey::kInsert},   {SDLK_KP_PERIOD, VirtualKey::kDelete},
    {SDLK_KP_7, VirtualKey::kHome},     {SDLK_KP_1, VirtualKey::kEnd},
    {SDLK_KP_9, VirtualKey::kPageUp},   {SDLK_KP_3, VirtualKey::kPageDown},
    {SDLK_KP_8, VirtualKey::kUp},       {SDLK_KP_2, VirtualKey::kDown},
    {SDLK_KP_4, VirtualKey::kLeft},     {SDLK_KP_6, VirtualKey::kRight},
    {SDLK_CANCEL, VirtualKey::kCancel},
}};

struct CharacterKey {
  SDL_Keycode sym;
  uint8_t character;
};

// Keys that type a control character and send no text of their own.
constexpr std::array<CharacterKey, 5> kControlKeys = {{
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_ESCAPE, 27},
    {SDLK_TAB, 9},
    {SDLK_BACKSPACE, 8},
}};

// True when any bit of `m` is set in a mask built by ModifiersOf.
bool Held(int64_t modifiers, Modifier m) {
  return (modifiers & m) != 0;
}

bool IsLetter(SDL_Keycode sym) {
  return sym >= SDLK_a && sym <= SDLK_z;
}
bool IsDigit(SDL_Keycode sym) {
  return sym >= SDLK_0 && sym <= SDLK_9;
}

// Keys with Num Lock on type digits through text input, not cursor movement.
bool KeypadTypesDigits(SDL_Keycode sym, uint16_t sdl_modifiers) {
  // The range relies on SDL numbering KP_1 to KP_9, then KP_0 and KP_PERIOD, consecutively.
  return (sdl_modifiers & KMOD_NUM) != 0 && sym >= SDLK_KP_1 && sym <= SDLK_KP_PERIOD;
}

}  // namespace

// Left and right variants fold into one flag each; Num Lock, Caps Lock and the GUI keys are
// dropped.
int64_t ModifiersOf(uint16_t sdl_modifiers) {
  int64_t modifiers = 0;
  if ((sdl_modifiers & KMOD_SHIFT) != 0) modifiers |= kShift;
  if ((sdl_modifiers & KMOD_CTRL) != 0) modifiers |= kCtrl;
  if ((sdl_modifiers & KMOD_ALT) != 0) modifiers |= kAlt;
  return modifiers;
}

// Checks run in a fixed order: Pause, the virtual-key table, the control keys, letters, digits,
// space, then Ctrl+Backslash. Any other key gives no message and reaches the console only as text
// input.
std::vector<Message> KeyPressMessages(int32_t sym, uint16_t sdl_modifiers) {
  const int64_t modifiers = ModifiersOf(sdl_modifiers);
  const auto key_down = [&](VirtualKey key) {
    return Message{MessageId::kKeyDown, static_cast<int64_t>(key), modifiers};
  };
  // Ctrl+Pause is the Break key; Pause alone is nothing to the console.
  if (sym == SDLK_PAUSE)
    return Held(modifiers, kCtrl) ? std::vector{key_down(VirtualKey::kCancel)}
                                  : std::vector<Message>{};
  // With Num Lock on, a keypad key skips the table and ends with no message, leaving its digit to
  // the text event.
  if (!KeypadTypesDigits(sym, sdl_modifiers)) {
    for (const KeyName& entry : kVirtualKeys) {
      if (entry.sym == sym) return {key_down(entry.key)};
    }
  }
  const bool alt_alone = Held(modifiers, kAlt) && !Held(modifiers, kCtrl);
  for (const CharacterKey& entry : kControlKeys) {
    if (entry.sym != sym) continue;
    if (alt_alone) return {};  // a system key: Alt+Enter, Alt+Tab belong to the desktop
    return {{MessageId::kChar, entry.character, modifiers}};
  }
  if (IsLetter(sym)) {
    // A letter's virtual key is its uppercase ASCII code: SDLK_c gives 'C', 67.
    const auto letter = static_cast<VirtualKey>(sym - SDLK_a + 'A');
    if (Held(modifiers, kCtrl) && !Held(modifiers, kAlt)) {
      // Ctrl+letter also types its control character, the letter's index plus one: Ctrl+C gives 3.
      // With Alt also held, only the key-down is sent.
      return {key_down(letter), {MessageId::kChar, sym - SDLK_a + 1, modifiers}};
    }
    return {key_down(letter)};
  }
  // Digit virtual keys are the ASCII codes that SDLK_0 to SDLK_9 already equal.
  if (IsDigit(sym)) return {key_down(static_cast<VirtualKey>(sym))};
  if (sym == SDLK_SPACE) return {key_down(VirtualKey::kSpace)};
  // Ctrl+Backslash types character 28, which produces no text event of its own.
  if (sym == SDLK_BACKSLASH && Held(modifiers, kCtrl) && !Held(modifiers, kAlt)) {
    return {{MessageId::kChar, 28, modifiers}};
  }
  return {};
}

// Only letters and space report releases; every other key release yields nothing.
std::vector<Message> KeyReleaseMessages(int32_t sym, uint16_t sdl_modifiers) {
  const int64_t modifiers = ModifiersOf(sdl_modifiers);
  if (IsLetter(sym)) {
    return {{MessageId::kKeyUp, static_cast<int64_t>(sym - SDLK_a + 'A'), modifiers}};
  }
  if (sym == SDLK_SPACE) {
    return {{MessageId::kKeyUp, static_cast<int64_t>(VirtualKey::kSpace), modifiers}};
  }
  return {};
}

std::vector<Message> TextInputMessages(std::string_view utf8, uint16_t sdl_modifiers) {
  const int64_t modifiers = ModifiersOf(sdl_modifiers);
  // Text typed with Ctrl alone or Alt alone is dropped, leaving those combinations to the key-down
  // messages; with both or neither held the text passes.
  if (Held(modifiers, kCtrl) != Held(modifiers, kAlt)) return {};
  std::vector<Message> messages;
  // Each byte of the converted text becomes one kChar message, cast to unsigned so that bytes
  // above 127 stay positive.
  for (char c : Utf8ToCp1252(utf8)) {
    messages.push_back({MessageId::kChar, static_cast<uint8_t>(c), modifiers});
  }
  return messages;
}

}  // namespace platform::sdl
