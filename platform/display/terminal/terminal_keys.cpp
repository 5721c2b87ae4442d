// Terminal input as host key messages.
#include "platform/display/terminal/terminal_keys.hpp"

#include <curses.h>

#include <array>
#include <optional>
#include <string>

#include "platform/display/display.hpp"
#include "platform/text/codepage.hpp"

namespace platform::terminal {
namespace {

struct CodeKey {
  int code;
  VirtualKey key;
  int64_t modifiers;
};

// Fixed ncurses codes of the cursor keys, plain and with Shift.
constexpr std::array<CodeKey, 20> kCodeKeys = {{
    {KEY_UP, VirtualKey::kUp, 0},
    {KEY_DOWN, VirtualKey::kDown, 0},
    {KEY_LEFT, VirtualKey::kLeft, 0},
    {KEY_RIGHT, VirtualKey::kRight, 0},
    {KEY_HOME, VirtualKey::kHome, 0},
    {KEY_END, VirtualKey::kEnd, 0},
    {KEY_PPAGE, VirtualKey::kPageUp, 0},
    {KEY_NPAGE, VirtualKey::kPageDown, 0},
    {KEY_IC, VirtualKey::kInsert, 0},
    {KEY_DC, VirtualKey::kDelete, 0},
    {KEY_SR, VirtualKey::kUp, kShift},
    {KEY_SF, VirtualKey::kDown, kShift},
    {KEY_SLEFT, VirtualKey::kLeft, kShift},
    {KEY_SRIGHT, VirtualKey::kRight, kShift},
    {KEY_SHOME, VirtualKey::kHome, kShift},
    {KEY_SEND, VirtualKey::kEnd, kShift},
    {KEY_SPREVIOUS, VirtualKey::kPageUp, kShift},
    {KEY_SNEXT, VirtualKey::kPageDown, kShift},
    {KEY_SIC, VirtualKey::kInsert, kShift},
    {KEY_SDC, VirtualKey::kDelete, kShift},
}};

struct NamedKey {
  std::string_view name;
  VirtualKey key;
};

// terminfo's extended names of the modified cursor keys, without their modifier digit.
constexpr std::array<NamedKey, 10> kNamedKeys = {{
    {"kUP", VirtualKey::kUp},
    {"kDN", VirtualKey::kDown},
    {"kLFT", VirtualKey::kLeft},
    {"kRIT", VirtualKey::kRight},
    {"kHOM", VirtualKey::kHome},
    {"kEND", VirtualKey::kEnd},
    {"kPRV", VirtualKey::kPageUp},
    {"kNXT", VirtualKey::kPageDown},
    {"kIC", VirtualKey::kInsert},
    {"kDC", VirtualKey::kDelete},
}};

// xterm's modifier parameter minus one: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
int64_t ModifiersOfParameter(int parameter) {
  int64_t modifiers = 0;
  if ((parameter & 1) != 0) modifiers |= kShift;
  if ((parameter & 2) != 0) modifiers |= kAlt;
  if ((parameter & 4) != 0) modifiers |= kCtrl;
  return modifiers;
}

Message KeyDown(VirtualKey key, int64_t modifiers) {
  return {MessageId::kKeyDown, static_cast<int64_t>(key), modifiers};
}

// KEY_F(13) and up are the function keys with modifiers, twelve to a group, in xterm's order:
// Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
std::optional<Message> FunctionKey(int code) {
  const int number = code - KEY_F0;
  if (number < 1 || number > 63) return std::nullopt;
  constexpr int64_t kGroups[] = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
  const auto key = static_cast<VirtualKey>(static_cast<int>(VirtualKey::kF1) + (number - 1) % 12);
  return KeyDown(key, kGroups[(number - 1) / 12]);
}

// Sequences that we decode ourselves whatever TERM says, each under a code of our own: a
// terminal inside tmux or screen, or one that TERM misnames, still sends the forms below.
struct OwnSequence {
  std::string sequence;
  VirtualKey key;
  int64_t modifiers;
};

// Our codes start far above the ones ncurses gives terminfo's extended names (KEY_MAX + 1
// upwards, one per name), and stay below the 16 bits its key tree holds.
constexpr int kOwnCodeBase = 0x4000;

// xterm's sequence for function key `number` (1 to 12) with modifier parameter `parameter`.
std::string ModifiedFunctionSequence(int number, int parameter) {
  constexpr std::array<int, 12> kTildeCodes = {0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
  const std::string p = std::to_string(parameter);
  if (number <= 4) return "\x1b[1;" + p + static_cast<char>('P' + number - 1);
  return "\x1b[" + std::to_string(kTildeCodes[static_cast<size_t>(number - 1)]) + ";" + p + "~";
}

struct FinalKey {
  char final;
  VirtualKey key;
};
struct TildeKey {
  int number;
  VirtualKey key;
};

// The cursor keys end CSI or SS3 sequences with a letter; the editing keys are CSI n ~.
constexpr std::array<FinalKey, 6> kFinalKeys = {{{'A', VirtualKey::kUp},
                                                 {'B', VirtualKey::kDown},
                                                 {'C', VirtualKey::kRight},
                                                 {'D', VirtualKey::kLeft},
                                                 {'H', VirtualKey::kHome},
                                                 {'F', VirtualKey::kEnd}}};
// 1 and 4 (the Linux console, tmux, screen) and 7 and 8 (rxvt) are Home and End too.
constexpr std::array<TildeKey, 8> kTildeKeys = {{{1, VirtualKey::kHome},
                                                 {2, VirtualKey::kInsert},
                                                 {3, VirtualKey::kDelete},
                                                 {4, VirtualKey::kEnd},
                                                 {5, VirtualKey::kPageUp},
                                                 {6, VirtualKey::kPageDown},
                                                 {7, VirtualKey::kHome},
                                                 {8, VirtualKey::kEnd}}};

std::vector<OwnSequence> MakeOwnSequences() {
  std::vector<OwnSequence> list;
  const std::string csi = "\x1b[", ss3 = "\x1bO";
  for (const FinalKey& f : kFinalKeys) {
    list.push_back({csi + f.final, f.key, 0});
    list.push_back({ss3 + f.final, f.key, 0});
    for (int p = 2; p <= 8; ++p) {
      list.push_back(
          {csi + "1;" + std::to_string(p) + f.final, f.key, ModifiersOfParameter(p - 1)});
    }
  }
  for (const TildeKey& t : kTildeKeys) {
    const std::string n = std::to_string(t.number);
    list.push_back({csi + n + "~", t.key, 0});
    list.push_back({csi + n + "^", t.key, kCtrl});   // rxvt's Ctrl
    list.push_back({csi + n + "$", t.key, kShift});  // rxvt's Shift
    for (int p = 2; p <= 8; ++p) {
      list.push_back({csi + n + ";" + std::to_string(p) + "~", t.key, ModifiersOfParameter(p - 1)});
    }
  }
  // rxvt's arrows: CSI a..d with Shift, SS3 a..d with Ctrl.
  for (size_t i = 0; i < 4; ++i) {
    const char lower = static_cast<char>('a' + i);
    list.push_back({csi + lower, kFinalKeys[i].key, kShift});
    list.push_back({ss3 + lower, kFinalKeys[i].key, kCtrl});
  }
  for (int p = 2; p <= 8; ++p) {
    for (int number = 1; number <= 12; ++number) {
      const auto key = static_cast<VirtualKey>(static_cast<int>(VirtualKey::kF1) + number - 1);
      list.push_back({ModifiedFunctionSequence(number, p), key, ModifiersOfParameter(p - 1)});
    }
  }
  return list;
}

const std::vector<OwnSequence>& OwnSequences() {
  static const std::vector<OwnSequence> list = MakeOwnSequences();
  return list;
}

std::optional<Message> OwnKey(int code) {
  const auto& list = OwnSequences();
  const int index = code - kOwnCodeBase;
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return std::nullopt;
  const OwnSequence& own = list[static_cast<size_t>(index)];
  return KeyDown(own.key, own.modifiers);
}

std::optional<Message> ExtendedNamedKey(std::string_view name) {
  if (name.size() < 3) return std::nullopt;
  const char digit = name.back();
  if (digit < '2' || digit > '8') return std::nullopt;
  name.remove_suffix(1);
  for (const NamedKey& entry : kNamedKeys) {
    if (entry.name == name) return KeyDown(entry.key, ModifiersOfParameter(digit - '1'));
  }
  return std::nullopt;
}

}  // namespace

void DefineTerminalKeys() {
  const auto& list = OwnSequences();
  for (size_t i = 0; i < list.size(); ++i) {
    define_key(list[i].sequence.c_str(), 0);  // terminfo's code for it, if any, goes
    define_key(list[i].sequence.c_str(), kOwnCodeBase + static_cast<int>(i));
  }
}

std::optional<int> OwnKeyCode(std::string_view sequence) {
  const auto& list = OwnSequences();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].sequence == sequence) return kOwnCodeBase + static_cast<int>(i);
  }
  return std::nullopt;
}

std::vector<Message> CharacterMessages(char32_t character, bool after_escape) {
  const int64_t alt = after_escape ? int64_t{kAlt} : 0;
  const auto typed = [&](uint8_t byte, int64_t modifiers) {
    return std::vector<Message>{{MessageId::kChar, byte, modifiers | alt}};
  };
  if (after_escape) {
    // Alt with a character is a system key: only its key-down, which the console drops.
    if (character >= 'a' && character <= 'z') character -= 32;
    if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')) {
      return {KeyDown(static_cast<VirtualKey>(character), kAlt)};
    }
    return {};
  }
  switch (character) {
    case 127:  // the Backspace key of most terminals
      return typed(8, 0);
    case 8:  // what Ctrl+Backspace sends there
      return typed(8, kCtrl);
    case 10:  // Ctrl+J, and Ctrl+Enter where the terminal tells it apart
      return typed(13, kCtrl);
    case 13:
    case 27:
    case 9:
      return typed(static_cast<uint8_t>(character), 0);
    default:
      break;
  }
  if (character < 32) return typed(static_cast<uint8_t>(character), kCtrl);
  const uint8_t byte = CodePointToCp1252(character);
  return typed(byte, byte >= 'A' && byte <= 'Z' ? int64_t{kShift} : 0);
}

std::vector<Message> KeyCodeMessages(int key_code, std::string_view key_name, bool after_escape) {
  const int64_t alt = after_escape ? int64_t{kAlt} : 0;
  if (key_code == KEY_ENTER) return {{MessageId::kChar, 13, alt}};
  if (key_code == KEY_BACKSPACE) return CharacterMessages(127, after_escape);
  if (key_code == KEY_BTAB) return {{MessageId::kChar, 9, kShift}};
  for (const CodeKey& entry : kCodeKeys) {
    if (entry.code == key_code) return {KeyDown(entry.key, entry.modifiers | alt)};
  }
  if (auto own = OwnKey(key_code)) {
    own->l |= alt;
    return {*own};
  }
  if (auto function = FunctionKey(key_code)) {
    function->l |= alt;
    return {*function};
  }
  if (auto named = ExtendedNamedKey(key_name)) return {*named};
  return {};
}

}  // namespace platform::terminal
