// The key-answering wait.
#include "commands/key_wait.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"

namespace commands {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kStep{50};
constexpr uint8_t kEscape = 27;

// Takes the keys typed so far; true when one of them was Esc.
bool TakeKeys() {
  while (console::KeyWaiting()) {
    const uint8_t key = console::ReadKeyByte();
    if (key == 0) {
      console::ReadKeyByte();  // an extended key: its code goes with it
    } else if (key == kEscape) {
      return true;
    }
    console::Speak("Aguarde.");
  }
  return false;
}

}  // namespace

WaitEnd WaitAnsweringKeys(const std::function<bool()>& done, std::optional<milliseconds> limit) {
  const auto start = Clock::now();
  for (;;) {
    if (done()) return WaitEnd::kDone;
    if (TakeKeys()) return WaitEnd::kEscape;
    milliseconds step = kStep;
    if (limit) {
      const auto left = *limit - std::chrono::duration_cast<milliseconds>(Clock::now() - start);
      if (left.count() <= 0) return WaitEnd::kTimeUp;
      step = std::min(step, left);
    }
    console::WaitPumping(static_cast<uint16_t>(step.count()));
  }
}

}  // namespace commands
