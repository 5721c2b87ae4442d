// Keys, clicks, the clipboard and windows of other programs. Each command opens the desktop
// for itself; without one (no X server) keys and clicks go nowhere and do not fail, and the
// console is the only window.
#include "commands/desktop_commands.hpp"

#include <cstdint>
#include <string>

#include "console/clipboard.hpp"
#include "console/console.hpp"
#include "console/foreground_window.hpp"
#include "interpreter/readers.hpp"
#include "platform/desktop/desktop.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;
using platform::Desktop;

constexpr uint16_t kTypingPause = 100;  // ms after each typed character and key combination
// Pause ACIONA uses when its operand is a single character, both between a key's press and release
// and after it.
constexpr uint16_t kQuickPause = 1;     // ACIONA with one character
constexpr int kFrameWidth = 4;          // the sizing frame of a window, left of its client area
// Added to the y coordinate of a window-relative click, as kFrameWidth is added to x.
constexpr int kFrameTop = 4;
// Bytes of a window title that JANELA compares; longer titles are cut first, so text past this
// point never matches.
constexpr size_t kJanelaTitleRoom = 143;
// Most bytes of a window title that CAPTURA stores.
constexpr size_t kCapturaRoom = 254;
// Most bytes CAPTURA CAMPO reads back from the clipboard after copying the field.
constexpr size_t kFieldClipboardRoom = 255;
// Most bytes TRANSFERE PARA takes from the clipboard into a variable.
constexpr size_t kTransfereRoom = 1024;

// Windows virtual keys the commands name.
enum VirtualKey : int {
  // KeyForVirtualKey maps each value to the desktop's own key code; a value it finds no key for
  // makes the press send nothing.
  kVkBackspace = 8,
  kVkTab = 9,
  kVkEnter = 13,
  kVkEscape = 27,
  kVkPageUp = 33,
  kVkPageDown = 34,
  kVkEnd = 35,
  kVkHome = 36,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkSnapshot = 44,
  kVkInsert = 45,
  kVkDelete = 46,
  kVkF1 = 112,
};

// Every pause goes through the console's pumping wait rather than a plain sleep.
void Pause(uint16_t milliseconds) { console::WaitPumping(milliseconds); }

// One key event; the console's own window sees keys meant for it at once.
void Send(Desktop& desktop, uint32_t code, bool down) {
  desktop.SendKey(code, down);
  console::PumpConsoleMessages();
}

// Modifiers go down as Shift, Ctrl, Alt (then AltGr) and come up in the same order.
void SendModifiers(Desktop& desktop, int modifiers, bool down) {
  for (int modifier : {platform::kShiftKey, platform::kCtrlKey, platform::kAltKey,
                       platform::kAltGrKey}) {
    if ((modifiers & modifier) == 0) continue;
    // A modifier the desktop has no key for is left out; the others still go down or up.
    if (auto code = desktop.KeyForModifier(modifier)) Send(desktop, *code, down);
  }
}

// One full stroke: modifiers down, the key down and up, then modifiers up; with modifiers 0 only
// the key's two events are sent.
void Press(Desktop& desktop, uint32_t code, int modifiers) {
  SendModifiers(desktop, modifiers, true);
  Send(desktop, code, true);
  Send(desktop, code, false);
  SendModifiers(desktop, modifiers, false);
}

void PressVirtualKey(Desktop& desktop, int virtual_key, int modifiers) {
  // A virtual key with no key on the desktop sends nothing, and the caller still treats it as
  // done.
  if (auto code = desktop.KeyForVirtualKey(virtual_key)) Press(desktop, *code, modifiers);
}

void PressStroke(Desktop& desktop, const std::optional<platform::KeyStroke>& stroke) {
  // An empty stroke sends nothing, so callers pass lookup results straight in.
  if (stroke) Press(desktop, stroke->code, stroke->modifiers);
}

// The letter, or a blank where the layout has no key for it.
void PressLetterOrBlank(Desktop& desktop, uint8_t letter) {
  auto stroke = desktop.KeyForCharacter(letter);
  // If the layout has no blank either, nothing is typed.
  PressStroke(desktop, stroke ? stroke : desktop.KeyForCharacter(' '));
}

// Control bytes are Ctrl with the key of byte + 64 (9 is Ctrl+I), paused inside and after.
void TypeControl(Desktop& desktop, uint8_t byte, uint16_t pause) {
  const auto code = desktop.KeyForVirtualKey(byte + 64);
  const auto ctrl = desktop.KeyForModifier(platform::kCtrlKey);
  // Without both keys the byte is dropped with no inner pause, though TypeByte still pauses after
  // it.
  if (!code || !ctrl) return;
  Send(desktop, *ctrl, true);
  Send(desktop, *code, true);
  // With TypeByte's own pause afterwards, a control byte takes twice the pause.
  Pause(pause);
  Send(desktop, *code, false);
  Send(desktop, *ctrl, false);
}

// An accented letter: its dead key and base letter where the layout has the dead key; else the
// letter's own key where the layout has one; else the accent's plain key and the base letter,
// as on a layout without dead keys.
void TypeAccented(Desktop& desktop, uint8_t byte, uint8_t accent, uint8_t base) {
  if (auto dead = desktop.DeadKeyFor(accent)) {
    PressStroke(desktop, dead);
  } else if (auto direct = desktop.KeyForCharacter(byte)) {
    PressStroke(desktop, direct);
    // The letter's own key types the whole letter, so no base letter follows.
    return;
  } else {
    PressStroke(desktop, desktop.KeyForCharacter(accent));
  }
  // Reached after the dead key or the plain accent key; the base letter completes the character.
  PressLetterOrBlank(desktop, base);
}

// Below 32 is a control byte; 32 to 127 is typed with the layout's key and shift state, and a
// character the layout lacks is skipped; higher bytes go through AccentOf, or else their own key
// or a blank.
void TypeByte(Desktop& desktop, uint8_t byte, uint16_t pause) {
  if (byte < 32) {
    TypeControl(desktop, byte, pause);
  } else if (byte < 128) {
    PressStroke(desktop, desktop.KeyForCharacter(byte));
  } else if (auto accented = AccentOf(byte)) {
    TypeAccented(desktop, byte, accented->first, accented->second);
  } else {
    PressLetterOrBlank(desktop, byte);
  }
  // Every byte is followed by the pause, even one that sent nothing.
  Pause(pause);
}

// ACIONA's key names and their virtual keys.
struct KeyName {
  std::string_view name;
  int virtual_key;
};
// Several names share a key: ESC and ESCAPE, ENTER and RETURN, DEL and DELETE, PAGEUP and PRIOR,
// PAGEDN and NEXT. Matching is exact, so the caller upper-cases first.
constexpr KeyName kKeyNames[] = {
    {"UP", kVkUp},          {"DOWN", kVkDown},         {"LEFT", kVkLeft},
    {"RIGHT", kVkRight},    {"ESCAPE", kVkEscape},     {"ESC", kVkEscape},
    {"ENTER", kVkEnter},    {"RETURN", kVkEnter},      {"BACKSPACE", kVkBackspace},
    {"TAB", kVkTab},        {"INS", kVkInsert},        {"HOME", kVkHome},
    {"DEL", kVkDelete},     {"DELETE", kVkDelete},     {"END", kVkEnd},
    {"PAGEUP", kVkPageUp},  {"PRIOR", kVkPageUp},      {"PAGEDN", kVkPageDown},
    {"NEXT", kVkPageDown},  {"SNAPSHOT", kVkSnapshot},
};

// The virtual key a name stands for; -1 for none. A lone character other than a letter or
// digit is its own key on the layout (returned as -2 - byte).
int VirtualKeyOfName(std::string_view name) {
  for (const auto& entry : kKeyNames) {
    if (entry.name == name) return entry.virtual_key;
  }
  // F1 to F12: "F5" gives 112 + 5 - 1 = 116; "F0" and "F13" fall through; a second character that
  // is a sign or a blank is refused, so "F+5" and "F 5" are not keys.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int32_t number = 0;
    if (interpreter::ParseIntegerText(name.substr(1), number) && number >= 1 && number <= 12 &&
        name[1] != '+' && name[1] != '-' && name[1] != ' ') {
      return kVkF1 + number - 1;
    }
  }
  // A hash sign and a number from 0 to 255 give that virtual key directly, so "#65" gives 65; a
  // bad number returns -1 instead of being tried as a lone character.
  if (name.size() > 1 && name[0] == '#') {
    int32_t number = 0;
    if (interpreter::ParseIntegerText(name.substr(1), number) && number >= 0 && number <= 255) {
      return number;
    }
    return -1;
  }
  // Example: "A" gives 65; "-" gives -2 - 45 = -47, and ACIONA gets 45 back as -2 - (-47). Every
  // such code is -2 or below, so it never clashes with -1.
  if (name.size() == 1) {
    const auto byte = static_cast<uint8_t>(name[0]);
    const bool letter_or_digit = (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    return letter_or_digit ? byte : -2 - byte;
  }
  return -1;
}

// Case-sensitive; on a match the prefix is removed from text.
bool TakePrefix(std::string& text, std::string_view prefix) {
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  text.erase(0, prefix.size());
  return true;
}

// Takes one operand from args, advancing it, and parses the operand's trimmed text; fails when
// that text is not an integer.
bool ReadInteger(State& state, std::string_view& args, int32_t& value) {
  Text text;
  return interpreter::TakeOperand(state, args, text) &&
         interpreter::ParseIntegerText(interpreter::Trim(text.view()), value);
}

// Keeps at most room bytes; shorter text is returned unchanged.
std::string Cut(std::string text, size_t room) {
  if (text.size() > room) text.resize(room);
  return text;
}

}  // namespace

// The position where byte is found in a row's letters picks the base at the same position in
// bases, so both strings of a row must be the same length. The first row that holds the byte wins;
// a byte in no row gives nullopt.
std::optional<std::pair<uint8_t, uint8_t>> AccentOf(uint8_t byte) {
  struct Row {
    uint8_t accent;
    std::string_view letters;  // accented letters, then their base letters
    std::string_view bases;
  };
  static constexpr Row kRows[] = {
      {'`', "\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9", "AEIOUaeiou"},
      {0xB4, "\xC1\xC9\xCD\xD3\xDA\xDD\xE1\xE9\xED\xF3\xFA\xFD", "AEIOUYaeiouy"},
      {'^', "\xC2\xCA\xCE\xD4\xDB\xE2\xEA\xEE\xF4\xFB", "AEIOUaeiou"},
      {'~', "\xC3\xD1\xD5\xE3\xF1\xF5", "ANOano"},
      {0xA8, "\xC4\xCB\xCF\xD6\xDC\xE4\xEB\xEF\xF6\xFC\xFF\x9F", "AEIOUaeiouyY"},
  };
  for (const Row& row : kRows) {
    const size_t at = row.letters.find(static_cast<char>(byte));
    if (at != std::string_view::npos) {
      return std::make_pair(row.accent, static_cast<uint8_t>(row.bases[at]));
    }
  }
  return std::nullopt;
}

bool Digita(State& state, std::string_view args) {
  // A trailing ampersand suppresses the final Enter; text left after the one operand fails the
  // command before any key is sent.
  const bool enter = !interpreter::TakeTrailingAmpersand(args);
  Text text;
  if (!interpreter::TakeOperand(state, args, text) || !args.empty()) return false;
  const auto desktop = platform::OpenDesktop();
  // Each byte is followed by kTypingPause, so n bytes take at least n × 100 ms.
  for (char byte : text.view()) TypeByte(*desktop, static_cast<uint8_t>(byte), kTypingPause);
  if (enter) {
    PressVirtualKey(*desktop, kVkEnter, 0);
    Pause(kTypingPause);
  }
  return true;
}

bool Aciona(State& state, std::string_view args) {
  Text operand;
  if (!interpreter::TakeOperand(state, args, operand) || operand.empty() || !args.empty()) {
    return false;
  }
  const auto desktop = platform::OpenDesktop();
  // A one-character operand is a key in itself: control and high bytes go through TypeByte, while
  // printable ones send only the key's down and up, without the shift state KeyForCharacter
  // reports.
  if (operand.size() == 1) {
    const auto byte = static_cast<uint8_t>(operand.view()[0]);
    if (byte < 32 || byte > 127) {
      TypeByte(*desktop, byte, kQuickPause);
      return true;
    }
    if (auto stroke = desktop->KeyForCharacter(byte)) {  // the key alone, without its shift state
      Send(*desktop, stroke->code, true);
      Pause(kQuickPause);
      Send(*desktop, stroke->code, false);
      Pause(kQuickPause);
    }
    return true;
  }
  // Prefixes are taken in this fixed order: "CTRL+SHIFT+F4" gives Ctrl and Shift with key 115, but
  // "SHIFT+CTRL+F4" leaves "CTRL+F4", which is not a key name, and the command fails.
  std::string rest = interpreter::UpperText(operand.view());
  int modifiers = 0;
  if (TakePrefix(rest, "CTRL+")) modifiers |= platform::kCtrlKey;
  if (TakePrefix(rest, "SHIFT+")) modifiers |= platform::kShiftKey;
  if (TakePrefix(rest, "ALT+")) modifiers |= platform::kAltKey;
  const int virtual_key = VirtualKeyOfName(rest);
  // An unknown name fails before any key is sent.
  if (virtual_key == -1) return false;
  if (virtual_key <= -2) {
    // A code of -2 or below carries a character other than a letter or digit; its layout key is
    // pressed with the modifiers, and a character the layout lacks sends nothing.
    const auto stroke = desktop->KeyForCharacter(static_cast<uint8_t>(-2 - virtual_key));
    if (stroke) Press(*desktop, stroke->code, modifiers);
  } else {
    PressVirtualKey(*desktop, virtual_key, modifiers);
  }
  Pause(kTypingPause);
  return true;
}

bool Clica(State& state, std::string_view args) {
  // DUPLO clicks twice and NULO only moves the pointer; the keyword is matched without regard to
  // case, then dropped by its length.
  enum class Click { kSingle, kDouble, kNone } click = Click::kSingle;
  if (interpreter::StartsWithFolded(args, "DUPLO")) {
    click = Click::kDouble;
    args.remove_prefix(5);
  } else if (interpreter::StartsWithFolded(args, "NULO")) {
    click = Click::kNone;
    args.remove_prefix(4);
  }
  args = interpreter::Trim(args);
  // TELA makes the numbers absolute screen coordinates; otherwise they are relative to the active
  // window's client area.
  const bool screen = interpreter::StartsWithFolded(args, "TELA");
  if (screen) args = interpreter::Trim(args.substr(4));
  int32_t x = 0, y = 0;
  if (!ReadInteger(state, args, x)) return false;
  args = interpreter::Trim(args);
  // The comma between x and y is optional.
  if (!args.empty() && args.front() == ',') args = interpreter::Trim(args.substr(1));
  if (!ReadInteger(state, args, y)) return false;
  const auto desktop = platform::OpenDesktop();
  platform::ScreenPoint point{x, y};
  if (!screen) {
    // Example: a corner at (100, 50) and operands 10, 20 give the point (114, 74); with no active
    // window the corner is (0, 0), so the click lands at (14, 24).
    const auto corner = desktop->ActiveWindowCorner().value_or(platform::ScreenPoint{});
    point.x += corner.x + kFrameWidth;
    point.y += corner.y + kFrameTop;
  }
  desktop->MovePointer(point);
  // Each click is a left press and release with no pause between them; a double click sends two
  // such pairs.
  for (int i = 0; i < (click == Click::kDouble ? 2 : click == Click::kSingle ? 1 : 0); ++i) {
    desktop->SendLeftButton(true);
    desktop->SendLeftButton(false);
  }
  return args.empty();
}

bool Transfere(State& state, std::string_view args) {
  // DE copies a variable to the clipboard and PARA fills a variable from the clipboard. Each
  // keyword needs its trailing blank, which is why 3 or 5 characters are dropped.
  const bool from_var = interpreter::StartsWithFolded(args, "DE ");
  const bool to_var = interpreter::StartsWithFolded(args, "PARA ");
  if (!from_var && !to_var) return false;
  args = interpreter::Trim(args.substr(from_var ? 3 : 5));
  int slot = 0;
  if (!interpreter::TakeTarget(state, args, slot) || !args.empty()) return false;
  if (from_var) {
    console::CopyToClipboard(state.Variable(slot).view());
  } else {
    // At most kTransfereRoom bytes of the clipboard are taken.
    state.Variable(slot) = Text(console::PasteFromClipboard(kTransfereRoom));
  }
  return true;
}

bool Janela(State& state, std::string_view args) {
  // check_status becomes 1 only when no window matches; any match leaves it 0, even one whose
  // action is unknown.
  state.check_status = 0;
  const size_t blank = args.find(' ');
  const std::string action = interpreter::UpperText(args.substr(0, blank));
  // With no blank the whole line is the action, and the operand is read from empty text.
  args = blank == std::string_view::npos ? std::string_view() : interpreter::Trim(args.substr(blank));
  Text operand;
  if (!interpreter::TakeOperand(state, args, operand)) return false;
  std::string_view wanted = operand.view();
  // A leading * requires the title to start with the text and a trailing one requires it to end
  // with it; with both, the upper-cased title must equal the text, and with neither, the text may
  // appear anywhere. An empty text matches the first window that has a title.
  const bool at_start = !wanted.empty() && wanted.front() == '*';
  if (at_start) wanted.remove_prefix(1);
  const bool at_end = !wanted.empty() && wanted.back() == '*';
  if (at_end) wanted.remove_suffix(1);
  const std::string folded = interpreter::UpperText(wanted);
  const auto desktop = platform::OpenDesktop();
  // Only the first matching window, in the desktop's order, is acted on; the command then returns.
  for (const auto& window : desktop->Windows()) {
    if (window.title.empty()) continue;
    const std::string title = interpreter::UpperText(Cut(window.title, kJanelaTitleRoom));
    const size_t at = title.find(folded);
    if (at == std::string::npos || (at_start && at != 0) ||
        (at_end && at + folded.size() != title.size())) {
      continue;
    }
    if (action == "FECHA") {
      desktop->Act(window.id, platform::WindowAction::kClose);
    } else if (action == "NORMAL") {
      desktop->Act(window.id, platform::WindowAction::kNormal);
    } else if (action == "MAXIMIZA") {
      desktop->Act(window.id, platform::WindowAction::kMaximise);
    } else if (action == "MINIMIZA") {
      desktop->Act(window.id, platform::WindowAction::kMinimise);
    } else {
      // An unknown action fails only once a window matches; with no match the command returns true
      // with check_status set to 1.
      return false;
    }
    return true;
  }
  state.check_status = 1;
  return true;
}

bool Captura(State& state, std::string_view args) {
  // The first word chooses what to read and the rest names the variable, split as JANELA splits
  // its line.
  const size_t blank = args.find(' ');
  const std::string what = interpreter::UpperText(args.substr(0, blank));
  args = blank == std::string_view::npos ? std::string_view() : interpreter::Trim(args.substr(blank));
  int slot = 0;
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  std::string text;
  // All three words read the foreground window's title.
  if (what == "TITULO" || what == "T\xCDTULO" || what == "ATIVA") {
    text = Cut(console::ForegroundWindowTitle(), kCapturaRoom);
  } else if (what == "FOCO") {
    // The window with the focus in this program: the console's, while it has the focus.
    text = console::ConsoleHasFocus() ? Cut(console::WindowTitle(), kCapturaRoom) : "";
  } else if (what == "CAMPO") {
    const auto desktop = platform::OpenDesktop();
    // CAMPO selects the focused field from Home to Shift+End, copies it with Ctrl+Insert and then
    // reads the clipboard; without a desktop the variable becomes empty.
    if (desktop->Present()) {
      PressVirtualKey(*desktop, kVkHome, 0);
      Pause(kTypingPause);
      PressVirtualKey(*desktop, kVkEnd, platform::kShiftKey);
      Pause(kTypingPause);
      PressVirtualKey(*desktop, kVkInsert, platform::kCtrlKey);
      Pause(kTypingPause);
      text = console::PasteFromClipboard(kFieldClipboardRoom);
    }
  }
  // An unknown word stores empty text, just as an absent desktop does, and the command still
  // succeeds.
  state.Variable(slot) = Text(text);
  return true;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kDesktopCommands[] = {
    {"DIGITA", Digita},       {"ACIONA", Aciona}, {"CLICA", Clica},
    {"TRANSFERE", Transfere}, {"JANELA", Janela}, {"CAPTURA", Captura},
};

// The table is constant data, so every call returns the same six entries.
interpreter::CommandFamily DesktopCommands() { return kDesktopCommands; }

}  // namespace commands
