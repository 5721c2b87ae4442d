// The magnified line: for low-vision users, the line being edited or read is drawn again
// across the top of the window in the console's font enlarged by a factor (BAIXAVISAO).
// ShowMagnified and RemoveMagnified, its two calls, are declared in console/review_hooks.hpp.
#pragma once

#include <string>
#include <string_view>

namespace console {

// The four BAIXAVISAO keys: AMPLIACAO empty is 0 (off), not a whole number or outside 0 to 10
// is 3; colours outside 0 to 15 or not numbers take their defaults.
struct MagnifierSettings {
  int factor = 0;
  int text_colour = 14;   // CORLETRA
  int back_colour = 6;    // CORFUNDO
  int cursor_colour = 3;  // CORCURSOR
};
MagnifierSettings ReadMagnifierSettings();

// At speech start: reads the settings and, with a factor, opens the console and has its
// window make the enlarged font. Without the font the line is never drawn.
void StartMagnifiedLine();

// How many rows from the top of the window the line covers while it shows: its factor, 0 when
// it is off or the window cannot enlarge its font.
int MagnifiedRowsCovered();

// What the line shows of a text with the cursor at `position` (1-based): the 80 div factor
// characters from index `first` (1-based, padded with blanks), the cursor at index `cursor`
// of `shown` (0-based). `first` comes from the last call, so the view scrolls only as far as
// the cursor needs to stay visible, and the character before the cursor shows too.
struct MagnifiedView {
  int first = 1;
  std::string shown;
  int cursor = 0;
};
MagnifiedView ViewAround(std::string_view text, int position, int first, int factor);

}  // namespace console
