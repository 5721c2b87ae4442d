// The translation tables of the sdl and terminal backends: host key events, through the
// backend's translation and the console's, to the key bytes a script reads.
#include <SDL2/SDL_keyboard.h>
#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "platform/display/sdl/sdl_keys.hpp"
#include "platform/display/terminal/terminal_keys.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace platform {
namespace {

using Bytes = std::vector<int>;

// The console's key bytes for the backend's messages, and the modifiers they carry.
Bytes Queue(const std::vector<Message>& messages, int64_t* modifiers = nullptr) {
  // Each call starts from a new console over a recording display, so no key left from an earlier
  // case shows up in this one.
  testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
  console::OpenConsole();
  // The console turns the posted messages into its queue of key bytes.
  for (const Message& m : messages) Messages().Post(m);
  Bytes bytes;
  // Drains every byte; when asked, the modifiers kept are those of the last byte read.
  while (console::KeyWaiting()) {
    bytes.push_back(console::ReadKeyByte());
    if (modifiers != nullptr) *modifiers = console::ReadKeyModifiers();
  }
  return bytes;
}

TEST(SdlKeysTest, KeyPressesAndTextBecomeKeyBytes) {
  // Each case gives a key, SDL modifier bits and the bytes a script reads; Ctrl with a letter
  // gives its control code, such as a as 1 and z as 26 even with Shift, and an empty list means
  // the press yields nothing.
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    Bytes bytes;
  };
  // An extended key gives 0 then its code, such as F1 as 0, 59 and Ctrl+F1 as 0, 94; Shift leaves
  // F5 at 0, 63, the same as plain F5, and Alt with Up, F4 or Enter yields nothing.
  const Case cases[] = {
      {SDLK_F1, 0, {0, 59}},
      {SDLK_F1, KMOD_LCTRL, {0, 94}},
      {SDLK_F5, KMOD_LSHIFT, {0, 63}},
      {SDLK_F12, KMOD_RCTRL, {0, 105}},
      {SDLK_UP, 0, {0, 72}},
      {SDLK_UP, KMOD_LCTRL, {0, 113}},
      {SDLK_LEFT, KMOD_LALT, {0, 75}},
      {SDLK_RIGHT, KMOD_RALT, {0, 77}},
      {SDLK_UP, KMOD_LALT, {}},
      {SDLK_F4, KMOD_LALT, {}},
      {SDLK_INSERT, KMOD_LSHIFT, {0, 254}},
      {SDLK_INSERT, KMOD_LCTRL, {0, 255}},
      {SDLK_DELETE, 0, {0, 83}},
      {SDLK_HOME, KMOD_LCTRL, {0, 119}},
      {SDLK_END, 0, {0, 79}},
      {SDLK_PAGEUP, KMOD_LCTRL, {0, 132}},
      {SDLK_PAGEDOWN, 0, {0, 81}},
      {SDLK_KP_8, 0, {0, 72}},
      {SDLK_KP_8, KMOD_NUM, {}},  // with Num Lock the keypad types its digit as text
      {SDLK_RETURN, 0, {13}},
      {SDLK_RETURN, KMOD_LCTRL, {10}},
      {SDLK_KP_ENTER, 0, {13}},
      {SDLK_BACKSPACE, 0, {8}},
      {SDLK_BACKSPACE, KMOD_LCTRL, {127}},
      {SDLK_ESCAPE, 0, {27}},
      {SDLK_TAB, 0, {9}},
      {SDLK_RETURN, KMOD_LALT, {}},
      {SDLK_a, KMOD_LCTRL, {1}},
      {SDLK_c, KMOD_LCTRL, {3}},
      {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, {26}},
      {SDLK_a, KMOD_LCTRL | KMOD_LALT, {0, 30}},
      {SDLK_0, KMOD_LCTRL | KMOD_LALT, {0, 129}},
      {SDLK_1, KMOD_LCTRL | KMOD_LALT, {0, 120}},
      {SDLK_a, 0, {}},  // letters come as text
      {SDLK_a, KMOD_LALT, {}},
      {SDLK_BACKSLASH, KMOD_LCTRL, {28}},
      {SDLK_PAUSE, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Queue(sdl::KeyPressMessages(c.sym, c.mod)), c.bytes)
        << SDL_GetKeyName(c.sym) << " mod " << c.mod;
  }
}

TEST(SdlKeysTest, TextInputIsWindows1252AndSkippedWithCtrlOrAltAlone) {
  // UTF-8 text becomes Windows-1252 bytes: a stays a, the two-byte sequence becomes 0xE7 and the
  // three-byte one 0x80.
  EXPECT_EQ(Queue(sdl::TextInputMessages("a\xC3\xA7\xE2\x82\xAC", 0)), (Bytes{'a', 0xE7, 0x80}));
  // A character outside Windows-1252 becomes a question mark.
  EXPECT_EQ(Queue(sdl::TextInputMessages("\xE2\x98\x83", 0)), (Bytes{'?'}));
  // Text typed with Ctrl or Alt alone is dropped; Ctrl with Alt together, as AltGr sends, keeps
  // it.
  EXPECT_EQ(Queue(sdl::TextInputMessages("a", KMOD_LCTRL)), Bytes{});
  EXPECT_EQ(Queue(sdl::TextInputMessages("a", KMOD_LALT)), Bytes{});
  EXPECT_EQ(Queue(sdl::TextInputMessages("@", KMOD_LCTRL | KMOD_LALT)), Bytes{'@'});  // AltGr
  int64_t modifiers = 0;
  // Shift on a text character is reported as the kShift modifier.
  EXPECT_EQ(Queue(sdl::TextInputMessages("B", KMOD_LSHIFT), &modifiers), Bytes{'B'});
  EXPECT_EQ(modifiers, kShift);
}

TEST(SdlKeysTest, ReleasesOfLettersAndSpaceAreReported) {
  // A letter's release gives one key-up message whose w is the upper-case letter, so f gives F;
  // space gives VirtualKey::kSpace and arrows give nothing.
  const auto up = sdl::KeyReleaseMessages(SDLK_f, 0);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].id, MessageId::kKeyUp);
  EXPECT_EQ(up[0].w, 'F');
  EXPECT_EQ(sdl::KeyReleaseMessages(SDLK_SPACE, 0)[0].w, static_cast<int64_t>(VirtualKey::kSpace));
  EXPECT_TRUE(sdl::KeyReleaseMessages(SDLK_UP, 0).empty());
}

TEST(TerminalKeysTest, CharactersBecomeKeyBytes) {
  struct Case {
    char32_t character;
    bool after_escape;
    Bytes bytes;
  };
  // A character outside Windows-1252 becomes a question mark, as in the SDL text path, and control
  // characters pass through unchanged except that 127 and 8 swap.
  const Case cases[] = {
      {'a', false, {'a'}},       {U'\u00e7', false, {0xE7}}, {U'\u20ac', false, {0x80}},
      {U'\u2603', false, {'?'}},  // not in Windows-1252
      {3, false, {3}},            // Ctrl+C is a key for the script
      {1, false, {1}},           {26, false, {26}},          {28, false, {28}},
      {13, false, {13}},         {10, false, {10}},  // Ctrl+J / Ctrl+Enter
      {127, false, {8}},                             // the terminal's Backspace
      {8, false, {127}},                             // and its Ctrl+Backspace
      {9, false, {9}},           {27, false, {27}},          {'x', true, {}},
      {'1', true, {}},  // Alt+character: a system key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Queue(terminal::CharacterMessages(c.character, c.after_escape)), c.bytes)
        << static_cast<uint32_t>(c.character) << " " << c.after_escape;
  }
  int64_t modifiers = 0;
  // An upper-case letter carries kShift and a control character carries kCtrl, though no modifier
  // is passed in.
  Queue(terminal::CharacterMessages('B', false), &modifiers);
  EXPECT_EQ(modifiers, kShift);
  Queue(terminal::CharacterMessages(1, false), &modifiers);
  EXPECT_EQ(modifiers, kCtrl);
}

TEST(TerminalKeysTest, KeyCodesWithModifiersBecomeKeyBytes) {
  struct Case {
    int code;
    const char* name;
    bool after_escape;
    Bytes bytes;
  };
  // KEY_F(13) to KEY_F(24) read as Shift with F1 to F12 and KEY_F(25) to KEY_F(36) as Ctrl; names
  // such as kUP5 end in the xterm modifier number, 5 for Ctrl, 3 for Alt, 2 for Shift. The codes
  // 600 to 609 differ only by name, so the result comes from the name: kUP with no number and the
  // unknown kFOO5 give nothing.
  const Case cases[] = {
      {KEY_F(1), "", false, {0, 59}},   {KEY_F(9), "", false, {0, 67}},
      {KEY_F(10), "", false, {}},        // F10 is a system key, as on the desktop
      {KEY_F(13), "", false, {0, 59}},   // Shift+F1
      {KEY_F(17), "", false, {0, 63}},   // Shift+F5 is F5
      {KEY_F(25), "", false, {0, 94}},   // Ctrl+F1
      {KEY_F(36), "", false, {0, 105}},  // Ctrl+F12
      {KEY_F(52), "", false, {}},        // Alt+F4: a system key
      {KEY_UP, "", false, {0, 72}},     {KEY_DOWN, "", false, {0, 80}},
      {KEY_LEFT, "", true, {0, 75}},  // Esc Left: Alt+Left is Left
      {KEY_HOME, "", false, {0, 71}},   {KEY_END, "", false, {0, 79}},
      {KEY_PPAGE, "", false, {0, 73}},  {KEY_NPAGE, "", false, {0, 81}},
      {KEY_IC, "", false, {0, 82}},     {KEY_SIC, "", false, {0, 254}},
      {KEY_DC, "", false, {0, 83}},     {KEY_SR, "", false, {0, 72}},
      {KEY_ENTER, "", false, {13}},     {KEY_BACKSPACE, "", false, {8}},
      {KEY_BTAB, "", false, {9}},       {600, "kUP5", false, {0, 113}},  // Ctrl+Up
      {601, "kRIT5", false, {0, 116}},  {602, "kLFT3", false, {0, 75}},  // Alt+Left
      {603, "kUP3", false, {}},                                          // Alt+Up: a system key
      {604, "kHOM5", false, {0, 119}},  {605, "kNXT5", false, {0, 118}},
      {606, "kIC5", false, {0, 255}},   {607, "kDC2", false, {0, 83}},
      {608, "kUP", false, {}},          {609, "kFOO5", false, {}},
  };
  for (const Case& c : cases) {
    // KeyCodeMessages takes the curses code, the terminfo name for extended codes, and whether an
    // escape came just before.
    EXPECT_EQ(Queue(terminal::KeyCodeMessages(c.code, c.name, c.after_escape)), c.bytes)
        << c.code << " " << c.name;
  }
}

// Every common form of the cursor and editing keys, whatever TERM names, reads as the same
// key pressed in the SDL window.
TEST(TerminalKeysTest, SequencesReadAsTheWindowsKeys) {
  // Each escape sequence with the SDL key and modifiers it must match; sequences such as ESC [1;5A
  // carry the xterm modifier after the semicolon, 5 meaning Ctrl.
  struct Case {
    const char* sequence;
    SDL_Keycode sym;
    uint16_t mod;
  };
  const Case cases[] = {
      {"\x1b[A", SDLK_UP, 0},
      {"\x1bOA", SDLK_UP, 0},
      {"\x1b[1;5A", SDLK_UP, KMOD_LCTRL},
      {"\x1b[1;5B", SDLK_DOWN, KMOD_LCTRL},
      {"\x1b[1;5C", SDLK_RIGHT, KMOD_LCTRL},
      {"\x1b[1;5D", SDLK_LEFT, KMOD_LCTRL},
      {"\x1b[1;3D", SDLK_LEFT, KMOD_LALT},
      {"\x1b[1;3A", SDLK_UP, KMOD_LALT},
      {"\x1b[1;2A", SDLK_UP, KMOD_LSHIFT},
      {"\x1b[1;6C", SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT},
      {"\x1b[H", SDLK_HOME, 0},
      {"\x1bOH", SDLK_HOME, 0},
      {"\x1b[1~", SDLK_HOME, 0},
      {"\x1b[7~", SDLK_HOME, 0},
      {"\x1b[F", SDLK_END, 0},
      {"\x1bOF", SDLK_END, 0},
      {"\x1b[4~", SDLK_END, 0},
      {"\x1b[8~", SDLK_END, 0},
      {"\x1b[1;5H", SDLK_HOME, KMOD_LCTRL},
      {"\x1b[1;5F", SDLK_END, KMOD_LCTRL},
      {"\x1b[7^", SDLK_HOME, KMOD_LCTRL},
      {"\x1b[1;5~", SDLK_HOME, KMOD_LCTRL},
      {"\x1b[2~", SDLK_INSERT, 0},
      {"\x1b[2;5~", SDLK_INSERT, KMOD_LCTRL},
      {"\x1b[2;2~", SDLK_INSERT, KMOD_LSHIFT},
      {"\x1b[2$", SDLK_INSERT, KMOD_LSHIFT},
      {"\x1b[3~", SDLK_DELETE, 0},
      {"\x1b[3;5~", SDLK_DELETE, KMOD_LCTRL},
      {"\x1b[5~", SDLK_PAGEUP, 0},
      {"\x1b[5;5~", SDLK_PAGEUP, KMOD_LCTRL},
      {"\x1b[6~", SDLK_PAGEDOWN, 0},
      {"\x1b[6;5~", SDLK_PAGEDOWN, KMOD_LCTRL},
      {"\x1bOa", SDLK_UP, KMOD_LCTRL},
      {"\x1b[c", SDLK_RIGHT, KMOD_LSHIFT},
      {"\x1b[1;5P", SDLK_F1, KMOD_LCTRL},
      {"\x1b[24;5~", SDLK_F12, KMOD_LCTRL},
      {"\x1b[20;7~", SDLK_F9, KMOD_LCTRL | KMOD_LALT},
      {"\x1b[15;2~", SDLK_F5, KMOD_LSHIFT},
  };
  for (const Case& c : cases) {
    // OwnKeyCode gives the sequence a code of its own, and that code must translate to the same
    // bytes as the SDL press.
    const auto code = terminal::OwnKeyCode(c.sequence);
    // The ASSERT stops at the first unknown sequence; printing from the second character leaves
    // out the ESC.
    ASSERT_TRUE(code.has_value()) << c.sequence + 1;
    EXPECT_EQ(Queue(terminal::KeyCodeMessages(*code, "", false)),
              Queue(sdl::KeyPressMessages(c.sym, c.mod)))
        << c.sequence + 1;
  }
  // Every code is one of ours alone: none of them is also a terminfo extended name's code.
  EXPECT_GT(*terminal::OwnKeyCode("\x1b[A"), KEY_MAX + 1000);
}

}  // namespace
}  // namespace platform
