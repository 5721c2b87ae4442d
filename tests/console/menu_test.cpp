// Tests of the selection menu on a table of key sequences: the item and key it ends with, the
// marks, the colours left on the grid and what was said; then its drawing and its edges.
#include "console/menu.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "platform/display/headless/key_script.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

// Eight items in a five-row rectangle, so the key tables also exercise scrolling.
const std::vector<std::string> kEight = {"um",    "dois", "tres", "quatro",
                                         "cinco", "seis", "sete", "oito"};

// Colour letters of the rectangle's rows as left on the grid: Y current (14), G marked (2),
// W the saved text colour (15).
char ColourLetter(uint8_t attribute) {
  // Only the low four bits, the text colour, are read, so the background never changes the letter;
  // any other colour shows as '?'.
  switch (attribute & 15) {
    case 14:
      return 'Y';
    case 2:
      return 'G';
    case 15:
      return 'W';
    default:
      return '?';
  }
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a value already set in the environment.
    setenv("ORAVEN_AUDIO", "null", 0);  // the buzz stays silent
    display_ = console_test::OpenWithRecordingDisplay();
    // Each spoken entry is logged as its kind letter and text, joined by '|': items appear as "T
    // text", the buzz as "S buzz".
    ObserveSpeechLog([this](char kind, std::string_view text) {
      said_ += (said_.empty() ? "" : "|") + std::string(1, kind) + " " + std::string(text);
    });
  }
  void TearDown() override {
    ObserveSpeechLog(nullptr);
    // Frees any menu a failed check left behind, so the next test starts without one.
    MenuFree();
  }

  void Build(int left, int top, int right, int bottom, const std::vector<std::string>& items) {
    MenuCreate(left, top, right, bottom);
    for (const auto& item : items) MenuAdd(item);
  }

  // Types the keys, named as in a key script ("Shift+Down", "Enter", " "), one per wait.
  void Type(std::initializer_list<std::string_view> keys) {
    // A key name can parse into more than one message, and all of them are queued in order.
    for (auto key : keys) {
      for (const auto& message : platform::ParseKeyLine(key).keys) {
        display_->input.keys.push_back(message);
      }
    }
  }

  std::string Marks() const {
    std::string marks;
    // MenuItemCount bounds the walk, so the string has one letter per item, 'x' for marked and '.'
    // for not.
    for (int i = 1; i <= MenuItemCount(); ++i) marks += MenuItem(i).marked ? 'x' : '.';
    return marks;
  }

  std::string Colours(int left, int top, int rows) const {
    std::string colours;
    // Reads column `left` of each row from `top` on, one letter per row.
    for (int row = top; row < top + rows; ++row) colours += ColourLetter(CellAttribute(left, row));
    return colours;
  }

  console_test::RecordingDisplay* display_ = nullptr;
  std::string said_;
};

// `start` is handed to MenuRun; item, key and extended are the expected outcome, with extended
// holding the code when key is 0.
struct KeyCase {
  const char* name;
  int start;
  std::vector<std::string_view> keys;
  int item;
  int key;
  int extended;
  std::string marks;    // x marked, . not, item by item
  std::string colours;  // of the 5 rows, as left by the last drawing
  std::string said;
};

TEST_F(MenuTest, KeySequences) {
  // A start below 1 ends on item 0 and one past the count ends on 9, both outside 1..8, so those
  // cases expect no success; moving past either end buzzes.
  const KeyCase cases[] = {
      {"enter chooses the current item", 1, {"Enter"}, 1, 13, 0, "........", "YWWWW", "T um"},
      {"esc", 3, {"Esc"}, 3, 27, 0, "........", "WWYWW", "T tres"},
      {"a letter ends the run", 2, {"x"}, 2, 'x', 0, "........", "WYWWW", "T dois"},
      {"start 0 is before the first item, nothing lit",
       0,
       {"Enter"},
       0,
       13,
       0,
       "........",
       "WWWWW",
       ""},
      {"a negative start too", -7, {"Enter"}, 0, 13, 0, "........", "WWWWW", ""},
      {"a start past the end is after the last item",
       50,
       {"Enter"},
       9,
       13,
       0,
       "........",
       "WWWWY",
       ""},
      {"up from the first buzzes, down returns",
       1,
       {"Up", "Down", "Enter"},
       1,
       13,
       0,
       "........",
       "YWWWW",
       "T um|S buzz|T um"},
      {"page down past the end",
       5,
       {"PageDown", "Enter"},
       9,
       13,
       0,
       "........",
       "WWWWY",
       "T cinco|S buzz"},
      {"page up past the start",
       4,
       {"PageUp", "Enter"},
       0,
       13,
       0,
       "........",
       "WWWWW",
       "T quatro|S buzz"},
      {"down past the last, then up",
       8,
       {"Down", "Up", "Enter"},
       8,
       13,
       0,
       "........",
       "WWWYW",
       "T oito|S buzz|T oito"},
      {"end buzzes and goes to the last",
       3,
       {"End", "Enter"},
       8,
       13,
       0,
       "........",
       "WWWWY",
       "T tres|S buzz|T oito"},
      {"home buzzes and goes to the first",
       7,
       {"Home", "Enter"},
       1,
       13,
       0,
       "........",
       "YWWWW",
       "T sete|S buzz|T um"},
      {"ctrl+page down is end",
       1,
       {"Ctrl+PageDown", "Enter"},
       8,
       13,
       0,
       "........",
       "WWWWY",
       "T um|S buzz|T oito"},
      {"ctrl+page up is home",
       6,
       {"Ctrl+PageUp", "Enter"},
       1,
       13,
       0,
       "........",
       "YWWWW",
       "T seis|S buzz|T um"},
      {"shift+down marks three items",
       1,
       {"Shift+Down", "Shift+Down", "Shift+Down", "Enter"},
       4,
       13,
       0,
       "xxxx....",
       "GGGYW",
       "T um|S buzz|S buzz|T dois|S buzz|T tres|S buzz|T quatro"},
      {"shift+up unmarks on the way back",
       1,
       {"Shift+Down", "Shift+Down", "Shift+Up", "Enter"},
       2,
       13,
       0,
       "xx......",
       "GYWWW",
       "T um|S buzz|S buzz|T dois|S buzz|T tres|S buzz|T dois"},
      {"the blank toggles the mark",
       2,
       {"Space", "Down", "Up", "Space", "Space", "Enter"},
       2,
       13,
       0,
       ".x......",
       "WYWWW",
       "T dois|S buzz|T dois|T tres|S buzz|T dois|T dois|S buzz|T dois"},
      {"plus marks, minus unmarks",
       3,
       {"+", "Down", "+", "-", "Enter"},
       4,
       13,
       0,
       "..x.....",
       "WWGYW",
       "T tres|S buzz|T tres|T quatro|S buzz|T quatro|T quatro"},
      {"star marks all, slash none",
       1,
       {"*", "/", "*", "Esc"},
       1,
       27,
       0,
       "xxxxxxxx",
       "YGGGG",
       "T um|S buzz|T um|T um|S buzz|T um"},
      {"shift+end marks to the last",
       6,
       {"Shift+End", "Enter"},
       8,
       13,
       0,
       ".....xxx",
       "WWGGY",
       "T seis|S buzz|S buzz|T oito"},
      {"shift+home unmarks back to the first",
       3,
       {"*", "Shift+Home", "Esc"},
       1,
       27,
       0,
       "...xxxxx",
       "YWWGG",
       "T tres|S buzz|T tres|S buzz|T um"},
      {"ctrl+home alone does nothing",
       4,
       {"Ctrl+Home", "Enter"},
       4,
       13,
       0,
       "........",
       "WWWYW",
       "T quatro|T quatro"},
      {"shift+ctrl+home marks back to the first",
       3,
       {"Shift+Ctrl+Home", "Enter"},
       1,
       13,
       0,
       "xxx.....",
       "YGGWW",
       "T tres|S buzz|S buzz|T um"},
      {"shift+ctrl+end unmarks to the last",
       5,
       {"*", "Shift+Ctrl+End", "Esc"},
       8,
       27,
       0,
       "xxxx....",
       "GWWWY",
       "T cinco|S buzz|T cinco|S buzz|T oito"},
      {"f2 ends with its code", 2, {"F2"}, 2, 0, 60, "........", "WYWWW", "T dois"},
      {"left ends with its code", 2, {"Left"}, 2, 0, 75, "........", "WYWWW", "T dois"},
      {"ctrl+right ends", 2, {"Ctrl+Right"}, 2, 0, 116, "........", "WYWWW", "T dois"},
      {"ctrl+f9 ends", 2, {"Ctrl+F9"}, 2, 0, 102, "........", "WYWWW", "T dois"},
      {"ctrl+alt+f9 is the screen review, then goes on",
       2,
       {"Ctrl+Alt+F9", "Esc", "Enter"},
       2,
       13,
       0,
       "........",
       "WYWWW",
       "T dois|S buzz|S buzz|S buzz|T dois"},
      {"insert is ignored", 1, {"Insert", "Enter"}, 1, 13, 0, "........", "YWWWW", "T um|T um"},
  };
  // Each case builds a new menu and queues all its keys before the run, which takes them one per
  // wait.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Build(1, 1, 20, 5, kEight);
    for (auto key : c.keys) Type({key});
    // Cleared after building, so only what the run says is compared.
    said_.clear();
    const MenuOutcome outcome = MenuRun(c.start, SpeakFirst::kYes);
    EXPECT_EQ(outcome.item, c.item);
    EXPECT_EQ(outcome.key, c.key);
    EXPECT_EQ(outcome.extended, c.extended);
    // Success is expected exactly when the final item lies within the eight items.
    EXPECT_EQ(outcome.success, c.item >= 1 && c.item <= 8);
    EXPECT_EQ(Marks(), c.marks);
    EXPECT_EQ(Colours(1, 1, 5), c.colours);
    EXPECT_EQ(said_, c.said);
    // An empty input script shows that the run ended on the last key and not earlier.
    EXPECT_TRUE(display_->input.keys.empty());
    // Freed each time so the next Build does not add to this menu.
    MenuFree();
  }
}

// The rectangle spans columns 3 to 12 and rows 2 to 4, three rows: after three Downs item 4 sits
// on the bottom row, so items 2 to 4 show.
TEST_F(MenuTest, ScrollsToKeepTheCurrentItemInView) {
  Build(3, 2, 12, 4, kEight);
  Type({"Down", "Down", "Down", "Enter"});
  EXPECT_EQ(MenuRun(1, SpeakFirst::kNo).item, 4);
  EXPECT_EQ(said_, "T dois|T tres|T quatro");  // the first item was drawn silently
  // Column 3 is index 2 of the row text; the 10 columns hold the item padded with blanks.
  EXPECT_EQ(RowText(2).substr(2, 10), "dois      ");
  EXPECT_EQ(RowText(3).substr(2, 10), "tres      ");
  EXPECT_EQ(RowText(4).substr(2, 10), "quatro    ");
  // Nothing outside the rectangle was written.
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(RowText(5), std::string(80, ' '));
  EXPECT_EQ(RowText(3).substr(0, 2), "  ");
  EXPECT_EQ(RowText(3).substr(12), std::string(68, ' '));
}

// Five columns cut "abcdefghij" to "abcde" on screen while speech gives the whole text.
TEST_F(MenuTest, CutsLongItemsOnScreenButSpeaksThemWhole) {
  Build(1, 1, 5, 2, {"abcdefghij", "tab\there"});
  Type({"Down", "Enter"});
  MenuRun(1, SpeakFirst::kYes);
  EXPECT_EQ(RowText(1).substr(0, 6), "abcde ");
  EXPECT_EQ(RowText(2).substr(0, 6), "tab h ");  // a control byte is shown as a blank
  EXPECT_EQ(said_, "T abcdefghij|T tab\there");
}

// The earlier text in colour 2 shows that rows without items are blanked only inside the
// rectangle's eight columns, columns 9 and 10 keeping "xx", and that those rows take the saved
// text colour.
TEST_F(MenuTest, ShowsBlankRowsBelowTheLastItem) {
  SetTextColour(2);
  WriteText("xxxxxxxxxx\r\nxxxxxxxxxx\r\nxxxxxxxxxx\r\nxxxxxxxxxx");
  SetTextColour(15);
  Build(1, 1, 8, 4, {"um", "dois"});
  Type({"Enter"});
  MenuRun(2, SpeakFirst::kYes);
  EXPECT_EQ(RowText(3).substr(0, 10), "        xx");
  EXPECT_EQ(RowText(4).substr(0, 10), "        xx");
  EXPECT_EQ(Colours(1, 1, 4), "WYWW");
}

// With background 1 and text 7 the attribute is 0x17; the menu keeps the background on every row,
// uses 14 for the current item (0x1E), and restores the saved attribute after the run.
TEST_F(MenuTest, RestoresTheAttributeAndKeepsTheBackground) {
  SetBackColour(1);
  SetTextColour(7);
  const uint8_t before = CurrentAttribute();
  Build(1, 1, 10, 3, {"um", "dois"});
  Type({"Down", "Enter"});
  MenuRun(1, SpeakFirst::kYes);
  EXPECT_EQ(CurrentAttribute(), before);
  EXPECT_EQ(CellAttribute(1, 1), 0x17);  // other items: the saved text colour
  EXPECT_EQ(CellAttribute(1, 2), 0x1E);  // current: yellow on the same background
}

// With no items the run speaks no text at all, only four buzzes, and ends on 'x' with item 0 and
// no success.
TEST_F(MenuTest, EmptyMenuOnlyBuzzesUntilAKeyEndsIt) {
  Build(1, 1, 10, 3, {});
  Type({"Down", "Up", "End", "x"});
  const MenuOutcome outcome = MenuRun(1, SpeakFirst::kYes);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.key, 'x');
  EXPECT_EQ(outcome.item, 0);
  EXPECT_EQ(said_, "S buzz|S buzz|S buzz|S buzz");
}

// The mark set in the first run remains, and the second run starts at item 3 whatever item the
// first ended on.
TEST_F(MenuTest, MarksPersistAcrossRunsAndTheStartIsSetAnew) {
  Build(1, 1, 10, 3, {"um", "dois", "tres"});
  Type({"Space", "Enter"});
  MenuRun(2, SpeakFirst::kYes);
  Type({"Enter"});
  said_.clear();
  EXPECT_EQ(MenuRun(3, SpeakFirst::kYes).item, 3);
  EXPECT_EQ(Marks(), ".x.");
  EXPECT_EQ(Colours(1, 1, 3), "WGY");
}

// MenuItem outside 1..count gives empty text and no mark.
TEST_F(MenuTest, ItemAndEraseAndFree) {
  Build(2, 2, 6, 3, {"um", "dois"});
  EXPECT_EQ(MenuItem(2).text, "dois");
  EXPECT_EQ(MenuItem(0).text, "");
  EXPECT_EQ(MenuItem(3).text, "");
  EXPECT_FALSE(MenuItem(3).marked);
  // The "\r\n" moves to row 2, so columns 1 to 8 of rows 2 and 3 fill with X.
  WriteText("\r\nXXXXXXXX\r\nXXXXXXXX");
  // Erasing blanks columns 2 to 6 of rows 2 and 3 and leaves the cursor at the rectangle's
  // top-left corner, column 2, row 2.
  MenuErase();
  EXPECT_EQ(RowText(2).substr(0, 8), "X     XX");
  EXPECT_EQ(RowText(3).substr(0, 8), "X     XX");
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);
  MenuFree();
  EXPECT_FALSE(MenuExists());
  EXPECT_EQ(MenuItem(1).text, "");
  // With no menu, MenuAdd has no effect and the count stays 0.
  MenuAdd("ignored");
  EXPECT_EQ(MenuItemCount(), 0);
}

// An 80 by 80 rectangle is cut to the 80-column, 25-row grid, so 25 items show at a time.
TEST_F(MenuTest, RectangleBeyondTheGridIsCutToIt) {
  std::vector<std::string> items;
  for (int i = 1; i <= 40; ++i) items.push_back("canal " + std::to_string(i));
  Build(1, 1, 80, 80, items);
  Type({"PageDown", "PageDown", "PageDown", "Enter"});
  // Three PageDowns from item 1 end on item 31.
  EXPECT_EQ(MenuRun(1, SpeakFirst::kNo).item, 31);
  // Item 31 is on the last row, with items 7 to 30 above it: the current item stays visible.
  EXPECT_EQ(RowText(25).substr(0, 9), "canal 31 ");
  // With item 31 on row 25, row 1 holds item 31 - 24 = 7.
  EXPECT_EQ(RowText(1).substr(0, 8), "canal 7 ");
  EXPECT_EQ(ColourLetter(CellAttribute(1, 25)), 'Y');
}

class LockedColoursMenuTest : public MenuTest {
 protected:
  // The settings file is written before the base SetUp opens the console, so the console reads
  // locked colours with text colour 7.
  void SetUp() override {
    home_.Write("config/oraven/Oraven.ini", "[VIDEO]\r\nCORESFIXAS=S\r\nCORLETRA=7\r\n");
    MenuTest::SetUp();
  }
  test_support::TempHome home_;
};

// With locked colours neither the current item nor the marked ones change colour: every row keeps
// attribute 7 while the marks still register.
TEST_F(LockedColoursMenuTest, RowsKeepTheConsoleColours) {
  Build(1, 1, 10, 3, {"um", "dois", "tres"});
  Type({"Shift+Down", "Enter"});
  MenuRun(1, SpeakFirst::kYes);
  EXPECT_EQ(Marks(), "xx.");
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(CellAttribute(1, row), 7) << row;
}

}  // namespace
}  // namespace console
