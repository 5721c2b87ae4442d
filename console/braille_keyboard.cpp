// Braille chords into key bytes.
#include "console/braille_keyboard.hpp"

#include <array>
#include <string>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/keyboard.hpp"
#include "console/settings.hpp"
#include "console/speech_front.hpp"
#include "console/tone.hpp"

namespace console {
namespace {

using platform::VirtualKey;

// The space bar's bit sits above the six dot bits (1 to 32), so any chord of 64 or more includes
// the space.
constexpr int kSpaceBit = 64;

// Rows are the dots among 4, 5, 6 and columns the dots among 1, 2, 3, both in binary order, so
// the index is simply the chord's dot bits. Windows-1252.
constexpr std::array<uint8_t, 64> kBrailleTable = {
    ' ',  'a',  ',',  'b',  '\'', 'k', ';',  'l',   // none
    '^',  'c',  'i',  'f',  0xED, 'm', 's',  'p',   // 4
    '~',  'e',  ':',  'h',  '*',  'o', '!',  'r',   // 5
    0xAC, 'd',  'j',  'g',  0xE3, 'n', 't',  'q',   // 45
    0xFD, 0xE2, '?',  0xEA, '-',  'u', '"',  'v',   // 6
    '{',  0xEE, 0xF5, 0xE0, 0xF3, 'x', 0xE8, 0xE7,  // 46
    '$',  0xFB, 0xFF, 0xFC, '}',  'z', '=',  0xE1,  // 56
    '_',  0xF4, 'w',  0xEF, '#',  'y', 0xFA, 0xE9,  // 456
};

// The chord keyboard's state, kept as a console part and shared by every function below; the sign
// flags matter only in mode 2.
struct ChordState {
  int mode = 0;
  int held = 0;      // chord keys down now
  int gathered = 0;  // every chord key pressed since the chord began
  bool number = false;
  bool capital = false;
  bool capital_lock = false;
};

ChordState& Chord() {
  return ConsolePart<ChordState>();
}

// F, D and S are dots 1 to 3, J, K and L dots 4 to 6; any other key gives 0, which callers read as
// "not a chord key".
int ChordBit(VirtualKey key) {
  switch (static_cast<int>(key)) {
    case 'F':
      return 1;
    case 'D':
      return 2;
    case 'S':
      return 4;
    case 'J':
      return 8;
    case 'K':
      return 16;
    case 'L':
      return 32;
    default:
      return key == VirtualKey::kSpace ? kSpaceBit : 0;
  }
}

bool IsLetterKey(VirtualKey key) {
  const int k = static_cast<int>(key);
  return k >= 'A' && k <= 'Z';
}

void ClearSigns() {
  ChordState& c = Chord();
  c.number = c.capital = c.capital_lock = false;
}

// Blocks for 200 ms while messages keep being pumped, so each mode tone holds up the caller.
void Tone(int frequency) {
  StartTone(frequency);
  WaitPumping(200);
  StopTone();
}

// The number and capital signs of mode 2, in this order.
uint8_t ModeTwoSigns(uint8_t x) {
  // Number sign: a to i become 1 to 9 and j becomes 0, e.g. after "#" the chord of dots 1 and 4
  // (table index 9, 'c') types '3'; "~" ends number mode. Capitals apply after the digit step, so
  // a digit is never raised.
  ChordState& c = Chord();
  if (x == '\'') x = '.';
  if (x == 251) x = '@';
  if (c.number) {
    if (x >= 'a' && x <= 'i') x = static_cast<uint8_t>('1' + x - 'a');
    if (x == 'j') x = '0';
    if (x == '~') c.number = false;
  }
  if ((c.capital || c.capital_lock) && x >= 'a' && x <= 'z') x = static_cast<uint8_t>(x - 32);
  if (x == '#') {
    c.number = true;
    return kNoCharacter;
  }
  // A second capital sign while the first is still pending turns on the lock, which only
  // ClearSigns turns off.
  if (x == '{') {
    if (c.capital) c.capital_lock = true;
    c.capital = true;
    return kNoCharacter;
  }
  // Any typed character uses up a single capital sign.
  c.capital = false;
  return x;
}

// With the space bit the signs are dropped; space plus dots gives a control byte, e.g. space with
// dots 1 and 2 (67) is 'b' (0x62) & 31 = 2.
uint8_t EndChord(int chord) {
  if (chord < kSpaceBit) {
    const uint8_t x = kBrailleTable[chord];
    return Chord().mode == 2 ? ModeTwoSigns(x) : x;
  }
  ClearSigns();
  if (chord == kSpaceBit) return ' ';
  return kBrailleTable[chord & 63] & 31;  // space with dots: the control character
}

}  // namespace

int BrailleKeyboardMode() {
  return Chord().mode;
}

void SetBrailleKeyboardMode(int mode) {
  if (mode > 2) mode = 1;
  ChordState& c = Chord();
  // The check comes first, so a refused switch leaves the mode and its gathered keys as they were.
  if (mode != 0 && !CurrentDisplay().ReportsKeyReleases()) {
    Speak("Teclado braille indispon\xEDvel neste terminal");
    return;
  }
  if (mode == 0) {
    const bool was_on = c.mode != 0;
    c.held = c.gathered = 0;
    ClearSigns();
    if (was_on) Tone(100);
  } else {
    Tone(800);
    Tone(mode == 1 ? 1600 : 400);
  }
  c.mode = mode;
}

bool GatherChordKey(VirtualKey key) {
  const int bit = ChordBit(key);
  if (bit == 0) return false;
  Chord().held |= bit;
  Chord().gathered |= bit;
  return true;
}

void ReleaseChordKey(VirtualKey key, bool ctrl_held) {
  ChordState& c = Chord();
  // Ctrl or a key that is neither the space nor a letter drops the signs but leaves the chord
  // being gathered.
  if (ctrl_held || (key != VirtualKey::kSpace && !IsLetterKey(key))) {
    ClearSigns();
    return;
  }
  const int bit = ChordBit(key);
  c.held &= ~bit;
  // The chord ends only when no chord key is still down; a letter that is no chord key has bit 0
  // and changes nothing.
  if (bit == 0 || c.held != 0 || c.gathered == 0) return;
  const uint8_t character = EndChord(c.gathered);
  c.gathered = 0;
  if (character != kNoCharacter) QueueKeyByte(character);
}

bool IsChordCharacter(uint8_t character) {
  return character == ' ' || (character >= 'A' && character <= 'Z') ||
         (character >= 'a' && character <= 'z');
}

uint8_t BrailleCharacter(int dots) {
  return kBrailleTable[dots & 63];
}

void StartBrailleKeyboard() {
  // The low two bits of the first character: "0" is 0, "1" is 1, "2" is 2, "3" is 3.
  const std::string mode = ReadRawSetting("BRAILLE", "MODO", "0", 80);
  // "3" gives 3, which the mode switch turns into 1.
  const int bits = mode.empty() ? 0 : static_cast<uint8_t>(mode[0]) & 3;
  if (bits != 0) SetBrailleKeyboardMode(bits);
}

ChordKeyboard& BrailleChords() {
  // Adapts the free functions above to the key translation's interface; the single static instance
  // is returned each time.
  class BrailleChordKeyboard : public ChordKeyboard {
   public:
    int Mode() const override { return BrailleKeyboardMode(); }
    void SetMode(int mode) override { SetBrailleKeyboardMode(mode); }
    bool Gather(VirtualKey key) override { return GatherChordKey(key); }
    void Release(VirtualKey key, bool ctrl_held) override { ReleaseChordKey(key, ctrl_held); }
    bool IsChordCharacter(uint8_t character) const override {
      return console::IsChordCharacter(character);
    }
  };
  static BrailleChordKeyboard chords;
  return chords;
}

}  // namespace console
