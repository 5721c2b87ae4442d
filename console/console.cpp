// The console's window: created on first use from the VIDEO settings, it shows the grid
// through the display backend (drawing by runs of equal attributes), keeps the colours and
// the title, and handles the window's messages. The grid itself is console_grid.*, the
// program's end program_end.cpp.
#include "console/console.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "console/colours.hpp"
#include "console/console_parts.hpp"
#include "console/console_state.hpp"
#include "console/settings.hpp"
#include "platform/files/file_system.hpp"
#include "platform/text/codepage.hpp"

namespace console {
namespace {

constexpr char kBell = 7;
constexpr size_t kTitleLimit = 300;
constexpr size_t kProgramPathLimit = 80;

bool StartsWithYes(std::string_view value) {
  return !value.empty() && (value[0] == 'S' || value[0] == 's');
}

std::string ProgramFilePath() {
  const auto path = platform::ReadLink("/proc/self/exe");
  if (!path) return {};
  std::string text = platform::Utf8ToCp1252(*path);
  if (text.size() > kProgramPathLimit) text.resize(kProgramPathLimit);
  return text;
}

void ReadVideoSettings(ConsoleState& s) {
  s.colours = ResolveColours(ParseColourTable(
      ReadRawSetting("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 80)));
  s.colours_locked = StartsWithYes(ReadRawSetting("VIDEO", "CORESFIXAS", "N", 80));
  s.fast_scrolling = StartsWithYes(ReadRawSetting("VIDEO", "LENTO", "N", 80));
  const int back = SettingNumber(ReadRawSetting("VIDEO", "CORFUNDO", "0", 80), 0);
  const int text = SettingNumber(ReadRawSetting("VIDEO", "CORLETRA", "15", 80), 15);
  s.grid.attribute = static_cast<uint8_t>((back * 16 | text) & 255);
  s.display_options.font_face = ReadRawSetting("VIDEO", "FONTE", "Lucida Console", 80);
  s.display_options.cell_width = SettingNumber(ReadRawSetting("VIDEO", "LARGURALETRA", "", 80), 0);
  s.display_options.cell_height = SettingNumber(ReadRawSetting("VIDEO", "ALTURALETRA", "", 80), 0);
  s.display_options.maximised = !StartsWithYes(ReadRawSetting("VIDEO", "CANTOTELA", "SIM", 80));
}

// Draws columns [left, right) of a row, one DrawRun per run of equal attribute bytes.
void DrawStretch(int row, int left, int right) {
  ConsoleState& s = State();
  if (right <= left || !s.display) return;
  const uint8_t* chars = s.grid.RowChars(row);
  const uint8_t* attributes = s.grid.RowAttributes(row);
  int start = left;
  for (int column = left + 1; column <= right; ++column) {
    if (column == right || attributes[column] != attributes[start]) {
      s.display->DrawRun(row, start, chars + start, column - start, attributes[start],
                         s.colours.data());
      start = column;
    }
  }
}

// A stretch drawn outside a repaint: the braille display shows the row too.
void DrawStretchShown(int row, int left, int right) {
  DrawStretch(row, left, right);
  if (right > left && Hooks().row_shown) Hooks().row_shown(row + 1);
}

void DrawAll() {
  for (int row = 0; row < kRows; ++row) DrawStretch(row, 0, kColumns);
}

// Shows what was drawn and where the cursor is (a full row shows it on its last cell).
void Present() {
  ConsoleState& s = State();
  if (!s.display) return;
  s.display->SetCursor(std::min(s.grid.column, kColumns - 1), s.grid.row);
  s.display->Present();
}

// What a write changed reaches the display (and the braille line) as it happens.
class WindowView : public GridView {
 public:
  void RowWritten(int row, int left, int right) override { DrawStretchShown(row, left, right); }
  void Scrolled() override {
    DrawAll();  // the whole window is repainted before the next character is written
    Present();
  }
};

std::function<void(const platform::Message&)>& WaveDoneHook() {
  static std::function<void(const platform::Message&)> hook;
  return hook;
}

void HandleMessage(const platform::Message& message) {
  using platform::MessageId;
  switch (message.id) {
    case MessageId::kWaveDone:
      if (WaveDoneHook()) WaveDoneHook()(message);
      break;
    case MessageId::kKeyDown:
    case MessageId::kChar:
    case MessageId::kKeyUp:
    case MessageId::kMouseButton:
    case MessageId::kMouseWheel:
      if (Hooks().input) Hooks().input(message);
      break;
    case MessageId::kFocus:
      State().focused = message.w != 0;
      if (Hooks().input) Hooks().input(message);
      break;
    case MessageId::kEndSignal:
      EndOnSignal(static_cast<int>(message.w));
      break;
    case MessageId::kClose:
    case MessageId::kQuit:
      CloseConsole();
    case MessageId::kPaint:
      DrawAll();
      Present();
      break;
    default:
      break;  // the wake-ups and the braille keys are taken by listeners
  }
}

}  // namespace

WindowHooks& Hooks() {
  return ConsolePart<WindowHooks>();
}

ConsoleState& State() {
  return ConsolePart<ConsoleState>();
}

platform::Rgb ConsoleColour(int index) {
  OpenConsole();
  return State().colours[static_cast<size_t>(index & 15)];
}

void OpenConsole() {
  ConsoleState& s = State();
  if (s.window_created) return;
  ReadVideoSettings(s);
  s.grid.Clear();
  if (!s.title_set) {
    s.title = ProgramFilePath();
    s.title_set = true;
  }
  if (!s.display) s.display = platform::CreateDisplay(s.display_options);
  s.window_created = true;
  s.focused = s.display->HasFocus();
  platform::Messages().SetHandler(HandleMessage);
  platform::Messages().SetSource(s.display->Input());
  s.display->SetTitle(s.title);
  DrawAll();
  Present();
  if (Hooks().opened) Hooks().opened();
}

void UseDisplay(std::unique_ptr<platform::Display> display) {
  ConsoleState& s = State();
  if (s.window_created) platform::Messages().SetSource(display->Input());
  s.display = std::move(display);
  if (!s.window_created) return;
  s.display->SetTitle(s.title);
  DrawAll();
  Present();
}

platform::Display& CurrentDisplay() {
  OpenConsole();
  return *State().display;
}

void WriteText(std::string_view bytes) {
  OpenConsole();
  WindowView view;
  State().grid.Write(bytes, view);
  Present();
  for (const char c : bytes) {
    if (c == kBell && Hooks().bell) Hooks().bell();
  }
}

void WriteChar(uint8_t byte) {
  WriteText(std::string_view(reinterpret_cast<char*>(&byte), 1));
}

void WriteLineEnd() {
  WriteText("\r\n");
}

void MoveCursor(int column, int row) {
  OpenConsole();
  ConsoleState& s = State();
  s.grid.column = std::clamp(column - 1, 0, kColumns - 1);
  s.grid.row = std::clamp(row - 1, 0, kRows - 1);
  Present();
  if (Hooks().row_shown) Hooks().row_shown(s.grid.row + 1);
}

int CursorColumn() {
  OpenConsole();
  return State().grid.column + 1;
}

int CursorRow() {
  OpenConsole();
  return State().grid.row + 1;
}

void ClearScreen() {
  OpenConsole();
  State().grid.Clear();
  DrawAll();
  Present();
}

void ClearToLineEnd() {
  OpenConsole();
  ConsoleGrid& grid = State().grid;
  grid.Blank(ConsoleGrid::Index(grid.column, grid.row), ConsoleGrid::Index(0, grid.row) + kColumns);
  DrawStretchShown(grid.row, grid.column, kColumns);
  Present();
}

void SetTextColour(int index) {
  OpenConsole();
  ConsoleState& s = State();
  if (s.colours_locked) return;
  s.grid.attribute = static_cast<uint8_t>((s.grid.attribute & 240) | (index & 15));
}

void SetBackColour(int index) {
  OpenConsole();
  ConsoleState& s = State();
  if (s.colours_locked) return;
  s.grid.attribute = static_cast<uint8_t>(((s.grid.attribute & 15) | (index * 16)) & 255);
}

uint8_t CurrentAttribute() {
  OpenConsole();
  return State().grid.attribute;
}

// Unconditional, unlike the colour setters: callers restore an attribute they saved.
void SetCurrentAttribute(uint8_t attribute) {
  OpenConsole();
  State().grid.attribute = attribute;
}

void SetWindowTitle(std::string_view title) {
  OpenConsole();
  ConsoleState& s = State();
  s.title = std::string(title.substr(0, kTitleLimit));
  s.display->SetTitle(s.title);
}

std::string WindowTitle() {
  OpenConsole();
  return State().title;
}

void SetConsoleWindowState(platform::WindowState state) {
  OpenConsole();
  State().display->SetWindowState(state);
}

uint8_t CellChar(int column, int row) {
  OpenConsole();
  return State().grid.Char(column - 1, row - 1);
}

uint8_t CellAttribute(int column, int row) {
  OpenConsole();
  return State().grid.AttributeAt(column - 1, row - 1);
}

std::string RowText(int row) {
  OpenConsole();
  return std::string(State().grid.RowView(row - 1));
}

// One queue serves every window of the thread, so both pumps dispatch all of it.
void PumpConsoleMessages() {
  OpenConsole();
  platform::Messages().PumpAll();
}

void PumpAllMessages() {
  OpenConsole();
  platform::Messages().PumpAll();
}

// The whole time passes, but each message is handled as it arrives (a sound's block reports
// feed its next blocks at once) rather than after a blind sleep. Wake-ups the thread posted to
// itself wait for the end, as they did, so a busy engine cannot make the wait spin.
void WaitPumping(uint16_t milliseconds) {
  OpenConsole();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    platform::Messages().WaitMessage(std::chrono::ceil<std::chrono::milliseconds>(deadline - now),
                                     platform::OwnWakeUps::kIgnore);
    platform::Messages().PumpAll();
  }
  PumpAllMessages();
}

void WaitMessage() {
  OpenConsole();
  platform::Messages().WaitMessage();
}

void SetWaveDoneHook(std::function<void(const platform::Message&)> hook) {
  WaveDoneHook() = std::move(hook);
}

bool ConsoleHasFocus() {
  OpenConsole();
  return State().focused;
}

uint64_t ConsoleWindowHandle() {
  OpenConsole();
  return State().display->NativeHandle();
}

void RepaintConsole() {
  OpenConsole();
  DrawAll();
  Present();
}

void SetWindowHooks(WindowHooks hooks) {
  Hooks() = std::move(hooks);
}

}  // namespace console
