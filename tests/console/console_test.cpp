// Tests of the console window core: writing, wrap, scroll, cursor, colours, drawing, the end.
#include "console/console.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/settings.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/fresh_console.hpp"

namespace console {
namespace {

using console_test::DrawnRun;
using console_test::RecordingDisplay;
using ::testing::ElementsAre;

// The name holds the process id and the test's name, so separate runs and separate tests get
// separate directories. Leftovers are removed first because hooks append to their file, and an old
// hooks.txt would spoil the expected "ba".
std::filesystem::path FreshTempDir(std::string_view name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("oraven_console_" + std::to_string(getpid()) + "_" + std::string(name));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = console_test::OpenWithRecordingDisplay();
    // Opening draws the whole window, so its runs are dropped here and each test sees only the
    // drawing it causes.
    display_->runs.clear();
  }

  // Trailing blanks are cut. On an all-blank row find_last_not_of gives npos, and npos + 1 wraps
  // to 0, so the result is "".
  std::string Row(int row) {
    return RowText(row).substr(0, RowText(row).find_last_not_of(' ') + 1);
  }

  RecordingDisplay* display_ = nullptr;
};

TEST_F(ConsoleTest, EightyCharactersThenLineFeedFillExactlyOneRow) {
  WriteText(std::string(80, 'x'));
  // Columns and rows count from 1. After 80 characters the column reads 81 and the row stays 1:
  // the wrap waits for the next printable byte, so a line feed here ends the row without leaving
  // an empty one.
  EXPECT_EQ(CursorColumn(), 81);
  EXPECT_EQ(CursorRow(), 1);
  WriteText("\n");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(RowText(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "");
}

TEST_F(ConsoleTest, EightyFirstCharacterWrapsToNextRow) {
  WriteText(std::string(80, 'x') + "y");
  // CellChar takes the column first: 'y' sits at column 1 of row 2.
  EXPECT_EQ(CellChar(1, 2), 'y');
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ConsoleTest, CarriageReturnOverwritesTheSameRowAndDrawsAtOnce) {
  WriteText("abc");
  display_->runs.clear();
  WriteText("\rX");
  EXPECT_EQ(Row(1), "Xbc");
  EXPECT_EQ(CursorRow(), 1);
  ASSERT_FALSE(display_->runs.empty());
  // The display's runs count rows and columns from 0, while the console's own calls count from 1.
  EXPECT_EQ(display_->runs.back().row, 0);
  EXPECT_EQ(display_->runs.back().column, 0);
  EXPECT_EQ(display_->runs.back().text.substr(0, 1), "X");
}

TEST_F(ConsoleTest, ControlBytesOtherThanBsLfCrWriteNothing) {
  // Backspace (8), line feed (10) and carriage return (13) are left out because they act on the
  // cursor. The screen is cleared on each pass so every byte starts from an empty row 1.
  for (int byte : {0, 1, 6, 7, 9, 11, 12, 14, 27, 31}) {
    ClearScreen();
    WriteText(std::string("a") + static_cast<char>(byte) + "b");
    EXPECT_EQ(Row(1), "ab") << "byte " << byte;
    EXPECT_EQ(CursorColumn(), 3) << "byte " << byte;
  }
}

TEST_F(ConsoleTest, BackspaceBlanksThePreviousCellButNeverLeavesTheRow) {
  WriteText("ab\r\n");
  WriteText("\b");
  // A backspace at column 1 neither moves the cursor nor touches row 1 above it.
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(Row(1), "ab");

  SetBackColour(2);
  WriteText("cd\b");
  EXPECT_EQ(Row(2), "c");
  EXPECT_EQ(CursorColumn(), 2);
  // The blanked cell takes the current attribute: background 2 in the high four bits and the
  // default text colour 15 in the low four, so 0x2F.
  EXPECT_EQ(CellAttribute(2, 2), 0x2F);
}

TEST_F(ConsoleTest, LineFeedOnLastRowScrollsWithNewRowInCurrentBackground) {
  for (int row = 1; row <= 25; ++row) {
    WriteText("line " + std::to_string(row));
    // The last line gets no line end, so the cursor stays on row 25 and only the next "\r\n"
    // scrolls.
    if (row < 25) WriteText("\r\n");
  }
  SetBackColour(4);
  display_->runs.clear();
  WriteText("\r\n");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(Row(1), "line 2");
  EXPECT_EQ(Row(24), "line 25");
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(CellAttribute(1, 25) >> 4, 4);
  EXPECT_EQ(CellAttribute(80, 25) >> 4, 4);
  // Row 24 now holds what was row 25, written before the background changed, so it keeps the
  // default 0x0F.
  EXPECT_EQ(CellAttribute(1, 24), 0x0F);
  // The whole window is redrawn so the screen is right before the next line.
  std::set<int> rows_drawn;
  for (const DrawnRun& run : display_->runs) rows_drawn.insert(run.row);
  EXPECT_EQ(rows_drawn.size(), 25u);
}

TEST_F(ConsoleTest, MoveCursorClampsToTheGrid) {
  struct Case {
    int column, row, want_column, want_row;
  };
  // Each coordinate is clamped on its own: (0, 0) goes to (1, 1), (200, 40) to (80, 25) and (-7,
  // 3) to (1, 3).
  for (const Case& c : {Case{0, 0, 1, 1}, Case{200, 40, 80, 25}, Case{-7, 3, 1, 3},
                        Case{10, 12, 10, 12}, Case{80, 25, 80, 25}}) {
    MoveCursor(c.column, c.row);
    EXPECT_EQ(CursorColumn(), c.want_column) << c.column << "," << c.row;
    EXPECT_EQ(CursorRow(), c.want_row) << c.column << "," << c.row;
  }
}

TEST_F(ConsoleTest, ColourSettersChangeOnlyTheirHalfOfTheAttribute) {
  EXPECT_EQ(CurrentAttribute(), 0x0F);
  SetBackColour(1);
  EXPECT_EQ(CurrentAttribute(), 0x1F);
  SetTextColour(0x24);  // only the low four bits count
  EXPECT_EQ(CurrentAttribute(), 0x14);
  // 17 * 16 = 272, and 272 kept to eight bits is 16, which is 0x10, so the background stays 1.
  SetBackColour(17);  // 17 * 16 kept to eight bits is background 1
  EXPECT_EQ(CurrentAttribute(), 0x14);
  WriteText("z");
  EXPECT_EQ(CellAttribute(1, 1), 0x14);
}

TEST_F(ConsoleTest, ClearToLineEndBlanksFromTheCursorInCurrentAttribute) {
  WriteText("abcdef");
  MoveCursor(3, 1);
  SetBackColour(5);
  display_->runs.clear();
  ClearToLineEnd();
  EXPECT_EQ(Row(1), "ab");
  EXPECT_EQ(CellAttribute(3, 1), 0x5F);
  EXPECT_EQ(CellAttribute(2, 1), 0x0F);
  ASSERT_EQ(display_->runs.size(), 1u);
  EXPECT_EQ(display_->runs[0].column, 2);
  // Clearing from column 3 blanks columns 3 to 80, which is 78 cells in one run starting at
  // 0-based column 2.
  EXPECT_EQ(display_->runs[0].text.size(), 78u);
}

TEST_F(ConsoleTest, ClearScreenBlanksEverythingAndHomesTheCursor) {
  WriteText("abc\r\ndef");
  SetBackColour(1);
  ClearScreen();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(Row(1), "");
  // Every cell is blanked in the current attribute, so any cell, such as (40, 13), reads 0x1F.
  EXPECT_EQ(CellAttribute(40, 13), 0x1F);
}

TEST_F(ConsoleTest, RowsAreDrawnAsOneRunPerStretchOfEqualAttributes) {
  SetTextColour(2);
  WriteText("ab");
  SetTextColour(3);
  WriteText("cd");
  display_->runs.clear();
  // A paint message makes the console redraw every row, which shows how each row is cut into runs.
  platform::Messages().Post({platform::MessageId::kPaint});
  PumpAllMessages();
  std::vector<std::tuple<int, int, uint8_t>> first_row;  // column, count, attribute
  for (const DrawnRun& run : display_->runs) {
    if (run.row == 0) first_row.emplace_back(run.column, run.text.size(), run.attribute);
  }
  // The 80 cells of row 0 split where the attribute changes: 2 cells in 0x02, 2 in 0x03 and 76
  // blanks in 0x0F.
  EXPECT_THAT(first_row, ElementsAre(std::make_tuple(0, 2, 0x02), std::make_tuple(2, 2, 0x03),
                                     std::make_tuple(4, 76, 0x0F)));
  EXPECT_EQ(display_->runs[0].text_colour.g, 255);  // colour 2 is green
}

TEST_F(ConsoleTest, TitleKeepsThreeHundredCharactersAndReachesTheDisplay) {
  SetWindowTitle(std::string(350, 't'));
  // 350 characters are cut to 300, and the display gets the cut title.
  EXPECT_EQ(WindowTitle().size(), 300u);
  EXPECT_EQ(display_->titles.back(), WindowTitle());
}

TEST_F(ConsoleTest, FirstTitleIsTheProgramPathCutToEighty) {
  ASSERT_FALSE(display_->titles.empty());
  EXPECT_FALSE(display_->titles.front().empty());
  EXPECT_LE(display_->titles.front().size(), 80u);
}

TEST(ColourTableTest, ParsesWholeNumbersUpToTheFirstOtherEntry) {
  struct Case {
    std::string_view text;
    std::array<uint8_t, 4> first_four;
    uint8_t last;
  };
  // Parsing stops at the first entry that is not a whole number: " 2" and the empty entry in
  // "4,,5" both stop it. A value above 255 is kept to 255, and entries not given keep their own
  // index.
  const Case cases[] = {
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", {0, 1, 2, 3}, 15},
      {"", {0, 1, 2, 3}, 15},
      {"4,1", {4, 1, 2, 3}, 15},
      {"4, 2", {4, 1, 2, 3}, 15},  // " 2" is not a whole number
      {"7,6,x,9", {7, 6, 2, 3}, 15},
      {"4,,5", {4, 1, 2, 3}, 15},
      {"20,300", {20, 255, 2, 3}, 15},
      {"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,9", {1, 1, 1, 1}, 1},  // a 17th entry is ignored
  };
  for (const Case& c : cases) {
    const auto table = ParseColourTable(c.text);
    EXPECT_THAT(std::vector<uint8_t>(table.begin(), table.begin() + 4),
                ElementsAre(c.first_four[0], c.first_four[1], c.first_four[2], c.first_four[3]))
        << c.text;
    EXPECT_EQ(table[15], c.last) << c.text;
    // Only the all-ones case changes entry 10; in every other case it keeps its own index, 10.
    EXPECT_EQ(table[10], c.last == 1 ? 1 : 10) << c.text;
  }
}

TEST(ColourTableTest, PaletteNumbersAboveFifteenDrawBlack) {
  auto table = ParseColourTable("4,16,255,5");
  // Entry 0 names palette colour 4, which resolves to red. Entries 16 and 255 lie above 15 and
  // resolve to black, and entry 15 keeps 15, which is white.
  const auto colours = ResolveColours(table);
  auto rgb = [](platform::Rgb c) { return std::make_tuple(c.r, c.g, c.b); };
  EXPECT_EQ(rgb(colours[0]), std::make_tuple(255, 0, 0));
  EXPECT_EQ(rgb(colours[1]), std::make_tuple(0, 0, 0));
  EXPECT_EQ(rgb(colours[2]), std::make_tuple(0, 0, 0));
  EXPECT_EQ(rgb(colours[3]), std::make_tuple(142, 0, 142));
  EXPECT_EQ(rgb(colours[15]), std::make_tuple(255, 255, 255));
}

// The VIDEO settings through a real settings file. Skipped where the settings reader does
// not read files yet.
class VideoSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is kept so TearDown can restore it, or unset the variable when there was none.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_ = old;
  }
  void TearDown() override {
    if (old_config_) {
      setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  // Writes the [VIDEO] lines, then opens the console on a recording display.
  void OpenWithVideoSettings(std::string_view lines) {
    const auto dir = FreshTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "oraven");
    std::ofstream(dir / "oraven" / "Oraven.ini") << "[VIDEO]\n" << lines;
    // This is set before the probe read and before the console opens, so both read the file
    // written here.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // The PROBE line exists only to find out whether this build's settings reader takes values
    // from the file.
    if (ReadRawSetting("VIDEO", "PROBE", "absent") != "here") {
      GTEST_SKIP() << "the settings reader does not read Oraven.ini on this build";
    }
    display_ = console_test::OpenWithRecordingDisplay();
  }

  std::optional<std::string> old_config_;
  RecordingDisplay* display_ = nullptr;
};

TEST_F(VideoSettingsTest, LockedColoursKeepTheStartAttribute) {
  OpenWithVideoSettings("PROBE=here\nCORESFIXAS=s\nCORFUNDO=1\nCORLETRA=14\n");
  // GTEST_SKIP inside the helper only returns from the helper, so each test must check IsSkipped
  // itself.
  if (IsSkipped()) return;
  // CORFUNDO=1 fills the high four bits and CORLETRA=14 the low four, giving 0x1E. With
  // CORESFIXAS=s the later colour calls leave it unchanged.
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  SetTextColour(2);
  SetBackColour(3);
  WriteText("a");
  EXPECT_EQ(CellAttribute(1, 1), 0x1E);
}

TEST_F(VideoSettingsTest, ColourTableRemapsOnlyTheEntriesBeforeABlank) {
  OpenWithVideoSettings("PROBE=here\nTABCORES=4, 2\n");
  if (IsSkipped()) return;
  SetTextColour(1);
  SetBackColour(0);
  WriteText("a");
  const DrawnRun& run = display_->runs.back();
  EXPECT_EQ(run.back_colour.r, 255);  // colour 0 drawn red
  // Parsing "4, 2" stops at " 2", so only colour 0 is remapped, to red, and colour 1 keeps blue.
  EXPECT_EQ(run.text_colour.b, 255);  // colour 1 still blue
  EXPECT_EQ(run.text_colour.r, 0);
}

TEST_F(VideoSettingsTest, PaletteNumberAboveFifteenDrawsBlack) {
  // The default text colour 15 is mapped to 99, which lies above 15 and so draws black.
  OpenWithVideoSettings("PROBE=here\nTABCORES=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,99\n");
  if (IsSkipped()) return;
  WriteText("a");
  const DrawnRun& run = display_->runs.back();
  EXPECT_EQ(std::make_tuple(run.text_colour.r, run.text_colour.g, run.text_colour.b),
            std::make_tuple(0, 0, 0));
}

class ProgramEndTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    dir_ = FreshTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The exit procedure writes its screen dump to the file named here, inside the test's own
    // directory.
    setenv("ORAVEN_SCREEN_DUMP", (dir_ / "screen.txt").c_str(), 1);
  }
  void TearDown() override { unsetenv("ORAVEN_SCREEN_DUMP"); }

  // A hook that appends `name` to the file hooks.txt.
  std::function<void()> Hook(std::string name) {
    // The path is captured by value and the file is opened for appending, so the order in which
    // hooks run shows in the file.
    return [path = dir_ / "hooks.txt", name] { std::ofstream(path, std::ios::app) << name; };
  }

  std::filesystem::path dir_;
};

TEST_F(ProgramEndTest, ExitProcedureRetitlesRunsHooksInReverseAndDumpsOnce) {
  AtProgramEnd(Hook("a"));
  AtProgramEnd(Hook("b"));
  WriteText("ol\xE1   \r\n  segunda");
  RunExitProcedure();
  RunExitProcedure();
  EXPECT_EQ(WindowTitle(), "Programa terminado");
  EXPECT_FALSE(BreakEnabled());
  // Hooks run in the reverse order of registration. The second exit procedure adds nothing, or the
  // file would read "baba".
  EXPECT_EQ(testing_support::ReadFile(dir_ / "hooks.txt"), "ba");
  // Byte 0xE1 is written as UTF-8 C3 A1 and trailing blanks are cut. Each of the 25 rows ends in a
  // line feed: two rows hold text and 23 are empty.
  std::string expected = "ol\xC3\xA1\n  segunda\n" + std::string(23, '\n');
  EXPECT_EQ(testing_support::ReadFile(dir_ / "screen.txt"), expected);
}

TEST_F(ProgramEndTest, ExitProcedureLeavesTheTitleWhenNoWindowExists) {
  auto display = std::make_unique<RecordingDisplay>();
  RecordingDisplay* unopened = display.get();
  // This replaces the console opened in SetUp with one whose window was never opened.
  testing_support::FreshConsole(std::move(display));
  RunExitProcedure();
  EXPECT_TRUE(unopened->titles.empty());
  EXPECT_TRUE(BreakEnabled());
}

TEST_F(ProgramEndTest, CloseConsoleExitsWithZeroAfterHooksAndDumpRunOnce) {
  // The block runs in a child process. The files it writes stay behind, so the parent can check
  // that the hooks and the dump ran only once although both the exit procedure and CloseConsole
  // were called.
  EXPECT_EXIT(
      {
        AtProgramEnd(Hook("h"));
        WriteText("fim");
        RunExitProcedure();
        CloseConsole();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testing_support::ReadFile(dir_ / "hooks.txt"), "h");
  EXPECT_EQ(testing_support::ReadFile(dir_ / "screen.txt").substr(0, 4), "fim\n");
}

TEST_F(ProgramEndTest, CloseMessageEndsTheProgramThroughCloseConsole) {
  EXPECT_EXIT(
      {
        AtProgramEnd(Hook("closed"));
        platform::Messages().Post({platform::MessageId::kClose});
        PumpAllMessages();
        std::exit(3);  // not reached when the close is handled
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testing_support::ReadFile(dir_ / "hooks.txt"), "closed");
}

}  // namespace
}  // namespace console
