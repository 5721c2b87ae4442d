// A refreshable braille display: its size and name, a row of cells written as dot patterns, and
// its keys, which a reader thread posts to the message queue as kBrailleKey messages. Backends:
// BrlAPI (a display that BRLTTY drives) and a null one (no display).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/message_queue.hpp"

namespace platform {

// A key event of the display, as kBrailleKey carries it: w the event type, l its code. The
// console's braille-line hook turns these into key bytes.
enum class BrailleEventType : int64_t {
  kKeys = 1,        // code: a key press (its key bits << 8 | kBrailleKeyPress) or kBrailleRelease
  kNavigation = 3,  // code: kBrailleNavigateUp or kBrailleNavigateDown
  kCharacter = 4,   // code: a Windows-1252 character typed on the display's keyboard
};
constexpr int64_t kBrailleKeyPress = 1;
constexpr int64_t kBrailleRelease = 3;  // every key of the chord is up: the chord ends
constexpr int64_t kBrailleNavigateUp = 16;
constexpr int64_t kBrailleNavigateDown = 32;
// Key bits of a chord: dots 1 to 8 are bits 1 to 128, then the Home and End keys and the space
// bar (which makes the dots a control character).
constexpr int64_t kBrailleDot7 = 64;
constexpr int64_t kBrailleDot8 = 128;
constexpr int64_t kBrailleHomeKey = 256;
constexpr int64_t kBrailleEndKey = 512;
constexpr int64_t kBrailleSpaceKey = 32768;

class BrailleDisplay {
 public:
  virtual ~BrailleDisplay() = default;
  // Cells of the display (columns times rows); 0 means there is no display.
  virtual int CellCount() const = 0;
  virtual std::string Name() const = 0;     // the driver's name, e.g. "Virtual"
  virtual std::string Version() const = 0;  // the model or firmware text, "" when unknown
  // Shows CellCount() cells, dot n of a cell in bit n - 1. Console thread.
  virtual void WriteCells(std::span<const uint8_t> cells) = 0;
};

// Where the program's output lives, so that the display is taken only while it has the focus.
struct BrailleFocus {
  uint64_t window = 0;    // the console's X11 window, 0 without one
  bool terminal = false;  // the console is drawn in the process's terminal
};

// The display BRLTTY drives (BRLAPI_HOST and BRLAPI_AUTH choose the server, as for every BrlAPI
// client), or the null backend when no server answers, it has no display or the display has no
// cells. Its keys are posted as kBrailleKey until the object goes.
std::unique_ptr<BrailleDisplay> OpenBrailleDisplay(const BrailleFocus& focus);

// No display: no cells, writes go nowhere, no keys.
std::unique_ptr<BrailleDisplay> CreateNullBrailleDisplay();

}  // namespace platform
