// ESCREVE and the channel form of LE: write joined pieces to the console (and speak them) or
// to a channel, and read a line from a channel.
#include "interpreter/write_commands.hpp"

#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

bool FailFileChannel() {
  console::WriteLineAndSpeak(kFileErrorMessage);
  return false;
}

}  // namespace

// LE #n var: the next line of the channel. A channel that is not open fails like ESCREVE
// does on one, instead of reading from nothing.
bool ReadChannelLine(State& state, std::string_view args) {
  int channel, slot;
  if (!TakeChannel(args, channel)) return false;
  if (args.empty()) return FailFileChannel();
  if (!TakeTarget(state, args, slot)) return false;
  Channel* open = state.channels[channel].get();
  if (open == nullptr) return FailFileChannel();
  std::string line;
  state.check_status = open->ReadLine(line);
  state.Variable(slot) = Text::Own(std::move(line));
  return true;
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
constexpr CommandEntry kConsoleCommands[] = {
    {"ESCREVE", Escreve},
};

CommandFamily ConsoleCommands() { return kConsoleCommands; }

}  // namespace interpreter
