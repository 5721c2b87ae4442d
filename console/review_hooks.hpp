// The calls that the field editor and the selection menu make into the low-vision and review
// aids: the magnified line (console/magnified_line.*) and the screen review mode
// (console/screen_review.cpp).
#pragma once

#include <string_view>

namespace console {

// Draws `text` enlarged across the top of the window, `position` (1-based) marked as the cursor.
void ShowMagnified(std::string_view text, int position);
// Takes the magnified line away at the next repaint.
void RemoveMagnified();
// Runs the screen review mode until the user leaves it.
void ScreenReview();

}  // namespace console
