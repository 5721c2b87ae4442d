// The speech log seam (ORAVEN_SPEECH_LOG): one UTF-8 line per thing handed to a voice.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/speech_front.hpp"
#include "platform/text/codepage.hpp"

namespace console {
namespace {

// Opened at the first line, so a test that sets the variable before speaking gets its file.
std::FILE* SpeechLog() {
  static std::FILE* log = [] {
    const char* path = std::getenv("ORAVEN_SPEECH_LOG");
    return path != nullptr && *path != '\0' ? std::fopen(path, "w") : nullptr;
  }();
  return log;
}

}  // namespace

void LogSpeech(char kind, std::string_view text) {
  std::FILE* log = SpeechLog();
  if (log == nullptr) return;
  const std::string line = std::string(1, kind) + " " + platform::Cp1252ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), log);
  std::fflush(log);  // the program may end at any moment through CloseConsole
}

}  // namespace console
