// The braille display of the console: rows out as cells, display keys in as key bytes.
#include "console/braille_display.hpp"

#include "console/braille_keyboard.hpp"
#include "console/braille_transcription.hpp"
#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/key_codes.hpp"
#include "console/keyboard.hpp"

namespace console {
namespace {

using platform::BrailleEventType;

struct BrailleState {
  std::unique_ptr<platform::BrailleDisplay> display;
  bool looked = false;  // BrailleOpen has run (or a test installed a display)
  int cells = 0;
  std::string name;
  std::string firmware;
  std::string shown;  // the cells last written, so an unchanged row is not sent again
  int64_t chord = 0;  // display keys gathered since the last release
};

BrailleState& Braille() {
  return ConsolePart<BrailleState>();
}

// A display with cells becomes the console's; anything else leaves braille absent.
void Adopt(std::unique_ptr<platform::BrailleDisplay> display) {
  BrailleState& b = Braille();
  b = BrailleState{};
  b.looked = true;
  if (!display || display->CellCount() <= 0) return;
  b.cells = display->CellCount();
  b.name = display->Name();
  b.firmware = display->Version();
  b.display = std::move(display);
}

// The display's own braille table: the braille keyboard's, except that dot 3 alone is the
// full stop and dots 1, 5 and 6 are "@".
uint8_t DisplayCharacter(int64_t dots) {
  dots &= 63;
  constexpr int64_t kDot3 = 4;
  constexpr int64_t kDots156 = 1 | 16 | 32;
  if (dots == kDot3) return '.';
  if (dots == kDots156) return '@';
  return BrailleCharacter(static_cast<int>(dots));
}

// The chord ends: what it types. A release with nothing gathered types nothing.
std::array<uint8_t, 2> EndChord(int64_t chord) {
  using platform::kBrailleDot7, platform::kBrailleDot8, platform::kBrailleSpaceKey;
  using platform::kBrailleHomeKey, platform::kBrailleEndKey;
  const int64_t dots = chord & 63;
  if (chord == 0) return {0, 0};
  if (chord == kBrailleDot7) return {kBackspace, 0};
  if (chord == kBrailleDot8) return {kEnter, 0};
  if (chord == (kBrailleDot7 | kBrailleDot8)) return {kEscape, 0};
  if (chord == kBrailleSpaceKey) return {' ', 0};
  if ((chord & kBrailleHomeKey) != 0) return {0, kHome};
  if ((chord & kBrailleEndKey) != 0) return {0, kEnd};
  if ((chord & kBrailleSpaceKey) != 0 && dots != 0) {
    return {static_cast<uint8_t>(DisplayCharacter(dots) & 31), 0};
  }
  const uint8_t character = DisplayCharacter(dots);
  return {character == kNoCharacter ? uint8_t{0} : character, 0};
}

// Codes of key events that are the display's own line up and line down keys.
constexpr int64_t kDisplayUpA = 261;
constexpr int64_t kDisplayUpB = 6405;
constexpr int64_t kDisplayDownA = 2309;
constexpr int64_t kDisplayDownB = 4357;

// Key events: presses gather, the release types the chord; a few codes are the display's
// own up and down keys.
std::array<uint8_t, 2> KeysEvent(int64_t code) {
  constexpr std::array<uint8_t, 2> kNothing = {0, 0};
  if (code == kDisplayUpA || code == kDisplayUpB) return {0, kUp};
  if (code == kDisplayDownA || code == kDisplayDownB) return {0, kDown};
  if (code >= 256) {
    Braille().chord |= code >> 8;
    return kNothing;
  }
  if (code != platform::kBrailleRelease) return kNothing;
  const int64_t chord = Braille().chord;
  Braille().chord = 0;
  return EndChord(chord);
}

}  // namespace

void BrailleOpen() {
  BrailleState& b = Braille();
  if (b.looked) return;
  const platform::Display& screen = CurrentDisplay();
  platform::BrailleFocus focus;
  focus.window = screen.NativeHandle();
  focus.terminal = screen.LendsTerminal();
  Adopt(platform::OpenBrailleDisplay(focus));
  if (BraillePresent()) {
    AtProgramEnd([] { Braille().display.reset(); });  // the reader stops before exit
  }
}

bool BraillePresent() {
  return Braille().display != nullptr;
}

std::string BrailleDescription() {
  const BrailleState& b = Braille();
  if (!b.display) return {};
  return b.name + " " + std::to_string(b.cells) + " Blue";
}

std::string BrailleFirmwareVersion() {
  return Braille().firmware;
}

std::string BrailleRowCells(std::string_view row, int cell_count) {
  std::string braille = TranscribeToBraille(row);
  if (static_cast<int>(braille.size()) <= cell_count) braille.resize(cell_count + 1, ' ');
  braille.resize(cell_count);
  for (char& c : braille) c = static_cast<char>(BrailleCell(static_cast<uint8_t>(c)));
  return braille;
}

void BrailleShowRow(int row) {
  BrailleState& b = Braille();
  if (!b.display || row < 1 || row > kRows) return;
  std::string cells = BrailleRowCells(RowText(row), b.cells);
  if (cells == b.shown) return;
  b.display->WriteCells(std::span(reinterpret_cast<const uint8_t*>(cells.data()), cells.size()));
  b.shown = std::move(cells);
}

std::array<uint8_t, 2> BrailleKeyBytes(int64_t type, int64_t code) {
  switch (static_cast<BrailleEventType>(type)) {
    case BrailleEventType::kNavigation:
      // The display's up and down keys; each has two codes (left and right side).
      if (code == platform::kBrailleNavigateUp || code == 64) return {0, kUp};
      if (code == platform::kBrailleNavigateDown || code == 128) return {0, kDown};
      return {0, 0};
    case BrailleEventType::kKeys:
      return KeysEvent(code);
    case BrailleEventType::kCharacter:
      return {static_cast<uint8_t>(code), 0};
    default:
      return {'?', 0};
  }
}

void QueueBrailleKey(const platform::Message& message) {
  const auto [key, extension] = BrailleKeyBytes(message.w, message.l);
  if (key == 0 && extension == 0) return;
  QueueKeyByte(key);
  if (key == 0) QueueKeyByte(extension);
  platform::Messages().Post({platform::MessageId::kNotify});
}

void UseBrailleDisplayForTests(std::unique_ptr<platform::BrailleDisplay> display) {
  Adopt(std::move(display));
  Braille().looked = Braille().display != nullptr;
}

}  // namespace console
