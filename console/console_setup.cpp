// The one place that knows every console module: the window, the keys, the sound and the
// braille line are hooked together here, so none of them calls up into another.
#include "console/console_setup.hpp"

#include "console/braille_display.hpp"
#include "console/braille_keyboard.hpp"
#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/field_editor.hpp"
#include "console/keyboard.hpp"
#include "console/magnified_line.hpp"
#include "console/speech_front.hpp"
#include "console/speech_host.hpp"
#include "console/tone.hpp"
#include "platform/message_queue.hpp"

namespace console {
namespace {

// Marks a console's parts as hooked together.
struct Connected {
  bool done = false;
};

// What lives as long as the process: the message queue's listener and the speech host.
void ConnectProcessOnce() {
  static const bool connected = [] {
    platform::Messages().AddListener(platform::MessageId::kBrailleKey, QueueBrailleKey);
    InstallSpeechHost();
    return true;
  }();
  (void)connected;
}

// The window goes (or changes hands): nothing may still deliver its input to the console.
void DetachMessageQueue() {
  platform::MessageQueue& queue = platform::Messages();
  queue.SetSource(nullptr);
  queue.SetHandler(nullptr);
  queue.PumpAll();  // drops what was meant for the console that went
}

}  // namespace

void ConnectConsole() {
  ConnectProcessOnce();
  bool& done = ConsolePart<Connected>().done;
  if (done) return;
  done = true;
  WindowHooks hooks;
  hooks.input = HandleKeyMessage;
  hooks.opened = [] {
    StartBrailleKeyboard();
    BrailleOpen();
  };
  hooks.row_shown = BrailleShowRow;
  hooks.closing = DiscardQueuedKeys;
  hooks.bell = Beep;
  SetWindowHooks(std::move(hooks));
  UseChordKeyboard(&BrailleChords());
  SetSpeechStartHook(StartMagnifiedLine);
}

Console::Console(std::unique_ptr<platform::Display> display) {
  previous_ = SwapConsoleParts(&parts_);
  if (previous_ != nullptr) {
    DetachMessageQueue();
    DiscardQueuedKeys();
  }
  if (display) UseDisplay(std::move(display));
  ConnectConsole();
}

Console::~Console() {
  DetachMessageQueue();
  parts_.Clear();
  SwapConsoleParts(previous_);
}

}  // namespace console
