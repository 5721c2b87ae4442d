// Tests of the speaking field editor on tables of key sequences (resulting text, ending key
// and what was said), and of the spoken line input.
#include "console/field_editor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/clipboard.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "tests/console/recording_display.hpp"

namespace console {
namespace {

using platform::Message;
using platform::MessageId;
using platform::VirtualKey;
using Keys = std::vector<Message>;
using Said = std::vector<std::string>;

constexpr int64_t kShift = platform::kShift;
constexpr int64_t kCtrl = platform::kCtrl;
constexpr int64_t kAlt = platform::kAlt;

// A typed byte arrives as a kChar message with its modifiers, while keys with no byte, such as the
// arrows and the F keys, arrive as kKeyDown with their virtual key.
Message Char(uint8_t c, int64_t modifiers = 0) {
  return {MessageId::kChar, c, modifiers};
}
Message Down(VirtualKey key, int64_t modifiers = 0) {
  return {MessageId::kKeyDown, static_cast<int64_t>(key), modifiers};
}
Message Ctrl(char letter) {
  // Keeping the low five bits gives the control byte: 'B' (66) becomes 2 and 'D' (68) becomes 4.
  // The kCtrl flag is set as well.
  return Char(static_cast<uint8_t>(letter & 31), kCtrl);
}
const Message kEnter = Char(13);
const Message kEsc = Char(27);
const Message kBackspace = Char(8);
const Message kRight = Down(VirtualKey::kRight);
const Message kLeft = Down(VirtualKey::kLeft);
const Message kEnd = Down(VirtualKey::kEnd);
const Message kShiftRight = Down(VirtualKey::kRight, kShift);

// Each byte of the text becomes one unmodified character message, in order.
Keys Typed(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back(Char(static_cast<uint8_t>(c)));
  return keys;
}

// The left sequence is taken by value, so sequences can be chained like Typed("ab") + Keys{kEnter}
// without changing either operand.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FieldEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = console_test::OpenWithRecordingDisplay();
    // Each spoken item is logged as its kind letter, a blank and its text, for example "C 97" for
    // the character a, "R _DEL" for a recording, "S buzz" for a sound and "T abc" for text.
    ObserveSpeechLog([this](char kind, std::string_view text) {
      said_.push_back(std::string(1, kind) + " " + std::string(text));
    });
    // F12 opens a word with the desktop's handler: nothing may really start from a test.
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    // TearDown puts the saved PATH back.
    setenv("PATH", "/nonexistent", 1);
  }
  void TearDown() override {
    ObserveSpeechLog(nullptr);
    setenv("PATH", saved_path_.c_str(), 1);
  }
  std::string saved_path_;

  // Edits `text` at column 1, row 1 with the keys typed one by one as the editor waits.
  uint8_t Edit(std::string& text, int max_length, const Keys& keys) {
    // The recording display hands these keys out one by one whenever the editor waits for input.
    display_->input.keys.assign(keys.begin(), keys.end());
    // What was said is cleared here, so each case's list holds only the speech of its own edit.
    said_.clear();
    // The field always starts at column 1, row 1. The text is edited in place and the key that
    // ended the edit is returned.
    return EditField(text, 1, 1, max_length);
  }

  console_test::RecordingDisplay* display_ = nullptr;
  Said said_;
};

struct EditCase {
  const char* name;
  std::string start;
  int max_length;
  Keys keys;
  std::string text;
  int key;
  Said said;
};

TEST_F(FieldEditorTest, KeySequences) {
  // The ending keys return their own codes: Up 72, PageDown 81, Ctrl+F9 102, Esc 27, Tab 9, Ctrl+B
  // 2 and Ctrl+Enter 10. With a maximum of 4, inserting x after the a of "abcd" pushes out the d
  // and gives "axbc". In a field already at its maximum, typing at the end only buzzes.
  const EditCase cases[] = {
      {"typing", "", 10, Typed("ab") + Keys{kEnter}, "ab", 13, {"C 97", "C 98"}},
      {"first key replaces a proposed value",
       "abc",
       10,
       Keys{Char('x'), kEnter},
       "x",
       13,
       {"S click", "S click", "C 120"}},
      {"moving first keeps the value",
       "abc",
       10,
       Keys{kRight, Char('x'), kEnter},
       "axbc",
       13,
       {"C 97", "C 120"}},
      {"a full field drops its last character",
       "abcd",
       4,
       Keys{kRight, Char('x'), kEnter},
       "axbc",
       13,
       {"C 97", "C 120"}},
      {"typing past the maximum length buzzes",
       "abc",
       3,
       Keys{kEnd, Char('x'), kEnter},
       "abc",
       13,
       {"S buzz"}},
      {"up ends with its code",
       "ab",
       10,
       Keys{kEnd, Char('c'), Down(VirtualKey::kUp)},
       "abc",
       72,
       {"C 99"}},
      {"page down ends", "a", 10, Keys{Down(VirtualKey::kPageDown)}, "a", 81, {}},
      {"ctrl+f9 ends", "a", 10, Keys{Down(VirtualKey::kF9, kCtrl)}, "a", 102, {}},
      {"esc ends", "a", 10, Keys{kEsc}, "a", 27, {}},
      {"tab ends", "a", 10, Keys{Char(9)}, "a", 9, {}},
      {"ctrl+b ends", "a", 10, Keys{Ctrl('B')}, "a", 2, {}},
      {"ctrl+enter ends", "a", 10, Keys{Char(13, kCtrl)}, "a", 10, {}},
      {"backspace", "abc", 10, Keys{kEnd, kBackspace, kEnter}, "ab", 13, {"R _DEL", "C 99"}},
      {"backspace at the start buzzes", "abc", 10, Keys{kBackspace, kEnter}, "abc", 13, {"S buzz"}},
      {"left speaks the character reached",
       "abc",
       10,
       Keys{kEnd, kLeft, kEnter},
       "abc",
       13,
       {"C 99"}},
      {"left at the start buzzes", "abc", 10, Keys{kLeft, kEnter}, "abc", 13, {"S buzz"}},
      {"right past the end buzzes",
       "ab",
       2,
       Keys{kRight, kRight, kRight, kEnter},
       "ab",
       13,
       {"C 97", "C 98", "S buzz"}},
      {"alt+right tells a letter's code",
       "ab",
       10,
       Keys{Down(VirtualKey::kRight, kAlt), kEnter},
       "ab",
       13,
       {"R _FON", "T 97"}},
      {"delete", "abc", 10, Keys{Down(VirtualKey::kDelete), kEnter}, "bc", 13, {"R _DEL", "C 97"}},
      {"ctrl+d blanks to the end",
       "abcdef",
       10,
       Keys{kRight, kRight, Ctrl('D'), kEnter},
       "ab",
       13,
       {"C 97", "C 98", "R _APFCPO"}},
      {"ctrl+s deletes before the cursor",
       "abcdef",
       10,
       Keys{kRight, kRight, Ctrl('S'), kEnter},
       "cdef",
       13,
       {"C 97", "C 98", "R _APICPO"}},
      {"ctrl+u restores the start",
       "abc",
       10,
       Keys{kRight, Char('x'), Ctrl('U'), kEnter},
       "abc",
       13,
       {"C 97", "C 120", "S buzz", "S buzz", "S buzz"}},
      {"ctrl+y blanks the field",
       "abc",
       10,
       Keys{kRight, Ctrl('Y'), kEnter},
       "",
       13,
       {"C 97", "R _CPOAPA"}},
      {"ctrl+k tells the position", "abc", 10, Keys{kEnd, Ctrl('K'), kEnter}, "abc", 13, {"T 4"}},
      {"home and end",
       "ab",
       10,
       Keys{kEnd, Char('x'), Down(VirtualKey::kHome), Char('y'), kEnter},
       "yabx",
       13,
       {"C 120", "C 121"}},
      {"ctrl+left to the previous word",
       "um dois tres",
       20,
       Keys{kEnd, Down(VirtualKey::kLeft, kCtrl), Char('X'), kEnter},
       "um dois Xtres",
       13,
       {"S click", "C 88"}},
      {"ctrl+left at the start buzzes",
       "  um",
       20,
       Keys{kRight, Down(VirtualKey::kLeft, kCtrl), Char('X'), kEnter},
       "X  um",
       13,
       {"C 32", "S buzz", "C 88"}},
      {"ctrl+right to the next word",
       "um dois",
       20,
       Keys{Down(VirtualKey::kRight, kCtrl), Char('X'), kEnter},
       "um Xdois",
       13,
       {"S click", "C 88"}},
      {"ctrl+right past the last word",
       "um",
       20,
       Keys{Down(VirtualKey::kRight, kCtrl), Char('x'), kEnter},
       "umx",
       13,
       {"S buzz", "C 120"}},
      {"ctrl+backspace deletes the word before",
       "um dois",
       20,
       Keys{kEnd, Char(8, kCtrl), kEnter},
       "um",
       13,
       {"S click", "S buzz", "S click", "R _DEL", "C 100", "C 111", "C 105", "C 115"}},
      {"shift selection then delete",
       "abcdef",
       10,
       Keys{kShiftRight, kShiftRight, Down(VirtualKey::kDelete), kEnter},
       "cdef",
       13,
       {"C 97", "C 98", "R _DEL", "C 97", "C 98"}},
      {"f1 reads word, number and spelled consonants",
       "abc 123 bcd",
       20,
       Keys{Down(VirtualKey::kF1), Down(VirtualKey::kF1), Down(VirtualKey::kF1),
            Down(VirtualKey::kF1), kEnter},
       "abc 123 bcd",
       13,
       {"T abc", "T 123", "C 98", "C 99", "C 100", "S buzz"}},
      {"f1 reads a negative number",
       " -12x",
       20,
       Keys{Down(VirtualKey::kF1), kEnter},
       " -12x",
       13,
       {"T -12"}},
      {"ctrl+f1 reads the whole text",
       "um dois",
       20,
       Keys{Down(VirtualKey::kF1, kCtrl), kEnter},
       "um dois",
       13,
       {"T um dois"}},
      {"f4 turns the echo off and on",
       "",
       10,
       Keys{Down(VirtualKey::kF4), Char('a'), Down(VirtualKey::kF4), Char('b'), kEnter},
       "ab",
       13,
       {"R _FALDLG", "R _FALACI", "C 98"}},
      {"f12 opens the word at the cursor",
       "veja (http://x.com.",
       30,
       Keys{kEnd, kLeft, Down(VirtualKey::kF12), kEnter},
       "veja (http://x.com.",
       13,
       {"C 46", "S open http://x.com"}},
      {"f12 on marks only buzzes",
       "a ((( b",
       30,
       Keys{kRight, kRight, kRight, Down(VirtualKey::kF12), kEnter},
       "a ((( b",
       13,
       {"C 97", "C 32", "C 40", "S buzz"}},
      {"ctrl+alt+digit does nothing",
       "a",
       10,
       Keys{Down(static_cast<VirtualKey>('5'), kCtrl | kAlt), kEnter},
       "a",
       13,
       {}},
      {"ctrl+alt+q makes the next key count alone",
       "a",
       10,
       Keys{Down(static_cast<VirtualKey>('Q'), kCtrl | kAlt), Char('x'), kEnter},
       "x",
       13,
       {"S click", "S click", "C 120"}},
      {"ctrl+\\ dials the text",
       "123",
       10,
       Keys{Char(28, kCtrl), kEnter},
       "123",
       13,
       {"R dtmf_1", "R dtmf_2", "R dtmf_3"}},
      {"the first control byte clicks but keeps the value",
       "abc",
       10,
       Keys{Ctrl('A'), kEnter},
       "abc",
       13,
       {"S click", "S click"}},
  };
  for (const EditCase& c : cases) {
    // The F4 case turns the echo off and on again, so each case sets it back on before it starts,
    // and no case depends on the one before it.
    SetEchoTyping(true);
    // The case's start value is copied, because the editor changes the text it is given.
    std::string text = c.start;
    const uint8_t key = Edit(text, c.max_length, c.keys);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(said_, c.said) << c.name;
  }
}

TEST_F(FieldEditorTest, CopyAndPaste) {
  std::string text = "abc";
  // Select "ab", copy, go to the end and paste: the pasted part becomes the selection.
  Edit(text, 10, {kShiftRight, kShiftRight, Ctrl('C'), kEnd, Ctrl('V'), Char('Z'), kEnter});
  // The clipboard still holds the selection copied with Ctrl+C, so it reads "ab" after the edit
  // has ended.
  EXPECT_EQ(PasteFromClipboard(100), "ab");
  // Z replaced nothing: typing drops the selection and inserts at the cursor, at its start.
  EXPECT_EQ(text, "abcZab");
}

TEST_F(FieldEditorTest, CopyWithoutSelectionTakesTheLineAndPasteStopsAtItsEnd) {
  std::string text = "linha  ";
  Edit(text, 20, {Down(VirtualKey::kInsert, kCtrl), kEnter});
  // With no selection the whole line is copied without its trailing blanks and with a line end
  // added.
  EXPECT_EQ(PasteFromClipboard(100), "linha\r\n");
  std::string other = "velho";
  // Shift+Insert as the first key: two clicks, the field blanked, the line pasted.
  Edit(other, 20, {Down(VirtualKey::kInsert, kShift), kEnter});
  // The paste stops at the line end, so "linha" replaces "velho" without the "\r\n".
  EXPECT_EQ(other, "linha");
  EXPECT_THAT(said_, ::testing::ElementsAre("S click", "S click"));
}

TEST_F(FieldEditorTest, PasteReplacesTheSelectionAndIsCutToTheField) {
  CopyToClipboard("XYZW");
  std::string text = "abcdef";
  Edit(text, 6, {kRight, kShiftRight, kShiftRight, Ctrl('V'), kEnter});
  // "XYZW" replaces the selected "bc", which gives "aXYZWdef", eight characters. A field of six
  // keeps "aXYZWd".
  EXPECT_EQ(text, "aXYZWd");
}

TEST_F(FieldEditorTest, SelectionIsDrawnOnGreyAndTheFieldAgainAtTheEnd) {
  std::string text = "abc";
  display_->runs.clear();
  Edit(text, 10, {kShiftRight, kEnter});
  bool grey_a = false;
  for (const auto& run : display_->runs) {
    // A selected cell is drawn on background 8, which is the high four bits of its attribute.
    if (run.text == "a" && (run.attribute >> 4) == 8) grey_a = true;
  }
  EXPECT_TRUE(grey_a);
  EXPECT_EQ(RowText(1).substr(0, 4), "abc ");
  EXPECT_EQ(CellAttribute(1, 1) >> 4, 0);  // drawn again in the plain attribute
  // After Enter the field is redrawn in the plain attribute and the cursor goes back to the
  // field's first column.
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(FieldEditorTest, LongTextScrollsToKeepTheCursorVisible) {
  // Column 70 shows 9 cells: at the end of a 101-character text the last ones are shown, and
  // when the editing ends the field's start is drawn again.
  std::string text = std::string(100, 'a') + "Z";
  display_->input.keys = {kEnd, Char('!'), Down(VirtualKey::kUp)};
  bool saw_end = false;
  // This observer replaces the one set in SetUp, so said_ stays empty here. It only notes whether
  // the Z was visible on screen.
  ObserveSpeechLog([&](char, std::string_view) {
    // Index 69 of the row text is column 70, where the field starts.
    saw_end = saw_end || RowText(3).substr(69, 10).find("Z") != std::string::npos;
  });
  // The edit ends with Up, whose code is 72.
  EXPECT_EQ(EditField(text, 70, 3, 200), 72);
  EXPECT_TRUE(saw_end);  // "Z" was on screen when "!" was spoken
  EXPECT_EQ(text, std::string(100, 'a') + "Z!");
  // The last nine characters are what the 101-character text showed at its end. The restored start
  // shows nine a's instead.
  EXPECT_EQ(RowText(3).substr(69, 9), std::string(9, 'a'));
}

TEST_F(FieldEditorTest, ReadLineWithEscapeGivesNothingAndBlanksTheRow) {
  WriteText("> ");
  display_->input.keys = {Char('a'), Char('b'), kEsc};
  EXPECT_EQ(ReadLine(), "");
  // Esc blanks what was typed after the prompt and keeps the prompt itself.
  EXPECT_EQ(RowText(1).substr(0, 5), ">    ");
  // Even after Esc the cursor moves to the start of the next row.
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(FieldEditorTest, ReadLineWithEnterKeepsTheLine) {
  WriteText("> ");
  display_->input.keys = {Char('o'), Char('i'), kEnter};
  EXPECT_EQ(ReadLine(), "oi");
  // With Enter the typed text stays on screen after the prompt.
  EXPECT_EQ(RowText(1).substr(0, 5), "> oi ");
  EXPECT_EQ(CursorRow(), 2);
}

}  // namespace
}  // namespace console
