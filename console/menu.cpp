// The selection menu: items and marks in two parallel arrays (adding is amortised constant
// time), a window of visible rows over them, and the key loop of MenuRun. Only the visible
// rows are ever drawn, so a key costs the same with ten items or a hundred thousand.
#include "console/menu.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/key_codes.hpp"
#include "console/keyboard.hpp"
#include "console/magnified_line.hpp"
#include "console/review_hooks.hpp"
#include "console/speech_front.hpp"

namespace console {
namespace {

constexpr int kPageStep = 10;
constexpr int kCurrentColour = 14;  // yellow
constexpr int kMarkedColour = 2;    // green

struct Menu {
  std::vector<std::string> items;
  std::vector<uint8_t> marks;  // one per item
  int left = 1;
  int top = 1;
  int width = 0;
  int rows = 0;
  // -1 is before the first item, the item count after the last.
  int current = 0;
  int first_visible = 0;
  uint8_t saved_attribute = 15;

  int Count() const { return static_cast<int>(items.size()); }
  bool IsItem(int index) const { return index >= 0 && index < Count(); }
};

std::optional<Menu>& TheMenu() {
  return ConsolePart<std::optional<Menu>>();
}

// The row as shown: cut or padded to the width; control bytes become blanks so that a tab or
// a line feed inside an item cannot move the writing off its row.
std::string RowText(const Menu& m, int index) {
  std::string text(static_cast<size_t>(m.width), ' ');
  if (!m.IsItem(index)) return text;
  const std::string& item = m.items[static_cast<size_t>(index)];
  const size_t shown = std::min(item.size(), text.size());
  for (size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<uint8_t>(item[i]);
    if (byte >= 32) text[i] = item[i];
  }
  return text;
}

int RowColour(const Menu& m, int index) {
  if (index == m.current) return kCurrentColour;
  if (m.IsItem(index) && m.marks[static_cast<size_t>(index)] != 0) return kMarkedColour;
  return m.saved_attribute & 15;
}

void KeepInView(Menu& m) {
  if (m.current < m.first_visible) m.first_visible = m.current;
  if (m.current >= m.first_visible + m.rows) m.first_visible = m.current - m.rows + 1;
  m.current = std::max(m.current, -1);
  m.first_visible = std::max(m.first_visible, 0);
}

void SetMarks(Menu& m, int from, int to, uint8_t value) {
  if (from > to) std::swap(from, to);
  from = std::max(from, 0);
  to = std::min(to, m.Count() - 1);
  for (int i = from; i <= to; ++i) m.marks[static_cast<size_t>(i)] = value;
}

void SetMark(Menu& m, int index, uint8_t value) {
  if (m.IsItem(index)) m.marks[static_cast<size_t>(index)] = value;
}

bool IsMarked(const Menu& m, int index) {
  return m.IsItem(index) && m.marks[static_cast<size_t>(index)] != 0;
}

// After a movement the position stays within -1..count; passing an end buzzes.
void SettleAfterMove(Menu& m) {
  if (m.current < 0) {
    m.current = -1;
    Buzz();
  } else if (m.current >= m.Count()) {
    m.current = m.Count();
    Buzz();
  }
}

bool EndsRun(uint8_t code) {
  return (code >= kF1 && code <= kF12) || code == kLeft || code == kRight ||
         (code >= kCtrlF1 && code <= kCtrlF8) || (code >= kCtrlF10 && code <= kCtrlF12) ||
         code == kCtrlLeft || code == kCtrlRight;
}

enum class Step { kGoOn, kEnd };

// The movements and their Shift forms; answers whether the position moved.
bool Move(Menu& m, uint8_t code, bool shift) {
  const int last = m.Count() - 1;
  switch (code) {
    case kDown:
      if (shift && m.IsItem(m.current) && !IsMarked(m, m.current)) {
        Buzz();
        SetMark(m, m.current, 1);
      }
      ++m.current;
      if (shift) SetMark(m, m.current, 1);
      return true;
    case kUp:
      if (shift) SetMark(m, m.current, 0);
      --m.current;
      return true;
    case kPageUp:
      m.current -= kPageStep;
      return true;
    case kPageDown:
      m.current += kPageStep;
      return true;
    case kHome:
    case kCtrlPageUp:
      if (shift && m.IsItem(m.current)) SetMarks(m, 0, m.current, 0);
      Buzz();
      m.current = 0;
      return true;
    case kEnd:
    case kCtrlPageDown:
      if (shift && m.IsItem(m.current)) SetMarks(m, m.current, last, 1);
      Buzz();
      m.current = last;
      return true;
    case kCtrlHome:
      if (!shift) return false;
      if (m.IsItem(m.current)) SetMarks(m, 0, m.current, 1);
      Buzz();
      m.current = 0;
      return true;
    case kCtrlEnd:
      if (!shift) return false;
      if (m.IsItem(m.current)) SetMarks(m, m.current, last, 0);
      m.current = last;
      Buzz();
      return true;
    default:
      return false;
  }
}

Step ExtendedKey(Menu& m, uint8_t code, int64_t modifiers) {
  if (code == kCtrlF9) {
    if ((modifiers & platform::kAlt) == 0) return Step::kEnd;
    ScreenReview();
    return Step::kGoOn;
  }
  if (EndsRun(code)) return Step::kEnd;
  if (Move(m, code, (modifiers & platform::kShift) != 0)) SettleAfterMove(m);
  return Step::kGoOn;
}

Step PlainKey(Menu& m, uint8_t byte) {
  switch (byte) {
    case ' ':
      SetMark(m, m.current, IsMarked(m, m.current) ? 0 : 1);
      return Step::kGoOn;
    case '+':
      SetMark(m, m.current, 1);
      return Step::kGoOn;
    case '-':
      SetMark(m, m.current, 0);
      return Step::kGoOn;
    case '*':
      std::fill(m.marks.begin(), m.marks.end(), uint8_t{1});
      return Step::kGoOn;
    case '/':
      std::fill(m.marks.begin(), m.marks.end(), uint8_t{0});
      return Step::kGoOn;
    default:
      return Step::kEnd;
  }
}

MenuOutcome Finish(const Menu& m, uint8_t key, uint8_t extended) {
  SetCurrentAttribute(m.saved_attribute);
  RemoveMagnified();
  RepaintConsole();
  MenuOutcome outcome;
  outcome.item = m.current + 1;
  outcome.key = key;
  outcome.extended = extended;
  outcome.success = outcome.item >= 1 && outcome.item <= m.Count();
  return outcome;
}

}  // namespace

void MenuCreate(int left, int top, int right, int bottom) {
  Menu m;
  m.left = std::max(left, 1);
  m.top = std::max(top, 1);
  // The magnified line is drawn over the window's first rows while the menu runs: a menu that
  // starts under it moves down below it, as many rows as it had where the grid allows.
  const int covered = MagnifiedRowsCovered();
  bottom = std::min(bottom, kRows);
  if (m.top <= covered) {
    bottom += covered + 1 - m.top;
    m.top = covered + 1;
  }
  m.width = std::max(std::min(right, kColumns) - m.left + 1, 0);
  m.rows = std::max(std::min(bottom, kRows) - m.top + 1, 0);
  m.saved_attribute = CurrentAttribute();
  TheMenu() = std::move(m);
}

void MenuAdd(std::string_view text) {
  auto& m = TheMenu();
  if (!m) return;
  m->items.emplace_back(text);
  m->marks.push_back(0);
}

bool MenuExists() {
  return TheMenu().has_value();
}

int MenuItemCount() {
  return TheMenu() ? TheMenu()->Count() : 0;
}

MenuEntry MenuItem(int number) {
  const auto& m = TheMenu();
  if (!m || !m->IsItem(number - 1)) return {};
  const auto index = static_cast<size_t>(number - 1);
  return {m->items[index], m->marks[index] != 0};
}

void MenuDraw(MenuSpeech speech) {
  auto& menu = TheMenu();
  if (!menu) return;
  Menu& m = *menu;
  for (int i = 0; i < m.rows; ++i) {
    const int index = m.first_visible + i;
    MoveCursor(m.left, m.top + i);
    SetTextColour(RowColour(m, index));
    WriteText(RowText(m, index));
  }
  const bool in_view = m.current >= m.first_visible && m.current < m.first_visible + m.rows;
  const int cursor_row = in_view ? m.top + m.current - m.first_visible : m.top;
  if (speech == MenuSpeech::kSpoken && m.IsItem(m.current)) {
    if (IsMarked(m, m.current)) Buzz();
    const std::string& text = m.items[static_cast<size_t>(m.current)];
    ShowMagnified(text, 1);
    Speak(text);
  }
  MoveCursor(m.left, cursor_row);
}

MenuOutcome MenuRun(int start, SpeakFirst speak_first) {
  auto& menu = TheMenu();
  if (!menu) return {};
  Menu& m = *menu;
  m.saved_attribute = CurrentAttribute();
  // A start past the end is taken as the place after the last item.
  m.current = static_cast<int>(std::clamp<int64_t>(int64_t{start} - 1, -1, m.Count()));
  for (bool first_pass = true;; first_pass = false) {
    KeepInView(m);
    const bool spoken = !first_pass || speak_first == SpeakFirst::kYes;
    MenuDraw(spoken ? MenuSpeech::kSpoken : MenuSpeech::kSilent);
    const uint8_t byte = ReadKeyByte();
    if (byte != 0) {
      if (PlainKey(m, byte) == Step::kEnd) return Finish(m, byte, 0);
      continue;
    }
    const int64_t modifiers = ReadKeyModifiers();
    const uint8_t code = ReadKeyByte();
    StopSpeech();
    if (ExtendedKey(m, code, modifiers) == Step::kEnd) return Finish(m, 0, code);
  }
}

void MenuErase() {
  const auto& m = TheMenu();
  if (!m) return;
  const std::string blanks(static_cast<size_t>(m->width), ' ');
  for (int i = 0; i < m->rows; ++i) {
    MoveCursor(m->left, m->top + i);
    WriteText(blanks);
  }
  MoveCursor(m->left, m->top);
}

void MenuFree() {
  TheMenu().reset();
}

}  // namespace console
