// Tests of the key queue, the key translation tables and the silent line read.
#include "console/keyboard.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/key_echo.hpp"
#include "console/speech_front.hpp"
#include "tests/console/recording_display.hpp"

namespace console {
namespace {

using console_test::RecordingDisplay;
using platform::MessageId;
using platform::VirtualKey;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<int>;

// The modifier bits are combined with | in the tables below, so a case such as kCtrl | kShift
// tests both keys held together.
constexpr int64_t kShift = platform::kShift;
constexpr int64_t kCtrl = platform::kCtrl;
constexpr int64_t kAlt = platform::kAlt;

// Each test opens a fresh console on a recording display, whose input script supplies the keys a
// waiting read takes and whose logs record the waiting and caret changes.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { display_ = console_test::OpenWithRecordingDisplay(); }

  // Drains only while QueuedKeyCount is positive, so it never waits for input; it also empties the
  // queue between table cases.
  Bytes TakeQueued() {
    Bytes bytes;
    while (QueuedKeyCount() > 0) bytes.push_back(ReadKeyByte());
    return bytes;
  }

  // Each call queues one plain byte, so Fill(63) leaves exactly one free place in the 64-byte
  // queue.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) TranslateChar('k', 0);
  }

  // Keys the display types while the console waits, one at a time.
  void Type(std::initializer_list<platform::Message> keys) {
    // Appends rather than replaces, so keys typed earlier in a test stay ahead of these.
    display_->input.keys.insert(display_->input.keys.end(), keys);
  }

  RecordingDisplay* display_ = nullptr;
};

platform::Message Char(uint8_t c, int64_t modifiers = 0) {
  return {MessageId::kChar, c, modifiers};
}

// The virtual key code travels as the message's parameter, widened to 64 bits.
platform::Message KeyDown(VirtualKey key, int64_t modifiers = 0) {
  return {MessageId::kKeyDown, static_cast<int64_t>(key), modifiers};
}

// Letters and digits are passed as their uppercase characters cast straight to the key type, so
// Letter('A') is the key whose code is 65.
VirtualKey Letter(char c) {
  return static_cast<VirtualKey>(c);
}

// An extended key queues two bytes, 0 and then a code; an empty list means the key queues nothing,
// either because it arrives later as a character or because it is not taken.
TEST_F(KeyboardTest, KeyDownTranslationTable) {
  struct Case {
    VirtualKey key;
    int64_t modifiers;
    Bytes bytes;
  };
  const Case cases[] = {
      {VirtualKey::kF1, 0, {0, 59}},
      {VirtualKey::kF1, kCtrl, {0, 94}},
      {VirtualKey::kF5, kShift, {0, 63}},
      {VirtualKey::kF9, kCtrl, {0, 102}},
      {VirtualKey::kF11, 0, {0, 69}},
      {VirtualKey::kF11, kCtrl, {0, 104}},
      {VirtualKey::kF12, kCtrl, {0, 105}},
      {VirtualKey::kInsert, 0, {0, 82}},
      {VirtualKey::kInsert, kShift, {0, 254}},
      {VirtualKey::kInsert, kCtrl, {0, 255}},
      {VirtualKey::kInsert, kCtrl | kShift, {0, 255}},
      {VirtualKey::kDelete, kCtrl, {0, 83}},
      {VirtualKey::kHome, kCtrl, {0, 119}},
      {VirtualKey::kEnd, 0, {0, 79}},
      {VirtualKey::kPageUp, kCtrl, {0, 132}},
      {VirtualKey::kPageDown, 0, {0, 81}},
      {VirtualKey::kUp, 0, {0, 72}},
      {VirtualKey::kUp, kCtrl, {0, 113}},
      {VirtualKey::kDown, kShift, {0, 80}},
      {VirtualKey::kRight, kCtrl, {0, 116}},
      // Alt alone: system keys, of which only Left and Right are taken.
      {VirtualKey::kLeft, kAlt, {0, 75}},
      {VirtualKey::kRight, kAlt, {0, 77}},
      {VirtualKey::kUp, kAlt, {}},
      {VirtualKey::kF4, kAlt, {}},
      {Letter('A'), kAlt, {}},
      {VirtualKey::kF10, 0, {}},
      // Ctrl+Alt (AltGr) letters and digits.
      {Letter('A'), kCtrl | kAlt, {0, 30}},
      {Letter('Q'), kCtrl | kAlt, {0, 16}},
      {Letter('Z'), kCtrl | kAlt, {0, 44}},
      {Letter('0'), kCtrl | kAlt, {0, 129}},
      {Letter('1'), kCtrl | kAlt, {0, 120}},
      {Letter('9'), kCtrl | kAlt, {0, 128}},
      {VirtualKey::kF11, kCtrl | kAlt, {}},
      {VirtualKey::kF12, kCtrl | kAlt, {}},
      {VirtualKey::kUp, kCtrl | kAlt, {0, 113}},
      // Keys that arrive as characters queue nothing on key-down.
      {VirtualKey::kEnter, 0, {}},
      {Letter('A'), 0, {}},
      {Letter('A'), kCtrl, {}},
  };
  // Every case, even one that queues nothing, must leave its modifiers as the last ones seen.
  for (const Case& c : cases) {
    TranslateKeyDown(c.key, c.modifiers);
    EXPECT_EQ(LastKeyModifiers(), c.modifiers);
    // Comparing the drained bytes also empties the queue, so each case starts with none queued.
    EXPECT_EQ(TakeQueued(), c.bytes)
        << "key " << static_cast<int>(c.key) << " modifiers " << c.modifiers;
  }
}

// A character queues one byte: Ctrl changes only Backspace (8 to 127) and Enter (13 to 10); other
// bytes, Ctrl+'a' and 0xE9 included, pass unchanged.
TEST_F(KeyboardTest, CharacterTranslation) {
  struct Case {
    uint8_t character;
    int64_t modifiers;
    int byte;
  };
  const Case cases[] = {{8, 0, 8},   {8, kCtrl, 127},   {13, 0, 13},     {13, kCtrl, 10},
                        {27, 0, 27}, {3, kCtrl, 3},     {0xE9, 0, 0xE9}, {'a', kCtrl, 'a'},
                        {9, 0, 9},   {'A', kShift, 'A'}};
  for (const Case& c : cases) {
    TranslateChar(c.character, c.modifiers);
    EXPECT_EQ(TakeQueued(), Bytes{c.byte}) << int{c.character} << " " << c.modifiers;
  }
}

// Posting translates nothing; KeyWaiting pumps the messages, queuing 0,72 for Up and then 10 for
// Ctrl+Enter, in posting order.
TEST_F(KeyboardTest, HostMessagesReachTheQueueThroughThePump) {
  platform::Messages().Post(KeyDown(VirtualKey::kUp));
  platform::Messages().Post(Char(13, kCtrl));
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(TakeQueued(), (Bytes{0, 72, 10}));
}

// A key's bytes go in whole or not at all: with 63 queued neither two-byte key fits, one plain 'z'
// makes 64, and the 'y' and pushed 'x' after it are dropped, so 'z' stays last.
TEST_F(KeyboardTest, SixtyThreeQueuedLeaveRoomForAPlainKeyOnly) {
  Fill(63);
  TranslateKeyDown(VirtualKey::kUp, 0);
  TranslateKeyDown(Letter('A'), kCtrl | kAlt);
  EXPECT_EQ(QueuedKeyCount(), 63);
  TranslateChar('z', 0);
  EXPECT_EQ(QueuedKeyCount(), 64);
  TranslateChar('y', 0);
  PushKey('x');
  EXPECT_EQ(QueuedKeyCount(), 64);
  EXPECT_EQ(TakeQueued().back(), 'z');
}

// With 62 queued the two bytes of Down fit exactly, filling all 64 places.
TEST_F(KeyboardTest, SixtyTwoQueuedStillTakeAnExtendedKey) {
  Fill(62);
  TranslateKeyDown(VirtualKey::kDown, 0);
  const Bytes bytes = TakeQueued();
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_THAT(Bytes(bytes.end() - 2, bytes.end()), ElementsAre(0, 80));
}

// Reading 40 bytes moves the read point 40 places in, so the following 64 pushes run past the
// buffer's end and wrap; the order must survive that.
TEST_F(KeyboardTest, QueueKeepsOrderAcrossItsWholeCapacity) {
  Fill(40);
  for (int i = 0; i < 40; ++i) ReadKeyByte();
  Bytes typed;
  for (int i = 0; i < 64; ++i) {
    PushKey(static_cast<uint8_t>(i + 1));
    typed.push_back(i + 1);
  }
  EXPECT_EQ(TakeQueued(), typed);
}

// PushKey also posts a message, which is what wakes a reader blocked waiting for messages.
TEST_F(KeyboardTest, PushKeyWakesAWaitingReader) {
  PushKey('q');
  EXPECT_FALSE(platform::Messages().Empty());
}

// With the queue empty the read waits: the waiting and caret flags each go on once and off once.
TEST_F(KeyboardTest, ReadKeyByteWaitsWithCaretShownThenHidden) {
  Type({Char('w')});
  EXPECT_EQ(ReadKeyByte(), 'w');
  EXPECT_THAT(display_->waiting_changes, ElementsAre(true, false));
  EXPECT_THAT(display_->caret_changes, ElementsAre(true, false));
}

// Alt+A queues nothing, so the read must not return on it but wait for the next key.
TEST_F(KeyboardTest, ReadKeyByteKeepsWaitingPastKeysThatQueueNothing) {
  Type({KeyDown(Letter('A'), kAlt), Char('v')});
  EXPECT_EQ(ReadKeyByte(), 'v');
}

// A queued byte is returned at once, without any waiting change.
TEST_F(KeyboardTest, ReadKeyByteDoesNotWaitWhenAKeyIsQueued) {
  PushKey('p');
  EXPECT_EQ(ReadKeyByte(), 'p');
  EXPECT_TRUE(display_->waiting_changes.empty());
}

// Backspace drops the 'b' and erases it on screen, so 'c' takes its place and a blank follows;
// Enter appends CR LF and moves the cursor to row 2, column 1.
TEST_F(KeyboardTest, RawLineEditsWithBackspaceAndEchoes) {
  Type({Char('a'), Char('b'), Char(8), Char('c'), Char(13)});
  EXPECT_EQ(ReadRawLine(), "ac\r\n");
  EXPECT_EQ(RowText(1).substr(0, 3), "ac ");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(KeyboardTest, RawLineIgnoresExtendedKeysAndControlBytes) {
  Type({Char('a'), KeyDown(VirtualKey::kUp), KeyDown(VirtualKey::kF1), Char(27), Char(9),
        Char(8, kCtrl), Char('b'), Char(13)});
  // Ctrl+Backspace is byte 127, which the silent read takes as a character.
  EXPECT_EQ(ReadRawLine(),
            "a\x7F"
            "b\r\n");
}

// Backspace with nothing typed erases nothing, so the "> " prompt survives and 'x' follows it.
TEST_F(KeyboardTest, RawLineBackspaceOnEmptyLineWritesNothing) {
  WriteText("> ");
  Type({Char(8), Char(8), Char('x'), Char(13)});
  EXPECT_EQ(ReadRawLine(), "x\r\n");
  EXPECT_EQ(RowText(1).substr(0, 4), "> x ");
}

// Size 5 leaves room for 3 characters plus CR LF: 'd' and 'e' are refused, Backspace removes 'c',
// and 'f' then fits, giving "abf".
TEST_F(KeyboardTest, RawLineTakesAtMostSizeMinusTwoCharacters) {
  Type({Char('a'), Char('b'), Char('c'), Char('d'), Char('e'), Char(8), Char('f'), Char(13)});
  EXPECT_EQ(ReadRawLine(5), "abf\r\n");
  EXPECT_EQ(RowText(1).substr(0, 4), "abf ");
}

// Button 0 gives Enter (13), button 1 Esc (27), button 2 the extended code 67; the wheel gives one
// Up (0,72) for a positive step and one Down (0,80) for a negative one whatever its size, so -3
// queues a single Down.
TEST_F(KeyboardTest, MouseKeys) {
  platform::Messages().Post({MessageId::kMouseButton, 0});
  platform::Messages().Post({MessageId::kMouseButton, 1});
  platform::Messages().Post({MessageId::kMouseButton, 2});
  platform::Messages().Post({MessageId::kMouseWheel, 1});
  platform::Messages().Post({MessageId::kMouseWheel, -3});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(TakeQueued(), (Bytes{13, 27, 0, 67, 0, 72, 0, 80}));
}

// The third field tells whether a button was held when focus was gained; only the first click
// after such a gain is dropped, so the second button-0 click gives 13 and, after a plain gain,
// button 1 gives 27.
TEST_F(KeyboardTest, TheClickThatActivatesTheWindowIsNoKey) {
  platform::Messages().Post({MessageId::kFocus, 1, 1});  // gained with a button held
  platform::Messages().Post({MessageId::kMouseButton, 0});
  platform::Messages().Post({MessageId::kMouseButton, 0});
  platform::Messages().Post({MessageId::kFocus, 0, 0});
  platform::Messages().Post({MessageId::kFocus, 1, 0});  // gained without: clicks count
  platform::Messages().Post({MessageId::kMouseButton, 1});
  // Called only to pump the posted messages; its result is not checked.
  KeyWaiting();
  EXPECT_EQ(TakeQueued(), (Bytes{13, 27}));
}

// Both bytes of Shift+Up report Shift, and each later byte reports its own modifiers rather than
// the last ones seen.
TEST_F(KeyboardTest, EachByteKeepsTheModifiersItWasTypedWith) {
  TranslateChar(1, kCtrl);
  TranslateKeyDown(VirtualKey::kUp, kShift);
  TranslateChar('x', 0);
  const std::pair<int, int64_t> expected[] = {{1, kCtrl}, {0, kShift}, {72, kShift}, {'x', 0}};
  for (const auto& [byte, modifiers] : expected) {
    EXPECT_EQ(ReadKeyByte(), byte);
    EXPECT_EQ(ReadKeyModifiers(), modifiers);
  }
}

// The speech log records kind 'C' with the byte in decimal; for an extended key only the 0 is read
// and spoken, leaving 72 queued for ReadKeyByte.
TEST_F(KeyboardTest, ReadKeyEchoedSpeaksTheByte) {
  std::vector<std::string> said;
  ObserveSpeechLog([&](char kind, std::string_view text) {
    said.push_back(std::string(1, kind) + " " + std::string(text));
  });
  Type({Char('a'), KeyDown(VirtualKey::kUp)});
  EXPECT_EQ(ReadKeyEchoed(), 'a');
  EXPECT_EQ(ReadKeyEchoed(), 0);
  EXPECT_EQ(ReadKeyByte(), 72);
  // Unhooks the observer before `said`, which it captures by reference, goes out of scope.
  ObserveSpeechLog(nullptr);
  EXPECT_THAT(said, ElementsAre("C 97", "C 0"));
}

// The masked read still returns the typed text, but row 1 stays all blanks.
TEST_F(KeyboardTest, MaskedRawLineLeavesNothingOnScreen) {
  Type({Char('s'), Char('e'), Char('g'), Char(13)});
  EXPECT_EQ(ReadRawLine(128, RawEcho::kMasked), "seg\r\n");
  EXPECT_EQ(RowText(1).find_first_not_of(' '), std::string::npos);
}

// Ctrl+Break must end the process with code 0 inside the key-down translation; std::exit(3) is
// reached only if it does not, and that code fails the check.
TEST_F(KeyboardTest, CtrlBreakClosesTheConsole) {
  EXPECT_EXIT(
      {
        TranslateKeyDown(VirtualKey::kCancel, kCtrl);
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Once the exit procedure has run, Ctrl+Break neither exits nor queues a byte.
TEST_F(KeyboardTest, CtrlBreakIsInertAfterTheExitProcedure) {
  RunExitProcedure();
  TranslateKeyDown(VirtualKey::kCancel, kCtrl);
  EXPECT_EQ(QueuedKeyCount(), 0);
}

}  // namespace
}  // namespace console
