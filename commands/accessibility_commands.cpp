// MSAA MONITORA / FIM / CHECA / CAPTURA / AREA / NOME / CODIGO / TIPO / ESTADO / VALOR. Events
// wait in a ring of 100; CHECA takes the oldest and reads its object into the current fields.
#include "commands/accessibility_commands.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

constexpr size_t kRingSize = 100;

// The fields of the current object, as the last CHECA or CAPTURA read them.
struct Fields {
  std::string name;
  int role = 0;
  std::string role_text;
  std::string state_text;
  std::string value;
  platform::ScreenRect location;  // kept when an object reports none
};

struct Monitor {
  std::unique_ptr<platform::Accessibility> backend;
  // A full ring drops its oldest event, so the newest 99 are always there to be read.
  std::array<platform::AccessibleEvent, kRingSize> ring{};
  size_t write = 0;
  size_t read = 0;
  Fields fields;
  bool cleanup_registered = false;
};

Monitor& TheMonitor() {
  static Monitor monitor;
  return monitor;
}

// Called by the backend for each event. When advancing write makes it equal read, the ring was
// full, so read moves on and the oldest event is lost. For example, with read at 0, the 100th
// store fills slot 99, write wraps to 0, and read becomes 1.
void Store(const platform::AccessibleEvent& event) {
  Monitor& m = TheMonitor();
  m.ring[m.write] = event;
  m.write = (m.write + 1) % kRingSize;
  if (m.write == m.read) m.read = (m.read + 1) % kRingSize;
}

// The end-of-program release is registered once, on the first call. The backend is created only
// when none is set, so one installed by UseAccessibility is kept.
platform::Accessibility& Backend() {
  Monitor& m = TheMonitor();
  if (!m.cleanup_registered) {
    m.cleanup_registered = true;
    console::AtProgramEnd([] { TheMonitor().backend.reset(); });
  }
  if (!m.backend) m.backend = platform::CreateAccessibility();
  return *m.backend;
}

// The text fields are cleared first, so an object with role 0 leaves them empty with role 0.
// Location is kept from the earlier object in that case, and whenever none is reported. A later
// unavailable flag overrides the checked text.
void ReadFields(const platform::AccessibleInfo& info) {
  Fields& f = TheMonitor().fields;
  f.name.clear();
  f.role_text.clear();
  f.state_text.clear();
  f.value.clear();
  f.role = info.role;
  if (info.role == 0) return;
  f.role_text = info.role_text.substr(0, 200);
  if (info.location) f.location = *info.location;
  f.name = info.name;
  if (info.checked) f.state_text = "marcado";
  if (info.unavailable) f.state_text = "indispon\xEDvel";
  f.value = info.value;
}

// Pending events are delivered only if a backend already exists. An empty ring (read equals write)
// yields "0". The oldest event is consumed even when it cannot be described. In that case the
// fields keep their old values and the result is "0".
bool Check(State& state, std::string_view args) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  Monitor& m = TheMonitor();
  if (m.backend) m.backend->DeliverEvents();
  if (m.read == m.write) {
    state.Variable(slot) = Text("0");
    return true;
  }
  const platform::AccessibleEvent event = m.ring[m.read];
  m.read = (m.read + 1) % kRingSize;
  console::PumpAllMessages();
  const auto info = Backend().DescribeEventObject(event.object);
  if (info) ReadFields(*info);
  console::PumpAllMessages();
  state.Variable(slot) = Text(info ? "1" : "0");
  return true;
}

// The operand is trimmed before parsing, so surrounding spaces do not make it fail.
bool TakeInteger(State& state, std::string_view& args, int32_t& value) {
  Text text;
  return interpreter::TakeOperand(state, args, text) &&
         interpreter::ParseIntegerText(interpreter::Trim(text.view()), value);
}

// When no object is found at the point, the fields are left unchanged and the command still
// succeeds.
bool Capture(State& state, std::string_view args) {
  int32_t x, y;
  if (!TakeInteger(state, args, x) || !TakeInteger(state, args, y)) return false;
  if (const auto info = Backend().DescribeObjectAt(x, y)) ReadFields(*info);
  return true;
}

// All four targets are taken before any is written, so a bad operand leaves every variable
// unchanged.
bool Area(State& state, std::string_view args) {
  int slots[4];
  for (int& slot : slots) {
    if (!interpreter::TakeTarget(state, args, slot)) return false;
  }
  const platform::ScreenRect& r = TheMonitor().fields.location;
  const int values[4] = {r.left, r.top, r.width, r.height};
  for (int i = 0; i < 4; ++i) state.Variable(slots[i]) = Text(interpreter::Decimal(values[i]));
  return true;
}

bool CopyField(State& state, std::string_view args, const std::string& value) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  state.Variable(slot) = Text(value);
  return true;
}

}  // namespace

// Keywords are tried in order, and an unknown one fails. FIM does nothing when no backend was ever
// created.
bool Msaa(State& state, std::string_view args) {
  args = interpreter::Trim(args);
  Monitor& m = TheMonitor();
  const Fields& f = m.fields;
  if (interpreter::TakeKeyword(args, "MONITORA")) {
    Backend().StartEvents(Store);
    return true;
  }
  if (interpreter::TakeKeyword(args, "FIM")) {
    if (m.backend) m.backend->StopEvents();
    return true;
  }
  if (interpreter::TakeKeyword(args, "CHECA")) return Check(state, args);
  if (interpreter::TakeKeyword(args, "CAPTURA")) return Capture(state, args);
  if (interpreter::TakeKeyword(args, "AREA")) return Area(state, args);
  if (interpreter::TakeKeyword(args, "NOME")) return CopyField(state, args, f.name);
  if (interpreter::TakeKeyword(args, "CODIGO") || interpreter::TakeKeyword(args, "C\xD3" "DIGO")) {
    return CopyField(state, args, interpreter::Decimal(f.role));
  }
  if (interpreter::TakeKeyword(args, "TIPO")) return CopyField(state, args, f.role_text);
  if (interpreter::TakeKeyword(args, "ESTADO")) return CopyField(state, args, f.state_text);
  if (interpreter::TakeKeyword(args, "VALOR")) return CopyField(state, args, f.value);
  return false;
}

// Both indices are set to zero, which empties the ring.
void UseAccessibility(std::unique_ptr<platform::Accessibility> backend) {
  Monitor& m = TheMonitor();
  m.backend = std::move(backend);
  m.read = m.write = 0;
  m.fields = Fields();
}

// The keywords of this family.
constexpr interpreter::CommandEntry kAccessibilityCommands[] = {
    {"MSAA", Msaa},
};

interpreter::CommandFamily AccessibilityCommands() { return kAccessibilityCommands; }

}  // namespace commands
