// SENSOR: the first closed switch of a matrix read through the parallel port.
#include "commands/sensor_commands.hpp"

#include <chrono>
#include <thread>

#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;
using namespace std::chrono_literals;

// The port opened for SENSOR and the status byte read right after opening it. The opener is called
// only while the port is empty.
struct SensorState {
  std::unique_ptr<platform::PortIo> port;
  uint8_t baseline = 0;
  PortOpener opener = platform::OpenParallelPort;
};

// One function-local instance, shared by every SENSOR line and by SetSensorPortOpener.
SensorState& Sensors() {
  static SensorState state;
  return state;
}

// Opens the port on first use; each SENSOR without one tries again.
bool EnsurePort() {
  SensorState& s = Sensors();
  if (s.port) return true;
  // A failed open leaves the port empty, so the message is repeated and the open retried on the
  // next SENSOR.
  auto opened = s.opener();
  if (!opened) {
    console::WriteLineAndSpeak("inpout32.dll n\xE3o dispon\xEDvel.");
    return false;
  }
  s.port = std::move(*opened);
  // The baseline is taken once for each opened port, and every scan compares the status lines
  // against it.
  s.baseline = TakeSensorBaseline(*s.port);
  return true;
}

}  // namespace

uint8_t TakeSensorBaseline(platform::PortIo& port) {
  port.Out(platform::kPortControl, 255);
  std::this_thread::sleep_for(1ms);
  port.Out(platform::kPortData, 1);
  std::this_thread::sleep_for(1ms);
  return port.In(platform::kPortStatus);
}

int ScanSensors(platform::PortIo& port, uint8_t baseline) {
  static constexpr uint8_t kLines[] = {0x80, 0x40, 0x20, 0x10};
  int first = 0;
  for (int row = 0; row < 8; ++row) {
    port.Out(platform::kPortControl, 255);
    std::this_thread::sleep_for(1ms);
    port.Out(platform::kPortData, static_cast<uint8_t>(~(0x80 >> row)));
    std::this_thread::sleep_for(1ms);
    const uint8_t changed = port.In(platform::kPortStatus) ^ baseline;
    // Once a switch is found, `first == 0` stops the inner loop, but the remaining rows are still
    // driven. The answer is the lowest closed switch in row order.
    for (int line = 0; line < 4 && first == 0; ++line) {
      if ((changed & kLines[line]) != 0) first = 4 * row + line + 1;
    }
  }
  return first;
}

void SetSensorPortOpener(PortOpener opener) {
  SensorState& s = Sensors();
  // Dropping the port makes the next EnsurePort open it again through the new opener and take a
  // fresh baseline.
  s.port.reset();
  s.opener = opener ? std::move(opener) : PortOpener(platform::OpenParallelPort);
}

bool Sensor(State& state, std::string_view args) {
  // The port is opened before the target is read, so an unusable target still opens it. Without a
  // port the variable gets 0.
  const bool ready = EnsurePort();
  int slot;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  const int first = ready ? ScanSensors(*Sensors().port, Sensors().baseline) : 0;
  state.Variable(slot) = Text(interpreter::Decimal(first));
  return true;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kSensorCommands[] = {
    {"SENSOR", Sensor},
};

interpreter::CommandFamily SensorCommands() {
  return kSensorCommands;
}

}  // namespace commands
