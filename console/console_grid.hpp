// The console's 80 x 25 grid of characters and attributes, its cursor and current attribute,
// and writing with the console's rules: deferred wrap, scrolling, CR, LF and backspace. It
// needs no display: what a write changes is told to the GridView it is given.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// Told what a write changed, as it happens.
class GridView {
 public:
  virtual ~GridView() = default;
  // Columns [left, right) of `row` (0-based) changed; never called with an empty stretch.
  virtual void RowWritten(int row, int left, int right) = 0;
  // The whole grid moved up one row (the view shows it all again before the next write).
  virtual void Scrolled() = 0;
};

class ConsoleGrid {
 public:
  static int Index(int column, int row) { return row * kColumns + column; }

  // Writes Windows-1252 bytes at the cursor: 13 to the row's start, 10 to the next row
  // (scrolling at the bottom), 8 back one cell (never onto the previous row) blanking it,
  // 32 and above as characters; other control bytes are dropped. A character after the
  // 80th of a row wraps first, so 80 characters and a line end make one row.
  void Write(std::string_view bytes, GridView& view);
  // Blanks cells [from, to) in the current attribute.
  void Blank(int from, int to);
  // Blanks every cell and puts the cursor at the top left.
  void Clear();

  uint8_t Char(int column, int row) const { return chars_[Index(column, row)]; }
  uint8_t AttributeAt(int column, int row) const { return attributes_[Index(column, row)]; }
  const uint8_t* RowChars(int row) const { return &chars_[Index(0, row)]; }
  const uint8_t* RowAttributes(int row) const { return &attributes_[Index(0, row)]; }
  std::string_view RowView(int row) const {
    return {reinterpret_cast<const char*>(RowChars(row)), static_cast<size_t>(kColumns)};
  }

  // 0-based; the column may be kColumns: the row is full and the next character wraps first.
  int column = 0;
  int row = 0;
  uint8_t attribute = 15;

 private:
  struct Stretch;
  void NewLine(Stretch& stretch, GridView& view);
  void ScrollUp(GridView& view);

  std::array<uint8_t, kCells> chars_{};
  std::array<uint8_t, kCells> attributes_{};
};

}  // namespace console
