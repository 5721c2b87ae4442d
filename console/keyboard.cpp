// The key queue, the translation of host key messages into key bytes, and plain key reads.
#include "console/keyboard.hpp"

#include <array>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/key_codes.hpp"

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
  return ConsolePart<KeyQueue>();
}

// The modifiers and the chord keyboard as the handler last saw them.
struct KeyState {
  int64_t last_modifiers = 0;
  int64_t read_modifiers = 0;  // held when the key last read was typed
  bool ignore_next_mouse = false;
  ChordKeyboard* chords = nullptr;
};

KeyState& Keys() {
  return ConsolePart<KeyState>();
}

int ChordMode() {
  return Keys().chords ? Keys().chords->Mode() : 0;
}

bool Append(uint8_t byte) {
  KeyQueue& q = Queue();
  if (q.count >= kKeyQueueSize) return false;
  const int slot = (q.head + q.count) % kKeyQueueSize;
  q.bytes[slot] = byte;
  q.modifiers[slot] = static_cast<uint8_t>(Keys().last_modifiers);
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
  const bool swallow = Keys().ignore_next_mouse;
  Keys().ignore_next_mouse = false;
  return swallow;
}

struct ExtendedCodes {
  VirtualKey key;
  uint8_t plain;
  uint8_t with_ctrl;
};

// The 22 function and cursor keys. Shift changes none of them except Shift+Insert.
constexpr std::array<ExtendedCodes, 22> kExtendedKeys = {{
    {VirtualKey::kF1, kF1, kCtrlF1},          {VirtualKey::kF2, kF2, kCtrlF2},
    {VirtualKey::kF3, kF3, kCtrlF3},          {VirtualKey::kF4, kF4, kCtrlF4},
    {VirtualKey::kF5, kF5, kCtrlF5},          {VirtualKey::kF6, kF6, kCtrlF6},
    {VirtualKey::kF7, kF7, kCtrlF7},          {VirtualKey::kF8, kF8, kCtrlF8},
    {VirtualKey::kF9, kF9, kCtrlF9},          {VirtualKey::kF10, kF10, kCtrlF10},
    {VirtualKey::kF11, kF11, kCtrlF11},       {VirtualKey::kF12, kF12, kCtrlF12},
    {VirtualKey::kInsert, kInsert, kCtrlInsert}, {VirtualKey::kDelete, kDelete, kDelete},
    {VirtualKey::kHome, kHome, kCtrlHome},    {VirtualKey::kEnd, kEnd, kCtrlEnd},
    {VirtualKey::kPageUp, kPageUp, kCtrlPageUp}, {VirtualKey::kPageDown, kPageDown, kCtrlPageDown},
    {VirtualKey::kUp, kUp, kCtrlUp},          {VirtualKey::kDown, kDown, kCtrlDown},
    {VirtualKey::kLeft, kLeft, kCtrlLeft},    {VirtualKey::kRight, kRight, kCtrlRight},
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
  if (k == digit_0) return kCtrlAlt0;
  if (k > digit_0 && k <= digit_0 + 9) return static_cast<uint8_t>(kCtrlAlt1 + k - digit_0 - 1);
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
  if (key == VirtualKey::kF12 || key == VirtualKey::kF11) {
    if (Keys().chords) Keys().chords->SetMode(key == VirtualKey::kF12 ? 0 : Keys().chords->Mode() + 1);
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
  Keys().read_modifiers = q.modifiers[q.head];
  const uint8_t byte = q.bytes[q.head];
  q.head = (q.head + 1) % kKeyQueueSize;
  --q.count;
  return byte;
}

int64_t ReadKeyModifiers() {
  return Keys().read_modifiers;
}

void PushKey(uint8_t byte) {
  Append(byte);
  platform::Messages().Post({platform::MessageId::kNotify});
}

bool QueueKeyByte(uint8_t byte, int64_t modifiers) {
  Keys().last_modifiers = modifiers;
  return Append(byte);
}

int QueuedKeyCount() {
  return Queue().count;
}

void DiscardQueuedKeys() {
  Queue() = KeyQueue{};
  Keys().ignore_next_mouse = false;
}

std::string ReadRawLine(int size, RawEcho echo) {
  std::string line;
  for (;;) {
    const uint8_t byte = ReadKeyByte();
    if (byte == kEnter) break;
    if (byte == kExtendedKey) {
      ReadKeyByte();  // an extended key types nothing here
    } else if (byte == kBackspace) {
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
  Keys().last_modifiers = modifiers;
  if (IsSystemKey(key, modifiers)) return;
  if (key == VirtualKey::kCancel && BreakEnabled()) CloseConsole();
  const bool ctrl = Held(modifiers, platform::kCtrl);
  if (Held(modifiers, platform::kAlt) && ctrl && TranslateCtrlAlt(key)) return;
  if (!ctrl && ChordMode() != 0 && Keys().chords->Gather(key)) return;
  if (Queue().count > kKeyQueueSize - 2) return;
  for (const ExtendedCodes& entry : kExtendedKeys) {
    if (entry.key != key) continue;
    if (ctrl) {
      AppendExtended(entry.with_ctrl);
    } else if (key == VirtualKey::kInsert && Held(modifiers, platform::kShift)) {
      AppendExtended(kShiftInsert);
    } else {
      AppendExtended(entry.plain);
    }
    return;
  }
}

void TranslateChar(uint8_t character, int64_t modifiers) {
  Keys().last_modifiers = modifiers;
  if (ChordMode() != 0 && Keys().chords->IsChordCharacter(character)) return;  // typed as chords
  const bool ctrl = Held(modifiers, platform::kCtrl);
  if (character == kBackspace && ctrl) character = kCtrlBackspace;
  if (character == kEnter && ctrl) character = kCtrlEnter;
  Append(character);  // dropped when the queue is full
}

void TranslateKeyUp(VirtualKey key, int64_t modifiers) {
  if (ChordMode() == 0) return;
  Keys().last_modifiers = modifiers;
  Keys().chords->Release(key, Held(modifiers, platform::kCtrl));
}

void TranslateMouseButton(int button) {
  if (SwallowActivatingClick()) return;
  Keys().last_modifiers = 0;
  if (button == 0) Append(kEnter);
  if (button == 1) Append(kEscape);
  if (button == 2) AppendExtended(kMiddleButton);
}

void TranslateMouseWheel(int step) {
  if (SwallowActivatingClick()) return;
  Keys().last_modifiers = 0;
  AppendExtended(step > 0 ? kUp : kDown);
}

void NoteFocusChange(bool gained, bool button_held) {
  Keys().ignore_next_mouse = gained && button_held;
}

int64_t LastKeyModifiers() {
  return Keys().last_modifiers;
}

void HandleKeyMessage(const platform::Message& message) {
  using platform::MessageId;
  switch (message.id) {
    case MessageId::kKeyDown:
      TranslateKeyDown(static_cast<VirtualKey>(message.w), message.l);
      break;
    case MessageId::kChar:
      TranslateChar(static_cast<uint8_t>(message.w), message.l);
      break;
    case MessageId::kKeyUp:
      TranslateKeyUp(static_cast<VirtualKey>(message.w), message.l);
      break;
    case MessageId::kMouseButton:
      TranslateMouseButton(static_cast<int>(message.w));
      break;
    case MessageId::kMouseWheel:
      TranslateMouseWheel(static_cast<int>(message.w));
      break;
    case MessageId::kFocus:
      NoteFocusChange(message.w != 0, message.l != 0);
      break;
    default:
      break;
  }
}

void UseChordKeyboard(ChordKeyboard* chord_keyboard) {
  Keys().chords = chord_keyboard;
}

}  // namespace console
