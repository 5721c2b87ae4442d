// The console window core: grid, cursor, colours, writing with deferred wrap and scrolling,
// drawing by runs of equal attributes, the title, pumping, and the program's end.
#include "console/console.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "console/braille_display.hpp"
#include "console/braille_keyboard.hpp"
#include "console/field_editor.hpp"
#include "console/keyboard.hpp"
#include "console/settings.hpp"
#include "console/tone.hpp"
#include "platform/text/codepage.hpp"

namespace console {
namespace {

constexpr int kCells = kColumns * kRows;
constexpr size_t kTitleLimit = 300;
constexpr size_t kProgramPathLimit = 80;
constexpr uint8_t kBlank = ' ';

constexpr std::array<platform::Rgb, 16> kPalette = {{{0, 0, 0},
                                                     {0, 0, 255},
                                                     {0, 255, 0},
                                                     {0, 255, 255},
                                                     {255, 0, 0},
                                                     {142, 0, 142},
                                                     {68, 34, 34},
                                                     {192, 192, 192},
                                                     {40, 40, 40},
                                                     {128, 128, 255},
                                                     {128, 255, 128},
                                                     {128, 255, 255},
                                                     {255, 128, 128},
                                                     {255, 128, 255},
                                                     {255, 255, 0},
                                                     {255, 255, 255}}};

constexpr std::array<uint8_t, 16> kIdentityTable = {0, 1, 2,  3,  4,  5,  6,  7,
                                                    8, 9, 10, 11, 12, 13, 14, 15};

struct ConsoleState {
  std::array<uint8_t, kCells> chars{};
  std::array<uint8_t, kCells> attributes{};
  // The column may be kColumns: the row is full and the next character wraps first.
  int column = 0;
  int row = 0;
  uint8_t attribute = 15;
  bool colours_locked = false;
  bool fast_scrolling = false;  // kept for backends that can move pixels; all redraw for now
  std::array<platform::Rgb, 16> colours = ResolveColours(kIdentityTable);
  platform::DisplayOptions display_options;
  int braille_mode = 0;
  bool window_created = false;
  bool focused = false;
  bool break_enabled = true;
  bool title_set = false;
  std::string title;
  std::unique_ptr<platform::Display> display;
};

// The program's end is reached once, whichever way comes first.
struct EndState {
  std::vector<std::function<void()>> hooks;
  bool finished = false;
};

// Made after the state, so destroyed before it at exit: engine threads that still post then
// no longer reach the display that is about to go.
struct DetachSourceAtExit {
  ~DetachSourceAtExit() { platform::Messages().SetSource(nullptr); }
};

ConsoleState& State() {
  static ConsoleState state;
  static const DetachSourceAtExit detach;
  return state;
}

EndState& End() {
  static EndState end;
  return end;
}

int CellIndex(int column, int row) {
  return row * kColumns + column;
}

bool StartsWithYes(std::string_view value) {
  return !value.empty() && (value[0] == 'S' || value[0] == 's');
}

std::string ProgramFilePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  std::string text = platform::Utf8ToCp1252(path.string());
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
  s.attribute = static_cast<uint8_t>((back * 16 | text) & 255);
  s.display_options.font_face = ReadRawSetting("VIDEO", "FONTE", "Lucida Console", 80);
  s.display_options.cell_width = SettingNumber(ReadRawSetting("VIDEO", "LARGURALETRA", "", 80), 0);
  s.display_options.cell_height = SettingNumber(ReadRawSetting("VIDEO", "ALTURALETRA", "", 80), 0);
  s.display_options.maximised = !StartsWithYes(ReadRawSetting("VIDEO", "CANTOTELA", "SIM", 80));
  // The low two bits of the first character: "0" is 0, "1" is 1, "2" is 2, "3" is 3.
  const std::string mode = ReadRawSetting("BRAILLE", "MODO", "0", 80);
  s.braille_mode = mode.empty() ? 0 : static_cast<uint8_t>(mode[0]) & 3;
}

// Draws columns [left, right) of a row, one DrawRun per run of equal attribute bytes.
void DrawStretch(int row, int left, int right) {
  ConsoleState& s = State();
  if (right <= left || !s.display) return;
  const int base = CellIndex(0, row);
  int start = left;
  for (int column = left + 1; column <= right; ++column) {
    if (column == right || s.attributes[base + column] != s.attributes[base + start]) {
      s.display->DrawRun(row, start, &s.chars[base + start], column - start,
                         s.attributes[base + start], s.colours.data());
      start = column;
    }
  }
}

// A stretch drawn outside a repaint: the braille display shows the row too.
void DrawStretchShown(int row, int left, int right) {
  DrawStretch(row, left, right);
  if (right > left) BrailleShowRow(row + 1);
}

void DrawAll() {
  for (int row = 0; row < kRows; ++row) DrawStretch(row, 0, kColumns);
}

// Shows what was drawn and where the cursor is (a full row shows it on its last cell).
void Present() {
  ConsoleState& s = State();
  if (!s.display) return;
  s.display->SetCursor(std::min(s.column, kColumns - 1), s.row);
  s.display->Present();
}

void BlankCells(int from, int to) {
  ConsoleState& s = State();
  std::fill(s.chars.begin() + from, s.chars.begin() + to, kBlank);
  std::fill(s.attributes.begin() + from, s.attributes.begin() + to, s.attribute);
}

// The row being written and the stretch of it that changed since it was last drawn.
struct Stretch {
  int left;
  int right;
  void Widen(int column) {
    left = std::min(left, column);
    right = std::max(right, column + 1);
  }
};

void ScrollUp() {
  ConsoleState& s = State();
  std::copy(s.chars.begin() + kColumns, s.chars.end(), s.chars.begin());
  std::copy(s.attributes.begin() + kColumns, s.attributes.end(), s.attributes.begin());
  BlankCells(CellIndex(0, kRows - 1), kCells);
  DrawAll();  // the whole window is repainted before the next character is written
  Present();
}

void NewLine(Stretch& stretch) {
  ConsoleState& s = State();
  DrawStretchShown(s.row, stretch.left, stretch.right);
  stretch = {0, 0};
  if (s.row < kRows - 1) {
    ++s.row;
  } else {
    ScrollUp();
  }
}

void WriteByte(uint8_t byte, Stretch& stretch) {
  ConsoleState& s = State();
  if (byte == 10) {
    NewLine(stretch);
    s.column = 0;
  } else if (byte == 13) {
    s.column = 0;
  } else if (byte == 8) {
    if (s.column == 0) return;  // never back onto the previous row
    --s.column;
    BlankCells(CellIndex(s.column, s.row), CellIndex(s.column, s.row) + 1);
    stretch.Widen(s.column);
  } else if (byte >= 32) {
    if (s.column == kColumns) {  // the wrap waits for a character, so 80 + LF is one row
      s.column = 0;
      NewLine(stretch);
    }
    const int index = CellIndex(s.column, s.row);
    s.chars[index] = byte;
    s.attributes[index] = s.attribute;
    stretch.Widen(s.column);
    ++s.column;
  }
  // 7 (bell) has no sound on this host; every other control byte is dropped.
}

// The braille-line hook: a display key becomes a key byte, or 0 and an extended code.
void QueueBrailleKey(const platform::Message& message) {
  const auto [key, extension] = BrailleKeyBytes(message.w, message.l);
  if (key == 0 && extension == 0) return;
  QueueKeyByte(key);
  if (key == 0) QueueKeyByte(extension);
  platform::Messages().Post({platform::MessageId::kNotify});
}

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
      TranslateKeyDown(static_cast<platform::VirtualKey>(message.w), message.l);
      break;
    case MessageId::kChar:
      TranslateChar(static_cast<uint8_t>(message.w), message.l);
      break;
    case MessageId::kKeyUp:
      TranslateKeyUp(static_cast<platform::VirtualKey>(message.w), message.l);
      break;
    case MessageId::kMouseButton:
      TranslateMouseButton(static_cast<int>(message.w));
      break;
    case MessageId::kMouseWheel:
      TranslateMouseWheel(static_cast<int>(message.w));
      break;
    case MessageId::kFocus:
      State().focused = message.w != 0;
      NoteFocusChange(message.w != 0, message.l != 0);
      break;
    case MessageId::kClose:
    case MessageId::kQuit:
      CloseConsole();
    case MessageId::kPaint:
      DrawAll();
      Present();
      break;
    case MessageId::kBrailleKey:
      QueueBrailleKey(message);
      break;
    default:
      break;  // mouse, focus and the wake-ups are taken by later layers
  }
}

void WriteScreenDump() {
  const char* path = std::getenv("ORAVEN_SCREEN_DUMP");
  if (path == nullptr || *path == '\0') return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const ConsoleState& s = State();
  for (int row = 0; row < kRows; ++row) {
    std::string_view text(reinterpret_cast<const char*>(&s.chars[CellIndex(0, row)]), kColumns);
    const size_t last = text.find_last_not_of(' ');
    text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    out << platform::Cp1252ToUtf8(text) << '\n';
  }
}

// Hooks, then the dump; later calls do nothing.
void FinishProgram() {
  EndState& end = End();
  if (end.finished) return;
  end.finished = true;
  for (auto hook = end.hooks.rbegin(); hook != end.hooks.rend(); ++hook) (*hook)();
  if (State().display) State().display->Release();  // the terminal is back before the dump
  WriteScreenDump();
}

}  // namespace

std::array<uint8_t, 16> ParseColourTable(std::string_view text) {
  std::array<uint8_t, 16> table = kIdentityTable;
  size_t entry = 0;
  while (entry < table.size()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos) break;
    int value = 0;
    for (char digit : item) value = std::min(value * 10 + (digit - '0'), 255);
    table[entry++] = static_cast<uint8_t>(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return table;
}

std::array<platform::Rgb, 16> ResolveColours(const std::array<uint8_t, 16>& table) {
  std::array<platform::Rgb, 16> colours{};
  for (size_t i = 0; i < table.size(); ++i) {
    colours[i] = table[i] < kPalette.size() ? kPalette[table[i]] : platform::Rgb{0, 0, 0};
  }
  return colours;
}

platform::Rgb ConsoleColour(int index) {
  OpenConsole();
  return State().colours[static_cast<size_t>(index & 15)];
}

void OpenConsole() {
  ConsoleState& s = State();
  if (s.window_created) return;
  ReadVideoSettings(s);
  BlankCells(0, kCells);
  s.column = 0;
  s.row = 0;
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
  if (s.braille_mode != 0) SetBrailleKeyboardMode(s.braille_mode);
  BrailleOpen();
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
  ConsoleState& s = State();
  Stretch stretch{s.column, s.column};
  for (char byte : bytes) WriteByte(static_cast<uint8_t>(byte), stretch);
  DrawStretchShown(s.row, stretch.left, stretch.right);
  Present();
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
  s.column = std::clamp(column - 1, 0, kColumns - 1);
  s.row = std::clamp(row - 1, 0, kRows - 1);
  Present();
  BrailleShowRow(s.row + 1);
}

int CursorColumn() {
  OpenConsole();
  return State().column + 1;
}

int CursorRow() {
  OpenConsole();
  return State().row + 1;
}

void ClearScreen() {
  OpenConsole();
  ConsoleState& s = State();
  BlankCells(0, kCells);
  s.column = 0;
  s.row = 0;
  DrawAll();
  Present();
}

void ClearToLineEnd() {
  OpenConsole();
  ConsoleState& s = State();
  BlankCells(CellIndex(s.column, s.row), CellIndex(0, s.row) + kColumns);
  DrawStretchShown(s.row, s.column, kColumns);
  Present();
}

void SetTextColour(int index) {
  OpenConsole();
  ConsoleState& s = State();
  if (s.colours_locked) return;
  s.attribute = static_cast<uint8_t>((s.attribute & 240) | (index & 15));
}

void SetBackColour(int index) {
  OpenConsole();
  ConsoleState& s = State();
  if (s.colours_locked) return;
  s.attribute = static_cast<uint8_t>(((s.attribute & 15) | (index * 16)) & 255);
}

uint8_t CurrentAttribute() {
  OpenConsole();
  return State().attribute;
}

// Unconditional, unlike the colour setters: callers restore an attribute they saved.
void SetCurrentAttribute(uint8_t attribute) {
  OpenConsole();
  State().attribute = attribute;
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
  return State().chars[CellIndex(column - 1, row - 1)];
}

uint8_t CellAttribute(int column, int row) {
  OpenConsole();
  return State().attributes[CellIndex(column - 1, row - 1)];
}

std::string RowText(int row) {
  OpenConsole();
  const auto* start = &State().chars[CellIndex(0, row - 1)];
  return std::string(reinterpret_cast<const char*>(start), kColumns);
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

void WaitPumping(uint16_t milliseconds) {
  OpenConsole();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  PumpAllMessages();
  PumpConsoleMessages();
}

void WaitMessage() {
  OpenConsole();
  platform::Messages().WaitMessage();
}

void CloseConsole() {
  ConsoleState& s = State();
  if (s.window_created && s.display) s.display->ShowCaret(false);
  DiscardQueuedKeys();
  s.window_created = false;
  FinishProgram();
  std::exit(0);
}

void RunExitProcedure() {
  ConsoleState& s = State();
  if (s.window_created) {
    s.title = "Programa terminado";
    s.display->SetTitle(s.title);
    s.break_enabled = false;
  }
  FinishProgram();
}

void SetWaveDoneHook(std::function<void(const platform::Message&)> hook) {
  WaveDoneHook() = std::move(hook);
}

void AtProgramEnd(std::function<void()> hook) {
  End().hooks.push_back(std::move(hook));
}

bool BreakEnabled() {
  return State().break_enabled;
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

void ResetConsoleForTests(std::unique_ptr<platform::Display> display) {
  platform::MessageQueue& queue = platform::Messages();
  queue.SetSource(nullptr);
  queue.SetHandler(nullptr);
  queue.PumpAll();  // drops what an earlier test left behind
  DiscardQueuedKeys();
  ResetBrailleKeyboardForTests();
  UseBrailleDisplayForTests(nullptr);
  ResetToneForTests();
  SetEchoTyping(true);
  State() = ConsoleState{};
  State().display = std::move(display);
  End() = EndState{};
}

}  // namespace console
