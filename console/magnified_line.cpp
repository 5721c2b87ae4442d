// The magnified line: its settings, the view that follows the cursor, and the line handed to
// the display, which draws it over the cells until it is removed.
#include "console/magnified_line.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/review_hooks.hpp"
#include "console/settings.hpp"

namespace console {
namespace {

// The highest AMPLIACAO factor accepted; a larger number counts as unreadable.
constexpr int kLargestFactor = 10;
// The factor used when AMPLIACAO is set but is not a whole number from 0 to kLargestFactor.
constexpr int kUnreadableFactor = 3;

// Filled by StartMagnifiedLine; has_font gates ShowMagnified, RemoveMagnified and
// MagnifiedRowsCovered, and first carries the scroll position between ShowMagnified calls.
struct MagnifierState {
  MagnifierSettings settings;
  bool has_font = false;
  int first = 1;  // the view's first index, kept from call to call
};

MagnifierState& Magnifier() {
  return ConsolePart<MagnifierState>();
}

// A whole number (blanks around it allowed) in [low, high], else nullopt.
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  // Blanks only are trimmed, and a single leading plus sign is dropped: " +7 " becomes "7" and
  // gives 7, while "7x" or "" gives nullopt.
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::nullopt;
  text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

int ColourSetting(std::string_view key, int fallback) {
  return NumberIn(ReadSetting("BAIXAVISAO", key), 0, 15).value_or(fallback);
}

}  // namespace

MagnifierSettings ReadMagnifierSettings() {
  MagnifierSettings settings;
  const std::string factor = ReadSetting("BAIXAVISAO", "AMPLIACAO");
  // An absent or empty setting turns the line off; "12" or "two" gives the unreadable factor 3.
  settings.factor =
      factor.empty() ? 0 : NumberIn(factor, 0, kLargestFactor).value_or(kUnreadableFactor);
  settings.text_colour = ColourSetting("CORLETRA", settings.text_colour);
  settings.back_colour = ColourSetting("CORFUNDO", settings.back_colour);
  settings.cursor_colour = ColourSetting("CORCURSOR", settings.cursor_colour);
  return settings;
}

void StartMagnifiedLine() {
  MagnifierState& m = Magnifier();
  m.settings = ReadMagnifierSettings();
  m.has_font = false;
  // With factor 0 the console is not opened and has_font stays false, so nothing is ever drawn.
  if (m.settings.factor == 0) return;
  OpenConsole();
  m.has_font = CurrentDisplay().MakeMagnifiedFont(m.settings.factor).ok();
}

int MagnifiedRowsCovered() {
  const MagnifierState& m = Magnifier();
  return m.has_font ? m.settings.factor : 0;
}

MagnifiedView ViewAround(std::string_view text, int position, int first, int factor) {
  const int cursor = std::max(position, 1);
  const int width = kColumns / std::max(factor, 1);
  // Scrolling back keeps the character before the cursor shown: position 5 with first 10 gives
  // first 4 and cursor index 1.
  if (cursor - 1 < first) first = cursor - 1;
  first = std::max(first, 1);
  // The last index shown is first + width - 1: the cursor's character must be within it.
  if (first + width - 1 < cursor) first = cursor - width + 1;
  MagnifiedView view;
  view.first = first;
  // A first index past the end of the text leaves shown empty before it is padded with blanks.
  if (static_cast<size_t>(first - 1) < text.size()) {
    view.shown = std::string(text.substr(static_cast<size_t>(first - 1), width));
  }
  view.shown.resize(static_cast<size_t>(width), ' ');
  view.cursor = cursor - first;
  return view;
}

void ShowMagnified(std::string_view text, int position) {
  MagnifierState& m = Magnifier();
  if (!m.has_font) return;
  const MagnifiedView view = ViewAround(text, position, m.first, m.settings.factor);
  // Kept so the next call scrolls only as far as the cursor needs.
  m.first = view.first;
  platform::MagnifiedLine line;
  line.factor = m.settings.factor;
  line.text = view.shown;
  line.cursor = view.cursor;
  line.text_colour = ConsoleColour(m.settings.text_colour);
  line.back_colour = ConsoleColour(m.settings.back_colour);
  line.cursor_colour = ConsoleColour(m.settings.cursor_colour);
  CurrentDisplay().SetMagnifiedLine(&line);
}

void RemoveMagnified() {
  if (Magnifier().has_font) CurrentDisplay().SetMagnifiedLine(nullptr);
  // The console is repainted even when no font was made.
  RepaintConsole();
}

}  // namespace console
