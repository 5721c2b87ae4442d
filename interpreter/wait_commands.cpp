// ESPERA: a wait of seconds or milliseconds, or for a window whose title holds a text.
#include "interpreter/wait_commands.hpp"

#include <algorithm>
#include <string>

#include "console/console.hpp"
#include "console/foreground_window.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

constexpr uint16_t kLongestDelay = 65535;
constexpr uint16_t kWindowPoll = 500;

bool TakeInteger(State& state, std::string_view& args, int32_t& value) {
  Text text;
  return TakeOperand(state, args, text) && ParseIntegerText(text.view(), value);
}

constexpr size_t kTitleRoom = 249;  // what a 250-character buffer holds

std::string ForegroundTitle() {
  std::string title = console::ForegroundWindowTitle();
  if (title.size() > kTitleRoom) title.resize(kTitleRoom);
  return title;
}

void Delay(int64_t milliseconds) {
  while (milliseconds > 0) {
    const auto step = static_cast<uint16_t>(std::min<int64_t>(milliseconds, kLongestDelay));
    console::WaitPumping(step);
    milliseconds -= step;
  }
}

// Up to 2 x n looks at the foreground window, half a second apart.
bool WaitForWindow(int64_t n, std::string_view folded_text) {
  for (int64_t look = 0; look < 2 * n; ++look) {
    if (look > 0) console::WaitPumping(kWindowPoll);
    if (UpperText(ForegroundTitle()).find(folded_text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool Espera(State& state, std::string_view args) {
  if (args.empty()) return false;
  state.check_status = 0;
  const bool milliseconds = StartsWithFolded(args, "MS");
  if (milliseconds) args.remove_prefix(2);
  int32_t n = 0;
  if (!TakeInteger(state, args, n)) return false;
  if (args.empty()) {
    Delay(milliseconds ? int64_t{n} : int64_t{n} * 1000);  // a negative time does not wait
    return true;
  }
  Text window;
  if (!TakeOperand(state, args, window)) return true;
  if (!WaitForWindow(n, UpperText(window.view()))) state.check_status = 1;
  return true;
}

// The keywords of this family.
constexpr CommandEntry kWaitCommands[] = {
    {"ESPERA", Espera},
};

CommandFamily WaitCommands() {
  return kWaitCommands;
}

}  // namespace interpreter
