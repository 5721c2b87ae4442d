// LE: reading lines, keys and the mouse position from the console, and lines from channels,
// into variables.
#include "interpreter/read_commands.hpp"

#include <string>

#include "console/console.hpp"
#include "console/field_editor.hpp"
#include "console/key_echo.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "interpreter/write_commands.hpp"
#include "interpreter/readers.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/process/piped_program.hpp"

namespace interpreter {
namespace {

constexpr int kEditLimit = 1024;

void Store(State& state, int slot, std::string_view value) {
  state.Variable(slot) = Text(value);
}

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The hidden line leaves no trace: its characters are shown as blanks in attribute 0, so
// neither the eye nor anything that reads the screen back (review, braille, a screen reader
// in the terminal) finds the secret.
std::string ReadHiddenLine() {
  const uint8_t attribute = console::CurrentAttribute();
  console::SetCurrentAttribute(0);
  const std::string line = console::ReadRawLine(128, console::RawEcho::kMasked);
  console::SetCurrentAttribute(attribute);
  return WithoutLineEnd(line);
}

std::string ReadLineIn(State& state, ReadMode mode, const Text& current) {
  switch (mode) {
    case ReadMode::kSilent:
      return WithoutLineEnd(console::ReadRawLine());
    case ReadMode::kHidden:
      return ReadHiddenLine();
    case ReadMode::kEdit: {
      std::string text = current.str();
      const uint8_t key =
          console::EditField(text, console::CursorColumn(), console::CursorRow(), kEditLimit);
      // Esc gives the empty text, as a blanked field does; the check status tells them apart
      // so that a script can keep the old value when the user gave up.
      if (key != 27) return text;
      state.check_status = 1;
      return std::string();
    }
    case ReadMode::kSpoken:
      break;
  }
  return console::ReadLine();
}

std::string ReadKeyIn(ReadMode mode, KeyFlags flags) {
  const bool silent = mode == ReadMode::kSilent || mode == ReadMode::kHidden;
  const uint8_t byte = silent ? console::ReadKeyByte() : console::ReadKeyEchoed();
  const int64_t modifiers = console::ReadKeyModifiers();
  const uint8_t code = byte == 0 ? console::ReadKeyByte() : 0;
  return KeyCodeText(byte, code, modifiers, flags);
}

// The "CONSOLE " form stores what the piped program (EXECUTA with "&&&") has written since
// the last look, without waiting for more.
bool ReadChildOutput(State& state, std::string_view args) {
  int slot = 0;
  if (!TakeTarget(state, args, slot)) return false;
  Store(state, slot, platform::CurrentPipedProgram().TakePendingOutput());
  return true;
}

// Removes the first "TECLA " from the folded text; true when there was one.
bool TakeKeyWord(std::string_view& args, std::string& storage) {
  const std::string folded = UpperText(args);
  const size_t at = folded.find("TECLA ");
  if (at == std::string::npos) return false;
  storage = std::string(args.substr(0, at)) + std::string(args.substr(at + 6));
  args = Trim(storage);
  if (args.empty() || args.back() != '&') {
    storage = std::string(args) + " &";
    args = storage;
  }
  return true;
}

}  // namespace

std::string KeyCodeText(uint8_t byte, uint8_t extended_code, int64_t modifiers, KeyFlags flags) {
  std::string text;
  if (flags == KeyFlags::kWith) {
    text += (modifiers & platform::kShift) != 0 ? '1' : '0';
    text += (modifiers & platform::kCtrl) != 0 ? '1' : '0';
    text += (modifiers & platform::kAlt) != 0 ? '1' : '0';
  }
  if (byte == 0) return text + "#0#" + std::to_string(extended_code);
  if (byte < 32 || flags == KeyFlags::kWith) return text + "#" + std::to_string(byte);
  return text + static_cast<char>(byte);
}

bool ReadIntoTarget(State& state, std::string_view args, ReadMode mode, ReadWhat what,
                    KeyFlags flags) {
  int slot = 0;
  if (!TakeTarget(state, args, slot)) return false;  // text after the target is ignored
  const std::string value =
      what == ReadWhat::kKey ? ReadKeyIn(mode, flags)
                             : ReadLineIn(state, mode, state.Variable(slot));
  Store(state, slot, value);
  return true;
}

bool ReadMousePosition(State& state, std::string_view args) {
  args = Trim(args);
  auto origin = platform::PointerOrigin::kWindow;
  if (StartsWithFolded(args, "TELA")) {
    args = Trim(args.substr(4));
    origin = platform::PointerOrigin::kScreen;
  }
  int x_slot = 0;
  int y_slot = 0;
  if (!TakeTarget(state, args, x_slot) || !TakeTarget(state, args, y_slot)) return false;
  auto position = console::CurrentDisplay().PointerPosition(origin);
  if (!position) {
    // A console without a window of its own (a terminal, none at all) reads the desktop's
    // pointer when an X server answers; it has no window to count from but the screen.
    if (const auto pointer = platform::OpenDesktop()->PointerPosition()) {
      position = platform::Point{pointer->x, pointer->y};
    }
  }
  Store(state, x_slot, std::to_string(position ? position->x : 0));
  Store(state, y_slot, std::to_string(position ? position->y : 0));
  return args.empty();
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
  // The line goes through a buffer kept from read to read: the value then costs one copy.
  state.check_status = open->ReadLine(state.line_buffer);
  state.Variable(slot) = Text(state.line_buffer);
  return true;
}

// The forms in the order they are recognised.
bool Le(State& state, std::string_view args) {
  state.check_status = 0;
  args = Trim(args);
  if (args.empty()) {
    console::ReadRawLine();
    return true;
  }
  if (StartsWithFolded(args, "MOUSE ") || StartsWithFolded(args, "RATO ")) {
    return ReadMousePosition(state, args.substr(5));
  }
  std::string storage;
  const KeyFlags flags = TakeKeyWord(args, storage) ? KeyFlags::kWith : KeyFlags::kWithout;
  const ReadWhat what = TakeTrailingAmpersand(args) ? ReadWhat::kKey : ReadWhat::kLine;
  args = Trim(args);
  if (args.empty()) {
    if (console::ReadKeyByte() == 0) console::ReadKeyByte();  // an extended key is one key
    return true;
  }
  ReadMode mode = ReadMode::kSpoken;
  if (args[0] == '#') {
    return ReadChannelLine(state, args);
  } else if (StartsWithFolded(args, "EDITA")) {
    mode = ReadMode::kEdit, args.remove_prefix(5);
  } else if (StartsWithFolded(args, "CONSOLE ")) {
    return ReadChildOutput(state, args.substr(8));
  } else if (StartsWithFolded(args, "MUDO")) {
    mode = ReadMode::kSilent, args.remove_prefix(4);
  } else if (StartsWithFolded(args, "SENHA")) {
    mode = ReadMode::kHidden, args.remove_prefix(5);
  }
  return ReadIntoTarget(state, Trim(args), mode, what, flags);
}


// The keywords of this family.
constexpr CommandEntry kReadCommands[] = {
    {"LE", Le},
    {"L\xCA", Le},
};

CommandFamily ReadCommands() { return kReadCommands; }

}  // namespace interpreter
