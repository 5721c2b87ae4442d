// Writing into the console's grid.
#include "console/console_grid.hpp"

namespace console {

constexpr uint8_t kBlank = ' ';

// The part of the cursor's row that changed since it was last told to the view.
struct ConsoleGrid::Stretch {
  int left;
  int right;
  void Widen(int column) {
    left = std::min(left, column);
    right = std::max(right, column + 1);
  }
  void TellTo(GridView& view, int row) {
    if (right > left) view.RowWritten(row, left, right);
  }
};

void ConsoleGrid::Blank(int from, int to) {
  std::fill(chars_.begin() + from, chars_.begin() + to, kBlank);
  std::fill(attributes_.begin() + from, attributes_.begin() + to, attribute);
}

void ConsoleGrid::Clear() {
  Blank(0, kCells);
  column = 0;
  row = 0;
}

void ConsoleGrid::ScrollUp(GridView& view) {
  std::copy(chars_.begin() + kColumns, chars_.end(), chars_.begin());
  std::copy(attributes_.begin() + kColumns, attributes_.end(), attributes_.begin());
  Blank(Index(0, kRows - 1), kCells);
  view.Scrolled();
}

void ConsoleGrid::NewLine(Stretch& stretch, GridView& view) {
  stretch.TellTo(view, row);
  stretch = {0, 0};
  if (row < kRows - 1) {
    ++row;
  } else {
    ScrollUp(view);
  }
}

void ConsoleGrid::Write(std::string_view bytes, GridView& view) {
  Stretch stretch{column, column};
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 10) {
      NewLine(stretch, view);
      column = 0;
    } else if (byte == 13) {
      column = 0;
    } else if (byte == 8) {
      if (column == 0) continue;  // never back onto the previous row
      --column;
      Blank(Index(column, row), Index(column, row) + 1);
      stretch.Widen(column);
    } else if (byte >= 32) {
      if (column == kColumns) {  // the wrap waits for a character, so 80 + LF is one row
        column = 0;
        NewLine(stretch, view);
      }
      const int index = Index(column, row);
      chars_[index] = byte;
      attributes_[index] = attribute;
      stretch.Widen(column);
      ++column;
    }
    // 7 (bell) sounds in the console (WriteText); every other control byte is dropped.
  }
  stretch.TellTo(view, row);
}

}  // namespace console
