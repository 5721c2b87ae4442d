// What the console needs of a screen: present runs of cells, a cursor and caret, a title,
// a picture, and turn the host's input into messages. Backends: sdl (a window), terminal
// (ncurses) and headless. The console's grid is the truth; a backend only shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_queue.hpp"
#include "platform/result.hpp"

namespace platform {

// Host keys that are not plain characters, as key-down messages carry them.
enum class VirtualKey : uint16_t {
  kNone = 0,
  kF1 = 1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kInsert = 20,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kUp,
  kDown,
  kLeft,
  kRight,
  kCancel = 40,  // Ctrl+Break
  kEnter = 41,
  kEscape,
  kTab,
  kBackspace,
  kSpace,
  kLetterA = 65,  // 65..90 letters A..Z (for Ctrl+Alt and braille chords)
  kDigit0 = 48,   // 48..57 digits
};

enum Modifier : int64_t { kShift = 1, kCtrl = 2, kAlt = 4 };

// What a script asks of the console window itself (TELA MINIMIZADA / NORMAL).
enum class WindowState { kHidden, kRestored };

// RGB colour of a palette entry.
struct Rgb {
  uint8_t r, g, b;
};

// A decoded picture for the overlay: rows top to bottom, 3 bytes (R, G, B) per pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Where a pointer position is counted from.
enum class PointerOrigin { kScreen, kWindow };
struct Point {
  int x = 0;
  int y = 0;
};

// The magnified line: `text` across the top of the window, from its left edge, in the
// console's font enlarged `factor` times (each character factor cells wide and high), on
// `back`; the character at index `cursor` in `cursor_colour`, the others in `text_colour`.
struct MagnifiedLine {
  int factor = 1;
  std::string text;  // Windows-1252
  int cursor = -1;   // 0-based; outside the text: no cursor character
  Rgb text_colour{255, 255, 0};
  Rgb back_colour{128, 128, 0};
  Rgb cursor_colour{0, 128, 128};
};

// What the window is made from: the VIDEO settings as the console read them.
struct DisplayOptions {
  std::string font_face = "Lucida Console";  // Windows-1252
  int cell_width = 0;                        // pixels; 0: from the usable display area
  int cell_height = 0;
  bool maximised = false;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual std::string_view Name() const = 0;
  // Shows `count` cells of row `row` from column `column` (0-based), all with `attribute`
  // (background * 16 + text colour); `colours` resolves a colour index to RGB.
  virtual void DrawRun(int row, int column, const uint8_t* chars, int count, uint8_t attribute,
                       const Rgb colours[16]) = 0;
  virtual void SetCursor(int column, int row) = 0;
  virtual void ShowCaret(bool shown) = 0;
  virtual void SetTitle(std::string_view title) = 0;  // Windows-1252
  virtual void Present() = 0;                         // make what was drawn visible
  // Input: the source posts key, mouse, focus, paint and close messages.
  virtual MessageSource* Input() = 0;
  // The console tells whether a key is awaited (the headless backend types on demand).
  virtual void SetWaitingForKey(bool waiting) = 0;
  virtual bool HasFocus() const = 0;
  // Hides the window, or restores it and brings it to the top. Optional: a backend without
  // a window of its own (headless, terminal) keeps showing what it shows.
  virtual void SetWindowState(WindowState) {}

  // Optional capabilities; a backend without them keeps these defaults.
  // The picture drawn over the text at window pixel (x, y), again after every repaint;
  // nullptr removes it. The backend keeps its own copy.
  virtual void SetPicture(const Picture* picture, int x, int y) {}
  // The magnified line: the enlarged font is made once for `factor` (ENOTSUP: this backend
  // has none, and the line is never shown); the line set stays over the cells, again after
  // every repaint, until nullptr removes it. The backend keeps its own copy.
  virtual Status MakeMagnifiedFont(int factor) {
    return Error::WithCode(ENOTSUP, "no magnified font in this window");
  }
  virtual void SetMagnifiedLine(const MagnifiedLine* line) {}
  // The host clipboard, Windows-1252 at this boundary; ENOTSUP / nullopt when there is none,
  // and the console keeps an in-process clipboard instead.
  virtual Status CopyToClipboard(std::string_view text) {
    return Error::WithCode(ENOTSUP, "no clipboard in this window");
  }
  virtual std::optional<std::string> PasteFromClipboard() { return std::nullopt; }
  // The window's native handle (an X11 window id) for the media player; 0 when none.
  virtual uint64_t NativeHandle() const { return 0; }
  // The mouse pointer's position in pixels; nullopt when the host has no pointer.
  virtual std::optional<Point> PointerPosition(PointerOrigin origin) const { return std::nullopt; }
  // Window pixels of one cell (for pictures and mouse positions); 0 when cells are not pixels.
  virtual int CellWidth() const { return 0; }
  virtual int CellHeight() const { return 0; }
  // Gives the host back (the terminal's normal mode) before the program's last output; the
  // backend shows nothing more afterwards.
  virtual void Release() {}
  // Braille chords need key releases; a backend whose host has none says so.
  virtual bool ReportsKeyReleases() const { return true; }
  // Whether the console is a window the user can leave for a started program's and come back
  // to: then a program started in front is waited for through the focus, else until it ends.
  virtual bool HasOwnWindow() const { return false; }
  // Lends the host's terminal to a program started in front of the console, and takes it back
  // when the program has ended (the console then draws itself again). Only the terminal
  // backend has a terminal to lend.
  virtual bool LendsTerminal() const { return false; }
  virtual void LendTerminal() {}
  virtual void TakeTerminalBack() {}
};

// Picks the backend: $ORAVEN_DISPLAY, else sdl with a display server, terminal on a
// terminal, headless otherwise; a backend that cannot start gives way to the next.
std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options = {});

}  // namespace platform
