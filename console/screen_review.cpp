// The screen review: a review cursor that a blind user walks over the 80 x 25 grid by keys,
// hearing characters, words, fields, rows and stretches of the screen, searching the screen
// and copying it. Reached with Ctrl+Alt+F9 from the field editor and the selection menu.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "console/clipboard.hpp"
#include "console/console.hpp"
#include "console/key_codes.hpp"
#include "console/keyboard.hpp"
#include "console/review_hooks.hpp"
#include "console/speech_front.hpp"

namespace console {
namespace {

constexpr int kAfterRow = kColumns + 1;  // the review column after a row's last cell
constexpr uint8_t kBlank = ' ';
constexpr size_t kLongestRepeat = 3;  // a lone character is read with at most two repeats
constexpr std::string_view kAccentedLetters =
    "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD1\xD3\xD4\xD5\xDA"
    "\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF1\xF3\xF4\xF5\xFA";
constexpr std::string_view kConsonants = "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz";

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool IsAsciiLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsLetter(uint8_t c) {
  return IsAsciiLetter(c) ||
         (c >= 128 && kAccentedLetters.find(static_cast<char>(c)) != std::string_view::npos);
}
bool IsWordChar(uint8_t c) {
  return IsLetter(c) || IsDigit(c);
}
bool OnlyConsonants(std::string_view word) {
  return word.find_first_not_of(kConsonants) == std::string_view::npos;
}

// The three reading spans and the three regions of a reading command ("IT", "FL", ...).
enum class Span { kFromStart, kWhole, kToEnd };
enum class Region { kScreen, kRow, kField };

class Review {
 public:
  void Run();

 private:
  uint8_t At(int column) const { return CellChar(column, row_); }
  int AfterLastNonBlank() const;
  std::pair<int, int> FieldBounds() const;
  void ShowRowMagnified() const;
  void HandlePlain(uint8_t byte);
  void HandleExtended(uint8_t code);
  void Clamp();

  bool ReadWord(int last_column);
  void ReadNextWord();
  void SpeakStretch(int from, int to) const;
  void ReadRange(int first_row, int first_column, int last_row, int last_column);
  void ReadRowInPlace();
  void ReadFieldInPlace();
  void ReadingCommand(uint8_t first);
  void Read(Span span, Region region);

  void Left();
  void Right();
  void NextField();
  void PreviousField();
  void WordLeft();
  void WordRight();
  void FirstLetter();
  void LastLetter();
  enum class Scan { kFromTop, kFromBottom };
  void GoToLetter(Scan scan);
  void SpeakPosition();
  void CopyScreen() const;
  void AskAndSearch();
  void Search();
  void GoToTypedPosition();

  int row_ = 1;     // 1 to 25
  int column_ = 1;  // 1 to 81
  int64_t modifiers_ = 0;
  std::string last_search_;
};

int Review::AfterLastNonBlank() const {
  const size_t last = RowText(row_).find_last_not_of(static_cast<char>(kBlank));
  return last == std::string::npos ? 1 : static_cast<int>(last) + 2;
}

// A field: the cells around the review column with its attribute that hold word characters.
// Returns its first and last columns; empty (last = first - 1) when the review column is not
// on such a cell.
std::pair<int, int> Review::FieldBounds() const {
  if (column_ > kColumns) return {column_, column_ - 1};
  const uint8_t attribute = CellAttribute(column_, row_);
  const auto in_field = [&](int c) {
    return CellAttribute(c, row_) == attribute && IsWordChar(At(c));
  };
  if (!in_field(column_)) return {column_, column_ - 1};
  int first = column_;
  while (first > 1 && in_field(first - 1)) --first;
  int last = column_;
  while (last < kColumns && in_field(last + 1)) ++last;
  return {first, last};
}

// The review row without its leading blanks, the review column's place in it as the cursor.
void Review::ShowRowMagnified() const {
  const std::string text = RowText(row_);
  const size_t lead = std::min(text.find_first_not_of(static_cast<char>(kBlank)), text.size());
  ShowMagnified(std::string_view(text).substr(lead), column_ - static_cast<int>(lead));
}

// Out of the grid: the error buzz (which drops the keys typed ahead) and back to its edge.
void Review::Clamp() {
  bool outside = false;
  if (column_ < 1 || column_ > kAfterRow) {
    column_ = column_ < 1 ? 1 : kColumns;
    outside = true;
  }
  if (row_ < 1 || row_ > kRows) {
    row_ = row_ < 1 ? 1 : kRows;
    outside = true;
  }
  if (!outside) return;
  Buzz();
  DiscardQueuedKeys();
}

// The word from the review column, up to `last_column`: blanks skipped, then a run of word
// characters, or one other character. A lone character takes up to two equal ones after it.
// The console cursor and the review column move past what was read; false when only blanks
// were left.
bool Review::ReadWord(int last_column) {
  int c = column_;
  while (c <= last_column && At(c) == kBlank) ++c;
  if (c > last_column) {
    column_ = c;
    return false;
  }
  std::string word(1, static_cast<char>(At(c++)));
  if (IsWordChar(static_cast<uint8_t>(word[0]))) {
    for (; c <= last_column && IsWordChar(At(c)); ++c) {
      word.push_back(static_cast<char>(At(c)));
      MoveCursor(c, row_);
    }
  }
  if (word.size() == 1) {
    for (; word.size() < kLongestRepeat && c <= last_column && At(c) == word[0]; ++c) {
      word.push_back(static_cast<char>(At(c)));
    }
  }
  column_ = c;
  MoveCursor(std::min(c, kColumns), row_);
  if (word.size() > 1 && OnlyConsonants(word)) {
    Spell(word);
  } else {
    Speak(word);
  }
  return true;
}

// F1: the next word; at the row's end a click, and the review column after its text.
void Review::ReadNextWord() {
  if (EngineActive() && KeyWaiting()) return;
  if (column_ < kColumns && ReadWord(kColumns)) return;
  Click();
  column_ = AfterLastNonBlank();
}

// Columns `from` to `to` of the review row at once, without the blanks around them (an engine
// says nothing for them).
void Review::SpeakStretch(int from, int to) const {
  if (to < from) return;
  const std::string text =
      RowText(row_).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
  const size_t begin = text.find_first_not_of(static_cast<char>(kBlank));
  if (begin == std::string::npos) return;
  Speak(std::string_view(text).substr(
      begin, text.find_last_not_of(static_cast<char>(kBlank)) - begin + 1));
}

// Row by row, a click after each; an engine gets each row's stretch at once, the built-in
// voice word by word. A key ends the reading and leaves the review position where it got to.
// A range read to the end of its last row leaves the review column after that row's last
// non-blank character; any other range leaves the review position where it was.
void Review::ReadRange(int first_row, int first_column, int last_row, int last_column) {
  const int row = row_;
  const int column = column_;
  for (int r = first_row; r <= last_row; ++r) {
    row_ = r;
    const int from = r == first_row ? first_column : 1;
    const int to = r == last_row ? last_column : kColumns;
    column_ = from;
    if (EngineActive()) {
      SpeakStretch(from, to);
    } else {
      while (column_ <= to && !KeyWaiting()) ReadWord(to);
    }
    Click();
    if (KeyWaiting()) return;
  }
  if (last_column >= kColumns) {
    column_ = AfterLastNonBlank();
  } else {
    row_ = row;
    column_ = column;
  }
}

void Review::ReadRowInPlace() {
  const int row = row_;
  const int column = column_;
  ReadRange(row_, 1, row_, kColumns);
  row_ = row;
  column_ = column;
}

void Review::ReadFieldInPlace() {
  const int column = column_;
  const auto [first, last] = FieldBounds();
  ReadRange(row_, first, row_, last);
  column_ = column;
}

void Review::Read(Span span, Region region) {
  const auto [field_first, field_last] = FieldBounds();
  switch (region) {
    case Region::kScreen:
      if (span == Span::kFromStart) ReadRange(1, 1, row_, column_ - 1);
      if (span == Span::kWhole) ReadRange(1, 1, kRows, kColumns);
      if (span == Span::kToEnd) ReadRange(row_, column_, kRows, kColumns);
      break;
    case Region::kRow:
      if (span == Span::kFromStart) ReadRange(row_, 1, row_, column_ - 1);
      if (span == Span::kWhole) ReadRowInPlace();
      if (span == Span::kToEnd) ReadRange(row_, column_, row_, kColumns);
      break;
    case Region::kField:
      if (span == Span::kFromStart) ReadRange(row_, field_first, row_, column_);
      if (span == Span::kWhole) ReadFieldInPlace();
      if (span == Span::kToEnd) ReadRange(row_, column_, row_, field_last);
      break;
  }
}

// A letter typed in the review starts a two-letter command: I (from the beginning), T or L
// (the whole) or F (to the end), then T (screen), L (row) or C (field).
void Review::ReadingCommand(uint8_t first) {
  uint8_t second = ReadKeyByte();
  if (second == kExtendedKey) {
    ReadKeyByte();
    second = 0;
  }
  const auto upper = [](uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  Span span = Span::kWhole;
  switch (upper(first)) {
    case 'I':
      span = Span::kFromStart;
      break;
    case 'T':
    case 'L':
      span = Span::kWhole;
      break;
    case 'F':
      span = Span::kToEnd;
      break;
    default:
      second = 0;
      break;
  }
  switch (upper(second)) {
    case 'T':
      Read(span, Region::kScreen);
      return;
    case 'L':
      Read(span, Region::kRow);
      return;
    case 'C':
      Read(span, Region::kField);
      return;
    default:
      break;
  }
  Buzz();
  Click();
  Buzz();
}

void Review::Left() {
  if (column_ == 1) {
    Buzz();
    return;
  }
  --column_;
  SpeakCharacter(At(column_));
}

void Review::Right() {
  if (column_ <= kColumns) SpeakCharacter(At(column_));
  ++column_;
}

// Two columns past the field's end (over the separator after it), else after the row's text.
void Review::NextField() {
  const int target = FieldBounds().second + 2;
  column_ = target > kColumns ? AfterLastNonBlank() : target;
  Click();
}

void Review::PreviousField() {
  column_ = FieldBounds().first - 2;
  Click();
}

void Review::WordLeft() {
  int c = std::min(column_, kAfterRow) - 1;
  while (c >= 1 && !IsWordChar(At(c))) --c;
  if (c < 1) {
    column_ = 1;
    Buzz();
    return;
  }
  while (c > 1 && IsWordChar(At(c - 1))) --c;
  column_ = c;
}

void Review::WordRight() {
  int c = column_;
  while (c <= kColumns && IsWordChar(At(c))) ++c;
  while (c <= kColumns && !IsWordChar(At(c))) ++c;
  if (c > kColumns) {
    column_ = AfterLastNonBlank();
    Buzz();
    return;
  }
  column_ = c;
}

void Review::FirstLetter() { GoToLetter(Scan::kFromTop); }

void Review::LastLetter() { GoToLetter(Scan::kFromBottom); }

// The first letter of the screen read in `scan` order becomes the review position and its
// row is read; a screen without letters buzzes.
void Review::GoToLetter(Scan scan) {
  const bool down = scan == Scan::kFromTop;
  for (int i = 0; i < kCells; ++i) {
    const int cell = down ? i : kCells - 1 - i;
    const int r = cell / kColumns + 1, c = cell % kColumns + 1;
    if (!IsLetter(CellChar(c, r))) continue;
    row_ = r;
    column_ = c;
    ReadRowInPlace();
    return;
  }
  Buzz();
}

void Review::SpeakPosition() {
  Speak(std::to_string(row_) + " " + std::to_string(column_));
}

// The whole grid, each row's 80 characters followed by CR LF. A zero byte would end the
// clipboard's text there, so it goes as a blank.
void Review::CopyScreen() const {
  std::string screen;
  screen.reserve(static_cast<size_t>(kRows) * (kColumns + 2));
  for (int r = 1; r <= kRows; ++r) {
    std::string row = RowText(r);
    std::replace(row.begin(), row.end(), '\0', static_cast<char>(kBlank));
    screen += row;
    screen += "\r\n";
  }
  CopyToClipboard(screen);
}

// F5: the text to find, typed with each character spoken; Backspace takes the last one back,
// Esc gives up, Enter searches.
void Review::AskAndSearch() {
  Speak("Qual texto");
  std::string typed;
  for (;;) {
    const uint8_t key = ReadKeyByte();
    if (key == kExtendedKey) {
      ReadKeyByte();  // a function or cursor key types nothing here
    } else if (key == kEscape) {
      return;
    } else if (key == kEnter) {
      break;
    } else if (key == kBackspace) {
      if (typed.empty()) continue;
      const auto removed = static_cast<uint8_t>(typed.back());
      typed.pop_back();
      PlayRecording("_DEL");
      SpeakCharacter(removed);
    } else if (key >= 32) {
      typed.push_back(static_cast<char>(key));
      SpeakCharacter(key);
    }
  }
  last_search_ = typed;
  Search();
}

// From the review row down, the review row's cells up to the review column left out, so that
// searching again finds the next match. Case matters. Nothing to find is not found.
void Review::Search() {
  for (int r = row_; r <= kRows && !last_search_.empty(); ++r) {
    std::string text = RowText(r);
    if (r == row_)
      std::fill_n(text.begin(), std::min(column_, kColumns), static_cast<char>(kBlank));
    const size_t found = text.find(last_search_);
    if (found == std::string::npos) continue;
    row_ = r;
    column_ = static_cast<int>(found) + 1;
    Click();
    return;
  }
  Buzz();
  Buzz();
}

// F6: four digits, each spoken: the row's two, then the column's two.
void Review::GoToTypedPosition() {
  Speak("Entre linha e coluna");
  int digits[4] = {};
  for (int& digit : digits) {
    const uint8_t key = ReadKeyByte();
    if (key == kExtendedKey) ReadKeyByte();
    if (!IsDigit(key)) {
      Buzz();
      Buzz();
      return;
    }
    SpeakCharacter(key);
    digit = key - '0';
  }
  row_ = digits[0] * 10 + digits[1];
  column_ = digits[2] * 10 + digits[3];
}

void Review::HandlePlain(uint8_t byte) {
  switch (byte) {
    case kEnter:
      ++row_;
      column_ = 1;
      Click();
      return;
    case ' ':
      ReadRowInPlace();
      return;
    case kTab:
      if ((modifiers_ & platform::kShift) != 0) {
        PreviousField();
      } else {
        NextField();
      }
      return;
    case kBackspace:
      Left();
      return;
    case kCtrlK:
    case kCtrlL:
      SpeakPosition();
      return;
    case kCtrlC:
      CopyScreen();
      return;
    default:
      break;
  }
  if (IsAsciiLetter(byte)) {
    ReadingCommand(byte);
    return;
  }
  Buzz();
  Click();
  Buzz();
}

void Review::HandleExtended(uint8_t code) {
  switch (code) {
    case kShiftTab:
      PreviousField();
      return;
    case kLeft:
      Left();
      return;
    case kRight:
      Right();
      return;
    case kF1:
      ReadNextWord();
      return;
    case kCtrlF1:
      ReadFieldInPlace();
      return;
    case kF5:
      AskAndSearch();
      return;
    case kCtrlF5:
      Search();
      return;
    case kF6:
      GoToTypedPosition();
      return;
    case kHome:
      column_ = 1;
      return;
    case kEnd:
      column_ = AfterLastNonBlank();
      return;
    case kUp:
      if (row_ == 1) {
        Buzz();
        return;
      }
      --row_;
      column_ = 1;
      ReadRowInPlace();
      return;
    case kDown:
      if (row_ == kRows) {
        Buzz();
        return;
      }
      ++row_;
      column_ = 1;
      Click();
      ReadRowInPlace();
      return;
    case kPageUp:
    case kPageDown:
      row_ = code == kPageUp ? 1 : kRows;
      column_ = 1;
      ReadRowInPlace();
      return;
    case kCtrlPageUp:
      FirstLetter();
      return;
    case kCtrlPageDown:
      LastLetter();
      return;
    case kCtrlLeft:
      WordLeft();
      return;
    case kCtrlRight:
      WordRight();
      return;
    default:
      Buzz();
      Click();
      Buzz();
      return;
  }
}

void Review::Run() {
  Buzz();
  const int start_column = CursorColumn();
  const int start_row = CursorRow();
  column_ = start_column;
  row_ = start_row;
  for (;;) {
    MoveCursor(column_, row_);
    ShowRowMagnified();
    const uint8_t key = ReadKeyByte();
    modifiers_ = ReadKeyModifiers();
    if (key == kEscape) break;
    if (key == kExtendedKey) {
      HandleExtended(ReadKeyByte());
    } else {
      HandlePlain(key);
    }
    Clamp();
  }
  Buzz();
  Buzz();
  RemoveMagnified();
  MoveCursor(start_column, start_row);
}

}  // namespace

void ScreenReview() {
  Review().Run();
}

}  // namespace console
