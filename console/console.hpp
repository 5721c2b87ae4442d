// The speaking console's window core: the 80 x 25 grid of characters and attributes, the
// cursor, colours, writing with wrap and scroll, the title, message pumping and the end of
// the program. Knows nothing of SDL or terminals: a platform::Display shows the grid.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/colours.hpp"
#include "console/console_grid.hpp"
#include "platform/display/display.hpp"

namespace console {

// Creates the window (reads the VIDEO settings, picks the display) on first use; every other
// operation calls it. `UseDisplay` installs a given backend instead (tests).
void OpenConsole();
void UseDisplay(std::unique_ptr<platform::Display> display);
platform::Display& CurrentDisplay();

void WriteText(std::string_view bytes);  // Windows-1252, with the control-byte rules
void WriteChar(uint8_t byte);
void WriteLineEnd();                   // CR LF
void MoveCursor(int column, int row);  // 1-based, clamped
int CursorColumn();                    // 1-based; 81 after the 80th character of a row
int CursorRow();                       // 1-based
void ClearScreen();
void ClearToLineEnd();
void SetTextColour(int index);  // ignored while colours are locked
void SetBackColour(int index);
uint8_t CurrentAttribute();
void SetCurrentAttribute(uint8_t attribute);

void SetWindowTitle(std::string_view title);  // at most 300 characters kept
std::string WindowTitle();
void SetConsoleWindowState(platform::WindowState state);

uint8_t CellChar(int column, int row);  // 1-based, for review and tests
uint8_t CellAttribute(int column, int row);
std::string RowText(int row);  // 1-based; the row's 80 characters

void PumpConsoleMessages();
void PumpAllMessages();
void WaitPumping(uint16_t milliseconds);
void WaitMessage();  // blocks until a message arrives

// The wave output's handler for the audio device's block-done reports (kWaveDone). Kept
// apart from the window's state: it outlives a console reset.
void SetWaveDoneHook(std::function<void(const platform::Message&)> hook);

// Ends the program as when the user closes the window: keys dropped, exit code 0 unless
// SetExitStatus gave another.
[[noreturn]] void CloseConsole();
void SetExitStatus(int status);

// Ends the program asked to end by a signal from outside: keys dropped, the end hooks run
// (files written out), then the process dies of that signal. During an end already under
// way it only returns, and that end dies of the signal when it is done.
void EndOnSignal(int signal);

// Runs at every normal end: title "Programa terminado", screen dump (ORAVEN_SCREEN_DUMP).
void RunExitProcedure();

// Registers work for the program's end (flushing files, the speech log). Hooks run once, in
// reverse order of registration, at CloseConsole or RunExitProcedure, whichever comes first;
// the screen dump is written after them.
void AtProgramEnd(std::function<void()> hook);

// True while the program runs; the exit procedure clears it (Ctrl+Break stops ending it).
bool BreakEnabled();

// Whether the console's window has the keyboard focus (program commands ask), and its native
// handle (an X11 window id, 0 without a window) for the media player.
bool ConsoleHasFocus();
uint64_t ConsoleWindowHandle();

// Makes the whole window be drawn again (what invalidating it did), at once.
void RepaintConsole();

// RGB of a colour index (0 to 15) as the window shows it, through the remap table.
platform::Rgb ConsoleColour(int index);

// What the modules above the window hook into it, so that it never calls up into them
// (installed by ConnectConsole, console/console_setup.*).
struct WindowHooks {
  // Key, character, key-up, mouse and focus messages: the key translation.
  std::function<void(const platform::Message&)> input;
  // The window has just been created and drawn: the braille display opens.
  std::function<void()> opened;
  // A row (1-based) was drawn outside a repaint, or the cursor moved to it.
  std::function<void(int row)> row_shown;
  // The user closed the window: the keys typed are dropped before the program ends.
  std::function<void()> closing;
  // The bell byte (7) was written: a short tone through the program's audio device.
  std::function<void()> bell;
};
void SetWindowHooks(WindowHooks hooks);

}  // namespace console
