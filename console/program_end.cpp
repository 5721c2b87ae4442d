// The program's end: the hooks registered for it, the screen dump, closing the window and
// the exit procedure. Reached once, whichever way comes first.
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/console_state.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/process/end_signals.hpp"
#include "platform/text/codepage.hpp"

namespace console {
namespace {

struct EndState {
  std::vector<std::function<void()>> hooks;
  bool finished = false;
  int exit_status = 0;     // what closing the window ends the program with
  int pending_signal = 0;  // a signal that came while the hooks ran: the end is its
};

EndState& End() {
  return ConsolePart<EndState>();
}

void WriteScreenDump() {
  const char* path = std::getenv("ORAVEN_SCREEN_DUMP");
  if (path == nullptr || *path == '\0') return;
  std::string dump;
  const ConsoleGrid& grid = State().grid;
  for (int row = 0; row < kRows; ++row) {
    std::string_view text = grid.RowView(row);
    const size_t last = text.find_last_not_of(' ');
    text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    dump += platform::Cp1252ToUtf8(text) + '\n';
  }
  (void)platform::WriteWholeFile(path, dump);  // the program ends either way
}

// Hooks, then the dump; later calls do nothing.
void FinishProgram() {
  EndState& end = End();
  if (end.finished) return;
  end.finished = true;
  for (auto hook = end.hooks.rbegin(); hook != end.hooks.rend(); ++hook) (*hook)();
  if (State().display) State().display->Release();  // the terminal is back before the dump
  WriteScreenDump();
  if (end.pending_signal != 0) platform::DieOfSignal(end.pending_signal);
}

}  // namespace

void CloseConsole() {
  ConsoleState& s = State();
  if (s.window_created && s.display) s.display->ShowCaret(false);
  if (Hooks().closing) Hooks().closing();
  s.window_created = false;
  FinishProgram();
  std::exit(End().exit_status);
}

void SetExitStatus(int status) {
  End().exit_status = status;
}

void EndOnSignal(int signal) {
  platform::NoteEndStarted();
  if (End().finished) {
    // Pumped by an end that is under way: it finishes first, then dies of the signal.
    End().pending_signal = signal;
    return;
  }
  ConsoleState& s = State();
  if (s.window_created && s.display) s.display->ShowCaret(false);
  if (Hooks().closing) Hooks().closing();
  s.window_created = false;
  FinishProgram();
  platform::DieOfSignal(signal);
}

void RunExitProcedure() {
  ConsoleState& s = State();
  if (s.window_created) {
    s.title = "Programa terminado";
    s.display->SetTitle(s.title);
    s.break_enabled = false;
  }
  FinishProgram();
}

void AtProgramEnd(std::function<void()> hook) {
  End().hooks.push_back(std::move(hook));
}

bool BreakEnabled() {
  return State().break_enabled;
}

}  // namespace console
