// The key queue, the translation of host key messages into key bytes, and plain key reads.
#include "console/keyboard.hpp"

#include <array>

#include "console/braille_keyboard.hpp"
#include "console/console.hpp"
#include "console/speech_front.hpp"

namespace console {
namespace {

using platform::VirtualKey;

// First in, first out, as a ring: keys enter from the message handler and leave through
// ReadKeyByte, both on the console thread.
struct KeyQueue {
  std::array<uint8_t, kKeyQueueSize> bytes{};
  std::array<uint8_t, kKeyQueueSize> modifiers{};  // held when each byte was typed
  int head = 0;
  int count = 0;
};

KeyQueue& Queue() {
  static KeyQueue queue;
  return queue;
}

int64_t last_modifiers = 0;
int64_t read_modifiers = 0;
bool ignore_next_mouse = false;

bool Append(uint8_t byte) {
  KeyQueue& q = Queue();
  if (q.count >= kKeyQueueSize) return false;
  const int slot = (q.head + q.count) % kKeyQueueSize;
  q.bytes[slot] = byte;
  q.modifiers[slot] = static_cast<uint8_t>(last_modifiers);
  ++q.count;
  return true;
}

// An extended key needs two free slots: both bytes go in or neither does.
void AppendExtended(uint8_t code) {
  if (Queue().count > kKeyQueueSize - 2) return;
  Append(0);
  Append(code);
}

// True when this mouse message is the click that gave the window the focus.
bool SwallowActivatingClick() {
  const bool swallow = ignore_next_mouse;
  ignore_next_mouse = false;
  return swallow;
}

struct ExtendedCodes {
  VirtualKey key;
  uint8_t plain;
  uint8_t with_ctrl;
};

// The 22 function and cursor keys. Shift changes none of them except Shift+Insert (254).
constexpr std::array<ExtendedCodes, 22> kExtendedKeys = {{
    {VirtualKey::kF1, 59, 94},      {VirtualKey::kF2, 60, 95},
    {VirtualKey::kF3, 61, 96},      {VirtualKey::kF4, 62, 97},
    {VirtualKey::kF5, 63, 98},      {VirtualKey::kF6, 64, 99},
    {VirtualKey::kF7, 65, 100},     {VirtualKey::kF8, 66, 101},
    {VirtualKey::kF9, 67, 102},     {VirtualKey::kF10, 68, 103},
    {VirtualKey::kF11, 69, 104},    {VirtualKey::kF12, 70, 105},
    {VirtualKey::kInsert, 82, 255}, {VirtualKey::kDelete, 83, 83},
    {VirtualKey::kHome, 71, 119},   {VirtualKey::kEnd, 79, 117},
    {VirtualKey::kPageUp, 73, 132}, {VirtualKey::kPageDown, 81, 118},
    {VirtualKey::kUp, 72, 113},     {VirtualKey::kDown, 80, 114},
    {VirtualKey::kLeft, 75, 115},   {VirtualKey::kRight, 77, 116},
}};

// Ctrl+Alt+letter codes, A to Z in order.
constexpr std::array<uint8_t, 26> kCtrlAltLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                     36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                     31, 20, 22, 47, 17, 45, 21, 44};

bool Held(int64_t modifiers, platform::Modifier modifier) {
  return (modifiers & modifier) != 0;
}

// Code of Ctrl+Alt+letter or digit: "0" is 129, "1" to "9" are 120 to 128; 0 for other keys.
uint8_t CtrlAltCode(VirtualKey key) {
  const int k = static_cast<int>(key);
  const int letter_a = static_cast<int>(VirtualKey::kLetterA);
  const int digit_0 = static_cast<int>(VirtualKey::kDigit0);
  if (k >= letter_a && k < letter_a + 26) return kCtrlAltLetters[k - letter_a];
  if (k == digit_0) return 129;
  if (k > digit_0 && k <= digit_0 + 9) return static_cast<uint8_t>(120 + k - digit_0 - 1);
  return 0;
}

// Keys that reach the original window as system keys (Alt alone, and F10) get the platform's
// default handling; only Alt+Left and Alt+Right are taken, as Left and Right.
bool IsSystemKey(VirtualKey key, int64_t modifiers) {
  if (key == VirtualKey::kF10 && !Held(modifiers, platform::kAlt)) return true;
  if (!Held(modifiers, platform::kAlt) || Held(modifiers, platform::kCtrl)) return false;
  return key != VirtualKey::kLeft && key != VirtualKey::kRight;
}

// The Alt branch with Ctrl held (AltGr). Returns true when the key was taken.
bool TranslateCtrlAlt(VirtualKey key) {
  if (key == VirtualKey::kF12) {
    SetBrailleKeyboardMode(0);
    return true;
  }
  if (key == VirtualKey::kF11) {
    SetBrailleKeyboardMode(BrailleKeyboardMode() + 1);
    return true;
  }
  const uint8_t code = CtrlAltCode(key);
  if (code == 0) return false;
  AppendExtended(code);
  return true;
}

}  // namespace

bool KeyWaiting() {
  OpenConsole();
  PumpAllMessages();
  return Queue().count > 0;
}

uint8_t ReadKeyByte() {
  if (!KeyWaiting()) {
    platform::Display& display = CurrentDisplay();
    display.SetWaitingForKey(true);
    // The backend draws the caret only while its window has the focus, and follows focus
    // changes during the wait; the headless and test displays are always focused.
    display.ShowCaret(true);
    do {
      WaitMessage();
    } while (!KeyWaiting());
    display.ShowCaret(false);
    display.SetWaitingForKey(false);
  }
  KeyQueue& q = Queue();
  read_modifiers = q.modifiers[q.head];
  const uint8_t byte = q.bytes[q.head];
  q.head = (q.head + 1) % kKeyQueueSize;
  --q.count;
  return byte;
}

uint8_t ReadKeyEchoed() {
  const uint8_t byte = ReadKeyByte();
  StopSpeech();
  SpeakCharacter(byte);
  return byte;
}

int64_t ReadKeyModifiers() {
  return read_modifiers;
}

void PushKey(uint8_t byte) {
  Append(byte);
  platform::Messages().Post({platform::MessageId::kNotify});
}

bool QueueKeyByte(uint8_t byte, int64_t modifiers) {
  last_modifiers = modifiers;
  return Append(byte);
}

int QueuedKeyCount() {
  return Queue().count;
}

void DiscardQueuedKeys() {
  Queue() = KeyQueue{};
  ignore_next_mouse = false;
}

std::string ReadRawLine(int size, RawEcho echo) {
  std::string line;
  for (;;) {
    const uint8_t byte = ReadKeyByte();
    if (byte == 13) break;
    if (byte == 0) {
      ReadKeyByte();  // an extended key types nothing here
    } else if (byte == 8) {
      if (line.empty()) continue;
      line.pop_back();
      WriteChar(8);
    } else if (byte >= 32 && static_cast<int>(line.size()) < size - 2) {
      line.push_back(static_cast<char>(byte));
      WriteChar(echo == RawEcho::kMasked ? ' ' : byte);
    }
  }
  line += "\r\n";
  WriteLineEnd();
  return line;
}

void TranslateKeyDown(VirtualKey key, int64_t modifiers) {
  last_modifiers = modifiers;
  if (IsSystemKey(key, modifiers)) return;
  if (key == VirtualKey::kCancel && BreakEnabled()) CloseConsole();
  const bool ctrl = Held(modifiers, platform::kCtrl);
  if (Held(modifiers, platform::kAlt) && ctrl && TranslateCtrlAlt(key)) return;
  if (!ctrl && BrailleKeyboardMode() != 0 && GatherChordKey(key)) return;
  if (Queue().count > kKeyQueueSize - 2) return;
  for (const ExtendedCodes& entry : kExtendedKeys) {
    if (entry.key != key) continue;
    if (ctrl) {
      AppendExtended(entry.with_ctrl);
    } else if (key == VirtualKey::kInsert && Held(modifiers, platform::kShift)) {
      AppendExtended(254);
    } else {
      AppendExtended(entry.plain);
    }
    return;
  }
}

void TranslateChar(uint8_t character, int64_t modifiers) {
  last_modifiers = modifiers;
  if (BrailleKeyboardMode() != 0 && IsChordCharacter(character)) return;  // typed as chords
  const bool ctrl = Held(modifiers, platform::kCtrl);
  if (character == 8 && ctrl) character = 127;
  if (character == 13 && ctrl) character = 10;
  Append(character);  // dropped when the queue is full
}

void TranslateKeyUp(VirtualKey key, int64_t modifiers) {
  if (BrailleKeyboardMode() == 0) return;
  last_modifiers = modifiers;
  ReleaseChordKey(key, Held(modifiers, platform::kCtrl));
}

void TranslateMouseButton(int button) {
  if (SwallowActivatingClick()) return;
  last_modifiers = 0;
  if (button == 0) Append(13);
  if (button == 1) Append(27);
  if (button == 2) AppendExtended(67);
}

void TranslateMouseWheel(int step) {
  if (SwallowActivatingClick()) return;
  last_modifiers = 0;
  AppendExtended(step > 0 ? 72 : 80);
}

void NoteFocusChange(bool gained, bool button_held) {
  ignore_next_mouse = gained && button_held;
}

int64_t LastKeyModifiers() {
  return last_modifiers;
}

}  // namespace console
