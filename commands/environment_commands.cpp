// SINTCONFIG and HANDLE.
#include "commands/environment_commands.hpp"

#include <string>

#include "console/console.hpp"
#include "console/settings.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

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

bool Handle(State& state, std::string_view args) {
  int slot;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  state.Variable(slot) = Text(std::to_string(console::ConsoleWindowHandle()));
  return true;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kEnvironmentCommands[] = {
    {"SINTCONFIG", Sintconfig},
    {"HANDLE", Handle},
};

interpreter::CommandFamily EnvironmentCommands() {
  return kEnvironmentCommands;
}

}  // namespace commands
