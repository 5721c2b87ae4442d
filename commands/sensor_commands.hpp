// SENSOR: a switch matrix on the parallel port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"
#include "platform/parport/port_io.hpp"

namespace commands {

bool Sensor(interpreter::State& state, std::string_view args);
// The matrix: row i (0..7) is driven low on the data lines while the others stay high, and
// the status lines 0x80, 0x40, 0x20 and 0x10 that differ from the baseline are the closed
// switches 4i + 1 to 4i + 4. Answers the first closed switch (1..32), or 0.
uint8_t TakeSensorBaseline(platform::PortIo& port);
int ScanSensors(platform::PortIo& port, uint8_t baseline);

// Where SENSOR gets its port (the host's parallel port unless a test gives another); the port
// already open is dropped, so the next SENSOR opens it anew and takes a new baseline.
using PortOpener = std::function<platform::Result<std::unique_ptr<platform::PortIo>>()>;
void SetSensorPortOpener(PortOpener opener);

interpreter::CommandFamily SensorCommands();

}  // namespace commands
