// Start-up, run and end-of-run report, common to every program built on the interpreter.
#include "interpreter/entry.hpp"

#include <cstdlib>

#include "console/console.hpp"
#include "console/console_setup.hpp"
#include "console/keyboard.hpp"
#include "console/settings.hpp"
#include "console/speech_front.hpp"
#include "interpreter/run_end.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/state.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/process/end_signals.hpp"

namespace interpreter {
namespace {

// A shell sees a run that ended in a run error as failed, as it sees a refused script.
constexpr int kRunErrorExit = 1;

// Tries the default scripts folder as current folder and comes back: a folder that cannot
// be entered is ignored, and the run keeps the folder the program was started in.
void VisitDefaultFolder() {
  std::string folder = console::ReadSetting("ROTALINO", "DIRDEFAULT");
  if (folder.empty()) folder = "c:\\telmar\\scripts";
  const auto remembered = platform::CurrentDirectory();
  if (!remembered) return;
  if (platform::ChangeDirectory(platform::MapPath(folder))) {
    (void)platform::ChangeDirectory(*remembered);
  }
}

void ReportOutcome(const State& state, const Outcome& outcome) {
  if (!outcome.failed) {
    if (!state.silent_end) console::Speak("Fim do script");
    return;
  }
  // Closing the window instead of pressing Enter still ends the program as failed.
  console::SetExitStatus(kRunErrorExit);
  // TELA MINIMIZADA may have hidden the window the report is read in.
  console::SetConsoleWindowState(platform::WindowState::kRestored);
  console::Speak("Erro de execu\xE7\xE3o na linha ");
  console::WriteNumberAndSpeak(outcome.line);
  console::WriteLineEnd();
  if (!state.failure_reason.empty()) console::WriteLineAndSpeak(state.failure_reason + ".");
  console::WriteLineAndSpeak("Tecle Enter.");
  console::ReadRawLine();
}

}  // namespace

void RunEntry(std::string_view title, std::span<const std::string_view> lines,
              std::vector<std::string> params) {
  // Before the console opens, so that the terminal's own guard hands these signals on to us.
  platform::CatchEndSignals();
  // The program's console. Static, so that it is destroyed at exit, after the end procedure,
  // and a terminal display gives the terminal back however the program ends.
  static console::Console console;
  State& state = Interpreter();
  ResetState(state);
  state.params = std::move(params);
  // The reference path for the differential tests: every line re-read from its text.
  const char* plain = std::getenv("ORAVEN_PLAIN_READING");
  state.plain_reading = plain != nullptr && std::string_view(plain) == "1";
  console::StartSpeech(0, console::ReadSetting("ROTALINO", "DIRROTALINO"));
  console::ClearScreen();
  VisitDefaultFolder();
  console::SetWindowTitle(title);
  int number = 0;
  for (std::string_view line : lines) StoreLine(state, line, ++number);
  // Text written to channels reaches its files however the program ends: at the end of the
  // run, and from the console's end hooks when the user closes the window during it.
  console::AtProgramEnd([&state] { RunEndHooks(state); });
  const Outcome outcome = RunProgram(state);
  RunEndHooks(state);
  ReportOutcome(state, outcome);
  console::EndSpeech();  // an engine speaks on its own: the last words must be heard
  console::RunExitProcedure();
  std::exit(outcome.failed ? kRunErrorExit : 0);
}

void SpeakRefusal(std::string_view message) {
  console::StartSpeech(0, console::ReadSetting("ROTALINO", "DIRROTALINO"));
  console::Speak(message);
  console::EndSpeech();
}

}  // namespace interpreter
