// The magnified line: its BAIXAVISAO settings, the view that keeps the cursor's character in
// sight, and what the field editor, the selection menu and the screen review hand the window.
#include "console/magnified_line.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/field_editor.hpp"
#include "console/menu.hpp"
#include "console/review_hooks.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

using platform::MessageId;

// A window that can enlarge its font: it keeps every line it is given (nullopt: removed).
class MagnifyingDisplay : public console_test::RecordingDisplay {
 public:
  platform::Status MakeMagnifiedFont(int factor) override {
    factors.push_back(factor);
    return platform::Success();
  }
  void SetMagnifiedLine(const platform::MagnifiedLine* line) override {
    lines.push_back(line != nullptr ? std::optional(*line) : std::nullopt);
  }
  std::vector<int> factors;
  std::vector<std::optional<platform::MagnifiedLine>> lines;
};

bool SameColour(platform::Rgb a, platform::Rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

class MagnifiedLineTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::FreshConsole(nullptr); }
  void TearDown() override {
    testing_support::FreshConsole(nullptr);
    testing_support::FreshConsole(nullptr);
  }
  void Settings(const std::string& baixavisao) {
    const std::string folder = home_.Path("config/oraven");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Oraven.ini", std::ios::binary) << "[BAIXAVISAO]\r\n" << baixavisao;
  }
  // A console on a window that enlarges, the settings read as at speech start.
  MagnifyingDisplay* Start(const std::string& baixavisao) {
    Settings(baixavisao);
    auto display = std::make_unique<MagnifyingDisplay>();
    MagnifyingDisplay* window = display.get();
    testing_support::FreshConsole(std::move(display));
    StartMagnifiedLine();
    return window;
  }
  void Type(MagnifyingDisplay* window, std::initializer_list<platform::Message> keys) {
    window->input.keys.assign(keys.begin(), keys.end());
  }
  test_support::TempHome home_;
};

struct SettingsCase {
  const char* ini;
  MagnifierSettings expected;
};

TEST_F(MagnifiedLineTest, SettingsAndTheirDefaults) {
  const SettingsCase cases[] = {
      {"", {0, 14, 6, 3}},
      {"AMPLIACAO=\r\n", {0, 14, 6, 3}},
      {"AMPLIACAO=0\r\n", {0, 14, 6, 3}},
      {"AMPLIACAO=4\r\n", {4, 14, 6, 3}},
      {"AMPLIACAO=10\r\n", {10, 14, 6, 3}},
      {"AMPLIACAO=x\r\n", {3, 14, 6, 3}},
      {"AMPLIACAO=4x\r\n", {3, 14, 6, 3}},
      {"AMPLIACAO=11\r\n", {3, 14, 6, 3}},
      {"AMPLIACAO=-1\r\n", {3, 14, 6, 3}},
      {"AMPLIACAO=2\r\nCORLETRA=15\r\nCORFUNDO=0\r\nCORCURSOR=12\r\n", {2, 15, 0, 12}},
      {"AMPLIACAO=2\r\nCORLETRA=16\r\nCORFUNDO=azul\r\nCORCURSOR=-3\r\n", {2, 14, 6, 3}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.ini);
    Settings(c.ini);
    const MagnifierSettings read = ReadMagnifierSettings();
    EXPECT_EQ(read.factor, c.expected.factor);
    EXPECT_EQ(read.text_colour, c.expected.text_colour);
    EXPECT_EQ(read.back_colour, c.expected.back_colour);
    EXPECT_EQ(read.cursor_colour, c.expected.cursor_colour);
  }
}

struct ViewCase {
  const char* name;
  int position;
  int first_before;
  int factor;
  int first;
  std::string shown;
  int cursor;
};

TEST(MagnifiedViewTest, TheCursorsCharacterStaysInSight) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
  const ViewCase cases[] = {
      {"start", 1, 1, 4, 1, "abcdefghijklmnopqrst", 0},
      {"last place of the view", 20, 1, 4, 1, "abcdefghijklmnopqrst", 19},
      {"one past the view scrolls by one", 21, 1, 4, 2, "bcdefghijklmnopqrstu", 19},
      {"far right", 30, 2, 4, 11, "klmnopqrstuvwxyz0123", 19},
      {"inside the view: no scroll", 15, 11, 4, 11, "klmnopqrstuvwxyz0123", 4},
      {"onto the first shown: the one before shows too", 11, 11, 4, 10, "jklmnopqrstuvwxyz012", 1},
      {"below 1 counts as 1", 0, 5, 4, 1, "abcdefghijklmnopqrst", 0},
      {"past the text: blanks", 40, 1, 4, 21, "uvwxyz0123456789    ", 19},
      {"factor 10: 8 characters", 9, 1, 10, 2, "bcdefghi", 7},
      {"factor 1: the whole row", 5, 1, 1, 1, text + std::string(44, ' '), 4},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MagnifiedView view = ViewAround(text, c.position, c.first_before, c.factor);
    EXPECT_EQ(view.first, c.first);
    EXPECT_EQ(view.shown, c.shown);
    EXPECT_EQ(view.cursor, c.cursor);
  }
}

TEST_F(MagnifiedLineTest, ShowsInTheConsolesColoursAndScrollsOnlyAsNeeded) {
  MagnifyingDisplay* window = Start("AMPLIACAO=4\r\nCORLETRA=15\r\nCORFUNDO=1\r\nCORCURSOR=12\r\n");
  ASSERT_EQ(window->factors, std::vector<int>{4});
  const std::string text = "abcdefghijklmnopqrstuvwxyz";
  ShowMagnified(text, 25);
  ShowMagnified(text, 24);
  ASSERT_EQ(window->lines.size(), 2u);
  ASSERT_TRUE(window->lines[1]);
  const platform::MagnifiedLine& line = *window->lines[1];
  EXPECT_EQ(line.factor, 4);
  EXPECT_EQ(line.text, "fghijklmnopqrstuvwxy");  // where the first call left the view
  EXPECT_EQ(line.cursor, 18);
  EXPECT_TRUE(SameColour(line.text_colour, ConsoleColour(15)));
  EXPECT_TRUE(SameColour(line.back_colour, ConsoleColour(1)));
  EXPECT_TRUE(SameColour(line.cursor_colour, ConsoleColour(12)));
  window->runs.clear();
  RemoveMagnified();
  ASSERT_EQ(window->lines.size(), 3u);
  EXPECT_FALSE(window->lines[2]);
  EXPECT_FALSE(window->runs.empty()) << "the window is drawn again without the line";
}

TEST_F(MagnifiedLineTest, OffNothingIsShown) {
  MagnifyingDisplay* off = Start("");
  ShowMagnified("texto", 1);
  EXPECT_TRUE(off->factors.empty());
  EXPECT_TRUE(off->lines.empty());
}

TEST_F(MagnifiedLineTest, TheFieldEditorShowsTheFieldWithItsCursor) {
  MagnifyingDisplay* window = Start("AMPLIACAO=4\r\n");
  Type(window, {{MessageId::kChar, 'o'}, {MessageId::kChar, 'i'}, {MessageId::kChar, 13}});
  std::string text;
  EditField(text, 1, 3, 30);
  ASSERT_GE(window->lines.size(), 2u);
  EXPECT_FALSE(window->lines.back()) << "the end of the editing removes the line";
  const auto& last_shown = window->lines[window->lines.size() - 2];
  ASSERT_TRUE(last_shown);
  EXPECT_EQ(last_shown->text, "oi" + std::string(18, ' '));
  EXPECT_EQ(last_shown->cursor, 2);
}

TEST_F(MagnifiedLineTest, ALongFieldScrollsTheLineWithTheCursor) {
  MagnifyingDisplay* window = Start("AMPLIACAO=4\r\n");
  std::vector<platform::Message> keys;
  for (char c : std::string("abcdefghijklmnopqrstuvwxy")) keys.push_back({MessageId::kChar, c});
  keys.push_back({MessageId::kChar, 13});
  window->input.keys.assign(keys.begin(), keys.end());
  std::string text;
  EditField(text, 1, 3, 60);
  const auto& last_shown = window->lines[window->lines.size() - 2];
  ASSERT_TRUE(last_shown);
  EXPECT_EQ(last_shown->text, "ghijklmnopqrstuvwxy ");  // the cursor at 26, after the "y"
  EXPECT_EQ(last_shown->cursor, 19);
}

TEST_F(MagnifiedLineTest, TheMenuShowsTheCurrentItemFromItsStart) {
  MagnifyingDisplay* window = Start("AMPLIACAO=8\r\n");
  MenuCreate(1, 1, 30, 5);
  MenuAdd("primeiro");
  MenuAdd("segundo item");
  Type(window, {{MessageId::kKeyDown, static_cast<int64_t>(platform::VirtualKey::kDown)},
                {MessageId::kChar, 13}});
  EXPECT_EQ(MenuRun(1, SpeakFirst::kYes).item, 2);
  MenuFree();
  ASSERT_GE(window->lines.size(), 3u);
  EXPECT_EQ(window->lines[0]->text, "primeiro  ");
  const auto& second = window->lines[window->lines.size() - 2];
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text, "segundo it");
  EXPECT_EQ(second->cursor, 0);
  EXPECT_FALSE(window->lines.back());
}

// The strip covers the window's first `factor` rows: a menu that starts there moves below it,
// keeping its rows where the grid has them, so that no item is ever drawn under the strip.
TEST_F(MagnifiedLineTest, AMenuUnderTheStripMovesBelowIt) {
  struct Case {
    const char* ini;
    int top, bottom;      // as created
    int first_row;        // where the first item shows
    int last_item_shown;  // 1-based, in the last row of the menu
    int last_row;
  } cases[] = {
      {"AMPLIACAO=4\r\n", 1, 25, 5, 21, 25},    // the whole height: the rows under the strip go
      {"AMPLIACAO=8\r\n", 1, 3, 9, 3, 11},      // a short menu keeps its three rows
      {"AMPLIACAO=10\r\n", 2, 80, 11, 15, 25},  // a bottom past the grid
      {"AMPLIACAO=3\r\n", 7, 80, 7, 19, 25},    // already below the strip: where it was
      {"", 1, 25, 1, 25, 25},                   // no magnified line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    testing_support::FreshConsole(nullptr);
    Start(c.ini);
    MenuCreate(1, c.top, 30, c.bottom);
    for (int i = 1; i <= 30; ++i) MenuAdd("item " + std::to_string(i));
    MenuDraw(MenuSpeech::kSilent);
    EXPECT_EQ(RowText(c.first_row).substr(0, 7), "item 1 ");
    for (int row = 1; row < c.first_row; ++row) {
      EXPECT_EQ(RowText(row).find("item"), std::string::npos) << "row " << row;
    }
    const std::string last = "item " + std::to_string(c.last_item_shown);
    EXPECT_EQ(RowText(c.last_row).substr(0, last.size() + 1), last + " ");
    if (c.last_row < 25) {
      EXPECT_EQ(RowText(c.last_row + 1).find("item"), std::string::npos);
    }
    MenuFree();
  }
}

// The review shows its row without the leading blanks, the review column's place in it marked.
TEST_F(MagnifiedLineTest, TheReviewShowsItsRowWithoutLeadingBlanks) {
  MagnifyingDisplay* window = Start("AMPLIACAO=4\r\n");
  WriteText("    recuado\r\n");
  MoveCursor(1, 1);
  Type(window, {{MessageId::kKeyDown, static_cast<int64_t>(platform::VirtualKey::kRight)},
                {MessageId::kKeyDown, static_cast<int64_t>(platform::VirtualKey::kEnd)},
                {MessageId::kChar, 27}});
  ScreenReview();
  ASSERT_EQ(window->lines.size(), 4u);
  EXPECT_EQ(window->lines[0]->text, "recuado" + std::string(13, ' '));
  EXPECT_EQ(window->lines[0]->cursor, 0);  // column 1 lies in the blanks: the first character
  EXPECT_EQ(window->lines[2]->cursor, 7);  // End: column 12, just after "recuado"
  EXPECT_FALSE(window->lines[3]);
}

}  // namespace
}  // namespace console
