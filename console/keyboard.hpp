// The key queue (64 bytes, an extended key is 0 and its code) and the ways of reading it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/display.hpp"
#include "platform/message_queue.hpp"

namespace console {

constexpr int kKeyQueueSize = 64;

// Pumps all messages, then tells whether a key byte is queued.
bool KeyWaiting();
// Waits (pumping, caret shown) for a key byte and removes it.
uint8_t ReadKeyByte();
// Modifier bits (platform::Modifier) held when the byte last returned by ReadKeyByte was typed.
int64_t ReadKeyModifiers();
// Appends a byte when fewer than 64 are queued, then wakes a waiting reader.
void PushKey(uint8_t byte);
// Appends a byte typed with `modifiers` when fewer than 64 are queued; false when dropped.
bool QueueKeyByte(uint8_t byte, int64_t modifiers = 0);
int QueuedKeyCount();
void DiscardQueuedKeys();

// The silent line read of the standard input: characters shown, nothing spoken, Enter ends.
// Returns the characters followed by CR LF; at most size - 2 characters are taken. Masked,
// each character is shown as a blank (a password leaves nothing on the screen).
enum class RawEcho { kShown, kMasked };
std::string ReadRawLine(int size = 128, RawEcho echo = RawEcho::kShown);

// Translation of the host's key messages into key bytes (called by the console's message
// handler). `modifiers` holds platform::Modifier bits.
void TranslateKeyDown(platform::VirtualKey key, int64_t modifiers);
void TranslateChar(uint8_t character, int64_t modifiers);
void TranslateKeyUp(platform::VirtualKey key, int64_t modifiers);

// Mouse keys: left button 13, right 27, middle the extended 0 67 (F9), a wheel step up 0 72
// (Up) and down 0 80 (Down). The first mouse message after the window gained the focus with a
// button held is the click that activated the window, and is no key.
void TranslateMouseButton(int button);  // 0 left, 1 right, 2 middle
void TranslateMouseWheel(int step);     // +1 up, -1 down
void NoteFocusChange(bool gained, bool button_held);

// Modifier bits of the last key message translated (Shift, Ctrl, Alt held at that moment).
int64_t LastKeyModifiers();

// The window's key, character, key-up, mouse and focus messages, translated as above.
void HandleKeyMessage(const platform::Message& message);

// A chord keyboard (the braille one, console/braille_keyboard.*) takes keys before they are
// translated while its mode is on; Ctrl+Alt+F11 steps its mode, Ctrl+Alt+F12 turns it off.
class ChordKeyboard {
 public:
  virtual ~ChordKeyboard() = default;
  virtual int Mode() const = 0;  // 0 off
  virtual void SetMode(int mode) = 0;
  // Key-down without Ctrl: true when `key` is a chord key and was taken.
  virtual bool Gather(platform::VirtualKey key) = 0;
  // Key-up: ends the chord when its last key is released.
  virtual void Release(platform::VirtualKey key, bool ctrl_held) = 0;
  // Characters left to the chords while the mode is on.
  virtual bool IsChordCharacter(uint8_t character) const = 0;
};
// Installed by ConnectConsole; none: every key is translated.
void UseChordKeyboard(ChordKeyboard* chord_keyboard);

}  // namespace console
