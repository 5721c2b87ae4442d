// Other programs' user interfaces as the accessibility layer describes them: focus and
// foreground-window events of every application, and the objects behind them (name, role,
// states, value, place on the screen). Backends: AT-SPI2 and a null one (no events).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The two events scripts follow, by their Active Accessibility codes.
enum class AccessibleEventKind : uint32_t { kForeground = 3, kFocus = 0x8005 };

struct AccessibleEvent {
  AccessibleEventKind kind = AccessibleEventKind::kFocus;
  uint64_t object = 0;  // the backend's token for the object the event is about
};

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct AccessibleInfo {
  // The role as an Active Accessibility role number; 0 when the object reports none, and then
  // nothing else was read.
  int role = 0;
  std::string role_text;  // the role's Portuguese name, Windows-1252
  std::string name;       // Windows-1252
  std::string value;      // Windows-1252: an edit field's text, a slider's number...
  bool checked = false;
  bool unavailable = false;               // shown but disabled
  std::optional<ScreenRect> location;     // screen pixels, when the object reports them
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // Starts collecting events. They are handed to `sink` on the console thread only: when the
  // message queue is pumped, or when DeliverEvents is called. Without an accessibility bus
  // nothing ever arrives.
  virtual void StartEvents(std::function<void(const AccessibleEvent&)> sink) = 0;
  virtual void StopEvents() = 0;
  // Hands the events that have arrived so far to the sink (console thread).
  virtual void DeliverEvents() = 0;
  // The object of an event; nullopt when it is gone (or too many events came after it).
  virtual std::optional<AccessibleInfo> DescribeEventObject(uint64_t object) = 0;
  // The innermost object at a screen point; nullopt when there is none.
  virtual std::optional<AccessibleInfo> DescribeObjectAt(int x, int y) = 0;
};

// AT-SPI2 when the library is built in; the null backend otherwise. Nothing is connected
// until the first call.
std::unique_ptr<Accessibility> CreateAccessibility();

}  // namespace platform
