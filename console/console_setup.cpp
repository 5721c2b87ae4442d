// The one place that knows every console module: the window, the keys, the sound and the
// braille line are hooked together here, so none of them calls up into another.
#include "console/console_setup.hpp"

#include "console/braille_display.hpp"
#include "console/braille_keyboard.hpp"
#include "console/console.hpp"
#include "console/field_editor.hpp"
#include "console/keyboard.hpp"
#include "console/magnified_line.hpp"
#include "console/speech_front.hpp"
#include "console/speech_host.hpp"
#include "console/tone.hpp"
#include "platform/message_queue.hpp"

namespace console {

void ConnectConsole() {
  static bool connected = false;
  if (connected) return;
  connected = true;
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
  platform::Messages().AddListener(platform::MessageId::kBrailleKey, QueueBrailleKey);
  SetSpeechStartHook(StartMagnifiedLine);
  InstallSpeechHost();
}

void ResetConsoleForTests(std::unique_ptr<platform::Display> display) {
  ResetWindowForTests(std::move(display));
  DiscardQueuedKeys();
  ResetBrailleKeyboardForTests();
  UseBrailleDisplayForTests(nullptr);
  ResetToneForTests();
  SetEchoTyping(true);
  ConnectConsole();
}

}  // namespace console
