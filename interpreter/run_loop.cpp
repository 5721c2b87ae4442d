// The run loop: the stored lines one after the other until the end, a failure or TERMINA.
#include "interpreter/run_loop.hpp"

#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "interpreter/decoded_line.hpp"
#include "platform/process/end_signals.hpp"

namespace interpreter {

Outcome RunProgram(State& state) {
  state.current_line = 1;
  state.run_failure = state.stop_request = false;
  state.command_word.clear();
  state.return_depth = 0;
  state.check_status = 0;
  IndexLabels(state);
  state.decoded.clear();
  if (!state.plain_reading) state.decoded.resize(static_cast<size_t>(state.line_count));
  while (state.current_line <= state.line_count && !state.stop_request && !state.run_failure) {
    ExecuteStoredLine(state, state.current_line);
    // A script that computes without waiting still hears a signal that asks it to end.
    if (platform::EndSignalReceived() != 0) console::PumpAllMessages();
    if (!state.stop_request && !state.run_failure) ++state.current_line;
  }
  state.decoded.clear();
  state.line_count = 0;
  return Outcome{state.run_failure, state.current_line};
}

bool Debug(State& state, std::string_view args) {
  if (args == "-" || (!args.empty() && args[0] == 'N')) {
    state.debug = false;
    console::WriteLineAndSpeak("Debug desligado");
  } else {
    state.debug = true;
    console::WriteLineAndSpeak("Debug ligado");
  }
  return true;
}

// The keywords of this family.
constexpr CommandEntry kRunLoopCommands[] = {
    {"DEBUG", Debug},
};

CommandFamily RunLoopCommands() {
  return kRunLoopCommands;
}

}  // namespace interpreter
