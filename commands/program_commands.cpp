// Programs started from a script. Mode 0 waits for the user to come back: through the
// console window's focus where the console has a window, else until the program ends (in a
// terminal the program gets the terminal meanwhile).
#include "commands/program_commands.hpp"

#include <string>

#include "commands/key_wait.hpp"
#include "console/console.hpp"
#include "console/settings.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_loop.hpp"
#include "platform/files/file_system.hpp"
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
constexpr std::chrono::milliseconds kStopGrace{2000};  // PROCESSO TERMINA: SIGTERM, then SIGKILL
constexpr uint16_t kStopStep = 20;       // ms between looks at a program being stopped

// PROCESSO ESPERA's answers besides an exit status.
constexpr std::string_view kStillRunning = "-1";
constexpr std::string_view kEscapePressed = "-2";
constexpr std::string_view kNotOurs = "-3";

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

// What EXECUTA started: its id for a variable, 0 when nothing started.
struct Started {
  bool ok = false;
  pid_t pid = 0;
};

Started StartedFrom(const platform::Result<platform::StartedChild>& child) {
  return child ? Started{true, child->pid} : Started{};
}

Started StartInFront(std::string_view program, std::string_view parameters, bool keep) {
  platform::Display& display = console::CurrentDisplay();
  const bool lend = !display.HasOwnWindow() && display.LendsTerminal();
  platform::LaunchRequest request{program, parameters};
  request.keep_status = keep;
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
  return StartedFrom(child);
}

Started StartPiped(std::string_view program, std::string_view parameters, bool keep) {
  platform::LaunchRequest request{program, parameters, platform::ChildStreams::kPipes};
  request.documents_allowed = false;
  request.keep_status = keep;
  const auto child = platform::LaunchProgram(request);
  if (child) platform::CurrentPipedProgram().Replace(*child);
  return StartedFrom(child);
}

Started StartProgram(StartMode mode, std::string_view program, std::string_view parameters,
                     bool keep) {
  switch (mode) {
    case StartMode::kWaitForReturn:
      return StartInFront(program, parameters, keep);
    case StartMode::kShown:
    case StartMode::kHidden: {
      platform::LaunchRequest request{program, parameters};
      request.keep_status = keep;
      return StartedFrom(platform::LaunchProgram(request));
    }
    case StartMode::kPiped:
      return StartPiped(program, parameters, keep);
  }
  return {};
}

bool TooLong(std::string_view program, std::string_view parameters) {
  const auto current = platform::CurrentDirectory();
  const std::string folder = platform::HostToScriptPath(current ? *current : std::string());
  return program.size() > kLongestPart || parameters.size() > kLongestPart ||
         folder.size() > kLongestPart;
}

}  // namespace

// EXECUTA command [$id] [&|&&|&&&]. With the variable, the program leads its own process
// group (a detached one's session does), its end is kept for PROCESSO, and a start that
// fails leaves "0" in the variable instead of failing the line.
bool Executa(State& state, std::string_view args) {
  const StartMode mode = TakeMode(args);
  Text command;
  if (!interpreter::TakeOperand(state, args, command)) return false;
  int slot = -1;
  if (!args.empty() && (args[0] != '$' || !interpreter::TakeTarget(state, args, slot))) return false;
  if (!args.empty()) return false;
  const bool keep = slot >= 0;
  if (keep) state.Variable(slot) = Text("0");
  std::string_view program, parameters;
  SplitProgram(command.view(), program, parameters);
  if (TooLong(program, parameters)) {
    console::WriteLineAndSpeak(
        "O programa, os par\xE2metros ou a pasta passam de 511 caracteres: nada foi iniciado.");
    return keep;
  }
  console::WaitForSilence();
  const Started started = StartProgram(mode, program, parameters, keep);
  if (!keep) return started.ok;
  if (started.ok) state.Variable(slot) = Text::Number(started.pid);
  return true;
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

namespace {

// PROCESSO ESPERA id ms $var: the exit status, or what kept the wait from seeing it.
bool WaitForProgram(State& state, std::string_view args) {
  int32_t id = 0, limit = 0;
  int slot = 0;
  if (!interpreter::TakeIntegerOperand(state, args, id) ||
      !interpreter::TakeIntegerOperand(state, args, limit) || limit < 0 ||
      !interpreter::TakeTarget(state, args, slot) || !args.empty()) {
    return false;
  }
  auto answer = [&](std::string_view text) {
    state.Variable(slot) = Text(text);
    return true;
  };
  const pid_t pid = id;
  auto ended = [pid] {
    return platform::ChildOutcomeOf(pid).kind != platform::ChildOutcome::Kind::kRunning;
  };
  // 0 only looks: keys typed ahead stay for whoever reads them next.
  if (limit > 0) {
    const WaitEnd end = WaitAnsweringKeys(ended, std::chrono::milliseconds(limit));
    if (end == WaitEnd::kEscape) return answer(kEscapePressed);
  }
  const platform::ChildOutcome outcome = platform::ChildOutcomeOf(pid);
  switch (outcome.kind) {
    case platform::ChildOutcome::Kind::kRunning:
      return answer(kStillRunning);
    case platform::ChildOutcome::Kind::kUnknown:
      return answer(kNotOurs);
    case platform::ChildOutcome::Kind::kEnded:
      break;
  }
  state.Variable(slot) = Text::Number(outcome.code);
  return true;
}

// Waits up to `limit` for the program and what it left in its group to end.
bool WaitForGroupEnd(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (platform::ChildOrGroupAlive(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    console::WaitPumping(kStopStep);
  }
  return true;
}

// PROCESSO TERMINA id: asked to stop, then forced after 2 s. A program that is no longer
// running (or was never one of ours) needs nothing.
bool StopProgram(State& state, std::string_view args) {
  int32_t id = 0;
  if (!interpreter::TakeIntegerOperand(state, args, id) || !args.empty()) return false;
  const pid_t pid = id;
  if (pid <= 0 || platform::ChildOutcomeOf(pid).kind == platform::ChildOutcome::Kind::kUnknown) {
    return true;
  }
  if (!platform::StopChild(pid, platform::StopWay::kAsk)) return true;
  if (WaitForGroupEnd(pid, kStopGrace)) return true;
  (void)platform::StopChild(pid, platform::StopWay::kForce);  // it may have ended meanwhile
  WaitForGroupEnd(pid, kStopGrace);
  return true;
}

}  // namespace

bool Processo(State& state, std::string_view args) {
  if (interpreter::TakeKeyword(args, "ESPERA")) return WaitForProgram(state, args);
  if (interpreter::TakeKeyword(args, "TERMINA")) return StopProgram(state, args);
  return false;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kProgramCommands[] = {
    {"EXECUTA", Executa},
    {"PROCESSO", Processo},
    {"EXISTEPROG", ExisteProg},
    {"ENVIACMD", EnviaCmd},
    {"CMD", Cmd},
};

interpreter::CommandFamily ProgramCommands() { return kProgramCommands; }

}  // namespace commands
