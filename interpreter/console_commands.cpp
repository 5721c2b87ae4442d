// ESCREVE and LE: write joined pieces to the console (and speak them) or to a channel, and
// read lines and keys from the console or a channel.
#include "interpreter/console_commands.hpp"

#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// Waits until speech has ended; a key press ends it at once.
void WaitForSpeechEnd() {
  while (console::SpeechBusy()) {
  }
}

bool FailFileChannel() {
  console::WriteLineAndSpeak(kFileErrorMessage);
  return false;
}

// What LE reads, as the words at the front of its argument text select it.
enum class LeMode { kSpoken, kEdit, kMute, kPassword };
enum class LeInput { kLine, kKey };

struct LeForm {
  LeMode mode = LeMode::kSpoken;
  LeInput input = LeInput::kLine;
  bool modifiers = false;  // "TECLA": key codes carry the Shift, Ctrl and Alt flags
};

// The console forms of LE read through the keyboard layer, which this build does not offer
// yet; they answer as a command that cannot run.
bool ReadConsoleLine(State&, std::string_view) {
  return false;
}
bool WaitKeyAndDiscard() {
  return false;
}
bool ReadMousePosition(State&, std::string_view) {
  return false;
}
bool ReadChildOutput(State&, std::string_view) {
  return false;
}
bool ReadFromConsole(State&, std::string_view, const LeForm&) {
  return false;
}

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

// Takes the first mode word at the front of `args`; the order is the language's.
LeMode TakeModeWord(std::string_view& args) {
  static constexpr struct {
    std::string_view word;
    LeMode mode;
  } kWords[] = {{"EDITA", LeMode::kEdit}, {"MUDO", LeMode::kMute}, {"SENHA", LeMode::kPassword}};
  for (const auto& w : kWords) {
    if (StartsWithFolded(args, w.word)) {
      args.remove_prefix(w.word.size());
      return w.mode;
    }
  }
  return LeMode::kSpoken;
}

// Steps after "TECLA": a final "&" asks for a key, then a channel, CONSOLE or a mode word.
bool LeKeyOrMode(State& state, std::string_view args, LeForm form) {
  args = Trim(args);
  if (TakeTrailingAmpersand(args)) form.input = LeInput::kKey;
  if (args.empty()) return WaitKeyAndDiscard();
  if (args[0] == '#') return ReadChannelLine(state, args);
  if (StartsWithFolded(args, "CONSOLE ")) return ReadChildOutput(state, args.substr(8));
  form.mode = TakeModeWord(args);
  return ReadFromConsole(state, Trim(args), form);
}

}  // namespace

// The forms are recognised in this order: no argument, mouse, "TECLA", a final "&", a mode
// word or channel at the front, then the target.
bool Le(State& state, std::string_view args) {
  state.check_status = 0;
  args = Trim(args);
  if (args.empty()) return ReadConsoleLine(state, args);
  if (StartsWithFolded(args, "MOUSE ") || StartsWithFolded(args, "RATO ")) {
    return ReadMousePosition(state, args);
  }
  LeForm form;
  const std::string folded = UpperText(args);
  if (const size_t at = folded.find("TECLA "); at != std::string::npos) {
    form.modifiers = true;
    form.input = LeInput::kKey;
    std::string rest(args.substr(0, at));
    rest.append(args.substr(at + 6));
    return LeKeyOrMode(state, rest, form);
  }
  return LeKeyOrMode(state, args, form);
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
  WaitForSpeechEnd();
  return true;
}

}  // namespace interpreter
