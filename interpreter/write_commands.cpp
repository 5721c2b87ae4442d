// ESCREVE: write joined pieces to the console (and speak them) or to a channel.
#include "interpreter/write_commands.hpp"

#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {

bool FailFileChannel() {
  console::WriteLineAndSpeak(kFileErrorMessage);
  return false;
}

bool Escreve(State& state, std::string_view args) {
  state.check_status = 0;
  const bool line_end = !TakeTrailingAmpersand(args);
  int channel = -1;
  bool mute = false;
  if (!args.empty() && args[0] == '#') {
    args.remove_prefix(1);
    if (args.empty() || args[0] < '0' || args[0] > '9') return FailFileChannel();
    channel = args[0] - '0';
    args.remove_prefix(1);
  } else if (StartsWithFolded(args, "MUDO")) {
    args.remove_prefix(4);
    mute = true;
  }
  args = Trim(args);
  Text text;
  const bool has_text = !args.empty();
  if (has_text) TakePieces(state, args, text);
  if (channel >= 0) {
    Channel* open = state.channels[channel].get();
    if (open == nullptr) return FailFileChannel();
    state.check_status = open->Write(text.view(), line_end || !has_text);
  } else if (!has_text) {
    console::WriteLineEnd();
  } else {
    console::WriteText(text.view());
    if (line_end) console::WriteLineEnd();
    if (!mute) console::Speak(text.view());
  }
  if (!args.empty()) return false;  // text left over after the pieces: fail after writing
  console::WaitForSilence();
  return true;
}


// The keywords of this family.
constexpr CommandEntry kWriteCommands[] = {
    {"ESCREVE", Escreve},
};

CommandFamily WriteCommands() { return kWriteCommands; }

}  // namespace interpreter
