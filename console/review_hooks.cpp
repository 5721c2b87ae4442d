// The magnified line and the screen review: empty until the aids are built.
#include "console/review_hooks.hpp"

namespace console {

void ShowMagnified(std::string_view, int) {}

void RemoveMagnified() {}

void ScreenReview() {}

}  // namespace console
