// Programs started from a script. Mode 0 waits for the user to come back: through the
// console window's focus where the console has a window, else until the program ends (in a
// terminal the program gets the terminal meanwhile).
#include "commands/program_commands.hpp"

#include <filesystem>
#include <string>

#include "console/console.hpp"
#include "console/settings.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_loop.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/process/piped_program.hpp"
#include "platform/process/process_list.hpp"
#include "platform/process/program_launch.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

constexpr size_t kLongestPart = 511;     // program, parameters and folder, each
constexpr uint16_t kFocusPoll = 100;     // ms between looks at the focus
constexpr int kRoundsToLeave = 50;       // looks for the console losing the focus
constexpr int kDefaultReturnWait = 1000;  // TEMPOESPERAPROGVOLTAR outside 0..1000
constexpr uint16_t kPipeSettle = 100;    // ms before a line goes to the piped program

// Removes every "&" at the end, trimming after each; their count is the mode.
StartMode TakeMode(std::string_view& args) {
  int count = 0;
  while (interpreter::TakeTrailingAmpersand(args)) ++count;
  return count > 3 ? StartMode::kShown : static_cast<StartMode>(count);
}

// Program and parameters: a leading quoted program ends at the next quote (none: all of it is
// the program); otherwise the program ends at the first blank.
void SplitProgram(std::string_view command, std::string_view& program,
                  std::string_view& parameters) {
  parameters = {};
  if (!command.empty() && command.front() == '"') {
    command.remove_prefix(1);
    const size_t quote = command.find('"');
    program = command.substr(0, quote);
    if (quote != std::string_view::npos) parameters = interpreter::Trim(command.substr(quote + 1));
    return;
  }
  const size_t blank = command.find(' ');
  program = command.substr(0, blank);
  if (blank != std::string_view::npos) parameters = command.substr(blank + 1);
}

void WaitForSilence() {
  while (console::SpeechBusy()) console::WaitMessage();
}

int ReturnWait() {
  int32_t milliseconds = 0;
  const std::string setting = console::ReadSetting("ORAVEN", "TEMPOESPERAPROGVOLTAR");
  if (!interpreter::ParseIntegerText(interpreter::Trim(setting), milliseconds) ||
      milliseconds < 0 || milliseconds > kDefaultReturnWait) {
    return kDefaultReturnWait;
  }
  return milliseconds;
}

// The user went to the program's window (or it never showed one) and came back.
void WaitForFocusToReturn() {
  for (int round = 0; round < kRoundsToLeave && console::ConsoleHasFocus(); ++round) {
    console::WaitPumping(kFocusPoll);
  }
  while (!console::ConsoleHasFocus()) console::WaitPumping(kFocusPoll);
}

void WaitForEnd(pid_t pid) {
  while (platform::ChildRunning(pid)) console::WaitPumping(kFocusPoll);
}

bool StartInFront(std::string_view program, std::string_view parameters) {
  platform::Display& display = console::CurrentDisplay();
  const bool lend = !display.HasOwnWindow() && display.LendsTerminal();
  platform::LaunchRequest request{program, parameters};
  if (lend) {
    request.streams = platform::ChildStreams::kInherit;
    request.session = platform::ChildSession::kSame;
    display.LendTerminal();
  }
  const auto child = platform::LaunchProgram(request);
  if (display.HasOwnWindow()) {
    WaitForFocusToReturn();
  } else if (child) {
    WaitForEnd(child->pid);
  }
  if (lend) {
    display.TakeTerminalBack();
    console::RepaintConsole();
  }
  console::WaitPumping(static_cast<uint16_t>(ReturnWait()));
  return child.ok();
}

bool StartPiped(std::string_view program, std::string_view parameters) {
  platform::LaunchRequest request{program, parameters, platform::ChildStreams::kPipes};
  request.documents_allowed = false;
  const auto child = platform::LaunchProgram(request);
  if (!child) return false;
  platform::CurrentPipedProgram().Replace(*child);
  return true;
}

bool TooLong(std::string_view program, std::string_view parameters) {
  std::error_code error;
  const std::string folder =
      platform::HostToScriptPath(std::filesystem::current_path(error).string());
  return program.size() > kLongestPart || parameters.size() > kLongestPart ||
         folder.size() > kLongestPart;
}

}  // namespace

bool Executa(State& state, std::string_view args) {
  const StartMode mode = TakeMode(args);
  Text command;
  if (!interpreter::TakeOperand(state, args, command) || !args.empty()) return false;
  std::string_view program, parameters;
  SplitProgram(command.view(), program, parameters);
  if (TooLong(program, parameters)) {
    console::WriteLineAndSpeak(
        "O programa, os par\xE2metros ou a pasta passam de 511 caracteres: nada foi iniciado.");
    return false;
  }
  WaitForSilence();
  switch (mode) {
    case StartMode::kWaitForReturn:
      return StartInFront(program, parameters);
    case StartMode::kShown:
    case StartMode::kHidden:
      return platform::LaunchProgram({program, parameters}).ok();
    case StartMode::kPiped:
      return StartPiped(program, parameters);
  }
  return false;
}

bool ExisteProg(State& state, std::string_view args) {
  Text name;
  int slot = 0;
  if (!interpreter::TakeOperand(state, args, name)) name = Text();
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  state.Variable(slot) =
      Text(platform::ProgramRunning(interpreter::Trim(name.view())) ? "1" : "0");
  return true;
}

bool EnviaCmd(State& state, std::string_view args) {
  Text text;
  if (!interpreter::TakeOperand(state, args, text)) return false;
  console::WaitPumping(kPipeSettle);
  platform::CurrentPipedProgram().Send(text.view());
  return true;
}

bool Cmd(State& state, std::string_view args) {
  Text text;
  if (!interpreter::TakeOperand(state, args, text) || !args.empty()) return false;
  return interpreter::ExecuteCommandText(state, text.view());
}

// The keywords of this family.
constexpr interpreter::CommandEntry kProgramCommands[] = {
    {"EXECUTA", Executa},
    {"EXISTEPROG", ExisteProg},
    {"ENVIACMD", EnviaCmd},
    {"CMD", Cmd},
};

interpreter::CommandFamily ProgramCommands() { return kProgramCommands; }

}  // namespace commands
