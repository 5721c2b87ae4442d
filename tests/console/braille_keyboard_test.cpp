// Tests of the braille chord keyboard: chords, space chords, the signs of mode 2, the mode
// switch keys and the characters that braille mode leaves to the chords.
#include "console/braille_keyboard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace console {
namespace {

using platform::VirtualKey;

// A chord as typed: its keys go down in order, then come up in order.
using Chord = std::string;  // letters of F D S J K L, and ' ' for the space bar

VirtualKey KeyOf(char c) {
  return c == ' ' ? VirtualKey::kSpace : static_cast<VirtualKey>(c);
}

class BrailleKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
    OpenConsole();
  }

  void Press(const Chord& chord) {
    for (char c : chord) TranslateKeyDown(KeyOf(c), 0);
    for (char c : chord) TranslateKeyUp(KeyOf(c), 0);
  }

  std::string Typed(const std::vector<Chord>& chords) {
    for (const Chord& chord : chords) Press(chord);
    std::string bytes;
    while (QueuedKeyCount() > 0) bytes.push_back(static_cast<char>(ReadKeyByte()));
    return bytes;
  }
};

TEST_F(BrailleKeyboardTest, ModeOneChords) {
  SetBrailleKeyboardMode(1);
  struct Case {
    std::vector<Chord> chords;
    std::string bytes;
  };
  const Case cases[] = {
      {{"FJ"}, "c"},
      {{"JF"}, "c"},  // the order of the keys does not matter
      {{"F", "FD", "FJK"}, "abd"},
      {{" "}, " "},
      {{"FS "}, "\x0B"},     // space with dots 1 and 3 (k): Ctrl+K
      {{"FDSJKL"}, "\xE9"},  // all six dots: é
      {{"SJKL"}, "#"},       // mode 1 has no number sign
      {{"JL"}, "{"},         // nor a capital sign
      {{"S"}, "'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Typed(c.chords), c.bytes) << c.chords.front();
}

// The space chord clears every sign, so the cases share one session, each ended by a blank.
TEST_F(BrailleKeyboardTest, ModeTwoSigns) {
  SetBrailleKeyboardMode(2);
  struct Case {
    std::vector<Chord> chords;
    std::string bytes;
  };
  const Case cases[] = {
      {{"SJKL", "F"}, "1"},                       // number sign, then a: 1
      {{"SJKL", "FD", "DJK", "K", "F"}, "20~a"},  // the sign ~ ends number mode
      {{"SJKL", "S"}, "."},
      {{"S"}, "."},                     // an apostrophe is a full stop
      {{"FKL"}, "@"},                   // and u with circumflex an at sign
      {{"JL", "F", "F"}, "Aa"},         // the capital sign holds for one letter
      {{"JL", "JL", "F", "FD"}, "AB"},  // twice: capitals stay on
      {{"JL", "FJKL"}, "\xF4"},         // only a to z become capitals
      {{"SJKL", "SJKL", "FD"}, "2"},
  };
  for (const Case& c : cases) {
    std::vector<Chord> chords = c.chords;
    chords.push_back(" ");
    EXPECT_EQ(Typed(chords), c.bytes + " ") << c.chords.front() << " " << c.chords.size();
  }
}

TEST_F(BrailleKeyboardTest, SpaceChordEndsCapitalLock) {
  SetBrailleKeyboardMode(2);
  EXPECT_EQ(Typed({"JL", "JL", "F", " ", "F"}), "A a");
}

TEST_F(BrailleKeyboardTest, ChordEndsOnlyWhenEveryKeyIsUp) {
  SetBrailleKeyboardMode(1);
  TranslateKeyDown(KeyOf('F'), 0);
  TranslateKeyDown(KeyOf('J'), 0);
  TranslateKeyUp(KeyOf('F'), 0);
  EXPECT_EQ(QueuedKeyCount(), 0);
  TranslateKeyDown(KeyOf('K'), 0);  // joins the chord still held
  TranslateKeyUp(KeyOf('J'), 0);
  TranslateKeyUp(KeyOf('K'), 0);
  ASSERT_EQ(QueuedKeyCount(), 1);
  EXPECT_EQ(ReadKeyByte(), 'd');  // dots 1 4 5
}

TEST_F(BrailleKeyboardTest, LettersAndBlankTypedAsCharactersAreIgnored) {
  SetBrailleKeyboardMode(1);
  TranslateChar('f', 0);
  TranslateChar(' ', 0);
  TranslateChar('1', 0);
  TranslateChar(13, 0);
  ASSERT_EQ(QueuedKeyCount(), 2);
  EXPECT_EQ(ReadKeyByte(), '1');
  EXPECT_EQ(ReadKeyByte(), 13);
}

TEST_F(BrailleKeyboardTest, CtrlKeysAndOtherKeysPassThrough) {
  SetBrailleKeyboardMode(1);
  TranslateKeyDown(KeyOf('F'), platform::kCtrl);  // not a chord key while Ctrl is held
  TranslateKeyUp(KeyOf('F'), platform::kCtrl);
  TranslateKeyDown(VirtualKey::kUp, 0);
  EXPECT_EQ(QueuedKeyCount(), 2);
  EXPECT_EQ(ReadKeyByte(), 0);
  EXPECT_EQ(ReadKeyByte(), 72);
}

TEST_F(BrailleKeyboardTest, ModeSwitchKeys) {
  const int64_t ctrl_alt = platform::kCtrl | platform::kAlt;
  TranslateKeyDown(VirtualKey::kF11, ctrl_alt);
  EXPECT_EQ(BrailleKeyboardMode(), 1);
  TranslateKeyDown(VirtualKey::kF11, ctrl_alt);
  EXPECT_EQ(BrailleKeyboardMode(), 2);
  TranslateKeyDown(VirtualKey::kF11, ctrl_alt);  // 3 is taken as 1
  EXPECT_EQ(BrailleKeyboardMode(), 1);
  TranslateKeyDown(VirtualKey::kF12, ctrl_alt);
  EXPECT_EQ(BrailleKeyboardMode(), 0);
  EXPECT_EQ(QueuedKeyCount(), 0);
  Press("FJ");  // off again: chords type nothing
  EXPECT_EQ(QueuedKeyCount(), 0);
}

TEST_F(BrailleKeyboardTest, FullQueueDropsTheChordCharacter) {
  SetBrailleKeyboardMode(1);
  for (int i = 0; i < kKeyQueueSize; ++i) TranslateChar('1', 0);
  Press("F");
  EXPECT_EQ(QueuedKeyCount(), kKeyQueueSize);
  EXPECT_EQ(ReadKeyByte(), '1');
}

class NoReleaseDisplay : public console_test::RecordingDisplay {
 public:
  bool ReportsKeyReleases() const override { return false; }
};

TEST(BrailleKeyboardWithoutReleases, ModeStaysOffAndTheUserIsTold) {
  testing_support::FreshConsole(std::make_unique<NoReleaseDisplay>());
  std::vector<std::string> said;
  ObserveSpeechLog([&](char kind, std::string_view text) { said.emplace_back(text); });
  SetBrailleKeyboardMode(1);
  ObserveSpeechLog(nullptr);
  EXPECT_EQ(BrailleKeyboardMode(), 0);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("braille"), std::string::npos);
}

}  // namespace
}  // namespace console
