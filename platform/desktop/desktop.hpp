// The desktop other programs run on: their windows (titles, stacking order, the active one,
// close / restore / maximise / minimise), simulated keys and mouse clicks, and the desktop's
// clipboard. Backends: x11 (the X server named by DISPLAY, when one answers) and null (no
// desktop: no other windows, keys and clicks go nowhere). Texts are Windows-1252 here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// Modifiers a character's key needs, and those a key combination holds.
enum KeyModifierBits : int { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4, kAltGrKey = 8 };

// A key of the host keyboard (an X key code) with the modifiers that type a character on it.
struct KeyStroke {
  uint32_t code = 0;
  int modifiers = 0;
};

struct DesktopWindow {
  uint64_t id = 0;
  std::string title;  // Windows-1252
};

enum class WindowAction { kClose, kNormal, kMaximise, kMinimise };

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // False for the null desktop: the console is the only window there is.
  virtual bool Present() const = 0;

  // Keyboard, from the server's current layout (looked up again on each call, so a layout
  // change is seen at once). The key and modifiers that type the character (a byte of
  // Windows-1252), preferring the fewest modifiers; nullopt when the layout has none.
  virtual std::optional<KeyStroke> KeyForCharacter(uint8_t byte) = 0;
  // The dead key that puts the accent (` ´ ^ ~ ¨) on the next letter, where the layout has one.
  virtual std::optional<KeyStroke> DeadKeyFor(uint8_t accent) = 0;
  // The key of a Windows virtual-key number (13 Enter, 38 Up, 65 A, 112 F1...).
  virtual std::optional<uint32_t> KeyForVirtualKey(int virtual_key) = 0;
  // The key that gives a modifier (kShiftKey ... kAltGrKey).
  virtual std::optional<uint32_t> KeyForModifier(int modifier) = 0;
  virtual void SendKey(uint32_t code, bool down) = 0;

  // Pointer, in screen pixels.
  virtual void MovePointer(ScreenPoint point) = 0;
  virtual void SendLeftButton(bool down) = 0;
  // Where the pointer is; nullopt when there is no pointer to ask.
  virtual std::optional<ScreenPoint> PointerPosition() { return std::nullopt; }

  // Windows: the top-level windows that are shown or minimised, front first.
  virtual std::vector<DesktopWindow> Windows() = 0;
  // The active window's title; nullopt when no window is active.
  virtual std::optional<std::string> ActiveWindowTitle() = 0;
  // The active window's outer top-left corner (its frame's), for clicks relative to it.
  virtual std::optional<ScreenPoint> ActiveWindowCorner() = 0;
  virtual void Act(uint64_t window, WindowAction action) = 0;

  // The desktop's clipboard; an error / nullopt when it cannot be reached.
  virtual Status CopyToClipboard(std::string_view text) = 0;
  virtual std::optional<std::string> PasteFromClipboard() = 0;
};

// A connection to the desktop of the X server named by DISPLAY when one answers there, else
// the null desktop. Each command opens its own and lets it go when done, so a server that
// went away (or a new DISPLAY) never leaves a stale connection behind.
std::unique_ptr<Desktop> OpenDesktop();

}  // namespace platform
