// SINTCONFIG, SENSOR and HANDLE.
#include "commands/environment_commands.hpp"

#include <chrono>
#include <string>
#include <thread>

#include "console/console.hpp"
#include "console/settings.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

// ---- SINTCONFIG

// Settings values may be signed ("-5" for a slow engine rate); absent or not a number is 0,
// which the speech front takes as its default.
int SettingValue(std::string_view section, std::string_view key) {
  int32_t value = 0;
  const std::string text = console::ReadSetting(section, key);
  return interpreter::ParseIntegerText(interpreter::Trim(text), value) ? value : 0;
}

// An operand of SINTCONFIG: "-1" reads the setting; any other value must be integer text.
bool TakeTuning(State& state, std::string_view& args, std::string_view section,
                std::string_view key, int& value) {
  int32_t number;
  if (!interpreter::TakeIntegerOperand(state, args, number)) return false;
  value = number == -1 ? SettingValue(section, key) : number;
  return true;
}

bool ModeFromSettings() {
  const std::string sapi = console::ReadSetting("TRADUTOR", "SAPI");
  return !sapi.empty() && (sapi[0] == 'S' || sapi[0] == 's');
}

// ---- SENSOR

using namespace std::chrono_literals;

struct SensorState {
  std::unique_ptr<platform::PortIo> port;
  uint8_t baseline = 0;
  PortOpener opener = platform::OpenParallelPort;
};

SensorState& Sensors() {
  static SensorState state;
  return state;
}

// Opens the port on first use; each SENSOR without one tries again.
bool EnsurePort() {
  SensorState& s = Sensors();
  if (s.port) return true;
  auto opened = s.opener();
  if (!opened) {
    console::WriteLineAndSpeak("inpout32.dll n\xE3o dispon\xEDvel.");
    return false;
  }
  s.port = std::move(*opened);
  s.baseline = TakeSensorBaseline(*s.port);
  return true;
}

}  // namespace

bool Sintconfig(State& state, std::string_view args) {
  int32_t mode;
  int rate, type, voice, voice_rate, pitch;
  if (!interpreter::TakeIntegerOperand(state, args, mode) ||
      !TakeTuning(state, args, "tradutor", "VELOCIDADE", rate) ||
      !TakeTuning(state, args, "servfala", "TIPOSAPI", type) ||
      !TakeTuning(state, args, "servfala", "VOZ", voice) ||
      !TakeTuning(state, args, "servfala", "VELOCIDADE", voice_rate) ||
      !TakeTuning(state, args, "servfala", "TOM", pitch)) {
    return false;
  }
  if (mode < 0 || mode > 2) return false;
  const bool engine = mode == 2 ? ModeFromSettings() : mode == 1;
  console::ReconfigureSpeech(rate,
                             engine ? console::EngineUse::kEngine : console::EngineUse::kBuiltIn,
                             type, pitch, voice_rate, voice);
  return true;
}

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
    for (int line = 0; line < 4 && first == 0; ++line) {
      if ((changed & kLines[line]) != 0) first = 4 * row + line + 1;
    }
  }
  return first;
}

void SetSensorPortOpener(PortOpener opener) {
  SensorState& s = Sensors();
  s.port.reset();
  s.opener = opener ? std::move(opener) : PortOpener(platform::OpenParallelPort);
}

bool Sensor(State& state, std::string_view args) {
  const bool ready = EnsurePort();
  int slot;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  const int first = ready ? ScanSensors(*Sensors().port, Sensors().baseline) : 0;
  state.Variable(slot) = Text(interpreter::Decimal(first));
  return true;
}

bool Handle(State& state, std::string_view args) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  state.Variable(slot) = Text(std::to_string(console::ConsoleWindowHandle()));
  return true;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kEnvironmentCommands[] = {
    {"SINTCONFIG", Sintconfig},
    {"SENSOR", Sensor},
    {"HANDLE", Handle},
};

interpreter::CommandFamily EnvironmentCommands() {
  return kEnvironmentCommands;
}

}  // namespace commands
