// The key queue (64 bytes, an extended key is 0 and its code) and the ways of reading it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/display.hpp"

namespace console {

constexpr int kKeyQueueSize = 64;

// Pumps all messages, then tells whether a key byte is queued.
bool KeyWaiting();
// Waits (pumping, caret shown) for a key byte and removes it.
uint8_t ReadKeyByte();
// Appends a byte when fewer than 64 are queued, then wakes a waiting reader.
void PushKey(uint8_t byte);
int QueuedKeyCount();
void DiscardQueuedKeys();

// The silent line read of the standard input: characters shown, nothing spoken, Enter ends.
// Returns the characters followed by CR LF; at most size - 2 characters are taken.
std::string ReadRawLine(int size = 128);

// Translation of the host's key messages into key bytes (called by the console's message
// handler). `modifiers` holds platform::Modifier bits.
void TranslateKeyDown(platform::VirtualKey key, int64_t modifiers);
void TranslateChar(uint8_t character, int64_t modifiers);

// Modifier bits of the last key message translated (Shift, Ctrl, Alt held at that moment).
int64_t LastKeyModifiers();

}  // namespace console
