// The speech front, for now the speech log and the write-and-speak family.
#include "console/speech_front.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "platform/text/codepage.hpp"

namespace console {
namespace {

std::FILE* SpeechLog() {
  static std::FILE* log = [] {
    const char* path = std::getenv("ORAVEN_SPEECH_LOG");
    return path != nullptr && *path != '\0' ? std::fopen(path, "w") : nullptr;
  }();
  return log;
}

}  // namespace

std::function<void(char, std::string_view)>& Observer() {
  static std::function<void(char, std::string_view)> observer;
  return observer;
}

void ObserveSpeechLog(std::function<void(char kind, std::string_view text)> observer) {
  Observer() = std::move(observer);
}

void LogSpeech(char kind, std::string_view text) {
  if (Observer()) Observer()(kind, text);
  std::FILE* log = SpeechLog();
  if (log == nullptr) return;
  const std::string line = std::string(1, kind) + " " + platform::Cp1252ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), log);
  std::fflush(log);  // the program may end at any moment through CloseConsole
}

void StartSpeech(int, std::string_view) { SpeechLog(); }
void EndSpeech() {}

void Speak(std::string_view text) {
  if (text.empty()) return;
  LogSpeech('T', text);
}

void SpeakCharacter(uint8_t code) { LogSpeech('C', std::to_string(code)); }

void StopSpeech() {}

bool SpeechBusy() {
  if (KeyWaiting()) {
    StopSpeech();
    return false;
  }
  return false;
}

void WaitSpeech() {}

void Spell(std::string_view text) {
  for (char c : text) {
    if (QueuedKeyCount() > 0) return;
    SpeakCharacter(static_cast<uint8_t>(c));
  }
}

void PlayRecording(std::string_view name) { LogSpeech('R', name); }

void Click() { LogSpeech('S', "click"); }

void Buzz() {
  DiscardQueuedKeys();
  LogSpeech('S', "buzz");
}

void SpeakCurrentTime() { LogSpeech('S', "time"); }
void SpeakCurrentDate() { LogSpeech('S', "date"); }
void SpeakBattery() { LogSpeech('S', "battery"); }
void DialText(std::string_view text) { LogSpeech('S', "dial " + std::string(text)); }
void OpenWord(std::string_view word) { LogSpeech('S', "open " + std::string(word)); }

void WriteAndSpeak(std::string_view text) {
  WriteText(text);
  Speak(text);
}

void WriteLineAndSpeak(std::string_view text) {
  WriteAndSpeak(text);
  WriteLineEnd();
}

void WriteNumberAndSpeak(int64_t number) { WriteAndSpeak(std::to_string(number)); }

}  // namespace console
