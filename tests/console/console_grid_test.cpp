// The console's grid without any display: the writing rules and what each write tells its
// view (the changed stretches and the scrolls a window would draw).
#include "console/console_grid.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

class RecordingView : public GridView {
 public:
  void RowWritten(int row, int left, int right) override {
    events.push_back("row " + std::to_string(row) + " " + std::to_string(left) + "-" +
                     std::to_string(right));
  }
  void Scrolled() override { events.push_back("scroll"); }
  std::vector<std::string> events;
};

std::string Trimmed(const ConsoleGrid& grid, int row) {
  std::string text(grid.RowView(row));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ConsoleGrid, WritingRulesAndWhatTheViewIsTold) {
  struct Case {
    std::string bytes;
    std::vector<std::string> rows;  // the first rows, trimmed
    int column, row;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"abc", {"abc"}, 3, 0, {"row 0 0-3"}},
      {"ab\r\ncd", {"ab", "cd"}, 2, 1, {"row 0 0-2", "row 1 0-2"}},
      {"abc\rX", {"Xbc"}, 1, 0, {"row 0 0-3"}},
      {"abc\b\bZ", {"aZ"}, 2, 0, {"row 0 0-3"}},
      {"\b\bx", {"x"}, 1, 0, {"row 0 0-1"}},  // never back past the row's start
      {"a\x07\x01" "b", {"ab"}, 2, 0, {"row 0 0-2"}},  // other control bytes are dropped
      // 80 characters leave the cursor after the row; the line end then makes one row.
      {std::string(80, 'x') + "\r\ny", {std::string(80, 'x'), "y"}, 1, 1,
       {"row 0 0-80", "row 1 0-1"}},
      // The 81st character wraps first.
      {std::string(81, 'x'), {std::string(80, 'x'), "x"}, 1, 1, {"row 0 0-80", "row 1 0-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    ConsoleGrid grid;
    grid.Clear();
    RecordingView view;
    grid.Write(c.bytes, view);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Trimmed(grid, static_cast<int>(i)), c.rows[i]);
    EXPECT_EQ(grid.column, c.column);
    EXPECT_EQ(grid.row, c.row);
    EXPECT_EQ(view.events, c.events);
  }
}

TEST(ConsoleGrid, TheLastRowScrollsUpAndTheNewRowTakesTheAttribute) {
  ConsoleGrid grid;
  grid.Clear();
  RecordingView view;
  for (int i = 0; i < kRows; ++i) grid.Write("linha " + std::to_string(i) + "\r\n", view);
  EXPECT_EQ(view.events.back(), "scroll");
  EXPECT_EQ(Trimmed(grid, 0), "linha 1");
  EXPECT_EQ(Trimmed(grid, kRows - 2), "linha 24");
  EXPECT_EQ(grid.row, kRows - 1);
  grid.attribute = 0x1E;
  grid.Write("\n", view);
  EXPECT_EQ(grid.AttributeAt(0, kRows - 1), 0x1E);  // blanked in the current attribute
  EXPECT_EQ(Trimmed(grid, kRows - 2), "");
}

}  // namespace
}  // namespace console
