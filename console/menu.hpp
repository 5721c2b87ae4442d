// The selection menu: a list of items in a rectangle of the console that the user walks with
// the cursor keys, hearing each item, marking several with Shift or the blank, and leaving
// with a key that the caller receives. One menu per process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Makes a new empty menu over the rectangle (1-based, inclusive), replacing any earlier one.
// The parts of the rectangle outside the 80 x 25 grid are cut off.
void MenuCreate(int left, int top, int right, int bottom);
// Appends an item with its mark cleared; nothing without a menu.
void MenuAdd(std::string_view text);
bool MenuExists();
int MenuItemCount();

enum class SpeakFirst { kNo, kYes };

struct MenuOutcome {
  int item = 0;          // 1-based; 0 before the first item, count + 1 after the last
  uint8_t key = 0;       // the plain key that ended the run, 0 for an extended key
  uint8_t extended = 0;  // the extended key's code when `key` is 0
  bool success = false;  // `item` is between 1 and the count
};

// Runs the menu from item `start` (1-based) until a key ends it. Without a menu it returns
// at once with the outcome's defaults.
MenuOutcome MenuRun(int start, SpeakFirst speak_first);

struct MenuEntry {
  std::string text;
  bool marked = false;
};
// Item `number` (1-based) and its mark; the empty text, unmarked, outside 1..count.
MenuEntry MenuItem(int number);

enum class MenuSpeech { kSilent, kSpoken };
// Draws the visible rows; spoken, it also announces the current item.
void MenuDraw(MenuSpeech speech);
// Blanks the rectangle and puts the cursor at its top left.
void MenuErase();
void MenuFree();

}  // namespace console
